/*
 * Exercises a checkbox, a selection badge and an expand icon for hit area, reported values,
 * accessibility state and interruptible animation. The checkbox fixture records requests without
 * applying them, so the shown value changes when a test calls the setter itself. Pointer input
 * goes through the window, while key events go straight to the inner region. The animation tests
 * pump once to start a run, then advance by fixed amounts and compare the progress before and
 * after a reversal.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/selection_marks.h"
#include "app/ui_toolkit/values/value_geometry.h"
#include "value_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;
using values_test::pointerAt;

struct CheckboxFixture {
  QWidget window;
  Checkbox* box;
  std::vector<bool> reports;
  explicit CheckboxFixture(bool value) {
    window.resize(100, 100);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    box = new Checkbox(value, &window);
    box->setGeometry(0, 0, 48, 48);
    box->setOnChanged([this](bool v) { reports.push_back(v); });
    window.show();
  }
  // Sends the press and release without advancing time, so callers pump the clock before they
  // trust that nothing was reported.
  void click(QPointF at) {
    pointerAt(&window, at, PointerEventType::down);
    pointerAt(&window, at, PointerEventType::up);
  }
};

TEST(Checkbox, TapsInTheRegionToggleAndTheMarginDoesNothing) {
  ScopedVirtualClock clock;
  CheckboxFixture f(false);
  EXPECT_EQ(f.box->region()->geometry(), QRect(4, 4, 40, 40));
  // The region covers 4 to 44 on both axes of the 48 square. Each of these points misses it on at
  // least one axis, for example y = 46.
  for (QPointF margin : {QPointF(2, 24), QPointF(24, 46), QPointF(1, 1)}) f.click(margin);
  clock->pumpUntilIdle();
  EXPECT_TRUE(f.reports.empty());
  // The circle has radius 20 around (24, 24); this point is about 26.9 away, yet still inside the
  // square region, so the hit test must be rectangular.
  f.click(QPointF(5, 5));  // a corner of the square, outside the circle
  clock->pumpUntilIdle();
  EXPECT_EQ(f.reports, std::vector<bool>{true});
  EXPECT_FALSE(f.box->value());  // the owner decides
}

TEST(Checkbox, FirstBuildShowsTheEndAndChangesAnimateFromWhereTheyAre) {
  ScopedVirtualClock clock;
  CheckboxFixture f(true);
  // Read before any frame is pumped: an initially checked box must not animate in from 0.
  EXPECT_DOUBLE_EQ(f.box->progress(), 1.0);
  f.box->setValue(false);
  clock->pump();  // the first frame starts the animation
  clock->pump(75ms);
  const double mid = f.box->progress();
  EXPECT_GT(mid, 0.0);
  EXPECT_LT(mid, 1.0);
  f.box->setValue(true);  // reverses from here
  clock->pump();
  clock->pump(1ms);
  // One millisecond after the reversal the progress must still be close to mid. A restart from
  // either end would jump away from it.
  EXPECT_NEAR(f.box->progress(), mid, 0.05);
  clock->pump(160ms);
  EXPECT_DOUBLE_EQ(f.box->progress(), 1.0);
  // The painter draws what the progress says.
  const CheckPainter p = f.box->painter();
  EXPECT_DOUBLE_EQ(p.t, 1.0);
  EXPECT_EQ(p.fill, colorScheme(f.box)->primary);
  EXPECT_EQ(p.ring, colorScheme(f.box)->onSurfaceVariant);
  EXPECT_EQ(p.check, colorScheme(f.box)->onPrimary);
}

TEST(Checkbox, DisabledAnimationsJumpInTheNextFrame) {
  ScopedVirtualClock clock;
  CheckboxFixture f(false);
  // The setting is added after the box was built, so the box has to pick it up for its next
  // change.
  new Scope<MediaSettings>(&f.window, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  f.box->setValue(true);
  clock->pump(16ms);
  EXPECT_DOUBLE_EQ(f.box->progress(), 1.0);
}

TEST(Checkbox, KeyboardActivatesAndDisabledTakesNothing) {
  ScopedVirtualClock clock;
  CheckboxFixture f(true);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  // The event is delivered synchronously and reported at once, without a pump. The request is the
  // opposite of the current value, true to false.
  QApplication::sendEvent(f.box->region(), &space);
  EXPECT_EQ(f.reports, std::vector<bool>{false});
  EXPECT_EQ(f.box->region()->cursor().shape(), Qt::PointingHandCursor);
  f.box->setControlEnabled(false);
  f.click(QPointF(24, 24));
  clock->pumpUntilIdle();
  EXPECT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.box->region()->focusPolicy(), Qt::NoFocus);
}

TEST(Checkbox, AccessibleNodeCarriesTheCheckedFlag) {
  ScopedVirtualClock clock;
  CheckboxFixture f(true);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.box);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::CheckBox);
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(a->state().checkStateMixed);
  EXPECT_FALSE(a->state().disabled);
  // The interface obtained earlier is read again: its state follows the widget and is not a
  // snapshot from the query.
  f.box->setValue(false);
  EXPECT_FALSE(a->state().checked);
  // The region inside adds no press action of its own.
  QAccessibleInterface* region = QAccessible::queryAccessibleInterface(f.box->region());
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->actionInterface(), nullptr);
  EXPECT_FALSE(region->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST(SelectionMarks, BadgeGlyphSizeAndExpandIconReversesMidTurn) {
  ScopedVirtualClock clock;
  QWidget window;
  // The badge and icons are stack objects with a parent. They must be declared after the window so
  // that they are destroyed first; otherwise the window would delete them as its children.
  SelectionBadge badge(22, Glyphs::check(), true, &window);
  EXPECT_DOUBLE_EQ(badge.glyphSize(), 16);
  EXPECT_EQ(badge.measure(BoxConstraints::loose(QSizeF(100, 100))), QSizeF(22, 22));
  ExpandIcon up(true, &window);
  EXPECT_DOUBLE_EQ(up.turns(), 0.5);  // from the first frame
  ExpandIcon icon(false, &window);
  window.show();
  icon.setExpanded(true);
  clock->pump();
  clock->pump(100ms);
  const double v = icon.turnValue();
  EXPECT_NEAR(v, 0.5, 0.1);
  icon.setExpanded(false);
  clock->pump();
  clock->pump(1ms);
  // The value may only have fallen since the reversal, and by no more than 0.02 in this first
  // millisecond.
  EXPECT_LE(icon.turnValue(), v);
  EXPECT_NEAR(icon.turnValue(), v, 0.02);
  clock->pump(60ms);
  EXPECT_LT(icon.turnValue(), v - 0.2);  // going back, not forward
  clock->pump(200ms);
  EXPECT_DOUBLE_EQ(icon.turns(), 0);
  icon.setExpanded(false);  // unchanged: nothing runs
  EXPECT_FALSE(icon.turnValue() > 0);
}

}  // namespace
}  // namespace quorvex::ui
