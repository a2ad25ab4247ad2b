/*
 * Turns a horizontal or free drag into a route's way back. DragBackDetector puts a recogniser on
 * the page's widget and passes its start, updates and end to DragBack, with x turned so that
 * positive means toward the end side. DragBack sums the movement and lets a DragFollower chase it
 * on springs; each follower step writes the route's controller value and overdrag. On release the
 * route pops or returns, and finishDragBack() closes the gesture once that motion has settled. A
 * drag whose detector goes away is closed by abortDragBack() instead.
 */
#include "app/ui_toolkit/navigator/drag_back.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace quorvex::ui {
namespace {

double secondsOf(Duration d) { return std::chrono::duration<double>(d).count(); }

// Too slow or not finite counts as no fling; too fast is scaled down on both axes alike, which
// keeps the direction.
QPointF clampFling(QPointF v) {
  const double speed = std::hypot(v.x(), v.y());
  if (!std::isfinite(speed) || speed < GestureSettings::kMinFlingVelocity) return {};
  if (speed > GestureSettings::kMaxFlingVelocity) return v * (GestureSettings::kMaxFlingVelocity / speed);
  return v;
}

Tolerance followTolerance() {
  Tolerance t;
  t.distance = 0.001;
  t.time = 0.001;
  t.velocity = 0.001;
  return t;
}

}  // namespace

// ---- DragFollower ----

DragFollower::DragFollower(QObject* owner, QWidget* frameContext, std::function<void()> onFollow)
    : context_(frameContext), onFollow_(std::move(onFollow)), ticker_([this](Duration e) { tick(e); }, owner) {}

// Those waiting for the end are told even when the follower is destroyed in mid-run, but no last
// position is reported.
DragFollower::~DragFollower() {
  ticker_.stop();
  settle();
}

void DragFollower::moveTo(QPointF target, const SpringDescription& spring, std::optional<QPointF> velocity,
                          bool endsOnArrival, std::function<void()> onSettled) {
  const QPointF v = velocity.value_or(velocity_);
  // The arrival line is set only if x has a way to go. With x already at the target, the crossing
  // test in tick() would give 0 at once and end the run before y had settled.
  arrivalX_.reset();
  if (endsOnArrival && target.x() != position_.x()) arrivalX_ = target.x();
  springX_ = std::make_unique<SpringSimulation>(spring, position_.x(), target.x(), v.x(), followTolerance(), true);
  springY_ = std::make_unique<SpringSimulation>(spring, position_.y(), target.y(), v.y(), followTolerance(), true);
  if (onSettled) waiting_.push_back(std::move(onSettled));
  if (!ticker_.isActive()) {
    fresh_ = true;
    timeBase_ = Duration{0};
    lastElapsed_ = Duration{0};
    ticker_.start();
  } else {
    // A new target during a run starts its springs at the last tick, from the position and
    // velocity reached there. With the last tick at 32 ms, the next one at 48 ms reads the new
    // springs at 16 ms.
    timeBase_ = lastElapsed_;
  }
}

void DragFollower::tick(Duration elapsed) {
  if (!springX_ || !springY_) return;
  // The first tick of a run has elapsed 0 and would not move anything, so the time base goes back
  // one frame. With 16 ms frames the first tick reads the springs at 16 ms, the second at 32 ms.
  if (fresh_ && elapsed == Duration{0}) timeBase_ = -frameIntervalOf(context_.data());
  fresh_ = false;
  lastElapsed_ = elapsed;
  const double t = secondsOf(elapsed - timeBase_);
  const double oldX = position_.x();
  position_ = {springX_->x(t), springY_->x(t)};
  velocity_ = {springX_->dx(t), springY_->dx(t)};
  // The product is zero or negative once x has reached or crossed the line. For a line at 400,
  // going from 390 to 405 gives 5 * -10 = -50: x is set to 400 and the run ends without swinging
  // back.
  if (arrivalX_ && (position_.x() - *arrivalX_) * (oldX - *arrivalX_) <= 0.0) {
    position_.setX(*arrivalX_);
    stop();
    return;
  }
  if (springX_->isDone(t) && springY_->isDone(t)) {
    stop();
    return;
  }
  if (onFollow_) onFollow_();
}

