// The binding's handling of Qt input as it arrives from a real pointer:
// hover moves, enter and leave, wheel turns and stray releases around the
// press, for each pointer kind it tracks.
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex::ui {
namespace {

// lostRelease: the button comes up where the binding never hears of it.
enum class Op { enter, leave, hover, wheel, pressLeft, pressRight, releaseLeft, releaseRight, dragMove, lostRelease };

// What the binding sees of one pointer kind on one widget.
class Feed {
 public:
  explicit Feed(QWidget* w) : w_(w) {}

  void mouse(Op op) {
    const QPointF at(20, 20);
    switch (op) {
      case Op::lostRelease: held_ = Qt::NoButton; return;
      case Op::enter: {
        QEnterEvent e(at, at, w_->mapToGlobal(at));
        QApplication::sendEvent(w_, &e);
        return;
      }
      case Op::leave: {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w_, &e);
        return;
      }
      case Op::wheel: {
        QWheelEvent e(at, w_->mapToGlobal(at), {}, {0, -120}, held_, Qt::NoModifier, Qt::NoScrollPhase, false);
        e.setTimestamp(tick());
        QApplication::sendEvent(w_, &e);
        return;
      }
      case Op::hover:
      case Op::dragMove: send(QEvent::MouseMove, Qt::NoButton, op == Op::hover ? QPointF(18 + hovers_++ % 3, 19) : at);
        return;
      case Op::pressLeft: held_ |= Qt::LeftButton; send(QEvent::MouseButtonPress, Qt::LeftButton, at); return;
      case Op::pressRight: held_ |= Qt::RightButton; send(QEvent::MouseButtonPress, Qt::RightButton, at); return;
      case Op::releaseLeft: held_ &= ~Qt::LeftButton; send(QEvent::MouseButtonRelease, Qt::LeftButton, at); return;
      case Op::releaseRight: held_ &= ~Qt::RightButton; send(QEvent::MouseButtonRelease, Qt::RightButton, at); return;
    }
  }

  void stylus(Op op) {
    static QPointingDevice pen("test pen", 4343, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const QPointF at(20, 20);
    QEvent::Type type = QEvent::TabletMove;
    Qt::MouseButton button = Qt::NoButton;
    if (op == Op::pressLeft) type = QEvent::TabletPress, button = Qt::LeftButton, held_ = Qt::LeftButton;
    if (op == Op::releaseLeft) type = QEvent::TabletRelease, button = Qt::LeftButton, held_ = Qt::NoButton;
    if (op != Op::hover && op != Op::dragMove && type == QEvent::TabletMove) return mouse(op);
    QTabletEvent e(type, &pen, at, w_->mapToGlobal(at), held_ ? 0.5 : 0, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                   held_);
    e.setTimestamp(tick());
    QApplication::sendEvent(w_, &e);
    // Nobody takes tablet events here, so Qt makes mouse events of them.
    const QEvent::Type mouseType = type == QEvent::TabletPress     ? QEvent::MouseButtonPress
                                   : type == QEvent::TabletRelease ? QEvent::MouseButtonRelease
                                                                   : QEvent::MouseMove;
    QMouseEvent m(mouseType, at, at, w_->mapToGlobal(at), button, held_, Qt::NoModifier, Qt::MouseEventSynthesizedByQt,
                  &pen);
    m.setTimestamp(stamp_);
    QApplication::sendEvent(w_, &m);
  }

  // Touch has no hover; an update for a finger that never began stands in.
  void touch(Op op) {
    static QPointingDevice screen("test touch", 4344, QInputDevice::DeviceType::TouchScreen,
                                  QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    const QPointF at(20, 20);
    auto send = [&](QEvent::Type type, QEventPoint::State state) {
      QTouchEvent e(type, &screen, Qt::NoModifier, {QEventPoint(5, state, at, w_->mapToGlobal(at))});
      e.setTimestamp(tick());
      QApplication::sendEvent(w_, &e);
    };
    if (op == Op::lostRelease) return;
    if (op == Op::hover || op == Op::dragMove) send(QEvent::TouchUpdate, QEventPoint::Updated);
    else if (op == Op::pressLeft) send(QEvent::TouchBegin, QEventPoint::Pressed);
    else if (op == Op::releaseLeft) send(QEvent::TouchEnd, QEventPoint::Released);
    else if (op != Op::pressRight && op != Op::releaseRight) mouse(op);
  }

 private:
  void send(QEvent::Type type, Qt::MouseButton button, QPointF at) {
    QMouseEvent e(type, at, w_->mapToGlobal(at), button, held_, Qt::NoModifier);
    e.setTimestamp(tick());
    QApplication::sendEvent(w_, &e);
  }
  quint64 tick() { return stamp_ += 5; }

  QWidget* w_;
  Qt::MouseButtons held_;
  int hovers_ = 0;
  quint64 stamp_ = 1000;
};

struct Case {
  std::string name;
  std::vector<Op> ops;
  int taps;
};

using O = Op;
const std::vector<Case> kCases = {
    {"move, move, press, release", {O::hover, O::hover, O::pressLeft, O::releaseLeft}, 1},
    {"press without a move", {O::pressLeft, O::releaseLeft}, 1},
    {"enter, leave, enter, press", {O::enter, O::hover, O::leave, O::enter, O::hover, O::pressLeft, O::releaseLeft}, 1},
    {"wheel, then press", {O::hover, O::wheel, O::wheel, O::pressLeft, O::releaseLeft}, 1},
    {"still moves while pressed", {O::hover, O::pressLeft, O::dragMove, O::releaseLeft}, 1},
    {"a release without a press", {O::hover, O::releaseLeft, O::hover}, 0},
    {"two taps in a row after moves",
     {O::hover, O::pressLeft, O::releaseLeft, O::hover, O::hover, O::pressLeft, O::releaseLeft},
     2},
    // The stuck press ends when the next one starts; that one taps.
    {"a press whose release went astray", {O::hover, O::pressLeft, O::lostRelease, O::hover, O::pressLeft, O::releaseLeft}, 1},
};

// Each case on the detector's own widget and on a plain child of it, which
// ignores mouse and tablet presses so that Qt hands them on to the parent.
TEST(GestureBindingDispatch, OnePressAfterAnyHoverIsOneTap) {
  for (const char* kind : {"mouse", "stylus", "touch"}) {
    for (const bool onChild : {false, true}) {
      for (const Case& c : kCases) {
        ScopedVirtualClock clock;
        QWidget w;
        w.resize(100, 100);
        w.setAttribute(Qt::WA_AcceptTouchEvents);
        auto* child = new QWidget(&w);
        child->setGeometry(0, 0, 60, 60);
        // Touch goes only to widgets that take it, the rest of it to the taker.
        child->setAttribute(Qt::WA_AcceptTouchEvents);
        auto* detector = new GestureDetector(&w);
        auto& tap = detector->add<TapGestureRecognizer>();
        int taps = 0;
        tap.onTap = [&] { ++taps; };
        Feed feed(onChild ? child : &w);
        for (Op op : c.ops) {
          if (std::string(kind) == "mouse") feed.mouse(op);
          else if (std::string(kind) == "stylus") feed.stylus(op);
          else feed.touch(op);
          clock->pump(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(taps, c.taps) << kind << (onChild ? " on a child: " : ": ") << c.name;
      }
    }
  }
}

TEST(GestureBindingDispatch, ASecondButtonDuringAPressIsRefused) {
  ScopedVirtualClock clock;
  QWidget w;
  w.resize(100, 100);
  auto* detector = new GestureDetector(&w);
  auto& tap = detector->add<TapGestureRecognizer>();
  int taps = 0, downs = 0;
  tap.onTap = [&] { ++taps; };
  tap.onTapDown = [&](QPointF) { ++downs; };
  Feed feed(&w);
  // Left held, right pressed and let go, left let go: the left press is the one tap.
  for (Op op : {O::hover, O::pressLeft, O::pressRight, O::releaseRight, O::releaseLeft}) {
    feed.mouse(op);
    clock->pump(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(downs, 1);
  // A right press alone is a down for the secondary button, not a tap.
  taps = 0;
  for (Op op : {O::hover, O::pressRight, O::releaseRight}) feed.mouse(op);
  EXPECT_EQ(taps, 0);
  // And the next left press after all of it still taps.
  for (Op op : {O::hover, O::pressLeft, O::releaseLeft}) feed.mouse(op);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace quorvex::ui
