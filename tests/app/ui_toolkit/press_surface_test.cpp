/*
 * Checks the pressable surface: when its tint, ink or sparkles appear, how they fade, and what
 * activates it. Pointer events go straight to the gesture binding along a path of recognisers, so
 * a press can compete with a scroll around it, while keys and focus go through Qt. Time is
 * virtual; a press value of 1 is full feedback and 0 is none. Inside a scrollable area the
 * feedback waits 150 ms, so that a scroll can claim the pointer first.
 */
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_sparkles.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// One pointer sent straight to the binding along a given hit path.
struct PressPointer {
  // Each event takes its time stamp from this clock, so pumping between two sends sets the time
  // between them.
  VirtualFrameClock& clock;
  QPointF at;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  // The path matters for the down event; the tests send moves and ups without one and rely on the
  // binding to remember the recognisers.
  void send(PointerEventType type, std::vector<GestureRecognizer*> path = {}) {
    PointerEvent e;
    e.type = type;
    e.kind = kind;
    e.position = at;
    e.timeStamp = clock.now();
    GestureBinding::instance().handlePointerEvent(e, path);
  }
};

// Collects recognisers from the widget outward through its parents, skipping widgets that have no
// detector. The innermost come first, so a card's own recognisers stand ahead of those of the
// scroll area around it.
std::vector<GestureRecognizer*> pressPathOf(QWidget* w) {
  std::vector<GestureRecognizer*> path;
  for (; w; w = w->parentWidget()) {
    if (const GestureDetector* d = GestureDetector::of(w)) {
      for (GestureRecognizer* r : d->recognizers()) path.push_back(r);
    }
  }
  return path;
}