// Ends the run where it stands. The ticker and springs are cleared before the callbacks, so a
// callback may start a new run. The last position is reported only if a run was on, but waiting
// callbacks are called either way.
void DragFollower::stop() {
  const bool wasMoving = ticker_.isActive();
  velocity_ = {};
  ticker_.stop();
  springX_.reset();
  springY_.reset();
  if (wasMoving && onFollow_) onFollow_();
  settle();
}

void DragFollower::reset() {
  // Stopping first means a run still on reports its old position; the return to the origin
  // afterwards is not reported.
  stop();
  position_ = {};
  velocity_ = {};
}

void DragFollower::settle() {
  // The list is taken out first, so a callback that calls moveTo() adds to a fresh list and not to
  // the one being walked.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& fn : waiting) fn();
}

// ---- DragBack ----

DragBack::DragBack(Route& route) : route_(route) {}

// Reset by hand so that follower_ is already null while the follower's destructor runs the waiting
// callbacks; they test it and then leave the controller alone.
DragBack::~DragBack() { follower_.reset(); }

// A drag may start only on a settled, uncovered route that is on top, is not the first and would
// really pop, and while no other user gesture runs on the navigator.
bool DragBack::canDragBack() const {
  Navigator* nav = route_.navigator();
  if (!nav || !route_.isCurrent() || route_.isFirst()) return false;
  if (route_.willHandlePopInternally() || route_.popDisposition() != RoutePopDisposition::pop) return false;
  return route_.animation().isCompleted() && route_.secondaryAnimation().isDismissed() &&
         !nav->userGestureInProgress();
}

void DragBack::startDragBack(QPointF position, QSizeF size) {
  dragging_ = true;
  size_ = size;
  start_ = position;
  offset_ = {};
  if (!follower_) follower_ = std::make_unique<DragFollower>(&route_, route_.navigator(), [this] {
      if (follower_) didFollowDragBack(follower_->position());
    });
  follower_->reset();
  QWidget* focused = QApplication::focusWidget();
  // Focus is remembered only if it lies inside this route; finishDragBack() may give it back.
  focus_ = focused && route_.scope() && route_.scope()->isAncestorOf(focused) ? focused : nullptr;
  if (onStarted) onStarted();
  if (Navigator* nav = route_.navigator()) nav->didStartUserGesture();
}

void DragBack::updateDragBack(QPointF delta) {
  if (!dragging_ || !follower_) return;
  const bool first = offset_ == QPointF() && !follower_->isMoving();
  offset_ += delta;
  // The target comes from the whole movement since the start, not from this step, so steps that
  // arrive between two ticks are not lost.
  follower_->moveTo(dragBackTargetOf(offset_), dragBackFollowSpring(first));
}

SpringDescription DragBack::dragBackFollowSpring(bool) const { return dragFollowSpring(); }

void DragBack::didFollowDragBack(QPointF position) {
  const auto follow = dragBackFollowOf(position.x(), size_.width());
  if (!follow) return;  // a zero width moves nothing
  if (const auto& c = route_.controller()) c->setValue(follow->value);
  overdrag_->setValue(follow->overdrag);
}

void DragBack::endDragBack(QPointF velocity) {
  if (!dragging_) return;
  // Ends the chase at the place reached, which stays the starting point for the release motion.
  if (follower_) follower_->stop();
  // A route that is no longer on top is not popped by the gesture: it runs out if it has already
  // been removed and otherwise returns.
  const bool pops = route_.isCurrent() ? dragBackPops(offset_, velocity) : !route_.isActive();
  QPointer<Route> guard(&route_);
  settleDragBack(pops, velocity, [this, guard] {
    if (guard) finishDragBack();
  });
}

