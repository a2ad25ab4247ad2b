#include "app/ui_toolkit/rows/animated_visibility.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/rows/input_exclusion.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace quorvex::ui {
namespace {

using std::chrono::milliseconds;

struct SizedChild : QPushButton {
  QSize sizeHint() const override { return {200, 80}; }
};

TEST(AnimatedVisibility, HidesAlongItsAxisAndDropsTheChildAtTheEnd) {
  ScopedVirtualClock clock;
  auto* child = new SizedChild;
  AnimatedVisibility bar(true, VisibilityMotion::bottomNavigation(), child);
  bar.resize(200, 80);
  bar.show();
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()), QSizeF(200, 80));
  EXPECT_EQ(bar.childRect(), QRectF(0, 0, 200, 80));

  bar.setShown(false);
  // Input goes at once, though the child is still on screen.
  EXPECT_TRUE(isInputExcluded(&bar));
  EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(child->focusPolicy(), Qt::NoFocus);
  clock->pumpFor(milliseconds(150));
  ASSERT_EQ(bar.presentedChild(), child);
  const double mid = bar.value();
  EXPECT_GT(mid, 0.0);
  EXPECT_LT(mid, 1.0);
  // The bar collapses vertically and slides down, keeping its width.
  EXPECT_NEAR(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()).height(), 80 * mid, 1e-6);
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()).width(), 200);
  EXPECT_NEAR(bar.childRect().y(), 80 * (1 - mid), 1e-6);
  clock->pumpFor(milliseconds(200));
  EXPECT_EQ(bar.presentedChild(), nullptr);
  EXPECT_EQ(bar.measure(BoxConstraints::tightFor(200, 1000).loosen()), QSizeF(0, 0));

  bar.setShown(true);
  EXPECT_FALSE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(child->focusPolicy(), Qt::StrongFocus);
  clock->pumpFor(milliseconds(400));
  EXPECT_DOUBLE_EQ(bar.value(), 1.0);
  EXPECT_EQ(child->graphicsEffect(), nullptr);
}

TEST(AnimatedVisibility, SidebarFoldsHorizontallyAndStartsHidden) {
  ScopedVirtualClock clock;
  auto* child = new SizedChild;
  AnimatedVisibility side(false, VisibilityMotion::sidebar(), child);
  EXPECT_EQ(side.presentedChild(), nullptr);
  EXPECT_EQ(side.measure(BoxConstraints::tightFor(1000, 80).loosen()).width(), 0);
  side.setShown(true);
  clock->pumpFor(milliseconds(100));
  const double v = side.value();
  const QSizeF s = side.measure(BoxConstraints{0, 1000, 80, 80});
  EXPECT_NEAR(s.width(), 200 * v, 1e-6);
  EXPECT_EQ(s.height(), 80);
  // A new child while shown replaces the presented one at once.
  auto* other = new SizedChild;
  side.setChild(other);
  EXPECT_EQ(side.presentedChild(), other);
}

}  // namespace
}  // namespace quorvex::ui
