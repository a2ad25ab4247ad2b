/*
 * Tests a switch through taps, drags, keys and accessibility actions, with an owner that may
 * accept or refuse the requested value. The widget reports a wish, the owner answers by setting
 * the value, and the thumb then slides to whatever the value says; this is why refusal,
 * cancellation and acceptance are checked as separate outcomes. Further tests cover the press
 * swell, the glass lens laid over the thumb, disabled animations, and an owner that destroys the
 * switch while it is reporting. Most results are read at chosen moments of the virtual clock,
 * since overshoot and swell exist just between the resting states.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/values/value_geometry.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/switch.h"
#include "value_test_support.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;
using values_test::pointerAt;

// An owner that takes (or refuses) every request.
struct SwitchFixture {
  QWidget window;
  Switch* sw;
  std::vector<bool> reports;
  // When false, a request is logged but the value stays as it was, so the thumb has to find its
  // own way back.
  bool accepts = true;
  explicit SwitchFixture(bool value, bool rtl = false) {
    window.resize(100, 60);
    if (rtl) window.setLayoutDirection(Qt::RightToLeft);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    sw = new Switch(value, &window);
    sw->setGeometry(0, 0, 60, 48);
    sw->setOnChanged([this](bool v) {
      reports.push_back(v);
      if (accepts) sw->setValue(v);
    });
    window.show();
  }
  // A horizontal drag from the thumb by `dx`, in steps.
  void drag(ScopedVirtualClock& clock, double dx) {
    // Thumb coordinates serve as window coordinates because the switch sits at (0, 0).
    const QPointF from = sw->thumbRect().center();
    pointerAt(&window, from, PointerEventType::down);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) {
      clock->pump(8ms);
      pointerAt(&window, from + QPointF(dx * i / steps, 0), PointerEventType::move);
    }
    // The clock is not pumped after the release, so a caller can still inspect the thumb where the
    // drag left it.
    pointerAt(&window, from + QPointF(dx, 0), PointerEventType::up);
  }
};

TEST(Switch, DragReportsOnlyPastTheMiddle) {
  struct Case {
    bool rtl;
    double dx;
    std::vector<bool> reports;
  };
  // The thumb centre travels 20, from x = 20 to x = 40, so the middle is 10 away: 6 falls short
  // and 14 passes it. Right-to-left reverses the direction that counts as on. The 200 case checks
  // that the toggle stops at 1.
  for (const Case& c : {Case{false, 6, {}}, Case{false, 14, {true}}, Case{true, -14, {true}}, Case{true, 14, {}},
                        Case{false, 200, {true}}}) {
    ScopedVirtualClock clock;
    SwitchFixture f(false, c.rtl);
    f.drag(clock, c.dx);
    clock->pumpUntilIdle();
    EXPECT_EQ(f.reports, c.reports) << c.rtl << " " << c.dx;
    EXPECT_DOUBLE_EQ(f.sw->toggle(), c.reports.empty() ? 0.0 : 1.0) << c.dx;
    EXPECT_FALSE(f.sw->dragging());
  }
}

TEST(Switch, ThumbReturnsWhenTheOwnerRefuses) {
  ScopedVirtualClock clock;
  SwitchFixture f(false);
  f.accepts = false;
  f.drag(clock, 14);
  EXPECT_EQ(f.reports, std::vector<bool>{true});
  // The request is reported during the release itself, before any frame has moved the thumb back.
  EXPECT_GE(f.sw->toggle(), 0.5);  // still where the finger left it
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 0.0);
  EXPECT_EQ(f.sw->thumbRect().center(), QPointF(20, 24));
}

TEST(Switch, TapReportsOnceAndTheOwnersAnswerSlidesWithSwellThenLifts) {
  ScopedVirtualClock clock;
  SwitchFixture f(false);
  const QPointF at = f.sw->trackRect().center();
  pointerAt(&f.window, at, PointerEventType::down);
  pointerAt(&f.window, at, PointerEventType::up);
  // No frame has been pumped yet: the report comes with the release and does not wait for the
  // slide.
  EXPECT_EQ(f.reports, std::vector<bool>{true});
  EXPECT_TRUE(f.sw->liftPending());
  clock->pump();
  clock->pump(150ms);
  EXPECT_GT(f.sw->press(), 0.9);  // swollen while crossing
  // The position may leave the 0 to 1 range during the slide, which is how the overshoot becomes
  // visible.
  EXPECT_GT(f.sw->position(), 1.0);  // the overshoot
  clock->pumpUntilIdle();
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 1.0);
  EXPECT_DOUBLE_EQ(f.sw->press(), 0.0);
  // The on centre is x = 28 + 12 = 40, a travel of 20 from the off centre.
  EXPECT_EQ(f.sw->thumbRect(), QRectF(28, 12, 24, 24));
  // Outside the track and thumb a tap does nothing.
  pointerAt(&f.window, QPointF(1, 2), PointerEventType::down);
  pointerAt(&f.window, QPointF(1, 2), PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_EQ(f.reports.size(), 1u);
}

TEST(Switch, ReverseOvershootsPastTheOffEnd) {
  ScopedVirtualClock clock;
  SwitchFixture f(true);
  f.sw->setValue(false);
  double least = 1;
  // The undershoot is brief, so the lowest position is collected over 30 frames, 480 ms in all.
  // The slide must also have come to rest by then.
  for (int i = 0; i < 30; ++i) {
    clock->pump(16ms);
    least = std::min(least, f.sw->position());
  }
  EXPECT_LT(least, 0.0);
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 0.0);
}

TEST(Switch, DisabledTakesNothingAndExposesNoPress) {
  ScopedVirtualClock clock;
  SwitchFixture f(false);
  f.sw->setOnChanged(nullptr);
  // A drag of 30 exceeds the whole travel of 20, so on an enabled switch it would certainly flip.
  f.drag(clock, 30);
  const QPointF at = f.sw->trackRect().center();
  pointerAt(&f.window, at, PointerEventType::down);
  pointerAt(&f.window, at, PointerEventType::up);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(f.sw, &space);
  clock->pumpUntilIdle();
  EXPECT_TRUE(f.reports.empty());
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 0.0);
  EXPECT_DOUBLE_EQ(f.sw->press(), 0.0);
  EXPECT_EQ(f.sw->focusPolicy(), Qt::NoFocus);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.sw);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().disabled);
  // The interface itself remains when disabled; its action list is what becomes empty.
  ASSERT_NE(a->actionInterface(), nullptr);
  EXPECT_TRUE(a->actionInterface()->actionNames().isEmpty());
}

TEST(Switch, AccessibleToggleAndPressAction) {
  ScopedVirtualClock clock;
  SwitchFixture f(true);
  f.sw->setSemanticLabel("Start with the system");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.sw);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(a->state().disabled);
  EXPECT_EQ(a->text(QAccessible::Name), "Start with the system");
  // The action takes the same path as a tap: it asks for the opposite value, the fixture accepts,
  // and the checked state follows without a frame.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.reports, std::vector<bool>{false});
  EXPECT_FALSE(a->state().checked);
}

TEST(Switch, NanDragKeepsTheToggleAndNoAnimationsJump) {
  ScopedVirtualClock clock;
  SwitchFixture f(false);
  new Scope<MediaSettings>(&f.window, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  // The setting was added after the switch was built, so the switch is told to read its
  // surroundings again.
  f.sw->notifyDependencies();
  const QPointF from = f.sw->thumbRect().center();
  pointerAt(&f.window, from, PointerEventType::down);
  clock->pump(8ms);
  pointerAt(&f.window, from + QPointF(8, 0), PointerEventType::move);
  const double before = f.sw->toggle();
  pointerAt(&f.window, QPointF(std::numeric_limits<double>::quiet_NaN(), 24), PointerEventType::move);
  EXPECT_DOUBLE_EQ(f.sw->toggle(), before);
  // Cancelling leaves the owner's value at false, so the toggle must return to 0 however far the
  // drag had come.
  pointerAt(&f.window, from, PointerEventType::cancel);
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 0.0);
  f.sw->setValue(true);
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 1.0);
  EXPECT_DOUBLE_EQ(f.sw->press(), 0.0);  // on and off at once
}

TEST(Switch, ShrinkWrappedBoxKeepsTheTrack) {
  QWidget window;
  new Theme(&window, ThemeData::make({.brightness = Brightness::light, .tapTargetSize = TapTargetSize::shrinkWrap}));
  Switch sw(false, &window);
  // The compact setting lowers the height to 40, against the 48 used by the fixture. The 52 by 32
  // track still fits, with 8 to spare in each dimension.
  EXPECT_EQ(sw.measure(BoxConstraints::loose(QSizeF(500, 500))), QSizeF(60, 40));
  sw.resize(60, 40);
  EXPECT_EQ(sw.trackRect().size(), QSizeF(52, 32));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(Switch, PressedThumbTurnsIntoAGlassLensOnlyWhereGlassIsOn) {
  for (bool glassOn : {false, true}) {
    SCOPED_TRACE(glassOn);
    ScopedVirtualClock clock;
    SwitchFixture f(false);
    new LiquidGlassScope(&f.window, glassOn, LiquidGlassQuality::standard);
    f.sw->notifyDependencies();
    const QPointF at = f.sw->thumbRect().center();
    pointerAt(&f.window, at, PointerEventType::down);
    // The press shows once the tap's down is decided, then swells.
    for (int i = 0; i < 20 && f.sw->press() == 0.0; ++i) clock->pump(10ms);
    clock->pump(30ms);
    const double p = f.sw->press();
    ASSERT_GT(p, 0.0);
    ASSERT_LT(p, 1.0);
    // The lens pointer may be null. isVisibleTo() asks about visibility relative to the switch, so
    // the state of the window does not affect the answer.
    const bool lensShown = f.sw->lens() && f.sw->lens()->isVisibleTo(f.sw);
    EXPECT_EQ(lensShown, glassOn);
    if (glassOn) {
      // Widget geometry is in whole pixels, so the lens covers the smallest integer rectangle that
      // contains the swollen thumb.
      EXPECT_EQ(QRectF(f.sw->lens()->geometry()), QRectF(f.sw->thumbRect().toAlignedRect()));
      const Color thumb = switchColors(*colorScheme(f.sw), f.sw->toggle(), true).thumb;
      // The solid fill gives way to glass as the press grows: with an opaque thumb and p = 0.25
      // the fill alpha is 0.75.
      EXPECT_NEAR(f.sw->lensFill().alpha, thumb.alpha * (1 - p), 1e-6);
    }
    pointerAt(&f.window, at, PointerEventType::cancel);
    clock->pumpUntilIdle();
    EXPECT_FALSE(f.sw->lens() && f.sw->lens()->isVisibleTo(f.sw)) << "gone once the press has faded";
  }
}

TEST(Switch, FollowsTheProcessWideMotionSwitch) {
  ScopedVirtualClock clock;
  SwitchFixture f(false);
  MotionSettings::instance().setAnimationsDisabled(true);
  f.sw->setValue(true);
  clock->pump(16ms);
  clock->pump(16ms);
  EXPECT_DOUBLE_EQ(f.sw->toggle(), 1.0);
  // This setting is shared by the whole process. Turning it off again is part of the test, and it
  // also keeps later tests in the same run animating.
  MotionSettings::instance().setAnimationsDisabled(false);
  f.sw->setValue(false);
  clock->pump(16ms);
  clock->pump(16ms);
  // Two frames are 32 ms: with animations back the thumb has barely left the on side, whereas a
  // jump would already show 0.
  EXPECT_GT(f.sw->toggle(), 0.5) << "animating again";
  clock->pumpUntilIdle();
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// An owner that answers a flip by building its row again: the old switch
// goes inside its own release, which must end without touching it.
TEST(Switch, AnOwnerThatRebuildsOnTheFlipEndsTheReleaseCleanly) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(100, 60);
  new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
  std::vector<bool> reports;
  // A std::function with a declared type lets the lambda call itself by name, which an auto
  // variable could not do in its own initializer.
  std::function<void(bool)> build = [&](bool value) {
    auto* sw = new Switch(value, &window);
    sw->setGeometry(0, 0, 60, 48);
    // A child added to a window that is already visible stays hidden until it is shown, which
    // matters for the switches built during a tap.
    sw->show();
    // The pointer is captured by value because the local variable is gone once build returns. The
    // other captures refer to objects in the test body, which outlive the callbacks.
    sw->setOnChanged([&, sw](bool v) {
      reports.push_back(v);
      delete sw;
      build(v);
    });
  };
  build(false);
  window.show();
  QApplication::processEvents();
  // Each tap hits a different switch at the same place: the first goes from false to true, its
  // replacement from true to false.
  for (int i = 0; i < 2; ++i) {
    const QPointF at(30, 24);
    pointerAt(&window, at, PointerEventType::move);
    pointerAt(&window, at, PointerEventType::down);
    pointerAt(&window, at, PointerEventType::up);
    clock->pumpUntilIdle();
  }
  EXPECT_EQ(reports, (std::vector<bool>{true, false}));
  // The current switch is looked up through the window, since the earlier ones have been deleted
  // and no pointer to the latest was kept here.
  auto* now = window.findChild<Switch*>();
  ASSERT_NE(now, nullptr);
  EXPECT_FALSE(now->value());
}

}  // namespace
}  // namespace quorvex::ui