void DragBack::settleDragBack(bool pops, QPointF velocity, std::function<void()> done) {
  const double w = size_.width();
  const double c = pops ? 0.0 : 1.0;
  // The speed counts in page widths per second. With a width of 400 and a speed of 2, the follower
  // gets 800 pixels per second and the controller -2, as its value falls while the page leaves.
  const double s = releaseSpeedOf(velocity.x(), w);
  // Popping comes first, so the test below sees whether the pop left the controller running.
  if (pops && route_.isCurrent()) route_.navigator()->pop();
  const std::shared_ptr<AnimationController> controller = route_.controller();
  if (!controller) {
    done();
    return;
  }
  // Without overdrag the controller can carry the exit alone. An overdragged page, or one that
  // returns, goes through the follower, which moves value and overdrag together.
  if (pops && !(overdrag_->value() > 0.0)) {
    // A controller at rest may send no further status, and waiting for one could leave the gesture
    // open.
    if (!controller->isAnimating()) {
      done();
      return;
    }
    Tolerance tol;
    tol.distance = 0.001;
    tol.time = 0.001;
    tol.velocity = 0.01;
    auto spring = std::make_shared<SpringSimulation>(dragReleaseSpring(), controller->value(), c, -s, tol, true);
    controller->animateBackWith(std::make_shared<ArrivingSimulation>(spring, c));
    // Done at the first status that is neither forward nor reverse.
    auto id = std::make_shared<int>(0);
    // A weak pointer, since the controller holds this listener and a shared one would keep the
    // controller alive through itself. The id is shared because it is known only after the
    // listener has been added.
    std::weak_ptr<AnimationController> weak = controller;
    *id = controller->addStatusListener(
        [weak, id, done](AnimationStatus st) {
          if (st == AnimationStatus::forward || st == AnimationStatus::reverse) return;
          if (auto ctl = weak.lock()) ctl->removeStatusListener(*id);
          done();
        },
        &route_);
    return;
  }
  // From here the follower writes the value; a run started by the pop would write against it.
  controller->stop();
  if (!follower_) {
    controller->setValue(c);
    done();
    return;
  }
  // On a page 400 wide a pop heads for x = 400 and a return for 0. Only the pop ends on arrival; a
  // return lets the spring settle.
  follower_->moveTo(QPointF((1.0 - c) * w, 0.0), dragReleaseSpring(), QPointF(s * w, 0.0), pops,
                    [this, c, weak = std::weak_ptr<AnimationController>(controller), done] {
                      if (follower_) {
                        if (auto ctl = weak.lock()) ctl->setValue(c);
                      }
                      done();
                    });
}

void DragBack::finishDragBack() {
  // Makes a second call harmless, so the navigator is told of the end once per drag.
  if (!dragging_) return;
  dragging_ = false;
  overdrag_->setValue(0.0);
  if (onEnded) onEnded();
  if (Navigator* nav = route_.navigator()) nav->didStopUserGesture();
  QPointer<QWidget> node = focus_;
  focus_ = nullptr;
  if (!node) return;
  QPointer<Route> guard(&route_);
  FrameScheduler::instance().addPostFrameCallback(
      [guard, node](Duration) {
        if (!guard || !node || !guard->isCurrent() || !guard->scope()) return;
        QWidget* now = QApplication::focusWidget();
        // Focus that has meanwhile gone to another widget of the page is left there.
        if (now && guard->scope()->isAncestorOf(now)) return;
        node->setFocus(Qt::OtherFocusReason);
      },
      &route_);
}

void DragBack::abortDragBack() {
  Navigator* nav = route_.navigator();
  if (!dragging_ || !nav) return;
  if (follower_) follower_->stop();
  dragging_ = false;
  overdrag_->setValue(0.0);
  focus_ = nullptr;
  if (onEnded) onEnded();
  QPointer<Navigator> guard(nav);
  // The navigator hears of the end only after the frame, and may be gone by then.
  FrameScheduler::instance().addPostFrameCallback([guard](Duration) {
    if (guard) guard->didStopUserGesture();
  });
}

// ---- recognisers ----

