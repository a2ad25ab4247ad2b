/*
 * Checks the overlay colour rules on their own, then a press region that applies them to real
 * focus, hover, key, pointer and accessibility input. Pointer events bypass Qt and go straight to
 * the gesture binding with the region's recognisers. The region has a target colour,
 * overlayColor(), that changes with the states, and a drawn one, shownOverlay(), that fades toward
 * it on the clock. Tests that use the clock create it before the fixture, so that it outlives the
 * widgets.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(StateOverlay, ColoursByStateAndBrightness) {
  struct Case {
    StateOverlay overlay;
    InteractionStates states;
    Brightness b;
    std::optional<Argb> expected;
  };
  // The first flag lets hover show and the second lets a press show. Focus needs neither: with
  // both off, a focused region still gets 0x1F000000. Where several states hold, a press wins over
  // focus and focus over hover.
  const StateOverlay both{true, true}, hoverOnly{true, false}, focusOnly{false, false};
  const Case cases[] = {
      {both, {InteractionState::pressed, InteractionState::focused}, Brightness::dark, 0x40CCCCCC},
      {both, {InteractionState::pressed}, Brightness::light, 0x66BCBCBC},
      {hoverOnly, {InteractionState::pressed, InteractionState::hovered}, Brightness::light, 0x0A000000},
      {both, {InteractionState::focused, InteractionState::hovered}, Brightness::dark, 0x1FFFFFFF},
      {focusOnly, {InteractionState::hovered}, Brightness::light, std::nullopt},
      {focusOnly, {InteractionState::focused}, Brightness::light, 0x1F000000},
      {both, {}, Brightness::dark, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = c.overlay.resolve(c.states, c.b);
    // Stops the test on a mismatch, so that reading the expected colour below cannot touch an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->toArgb(), *c.expected);
    }
  }
}

struct RegionFixture {
  QWidget window;
  PressRegion* region;
  int taps = 0;
  std::vector<bool> pressedChanges;
  RegionFixture() {
    window.resize(200, 100);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    region = new PressRegion(&window);
    region->setGeometry(0, 0, 100, 40);
    region->setOnPressed([this] { ++taps; });
    region->onPressedChanged = [this](bool v) { pressedChanges.push_back(v); };
    window.show();
  }
  void pointer(PointerEventType type) {
    PointerEvent e;
    e.type = type;
    e.position = region->mapToGlobal(QPointF(20, 20));
    // Taken from the scheduler's clock, so event times agree with the virtual time the recognisers
    // wait in.
    e.timeStamp = FrameScheduler::instance().clock().now();
    std::vector<GestureRecognizer*> path = GestureDetector::of(region)->recognizers();
    // The recognisers are handed over with the down event alone; the binding has to remember them
    // for the up event, which comes with an empty list.
    GestureBinding::instance().handlePointerEvent(e, type == PointerEventType::down ? path : std::vector<GestureRecognizer*>{});
  }
};

TEST(PressRegion, PressThenFocusColourFadesIn50ms) {
  ScopedVirtualClock clock;
  RegionFixture f;
  f.region->setOverlay(StateOverlay{true, true});
  QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(f.region, &in);
  clock->pumpUntilIdle();
  EXPECT_EQ(f.region->shownOverlay().toArgb(), 0x1F000000u);  // any focus shows it
  f.pointer(PointerEventType::down);
  clock->pump(100ms);  // tap down
  // The target switches at once, while the drawn colour is compared after the fade has run out.
  EXPECT_EQ(f.region->overlayColor()->toArgb(), 0x66BCBCBCu);
  clock->pumpUntilIdle();
  EXPECT_EQ(f.region->shownOverlay().toArgb(), 0x66BCBCBCu);
  f.pointer(PointerEventType::up);
  EXPECT_EQ(f.taps, 1);
  EXPECT_EQ(f.pressedChanges, (std::vector<bool>{true, false}));
  // A frame of zero length comes first, then 25 ms, half of the 50 ms fade, so the colour lies
  // between the press and focus colours.
  clock->pump(Duration{0});
  clock->pump(25ms);
  const Color mid = f.region->shownOverlay();
  EXPECT_NE(mid.toArgb(), 0x66BCBCBCu);
  EXPECT_NE(mid.toArgb(), 0x1F000000u);
  clock->pumpFor(60ms);
  EXPECT_EQ(f.region->shownOverlay().toArgb(), 0x1F000000u);
}

TEST(PressRegion, HoverColourOnlyForHoverAloneAndNothingWithoutOverlay) {
  ScopedVirtualClock clock;
  RegionFixture f;
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), f.region->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(f.region, &enter);
  EXPECT_EQ(f.region->rebuilds(), 0);  // without an overlay states change nothing
  EXPECT_TRUE(f.region->states().count(InteractionState::hovered));
  f.region->setOverlay(StateOverlay{true, true});
  f.region->setHoverColor(Color::fromArgb(0x3300FF00));
  // The region's own hover colour replaces the one from the overlay, but gives way again once
  // focus arrives.
  EXPECT_EQ(f.region->overlayColor()->toArgb(), 0x3300FF00u);
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(f.region, &in);
  EXPECT_EQ(f.region->overlayColor()->toArgb(), 0x1F000000u);
}

TEST(PressRegion, KeyboardAndAccessibleActivation) {
  ScopedVirtualClock clock;
  RegionFixture f;
  f.region->setOverlay(StateOverlay{true, true});
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(f.region, &enter);
  EXPECT_EQ(f.taps, 1);
  EXPECT_FALSE(f.region->states().count(InteractionState::pressed));  // keys do not press
  EXPECT_EQ(f.region->focusPolicy(), Qt::TabFocus);

  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f.region);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  ASSERT_NE(a->actionInterface(), nullptr);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.taps, 2);

  // Without a press action: no focus, no semantic action, cursor deferred.
  f.region->setOnPressed(nullptr);
  EXPECT_EQ(f.region->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(f.region->testAttribute(Qt::WA_SetCursor));
  // The interface obtained earlier is asked again, so its list of actions must follow the region's
  // current state.
  EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  f.pointer(PointerEventType::down);
  // Waits as long as in the press test above, so the missing tap is not due to a press that was
  // too short.
  clock->pump(100ms);
  f.pointer(PointerEventType::up);
  EXPECT_EQ(f.taps, 2);
  EXPECT_FALSE(f.region->states().count(InteractionState::pressed));
}

}  // namespace
}  // namespace quorvex::ui
