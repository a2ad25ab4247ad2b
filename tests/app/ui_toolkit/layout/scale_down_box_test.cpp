/*
 * Checks the arithmetic that shrinks a child to fit a box. A table of natural sizes and boxes goes
 * through scaleDownFit, then scaleDownToChild is checked to undo that drawing for single points.
 */
#include "app/ui_toolkit/layout/scale_down_box.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvex::ui {
namespace {

TEST(ScaleDownBox, FitScalesDownNeverUpAtTheStartCentredAcross) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    QSizeF natural, box;
    bool rtl;
    double scale;
    QPointF origin;
  };
  // For the 400 by 36 child in a 300 by 36 box the scale is 300 / 400 = 0.75; the drawn height is
  // 27, and half of the 9 px left over gives y = 4.5.
  const Case cases[] = {
      {"fits: own size, centred across", {200, 36}, {300, 40}, false, 1, {0, 2}},
      {"fits right to left: at the right edge", {200, 36}, {300, 40}, true, 1, {100, 2}},
      {"too wide: scaled to the width", {400, 36}, {300, 36}, false, 0.75, {0, 4.5}},
      {"too wide right to left", {400, 36}, {300, 36}, true, 0.75, {0, 4.5}},
      {"too high: scaled to the height", {100, 80}, {300, 40}, false, 0.5, {0, 0}},
      {"both: the tighter side wins", {600, 72}, {300, 48}, false, 0.5, {0, 6}},
      {"exactly fitting", {300, 40}, {300, 40}, false, 1, {0, 0}},
      {"empty child", {0, 0}, {300, 40}, false, 1, {0, 0}},
      {"non-finite child", {inf, 36}, {300, 40}, false, 1, {0, 0}},
      {"NaN box", {200, 36}, {nan, 40}, false, 1, {0, 0}},
      {"zero-wide box", {200, 36}, {0, 36}, false, 0, {0, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScaleDownFit fit = scaleDownFit(c.natural, c.box, c.rtl);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale);
    EXPECT_DOUBLE_EQ(fit.origin.x(), c.origin.x());
    EXPECT_DOUBLE_EQ(fit.origin.y(), c.origin.y());
  }
  // Box points back to the child's own: the inverse of the drawing.
  const ScaleDownFit half{0.5, {10, 4}};
  EXPECT_EQ(scaleDownToChild(half, {10, 4}), QPointF(0, 0));
  // The origin comes off first, then the scale is divided out: (60 - 10) / 0.5 = 100 and (24 - 4)
  // / 0.5 = 40.
  EXPECT_EQ(scaleDownToChild(half, {60, 24}), QPointF(100, 40));
  // A scale of 0 cannot be divided out, so the point is only moved by the origin: 7 - 5 = 2 and 9
  // - 5 = 4.
  EXPECT_EQ(scaleDownToChild(ScaleDownFit{0, {5, 5}}, {7, 9}), QPointF(2, 4));
}

}  // namespace
}  // namespace quorvex::ui
