/*
 * Pins down where popups land and how long their closing takes. Placement is tested as pure
 * arithmetic: an anchor, insets and a popup size go in, and a position limited to the screen comes
 * out, optionally held steady by a pin that the caller keeps between calls. Caret popups have
 * their own, tighter margins. The last test drives a real animation on a virtual clock to confirm
 * that the computed reverse duration gives the promised closing time.
 */
#include "app/ui_toolkit/popups/popup_placement.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

TEST(PopupPlacementMaths, FirstPlacementAndClamping) {
  const QSizeF overall(1000, 700);
  struct Case {
    const char* name;
    PopupLayoutInputs in;
    QSizeF popup;
    QPointF at;
  };
  const QRectF button(QPointF(600, 40), QPointF(640, 80));
  // On this 1000 x 700 screen the margin is 16, so a popup ends at x 984 and y 684 at most. The
  // flipped case would reach 600 + 300 = 900 and goes to 600 - 300 = 300; the tall one fits
  // neither way and is pushed up to 684 - 500 = 184. An avoided area is kept 8 away: 380 - 8 - 300
  // = 72 above, 220 + 8 = 228 below. When the popup is wider than the screen, the left margin
  // wins.
  const Case cases[] = {
      {"over end", {button, {}, PopupPlacement::overAnchorEnd}, {240, 300}, {400, 32}},
      {"over start", {button, {}, PopupPlacement::overAnchorStart}, {240, 300}, {600, 32}},
      // In the top margin: level with the anchor, never into the inset.
      {"over end in margin", {QRectF(600, 10, 40, 40), {0, 20, 0, 0}, PopupPlacement::overAnchorEnd}, {240, 300},
       {400, 20}},
      {"over end at top", {QRectF(600, 4, 40, 40), {}, PopupPlacement::overAnchorEnd}, {240, 300}, {400, 0}},
      {"below point", {QRectF(100, 100, 0, 0), {}, PopupPlacement::belowPoint}, {200, 300}, {100, 100}},
      // Overflows below, fits above: flipped to end at the point.
      {"below point flipped", {QRectF(100, 600, 0, 0), {}, PopupPlacement::belowPoint}, {200, 300}, {100, 300}},
      // Fits neither way: at the point, pushed up by the clamp.
      {"below point tall", {QRectF(100, 300, 0, 0), {}, PopupPlacement::belowPoint}, {200, 500}, {100, 184}},
      {"pushed in from the right", {QRectF(950, 100, 0, 0), {}, PopupPlacement::belowPoint}, {200, 300}, {784, 100}},
      {"wider than the screen", {QRectF(500, 100, 0, 0), {}, PopupPlacement::belowPoint}, {1200, 300}, {16, 100}},
      {"above the avoided", {QRectF(100, 400, 0, 0), {}, PopupPlacement::belowPoint, QRectF(50, 380, 300, 40)},
       {200, 300}, {100, 72}},
      {"below the avoided", {QRectF(100, 200, 0, 0), {}, PopupPlacement::belowPoint, QRectF(50, 180, 300, 40)},
       {200, 300}, {100, 228}},
      {"neither side of the avoided", {QRectF(100, 300, 0, 0), {}, PopupPlacement::belowPoint,
                                       QRectF(50, 200, 300, 300)},
       {200, 300}, {100, 300}},
      {"insets move the margins", {QRectF(0, 0, 0, 0), {10, 30, 0, 0}, PopupPlacement::belowPoint}, {200, 300},
       {26, 46}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(popupPosition(c.in, overall, c.popup), c.at) << c.name;
  }
  // Insets and both margins come off: 1000 - 10 - 30 - 32 = 928 and 700 - 20 - 40 - 32 = 608. On
  // the tiny screen below, 20 - 32 would be negative and becomes 0.
  EXPECT_EQ(popupMaxSize(PopupLayoutInputs{QRectF(), {10, 20, 30, 40}}, overall), QSizeF(928, 608));
  EXPECT_EQ(popupMaxSize(PopupLayoutInputs{}, QSizeF(20, 20)), QSizeF(0, 0));
}

TEST(PopupPlacementMaths, PinKeepsTheTopRightCornerWhileInputsStay) {
  const QSizeF overall(1000, 700);
  const PopupLayoutInputs in{QRectF(QPointF(600, 40), QPointF(640, 80)), {}, PopupPlacement::overAnchorEnd};
  // One pin serves all the calls below, so their order matters: each starts from the corner the
  // previous one left.
  PopupPin pin;
  EXPECT_EQ(popupPosition(in, overall, {240, 300}, &pin), QPointF(400, 32));
  ASSERT_TRUE(pin.held);
  EXPECT_EQ(pin.topRight, QPointF(640, 32));
  // The right edge stays at 640, so a wider popup grows to the left: 640 - 280 = 360.
  EXPECT_EQ(popupPosition(in, overall, {280, 340}, &pin), QPointF(360, 32));
  // Still clamped inside the margins.
  EXPECT_EQ(popupPosition(in, overall, {700, 340}, &pin), QPointF(16, 32));
  // Another overall size places afresh (and pins again).
  EXPECT_EQ(popupPosition(in, QSizeF(800, 700), {280, 340}, &pin), QPointF(360, 32));
  PopupLayoutInputs moved = in;
  moved.anchor.translate(-100, 0);
  EXPECT_EQ(popupPosition(moved, QSizeF(800, 700), {280, 340}, &pin), QPointF(260, 32));
  EXPECT_EQ(pin.topRight, QPointF(540, 32));
}

TEST(PopupPlacementMaths, CaretPopup) {
  const QSizeF overall(800, 600);
  const CaretPopupLayout low{QRectF(100, 500, 2, 20), {}};
  // Room below 600-8-524 = 68, above 500-4-8 = 488.
  EXPECT_EQ(low.maxSize(overall), QSizeF(400, 400));
  // The popup goes above the caret with a gap of 4: 500 - 4 - 200 = 296.
  EXPECT_EQ(low.position(overall, {300, 200}), QPointF(100, 296));
  // Equal room: stays below, pushed up by the clamp.
  const CaretPopupLayout mid{QRectF(100, 290, 2, 20), {}};
  // Both sides offer 278; starting at 314 the popup would pass 592, so it moves up to 592 - 400 =
  // 192 and covers the caret.
  EXPECT_EQ(mid.position(overall, {300, 400}), QPointF(100, 192));
  const CaretPopupLayout edge{QRectF(780, 10, 2, 20), {0, 0, 0, 0}};
  EXPECT_EQ(edge.position(overall, {300, 100}), QPointF(492, 34));
  EXPECT_EQ(CaretPopupLayout({QRectF(0, 0, 2, 20), {}}).maxSize(QSizeF(100, 50)), QSizeF(84, 18));
}

TEST(PopupRouteTiming, CloseLastsTheSameFromAnyValue) {
  // A reverse duration is the time for a full run from 1 to 0, so it is the closing time divided
  // by the current value: 200 ms / 0.5 = 400 ms, or 500 ms / 0.5 = 1000 ms with a source image.
  EXPECT_EQ(popupReverseDuration(0.5, false), milliseconds(400));
  EXPECT_EQ(popupReverseDuration(0.5, true), milliseconds(1000));
  EXPECT_EQ(popupReverseDuration(0.2, false), milliseconds(1000));
  // The value is held at 0.001 or more, which avoids dividing by zero: 200 / 0.001 = 200000 ms.
  EXPECT_EQ(popupReverseDuration(0.0, false), milliseconds(200000));
  for (bool source : {false, true}) {
    ScopedVirtualClock clock;
    AnimationController c(nullptr, {.value = 0.5, .duration = kPopupOpenDuration});
    // The duration depends on the value at which the close begins, so it is set just before
    // reversing.
    c.setReverseDuration(popupReverseDuration(c.value(), source));
    c.reverse();
    const Duration total = popupCloseDuration(source);
    clock->pump();
    // The run is checked from both sides: still open 20 ms before the end, and dismissed 10 ms
    // after it.
    clock->pumpFor(total - milliseconds(20), milliseconds(10));
    EXPECT_GT(c.value(), 0.0) << source;
    clock->pumpFor(milliseconds(30), milliseconds(10));
    EXPECT_TRUE(c.isDismissed()) << source;
  }
}

}  // namespace
}  // namespace quorvex::ui