bool DragBackRecognizer::isPointerAllowed(const PointerEvent& down) const {
  if (down.kind == PointerDeviceKind::mouse && down.buttons != Qt::LeftButton) return false;
  return !allowPointer || allowPointer(down);
}

void DragBackRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (state_ != State::ready) return;
  pointer_ = down.pointer;
  initial_ = last_ = down.position;
  velocity_.reset();
  velocity_.addPosition(down.timeStamp, down.position);
  state_ = State::possible;
  won_ = passed_ = false;
  startTrackingPointer(down.pointer);
}

void DragBackRecognizer::rejectAll() {
  // May come back through rejectGesture(); the two lines after it leave the same state either way.
  resolve(GestureDisposition::rejected);
  state_ = State::ready;
  stopTrackingPointer(pointer_);
}

void DragBackRecognizer::handleEvent(const PointerEvent& event) {
  if (event.pointer != pointer_ || state_ == State::ready) return;
  switch (event.type) {
    case PointerEventType::move: {
      // One such position would spoil last_, the velocity and each later delta.
      if (!std::isfinite(event.position.x()) || !std::isfinite(event.position.y())) break;
      velocity_.addPosition(event.timeStamp, event.position);
      const QPointF delta = event.position - last_;
      last_ = event.position;
      if (state_ == State::accepted) {
        if (onUpdate) onUpdate(axisPart(delta));
      } else if (hasSufficientDistanceToAccept(event.position - initial_, event.kind)) {
        // Has to be set before resolve(): acceptGesture() begins the drag only if it finds the
        // threshold passed, and may be called from within.
        passed_ = true;
        if (won_) begin();
        else resolve(GestureDisposition::accepted);
      }
      break;
    }
    case PointerEventType::up:
    case PointerEventType::cancel: {
      // Read before the state is reset, since it decides whether anyone hears of the end.
      const bool accepted = state_ == State::accepted;
      if (!accepted) resolve(GestureDisposition::rejected);
      const QPointF v = axisPart(clampFling(velocity_.velocity()));
      state_ = State::ready;
      stopTrackingPointer(event.pointer);
      if (!accepted) break;
      if (event.type == PointerEventType::cancel) {
        if (onCancel) onCancel();
      } else if (onEnd) {
        onEnd(v);
      }
      break;
    }
    default: break;
  }
}

void DragBackRecognizer::acceptGesture(int pointer) {
  if (pointer != pointer_ || state_ != State::possible) return;
  // Winning the arena alone is not enough: the threshold decides.
  if (!passed_) {
    won_ = true;
    return;
  }
  begin();
}

void DragBackRecognizer::begin() {
  state_ = State::accepted;
  // The start is the place of the press, not where the threshold was passed. Pressed at x = 10 and
  // passed at 35, a horizontal drag reports a start at 10 and then an update of 25.
  if (onStart) onStart(initial_);
  // The movement that passed the threshold is the first update.
  if (onUpdate) onUpdate(axisPart(last_ - initial_));
}

void DragBackRecognizer::rejectGesture(int pointer) {
  if (pointer != pointer_) return;
  if (state_ == State::accepted && onCancel) onCancel();
  state_ = State::ready;
  stopTrackingPointer(pointer);
}

bool DragBackGestureRecognizer::hasSufficientDistanceToAccept(QPointF moved, PointerDeviceKind kind) {
  // Movement away from the end side gives a negative product and never passes. In a right-to-left
  // layout -30 * -1 = 30 counts as forward.
  return moved.x() * towardEnd > dragBackSlopOf(kind);
}

void DismissGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  axis_ = DragLock::none;
  DragBackRecognizer::addAllowedPointer(down);
}

bool DismissGestureRecognizer::hasSufficientDistanceToAccept(QPointF moved, PointerDeviceKind kind) {
  // Once an axis is locked the threshold stays passed, even if the pointer returns to its start.
  if (axis_ != DragLock::none) return true;
  if (std::hypot(moved.x(), moved.y()) <= slop.value_or(dragBackSlopOf(kind))) return false;
  axis_ = dismissLockOf(moved, towardEnd);
  // Long enough, but in no direction that dismisses: the press is given up for good, so turning
  // round later does not start a drag.
  if (axis_ == DragLock::none) {
    rejectAll();
    return false;
  }
  return true;
}