struct PressScrollFixture {
  QScrollArea area;
  QWidget* content;
  PressSurface* card;
  VerticalDragGestureRecognizer* drag;
  int taps = 0;
  PressScrollFixture() {
    area.resize(200, 100);
    content = new QWidget();
    // 1000 high in a view 100 high, so there is something to scroll; otherwise the press would
    // have no reason to wait.
    content->resize(180, 1000);
    card = new PressSurface(content);
    card->setLook(PressLook::tint);
    card->setColor(Color::fromArgb(0xFF646464));
    card->setMinimum({100, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
    card->setOnPressed([this] { ++taps; });
    card->setGeometry(10, 10, 100, 40);
    // The scroll area takes ownership of the content, and the card goes with it as a child.
    area.setWidget(content);
    // Stands for the scroll gesture: its detector sits on the viewport, an ancestor of the card,
    // so pressPathOf() picks it up after the card's recognisers.
    auto* detector = new GestureDetector(area.viewport());
    drag = &detector->add<VerticalDragGestureRecognizer>();
    drag->onUpdate = [](const DragUpdateDetails&) {};
    area.show();
    // Lets pending layout and show events run before a test maps positions to the screen.
    QApplication::processEvents();
  }
  QPointF centre() const { return card->mapToGlobal(QPointF(50, 20)); }
};

TEST(PressSurface, AScrollWithin150msShowsNoTint) {
  ScopedVirtualClock clock;
  PressScrollFixture f;
  ASSERT_TRUE(inScrollableThatCanScroll(f.card));
  PressPointer p{*clock, f.centre()};
  p.send(PointerEventType::down, pressPathOf(f.card));
  // The press is noted but not shown yet; the pending state is what a scroll can still call off.
  EXPECT_TRUE(f.card->hasPendingPress());
  EXPECT_EQ(f.card->pressValue(), 0.0);
  clock->pump(40ms);
  // 30 down after 40 ms, well within the 150 ms delay.
  p.at += QPointF(0, 30);
  p.send(PointerEventType::move);  // the scroll wins the arena
  EXPECT_FALSE(f.card->hasPendingPress());
  // Runs past the moment at which the delayed tint would have appeared, to show that its timer was
  // called off.
  clock->pumpFor(300ms);
  EXPECT_EQ(f.card->pressValue(), 0.0);
  EXPECT_EQ(layerEffectOf(f.card), nullptr);
  p.send(PointerEventType::up);
  EXPECT_EQ(f.taps, 0);

  // Held still, the tint comes after the delay; a quick tap still activates.
  p.at = f.centre();
  p.send(PointerEventType::down, pressPathOf(f.card));
  // The tint is full as soon as the delay is over; it does not fade in.
  clock->pump(150ms);
  EXPECT_EQ(f.card->pressValue(), 1.0);
  p.send(PointerEventType::up);
  clock->pumpFor(300ms);
  EXPECT_EQ(f.taps, 1);
  EXPECT_EQ(f.card->pressValue(), 0.0);
}

// With neither child nor minimum a tappable surface still has a size to tap;
// an inert one stays empty.
TEST(PressSurface, BareSurfaceTakesTheMinimumInteractiveSize) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* bare = new PressSurface(&window);
  EXPECT_EQ(bare->sizeHint(), QSize(0, 0));
  int taps = 0;
  bare->setOnPressed([&] { ++taps; });
  EXPECT_EQ(bare->sizeHint(), QSize(48, 48));
  // The 48 by 48 default gives way to tighter limits, here at most 30 each way.
  EXPECT_EQ(bare->measure(BoxConstraints{0, 30, 0, 30}), QSizeF(30, 30));
  bare->resize(bare->sizeHint());
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(bare->ownsPressAt(QPointF(24, 24)));
  PressPointer p{*clock, bare->mapToGlobal(QPointF(24, 24))};
  p.send(PointerEventType::down, pressPathOf(bare));
  // The up follows with no time in between, so the tap has to count without waiting for feedback.
  p.send(PointerEventType::up);
  clock->pumpFor(300ms);
  EXPECT_EQ(taps, 1);
  // A given minimum or child decides again.
  bare->setMinimum({20, BoxConstraints::kInfinity, 20, BoxConstraints::kInfinity});
  // A given minimum replaces the default even where it is smaller, 20 instead of 48.
  EXPECT_EQ(bare->sizeHint(), QSize(20, 20));
}

TEST(PressSurface, KeyboardActivationFlashesAndCallsOnce) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* card = new PressSurface(&window);
  card->setLook(PressLook::tint);
  card->setMinimum({60, BoxConstraints::kInfinity, 30, BoxConstraints::kInfinity});
  int taps = 0;
  card->setOnPressed([&] { ++taps; });
  InteractionStatesController states;
  card->setStatesController(&states);
  window.show();
  // No content colour, icon size or text style: the child is left as it is.
  EXPECT_EQ(Scope<IconStyle>::maybeOf(card), nullptr);
  EXPECT_EQ(Scope<TextStyle>::maybeOf(card), nullptr);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(card, &space);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(card->pressValue(), 1.0);  // full tint, then easing back
  EXPECT_TRUE(states.has(InteractionState::pressed));
  // Halfway checks are loose on purpose: at 125 ms the value is between the ends, and by 275 ms it
  // is back at 0.
  clock->pumpFor(125ms);
  EXPECT_GT(card->pressValue(), 0.0);
  EXPECT_LT(card->pressValue(), 1.0);
  clock->pumpFor(150ms);
  EXPECT_EQ(card->pressValue(), 0.0);
  EXPECT_FALSE(states.has(InteractionState::pressed));
  EXPECT_EQ(taps, 1);
  // The accessible press is the same activation.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(card);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(taps, 2);
  clock->pumpUntilIdle();
  // Disabled: keys and pointers do nothing and it cannot take focus.
  card->setDisabled(true);
  // The event is sent directly to the card, so it arrives despite the missing focus and the
  // surface itself must ignore it.
  QApplication::sendEvent(card, &space);
  EXPECT_EQ(taps, 2);
  EXPECT_TRUE(a->state().disabled);
  EXPECT_EQ(card->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(states.has(InteractionState::disabled));
  EXPECT_EQ(card->cursor().shape(), Qt::ArrowCursor);
}

TEST(PressSurface, TabShowsTheRingAndAPointerPressHidesItWhileFocusStays) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(300, 100);
  new Theme(&window, ThemeData::make());
  new RemoteFocusAdapter(&window, false);  // the flag watches input while an adapter lives
  auto* first = new PressSurface(&window);
  auto* second = new PressSurface(&window);
  for (PressSurface* s : {first, second}) {
    s->setMinimum({80, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
    s->setOnPressed([] {});
    s->setFocusColor(Color::fromArgb(0xFFFF0000));
  }
  first->setGeometry(0, 0, 80, 40);
  second->setGeometry(100, 0, 80, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  // Focus is given with a reason other than a key, which sets up the case in which the surface has
  // focus but shows no ring.
  first->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(first->hasFocus());
  EXPECT_FALSE(first->showsFocusRing());  // focus given by code, not by key

  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // Qt's own handling of the key moves the focus from the first surface to the second.
  QApplication::sendEvent(first, &tab);
  QApplication::processEvents();
  ASSERT_TRUE(second->hasFocus());
  EXPECT_TRUE(second->showsFocusRing());
  EXPECT_EQ(second->side().color, Color::fromArgb(0xFFFF0000));
  EXPECT_DOUBLE_EQ(second->side().width, 2);
  EXPECT_LT(second->transitionValue(), 1.0);  // fading to the ring
  clock->pumpFor(100ms);
  EXPECT_GT(second->transitionValue(), 0.0);
  clock->pumpFor(150ms);
  EXPECT_EQ(second->transitionValue(), 1.0);

  // The point (250, 80) is bare window: the second surface ends at x 180 and y 40. A press there
  // clears the key flag without moving the focus.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(250, 80), window.mapToGlobal(QPointF(250, 80)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(250, 80), window.mapToGlobal(QPointF(250, 80)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &release);
  EXPECT_FALSE(FocusMovedByKey::instance().moved());
  EXPECT_TRUE(second->hasFocus());
  EXPECT_FALSE(second->showsFocusRing());
  EXPECT_EQ(second->side(), BorderSide::none());
}

TEST(PressSurface, ReducedMotionMakesEveryFadeImmediate) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(200, 100);
  // Set before the surface exists, so the reduced motion holds from its first press on.
  new Scope<MediaSettings>(&window, std::make_shared<const MediaSettings>(MediaSettings{.disableAnimations = true}));
  // The Android theme together with the ink look is what would give sparkles, so their absence
  // below comes from the disabled animations.
  new Theme(&window, ThemeData::make({.platform = TargetPlatform::android}));
  auto* card = new PressSurface(&window);
  card->setLook(PressLook::ink);
  card->setMinimum({80, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
  card->setOnPressed([] {});
  card->setGeometry(0, 0, 80, 40);
  window.show();
  PressPointer p{*clock, card->mapToGlobal(QPointF(40, 20))};
  p.send(PointerEventType::down, pressPathOf(card));
  EXPECT_EQ(card->pressValue(), 1.0);  // ink in at once
  p.send(PointerEventType::up);
  EXPECT_EQ(card->pressValue(), 0.0);  // and out at once
  EXPECT_TRUE(card->sparkles().isEmpty());  // gone before its first paint
  card->setColor(Color::fromArgb(0xFF00FF00));
  EXPECT_EQ(card->transitionValue(), 1.0);
  // No time is pumped after the change, so the new colour has to be in place when setColor()
  // returns.
  EXPECT_EQ(card->paintedColor(), Color::fromArgb(0xFF00FF00));
}

TEST(PressSurface, LookChangeMidFadeStartsFromWhatIsShown) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* card = new PressSurface(&window);
  card->setColor(Color::fromArgb(0xFF000000));
  card->setContentColor(Color::fromArgb(0xFF000000));
  window.show();
  card->setColor(Color::fromArgb(0xFFFFFFFF));
  card->setContentColor(Color::fromArgb(0xFFFFFFFF));
  // Long enough to be inside the fade from black to white, short of its end.
  clock->pumpFor(100ms);
  const Color mid = card->paintedColor();
  EXPECT_GT(mid.red, 0.2f);
  EXPECT_LT(mid.red, 0.99f);
  // Icons inside follow the content colour as drawn at this moment, not the one it is heading for;
  // the size stays unset because none was given.
  EXPECT_EQ(iconStyleOf(card).color, card->shownContentColor());
  EXPECT_EQ(iconStyleOf(card).size, std::nullopt);
  // A new target in mid-fade: the red part must carry on from its present value, not jump to the
  // 1.0 of the white it was heading for.
  card->setColor(Color::fromArgb(0xFF0000FF));
  EXPECT_NEAR(card->paintedColor().red, mid.red, 1e-5);  // no jump
  clock->pumpFor(250ms);
  EXPECT_EQ(card->paintedColor(), Color::fromArgb(0xFF0000FF));
}

TEST(PressSurface, InkWaitsForTapDownOnTouchAndSparklesOnlyOnAndroid) {
  ScopedVirtualClock clock;
  QWidget window;
  auto* theme = new Theme(&window, ThemeData::make());
  auto* card = new PressSurface(&window);
  card->setLook(PressLook::ink);
  card->setMinimum({80, BoxConstraints::kInfinity, 40, BoxConstraints::kInfinity});
  card->setOnPressed([] {});
  card->setGeometry(0, 0, 80, 40);
  window.show();
  PressPointer touch{*clock, card->mapToGlobal(QPointF(10, 10)), PointerDeviceKind::touch};
  touch.send(PointerEventType::down, pressPathOf(card));
  // A mouse press shows ink at once, but a touch may still turn into another gesture, so nothing
  // shows until tap down.
  EXPECT_EQ(card->pressValue(), 0.0);
  clock->pump(100ms);  // the recogniser's press timeout: tap down
  clock->pumpFor(50ms);
  EXPECT_GT(card->pressValue(), 0.0);
  touch.send(PointerEventType::up);
  clock->pumpUntilIdle();
  EXPECT_TRUE(card->sparkles().isEmpty());  // Windows theme: no sparkles

  // The surface already exists, so it has to pick up the new platform from the theme for its next
  // press.
  theme->setData(ThemeData::make({.platform = TargetPlatform::android}));
  touch.send(PointerEventType::down, pressPathOf(card));
  clock->pump(100ms);
  ASSERT_EQ(card->sparkles().count(), 1u);
  touch.send(PointerEventType::up);
  // The first sparkle is still running when this press starts, so both are alive together.
  touch.send(PointerEventType::down, pressPathOf(card));
  clock->pump(100ms);
  ASSERT_EQ(card->sparkles().count(), 2u);
  const auto live = card->sparkles().live();
  EXPECT_NE(live[0].first, live[1].first);  // different seeds
  touch.send(PointerEventType::up);
  // Both sparkles end by themselves and leave the list; nothing clears it here.
  clock->pumpFor(700ms);
  EXPECT_TRUE(card->sparkles().isEmpty());
}

TEST(PressSurface, DeletedWhilePressIsPendingRunsNothingLater) {
  ScopedVirtualClock clock;
  PressScrollFixture f;
  PressPointer p{*clock, f.centre()};
  p.send(PointerEventType::down, pressPathOf(f.card));
  ASSERT_TRUE(f.card->hasPendingPress());
  // Deleting the card also takes it out of the content's children, so the scroll area will not
  // delete it a second time. From here on f.card must not be used.
  delete f.card;
  clock->pumpFor(300ms);  // the 150 ms timer must not touch the gone surface
  // The binding got the card's recognisers with the down event; this up arrives after they are
  // gone and must reach none of them.
  p.send(PointerEventType::up);
  EXPECT_EQ(f.taps, 0);
}

}  // namespace
}  // namespace quorvex::ui
