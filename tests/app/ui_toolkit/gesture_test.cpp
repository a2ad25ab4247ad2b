/*
 * Plays scripted pointer sequences and checks which gesture recognizer wins, what it reports and
 * what is left behind. The arena tests use Finger to build PointerEvents and pass them directly to
 * the shared GestureBinding, while the GestureDetector tests send Qt mouse, wheel and touch events
 * to widgets. For most gestures wireTap and wireDrag turn callbacks into strings in a Log, which
 * the test then queries. Tests that depend on deadlines advance a virtual clock by hand, so a
 * press lasts exactly as long as the sequence says.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

// Drives one pointer through the binding on the virtual clock.
class Finger {
 public:
  // The clock is kept by reference and must outlive the Finger.
  Finger(VirtualFrameClock& clock, int pointer, PointerDeviceKind kind) : clock_(clock), pointer_(pointer), kind_(kind) {}
  // Lists the competing recognizers with the innermost first, an order that decides a sweep.
  // Unlike moveBy() and up(), this does not advance the clock.
  void down(QPointF at, std::vector<GestureRecognizer*> path, Qt::MouseButtons buttons = Qt::LeftButton) {
    at_ = at;
    send(PointerEventType::down, buttons, path);
  }
  // Time passes before the position changes, so a deadline that falls within `after` fires while
  // the pointer is still at its old place.
  void moveBy(QPointF d, Duration after = 10ms) {
    clock_.pump(after);
    at_ += d;
    send(PointerEventType::move);
  }
  void up(Duration after = 10ms) {
    clock_.pump(after);
    send(PointerEventType::up);
  }
  void cancel() { send(PointerEventType::cancel); }

 private:
  // Just down() supplies a path. Moves, ups and cancels go out with an empty one, so they reach
  // the recognizers through what the binding kept from the down with the same pointer number.
  void send(PointerEventType type, Qt::MouseButtons buttons = Qt::LeftButton, std::vector<GestureRecognizer*> path = {}) {
    PointerEvent e;
    e.pointer = pointer_;
    e.type = type;
    e.kind = kind_;
    e.position = at_;
    e.buttons = buttons;
    // Stamped from the virtual clock, so measured velocities follow from the pumped durations and
    // not from how fast the test runs.
    e.timeStamp = clock_.now();
    GestureBinding::instance().handlePointerEvent(e, path);
  }
  VirtualFrameClock& clock_;
  int pointer_;
  PointerDeviceKind kind_;
  QPointF at_;
};

// Keeps events in the order they fired. has() ignores order and count, so tests that care about
// either compare `events` as a whole.
struct Log {
  std::vector<std::string> events;
  void add(const std::string& e) { events.push_back(e); }
  bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

// The callbacks refer to the caller's log, which must stay alive for as long as they can fire.
void wireTap(TapGestureRecognizer& tap, Log& log) {
  tap.onTapDown = [&](QPointF) { log.add("tapDown"); };
  tap.onTap = [&] { log.add("tap"); };
  tap.onTapCancel = [&] { log.add("tapCancel"); };
}

// The name is captured by value because callers pass string literals, whose temporary std::string
// is gone once this function returns. The log is captured by reference and must outlive the
// callbacks.
void wireDrag(DragGestureRecognizer& drag, Log& log, const std::string& name) {
  drag.onStart = [&log, name](QPointF) { log.add(name + "Start"); };
  drag.onUpdate = [&log, name](const DragUpdateDetails&) { log.add(name + "Update"); };
  drag.onEnd = [&log, name](const DragEndDetails&) { log.add(name + "End"); };
}

TEST(GestureArena, TapWinsWhenThePointerStaysStill) {
  ScopedVirtualClock clock;
  Log log;
  TapGestureRecognizer tap;
  HorizontalDragGestureRecognizer drag;
  wireTap(tap, log);
  wireDrag(drag, log, "drag");
  Finger f(*clock, 1000, PointerDeviceKind::touch);
  f.down({50, 50}, {&tap, &drag});
  f.moveBy({3, 2});  // inside both slops
  f.up();
  // Comparing the full list also proves that no drag callback and no tapCancel fired. The press
  // lasts just 20 ms, yet tapDown is still reported ahead of the tap.
  EXPECT_EQ(log.events, (std::vector<std::string>{"tapDown", "tap"}));
}

TEST(GestureArena, DragBeyondSlopBeatsTap) {
  ScopedVirtualClock clock;
  Log log;
  TapGestureRecognizer tap;
  HorizontalDragGestureRecognizer drag;
  wireTap(tap, log);
  wireDrag(drag, log, "drag");
  DragEndDetails end;
  // Replaces the onEnd set by wireDrag so as to keep the details, and logs the same "dragEnd"
  // entry itself.
  drag.onEnd = [&](const DragEndDetails& e) {
    end = e;
    log.add("dragEnd");
  };
  Finger f(*clock, 1000, PointerDeviceKind::touch);
  f.down({50, 50}, {&tap, &drag});
  // 10 px is still under the 18 px touch slop, so the tap remains a candidate and has announced
  // its down; that is why a tapCancel is due once the drag wins.
  f.moveBy({10, 0}, 150ms);  // the tap-down deadline has passed
  EXPECT_TRUE(log.has("tapDown"));
  EXPECT_FALSE(log.has("dragStart"));
  f.moveBy({10, 0});  // 20 > 18: the drag accepts
  for (int i = 0; i < 5; ++i) f.moveBy({10, 0});
  // A release 5 ms after the last move stays well under the 40 ms pause that counts as a stopped
  // pointer, so the fling speed survives.
  f.up(5ms);
  EXPECT_TRUE(log.has("dragStart"));
  EXPECT_TRUE(log.has("tapCancel"));
  EXPECT_FALSE(log.has("tap"));
  EXPECT_TRUE(log.has("dragEnd"));
  // 10 px in 0.010 s is 1000 px/s. The slow first move, 10 px in 150 ms, must not drag the result
  // down beyond the tolerance.
  EXPECT_NEAR(end.primaryVelocity, 1000.0, 50.0);  // 10 px per 10 ms
  EXPECT_EQ(end.velocity.y(), 0.0);
}

TEST(GestureArena, AxesCompeteAndMouseSlopIsSmall) {
  ScopedVirtualClock clock;
  Log log;
  HorizontalDragGestureRecognizer h;
  VerticalDragGestureRecognizer v;
  wireDrag(h, log, "h");
  wireDrag(v, log, "v");
  Finger touch(*clock, 1001, PointerDeviceKind::touch);
  touch.down({0, 0}, {&h, &v});
  // 20 px down exceeds the 18 px slop while 5 px across does not, so the vertical drag alone can
  // accept.
  touch.moveBy({5, 20});
  touch.up();
  EXPECT_TRUE(log.has("vStart"));
  EXPECT_FALSE(log.has("hStart"));

  // The same two recognizers now serve a second pointer, so the first gesture must have left no
  // winner or state behind.
  log.events.clear();
  Finger mouse(*clock, 1, PointerDeviceKind::mouse);
  mouse.down({0, 0}, {&h, &v});
  // Here 2 px across is past the slop and 0.5 px down is not; as a touch, neither would be.
  mouse.moveBy({2, 0.5});  // beyond the 1 px mouse slop
  mouse.up();
  EXPECT_TRUE(log.has("hStart"));
  EXPECT_FALSE(log.has("vStart"));
}

TEST(GestureArena, LongPressAfterTheDelayCancelsTheTap) {
  ScopedVirtualClock clock;
  Log log;
  TapGestureRecognizer tap;
  LongPressGestureRecognizer longPress;
  wireTap(tap, log);
  longPress.onLongPressStart = [&](QPointF) { log.add("longPress"); };
  longPress.onLongPressEnd = [&](QPointF, QPointF) { log.add("longPressEnd"); };
  Finger f(*clock, 1000, PointerDeviceKind::touch);
  f.down({10, 10}, {&tap, &longPress});
  // 499 ms and then 1 ms more pin the delay at exactly 500 ms from the down.
  clock->pump(499ms);
  EXPECT_FALSE(log.has("longPress"));
  clock->pump(1ms);
  EXPECT_TRUE(log.has("longPress"));
  EXPECT_TRUE(log.has("tapCancel"));
  // The long press has already won the arena, so the up ends it and cannot revive the tap.
  f.up();
  EXPECT_TRUE(log.has("longPressEnd"));
  EXPECT_FALSE(log.has("tap"));

  // Released early, the tap wins and no long press starts later.
  log.events.clear();
  f.down({10, 10}, {&tap, &longPress});
  f.up(200ms);
  // Runs far past the 500 ms mark, so a long press timer left over from the 200 ms press would
  // show itself here.
  clock->pump(1s);
  EXPECT_TRUE(log.has("tap"));
  EXPECT_FALSE(log.has("longPress"));
}

TEST(GestureArena, SecondaryButtonIsNotATap) {
  ScopedVirtualClock clock;
  Log log;
  TapGestureRecognizer tap;
  wireTap(tap, log);
  Finger f(*clock, 1, PointerDeviceKind::mouse);
  f.down({0, 0}, {&tap}, Qt::RightButton);
  f.up();
  // An empty log is stricter than a missing "tap": the right button must not cause a tapDown or
  // tapCancel either.
  EXPECT_TRUE(log.events.empty());
}

TEST(GestureArena, DelayedMultiDragNeedsAStillPointer) {
  ScopedVirtualClock clock;
  Log log;
  DelayedMultiDragGestureRecognizer multi;
  QPointF moved;
  multi.onStart = [&](int p, QPointF) { log.add("start" + std::to_string(p)); };
  // Adds up the movement of every pointer, whatever its number. If the abandoned pointer's 30 px
  // were reported, the total would be (30, 40) and not (0, 40).
  multi.onUpdate = [&](int, QPointF d, QPointF) { moved += d; };
  multi.onEnd = [&](int p, QPointF) { log.add("end" + std::to_string(p)); };
  Finger a(*clock, 1000, PointerDeviceKind::touch);
  Finger b(*clock, 1001, PointerDeviceKind::touch);
  a.down({0, 0}, {&multi});
  b.down({100, 0}, {&multi});
  // Both fingers share one clock, so this move also ages the first finger by 10 ms; at the check
  // below it has been down for 510 ms.
  b.moveBy({30, 0});  // moves before the delay: given up
  clock->pump(500ms);
  EXPECT_TRUE(log.has("start1000"));
  EXPECT_FALSE(log.has("start1001"));
  a.moveBy({0, 40});
  a.up();
  b.up();
  EXPECT_EQ(moved, QPointF(0, 40));
  EXPECT_TRUE(log.has("end1000"));
  EXPECT_FALSE(log.has("end1001"));
}

TEST(GestureArena, HoldDefersTheSweep) {
  ScopedVirtualClock clock;
  Log inner, outer;
  TapGestureRecognizer innerTap, outerTap;
  wireTap(innerTap, inner);
  wireTap(outerTap, outer);
  Finger f(*clock, 1000, PointerDeviceKind::touch);
  f.down({0, 0}, {&innerTap, &outerTap});
  // The hold has to fall between down and up: the down opens the arena for pointer 1000, and the
  // up would otherwise sweep it at once. Neither tap gives way by itself, so the sweep is what
  // settles it.
  GestureBinding::instance().arena().hold(1000);
  f.up();
  EXPECT_FALSE(inner.has("tap"));
  // No time is pumped after the release, so the postponed sweep must happen within this call.
  GestureBinding::instance().arena().release(1000);
  // The sweep gives the arena to its first member, the innermost.
  EXPECT_TRUE(inner.has("tap"));
  EXPECT_FALSE(outer.has("tap"));
}

TEST(GestureArena, RecognizerDestroyedMidGesture) {
  ScopedVirtualClock clock;
  Log log;
  auto tap = std::make_unique<TapGestureRecognizer>();
  LongPressGestureRecognizer longPress;
  wireTap(*tap, log);
  longPress.onLongPressStart = [&](QPointF) { log.add("longPress"); };
  Finger f(*clock, 1000, PointerDeviceKind::touch);
  f.down({0, 0}, {tap.get(), &longPress});
  // The tap is destroyed while it is still competing for the pointer. The later pump and up must
  // not reach it, and the long press must still be able to win.
  tap.reset();
  clock->pump(600ms);
  f.up();
  EXPECT_TRUE(log.has("longPress"));
  // Covers both the destroyed tap's deadline and the long press's own delay: neither may leave a
  // timer on the clock.
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(VelocityTracker, FitsRecentSamples) {
  VelocityTracker t;
  // With no samples the velocity is zero.
  EXPECT_EQ(t.velocity(), QPointF());
  // Each step is 4 px right and 2 px up in 8 ms, which gives 500 px/s and -250 px/s. The samples
  // lie on a straight line, hence the tight tolerance.
  for (int i = 0; i < 10; ++i) t.addPosition(std::chrono::milliseconds(i * 8), QPointF(i * 4.0, -i * 2.0));
  EXPECT_NEAR(t.velocity().x(), 500.0, 1e-6);
  EXPECT_NEAR(t.velocity().y(), -250.0, 1e-6);
  // A pause longer than 40 ms means the pointer stopped.
  t.addPosition(std::chrono::milliseconds(200), QPointF(36, -18));
  // The last moving sample was at 72 ms, so the one at 200 ms follows a gap of 128 ms, at the same
  // position. The result must be zero and not an average over the earlier motion.
  EXPECT_EQ(t.velocity(), QPointF());
}

TEST(GestureDetector, QtMouseEventsReachRecognizers) {
  ScopedVirtualClock clock;
  QWidget outer;
  outer.resize(200, 200);
  auto* inner = new QWidget(&outer);
  inner->setGeometry(50, 50, 100, 100);
  auto* outerDetector = new GestureDetector(&outer);
  auto* innerDetector = new GestureDetector(inner);
  Log log;
  auto& drag = outerDetector->add<VerticalDragGestureRecognizer>();
  wireDrag(drag, log, "drag");
  auto& tap = innerDetector->add<TapGestureRecognizer>();
  wireTap(tap, log);
  // Events go to the inner widget in its own coordinates. The drag sits on the outer widget, so it
  // can see them only if the binding gathers detectors up the parent chain.
  auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons, int ms) {
    QMouseEvent e(type, local, inner->mapToGlobal(local), button, buttons, Qt::NoModifier);
    e.setTimestamp(static_cast<quint64>(ms));
    QApplication::sendEvent(inner, &e);
  };
  send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, 1);
  send(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton, 2);
  EXPECT_TRUE(log.has("tap"));
  EXPECT_FALSE(log.has("dragStart"));
  log.events.clear();
  send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton, 10);
  // 30 px straight down is enough for the outer drag to take the pointer from the inner tap.
  send(QEvent::MouseMove, {10, 40}, Qt::NoButton, Qt::LeftButton, 20);
  send(QEvent::MouseButtonRelease, {10, 40}, Qt::LeftButton, Qt::NoButton, 30);
  EXPECT_TRUE(log.has("dragStart"));
  EXPECT_FALSE(log.has("tap"));
  // Detectors go with their widgets.
  delete inner;
  // Deleting the inner widget must leave the outer one's detector registered.
  EXPECT_EQ(GestureDetector::of(&outer), outerDetector);
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

TEST(GestureDetector, WheelBecomesAPointerSignalForTheInnermostTaker) {
  QWidget outer;
  outer.resize(100, 100);
  auto* inner = new QWidget(&outer);
  inner->setGeometry(0, 0, 50, 50);
  auto* outerDetector = new GestureDetector(&outer);
  auto* innerDetector = new GestureDetector(inner);
  QPointF innerSeen, outerSeen;
  bool innerTakes = false;
  // The return value says whether the signal was taken; false lets it travel on to the outer
  // detector. `innerTakes` is read at each call, so the test can switch it between turns.
  innerDetector->onPointerSignal = [&](const PointerEvent& e) {
    innerSeen = e.scrollDelta;
    return innerTakes;
  };
  outerDetector->onPointerSignal = [&](const PointerEvent& e) {
    outerSeen = e.scrollDelta;
    return true;
  };
  auto wheel = [&](int ms) {
    QWheelEvent e(QPointF(10, 10), inner->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    e.setTimestamp(static_cast<quint64>(ms));
    QApplication::sendEvent(inner, &e);
  };
  wheel(1);
  // An angle delta of -120 comes out as +20, so the sign flips: positive scrollDelta.y means
  // scrolling down.
  EXPECT_EQ(innerSeen, QPointF(0, 20));  // one notch down scrolls 20 px
  EXPECT_EQ(outerSeen, QPointF(0, 20));
  innerTakes = true;
  // Cleared so that the value from the first turn cannot pass for a second delivery.
  outerSeen = {};
  wheel(2);
  EXPECT_EQ(outerSeen, QPointF());
}

// Qt builds each wheel event on the stack, so the next one often sits where
// the last one did: it is a new event all the same, not the last one handed on.
TEST(GestureDetector, AWheelEventAtTheLastOnesAddressIsStillSeen) {
  QWidget outer;
  outer.resize(100, 100);
  auto* inner = new QWidget(&outer);
  inner->setGeometry(0, 0, 50, 50);
  auto* innerDetector = new GestureDetector(inner);
  int innerCalls = 0;
  innerDetector->onPointerSignal = [&](const PointerEvent&) {
    ++innerCalls;
    return true;
  };
  // A single event object is sent three times, which guarantees an equal address; just the
  // timestamp differs between sends. A check by address alone would count one call, not three.
  QWheelEvent e(QPointF(10, 10), inner->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  for (int i = 0; i < 3; ++i) {
    e.setTimestamp(static_cast<quint64>(i + 1));
    QApplication::sendEvent(inner, &e);
  }
  EXPECT_EQ(innerCalls, 3);
}

}  // namespace
}  // namespace quorvex::ui

#include <QPointingDevice>
#include <QTouchEvent>

namespace quorvex::ui {
namespace {

TEST(GestureDetector, TouchPointsAreTouchPointers) {
  ScopedVirtualClock clock;
  // Static because the touch events point to the device, which therefore has to outlive them.
  static QPointingDevice screen("test touch screen", 4242, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
  QWidget w;
  w.resize(200, 200);
  // Qt delivers touch events only to widgets that carry this attribute.
  w.setAttribute(Qt::WA_AcceptTouchEvents);
  auto* detector = new GestureDetector(&w);
  auto& drag = detector->add<HorizontalDragGestureRecognizer>();
  auto& tap = detector->add<TapGestureRecognizer>();
  Log log;
  wireDrag(drag, log, "drag");
  wireTap(tap, log);
  auto touch = [&](QEvent::Type type, QEventPoint::State state, QPointF at, int ms) {
    const QPointF global = w.mapToGlobal(at);
    // The point id stays 3 throughout, which ties press, updates and release together as one
    // finger.
    QTouchEvent e(type, &screen, Qt::NoModifier, {QEventPoint(3, state, at, global)});
    e.setTimestamp(static_cast<quint64>(ms));
    QApplication::sendEvent(&w, &e);
  };
  touch(QEvent::TouchBegin, QEventPoint::Pressed, {10, 10}, 1);
  touch(QEvent::TouchUpdate, QEventPoint::Updated, {20, 10}, 10);  // 10 < 18: not yet
  EXPECT_FALSE(log.has("dragStart"));
  // Now 30 px from the press, past the 18 px slop, so the drag starts and the tap is out.
  touch(QEvent::TouchUpdate, QEventPoint::Updated, {40, 10}, 20);
  EXPECT_TRUE(log.has("dragStart"));
  touch(QEvent::TouchEnd, QEventPoint::Released, {40, 10}, 30);
  EXPECT_TRUE(log.has("dragEnd"));
  EXPECT_FALSE(log.has("tap"));
  log.events.clear();
  touch(QEvent::TouchBegin, QEventPoint::Pressed, {10, 10}, 100);
  // A finger that wavers by 2 px still taps, and reusing point id 3 must begin a fresh gesture.
  touch(QEvent::TouchEnd, QEventPoint::Released, {12, 10}, 110);
  EXPECT_TRUE(log.has("tap"));
  EXPECT_FALSE(log.has("dragStart"));
}

}  // namespace
}  // namespace quorvex::ui

namespace quorvex::ui {
namespace {

// Kept outside the row, because the row is deleted during the test and the count is read
// afterwards.
int releasesAfterTap = 0;

// A row whose own release handler would run after its tap took it away.
class TappedRow : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    ++releasesAfterTap;
    QWidget::mouseReleaseEvent(event);
  }
};

TEST(GestureDetector, AReleaseWhoseTapTookItsWidgetAwayGoesNoFurther) {
  ScopedVirtualClock clock;
  QWidget list;
  list.resize(200, 200);
  auto* row = new TappedRow(&list);
  row->setGeometry(0, 0, 200, 40);
  auto* detector = new GestureDetector(row);
  int taps = 0;
  detector->add<TapGestureRecognizer>().onTap = [&] {
    ++taps;
    // Runs inside the delivery of the release, while Qt is still sending that event to this very
    // row. The detector, created on the row, goes with it, so nothing may use either once the
    // callback returns.
    delete row;  // the list builds its rows again
  };
  // The counter is global, so it is reset in case an earlier run left a value.
  releasesAfterTap = 0;
  const QPointF at(20, 20);
  QMouseEvent move(QEvent::MouseMove, at, row->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(row, &move);
  QMouseEvent down(QEvent::MouseButtonPress, at, row->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(row, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at, row->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(row, &up);
  EXPECT_EQ(taps, 1);
  // The binding sees the release before the row's own handler does. It must stop the event there,
  // since passing it on would call into a deleted widget.
  EXPECT_EQ(releasesAfterTap, 0);
  // Confirms that the row really is gone, so the zero count above is not merely a tap that failed
  // to delete it.
  EXPECT_TRUE(list.findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace quorvex::ui