QPointF DismissGestureRecognizer::axisPart(QPointF d) const {
  if (axis_ == DragLock::vertical) return {0.0, d.y()};
  return {d.x(), 0.0};
}

// ---- DragBackDetector ----

DragBackDetector::DragBackDetector(QWidget* widget, Route& route, DragBack& dragBack)
    : QObject(widget), widget_(widget), route_(&route), dragBack_(dragBack) {
  auto* detector = GestureDetector::of(widget);
  if (!detector) detector = new GestureDetector(widget);
  DragBackRecognizer* r = nullptr;
  // The kind of recogniser is chosen once, when the detector is made.
  if (dragBack.dragDismissesFreely()) r = &detector->add<DismissGestureRecognizer>();
  else r = &detector->add<DragBackGestureRecognizer>();
  recognizer_ = r;
  r->allowPointer = [this](const PointerEvent&) {
    if (!route_ || !dragBack_.canDragBack()) return false;
    // Read anew at each press, so a changed layout direction takes effect with the next drag.
    recognizer_->towardEnd = towardEnd();
    return true;
  };
  r->onStart = [this](QPointF globalStart) {
    if (!route_ || !widget_) return;
    dragging_ = true;
    dragBack_.startDragBack(widget_->mapFromGlobal(globalStart), widget_->size());
    steal(globalStart);
  };
  r->onUpdate = [this](QPointF delta) {
    if (dragging_) dragBack_.updateDragBack(QPointF(delta.x() * towardEnd(), delta.y()));
  };
  r->onEnd = [this](QPointF v) {
    if (!dragging_) return;
    // Cleared before endDragBack(), which may pop the route: if this detector is destroyed on the
    // way, its destructor must not abort a drag that is already ending.
    dragging_ = false;
    release();
    dragBack_.endDragBack(QPointF(v.x() * towardEnd(), v.y()));
  };
  r->onCancel = [this] {
    if (!dragging_) return;
    dragging_ = false;
    release();
    // A cancelled drag ends like a release at rest, so without a fling the distance is what
    // counts.
    dragBack_.endDragBack(QPointF());
  };
}

DragBackDetector::~DragBackDetector() {
  release();
  if (dragging_ && route_) dragBack_.abortDragBack();
}

double DragBackDetector::towardEnd() const {
  return widget_ && widget_->layoutDirection() == Qt::RightToLeft ? -1.0 : 1.0;
}

void DragBackDetector::steal(QPointF globalStart) {
  if (!widget_ || stealing_) return;
  // The widget that took the press would otherwise follow the drag and
  // act on its release: it gets a release far away from itself now, and
  // the press's further mouse events are kept from the page.
  if (QWidget* target = QApplication::widgetAt(globalStart.toPoint()); target && widget_->isAncestorOf(target)) {
    const QPointF away(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, away, target->mapToGlobal(away), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Straight to the widget: the gesture binding must not take it for the
    // end of this press.
    static_cast<QObject*>(target)->event(&release);
  }
  stealing_ = true;
  // Installed on the application, as the events may go to whichever child took the press.
  qApp->installEventFilter(this);
}

void DragBackDetector::release() {
  if (!stealing_) return;
  stealing_ = false;
  // The application object may already be gone when a detector is destroyed late.
  if (qApp) qApp->removeEventFilter(this);
}

bool DragBackDetector::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseMove && t != QEvent::MouseButtonRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  // Moves and releases outside the page's own widgets pass on untouched.
  if (!w || !widget_ || !(w == widget_ || widget_->isAncestorOf(w))) return false;
  // The gesture binding still sees the event: it drives this drag.
  GestureBinding::instance().eventFilter(watched, event);
  // With the button up the press is over, so later mouse events must reach the page again; if the
  // drag's end has already released the filter, this does nothing.
  if (t == QEvent::MouseButtonRelease) release();
  return true;
}

}  // namespace quorvex::ui
