/*
 * Turns the events of a pointer into taps, long presses, single-pointer drags and delayed drags
 * with several pointers at once. A down that passes isPointerAllowed() gives the recogniser a
 * route for later events and a place in that pointer's arena; handleEvent() then claims or gives
 * up the pointer, and the arena answers through acceptGesture() or rejectGesture(). Timers supply
 * the decisions that depend on time rather than movement. Handlers and arena calls may destroy the
 * recogniser, so code that goes on afterwards takes a LifeCheck first and touches members only
 * while it is alive. State needed for a final callback is copied out before it is reset.
 */
#include "app/ui_toolkit/gesture_recognizers.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <cmath>
#include <memory>

namespace quorvex::ui {
namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

bool finitePoint(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Limits the speed but keeps the direction: at twice the maximum, both components are halved. A
// speed that is too slow or not finite gives a zero vector, so end handlers still run but see no
// fling.
QPointF clampVelocity(QPointF v) {
  const double speed = std::hypot(v.x(), v.y());
  if (!std::isfinite(speed) || speed < GestureSettings::kMinFlingVelocity) return {};
  if (speed > GestureSettings::kMaxFlingVelocity) return v * (GestureSettings::kMaxFlingVelocity / speed);
  return v;
}

}  // namespace

// ---- GestureRecognizer ----

GestureRecognizer::GestureRecognizer(GestureBinding* binding)
    : binding_(binding ? binding : &GestureBinding::instance()) {}

GestureRecognizer::~GestureRecognizer() { dispose(); }

// Timers go first because their closures hold a raw pointer to this object. Then the router and
// the arena forget it, so neither can call it again. The emptied sets make a second call find
// nothing left to undo.
void GestureRecognizer::dispose() {
  for (int id : timers_) FrameScheduler::instance().cancelTimer(id);
  timers_.clear();
  binding_->router().removeAll(this);
  binding_->arena().removeMember(this);
  tracked_.clear();
  inArena_.clear();
}

// A down with a NaN or infinite position is refused before any state changes. It would become the
// origin for the slop tests, and a comparison with NaN is false, so no movement could ever exceed
// the slop.
void GestureRecognizer::addPointer(const PointerEvent& down) {
  if (!finitePoint(down.position)) return;
  if (isPointerAllowed(down)) addAllowedPointer(down);
}

bool GestureRecognizer::isPointerAllowed(const PointerEvent&) const { return true; }

// Tracking and arena membership are kept apart, because a pointer can stop sending events here
// while its arena is still undecided. The binding calls this while it offers the down, before it
// routes that same down and closes the arena, so handleEvent() also sees the down and lets it fall
// through its switch.
void GestureRecognizer::startTrackingPointer(int pointer) {
  binding_->router().addRoute(pointer, this);
  tracked_.insert(pointer);
  inArena_.insert(pointer);
  binding_->arena().add(pointer, this);
}

// Ends the event route only; the arena place stays, which lets a released tap still win in the
// sweep. An untracked pointer is ignored, so callers may repeat this after rejectGesture() has
// already done it.
void GestureRecognizer::stopTrackingPointer(int pointer) {
  if (!tracked_.count(pointer)) return;
  binding_->router().removeRoute(pointer, this);
  tracked_.erase(pointer);
  if (tracked_.empty()) didStopTrackingLastPointer(pointer);
}

void GestureRecognizer::resolve(GestureDisposition disposition) {
  // The set is copied and emptied before the arena is called, since the arena can call back into
  // this recogniser. A nested resolve() then finds nothing to decide twice, and the loop does not
  // walk a set that is changing.
  const std::set<int> pointers = inArena_;
  inArena_.clear();
  const LifeCheck life = lifeCheck();
  GestureBinding* binding = binding_;
  for (int p : pointers) {
    binding->arena().resolve(p, this, disposition);
    if (!life.alive()) return;
  }
}

// Decides one pointer and leaves the others in their arenas. The erase doubles as the guard: a
// second verdict for the same pointer stops here.
void GestureRecognizer::resolvePointer(int pointer, GestureDisposition disposition) {
  if (!inArena_.erase(pointer)) return;
  binding_->arena().resolve(pointer, this, disposition);
}

int GestureRecognizer::startTimer(Duration delay, std::function<void()> fn) {
  // The timer dies with the recogniser (cancelled in dispose()).
  auto slot = std::make_shared<int>(0);
  // The id is known only once the scheduler returns it, so the closure reads it through the shared
  // slot. It is removed from timers_ before fn() runs, because fn() may destroy the recogniser and
  // nothing here may touch members afterwards.
  const int id = FrameScheduler::instance().startTimer(delay, [this, slot, fn = std::move(fn)] {
    timers_.erase(*slot);
    fn();
  });
  *slot = id;
  timers_.insert(id);
  return id;
}

// Zero stands for no timer. The caller's variable is cleared through the reference, so cancelling
// again does nothing, and an id that has already fired is no longer in timers_ and is not passed
// to the scheduler.
void GestureRecognizer::cancelTimer(int& id) {
  if (id == 0) return;
  if (timers_.erase(id)) FrameScheduler::instance().cancelTimer(id);
  id = 0;
}

bool PrimaryPointerRecognizer::isPointerAllowed(const PointerEvent& down) const {
  // The mouse must have the left button and no other: left and right together do not equal
  // Qt::LeftButton and are refused. Other devices pass whatever their buttons.
  if (down.kind == PointerDeviceKind::mouse) return down.buttons == Qt::LeftButton;
  return true;
}

// ---- Tap ----

TapGestureRecognizer::~TapGestureRecognizer() { cancelTimer(deadline_); }

// A primary_ of 0 means idle, so pointer ids must not be 0; the binding uses 1, 2 and numbers from
// 1000 up. The deadline reports the press to onTapDown even while the arena is undecided.
void TapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (primary_ != 0) return;  // one tap at a time
  primary_ = down.pointer;
  initial_ = down.position;
  startTrackingPointer(down.pointer);
  deadline_ = startTimer(GestureSettings::kPressTimeout, [this] {
    deadline_ = 0;
    checkDown();
  });
}

void TapGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (event.pointer != primary_) return;
  switch (event.type) {
    case PointerEventType::move:
      if (!finitePoint(event.position) || distance(event.position, initial_) > GestureSettings::kTouchSlop) {
        const LifeCheck life = lifeCheck();
        resolve(GestureDisposition::rejected);
        if (!life.alive()) return;
        stopTrackingPointer(event.pointer);
      }
      break;
    case PointerEventType::up:
      // The release and the win can come in either order. If the win came first, the tap finishes
      // here; otherwise up_ waits for acceptGesture(), which the binding's sweep can trigger right
      // after this event is routed.
      up_ = event.position;
      stopTrackingPointer(event.pointer);
      if (won_) checkUp();
      break;
    case PointerEventType::cancel: {
      // Read before resolve(), because a rejection runs reset() and sends onTapCancel itself. In
      // that case primary_ is already 0 below and the handler is not called twice.
      const bool cancel = sentDown_;
      const LifeCheck life = lifeCheck();
      resolve(GestureDisposition::rejected);
      if (!life.alive()) return;
      stopTrackingPointer(event.pointer);
      // A tap that had already won hears no rejection: end it here, or it
      // would wait for this pointer for good and take no other.
      if (primary_ == event.pointer) {
        reset();
        if (cancel && onTapCancel) onTapCancel();
      }
      break;
    }
    default: break;
  }
}

// Reached from the deadline, the win and the release; sentDown_ keeps onTapDown to one call per
// press. A tap released before the deadline still gets onTapDown, onTapUp and onTap in that order
// once it wins.
void TapGestureRecognizer::checkDown() {
  if (sentDown_ || primary_ == 0) return;
  sentDown_ = true;
  if (onTapDown) onTapDown(initial_);
}

void TapGestureRecognizer::checkUp() {
  if (!up_) return;
  checkDown();
  // The position is copied because reset() clears up_. Resetting before the handlers run leaves
  // the recogniser idle, ready for a new press, whatever they do.
  const QPointF at = *up_;
  reset();
  const LifeCheck life = lifeCheck();
  if (onTapUp) onTapUp(at);
  if (life.alive() && onTap) onTap();
}

void TapGestureRecognizer::acceptGesture(int pointer) {
  if (pointer != primary_) return;
  won_ = true;
  const LifeCheck life = lifeCheck();
  checkDown();
  // With the pointer still down, up_ is empty and checkUp() returns at once; the later up event
  // then completes the tap.
  if (life.alive()) checkUp();
}

void TapGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != primary_) return;
  const bool cancel = sentDown_;
  stopTrackingPointer(pointer);
  reset();
  if (cancel && onTapCancel) onTapCancel();
}

void TapGestureRecognizer::reset() {
  cancelTimer(deadline_);
  primary_ = 0;
  sentDown_ = false;
  won_ = false;
  up_.reset();
}

// ---- Long press ----

LongPressGestureRecognizer::LongPressGestureRecognizer(Duration delay, GestureBinding* binding)
    : PrimaryPointerRecognizer(binding), delay_(delay) {}

LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(deadline_); }

void LongPressGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (primary_ != 0) return;
  primary_ = down.pointer;
  initial_ = last_ = down.position;
  velocity_.reset();
  velocity_.addPosition(down.timeStamp, down.position);
  startTrackingPointer(down.pointer);
  // Winning the arena (by sweep or as its only member) is not enough: only
  // holding still until the deadline makes a long press.
  deadline_ = startTimer(delay_, [this] {
    deadline_ = 0;
    const LifeCheck life = lifeCheck();
    // Claiming the arena can run other recognisers' rejection handlers, hence the life check.
    // start() is called explicitly because acceptGesture() does nothing here.
    resolve(GestureDisposition::accepted);
    if (life.alive()) start();
  });
}

void LongPressGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (event.pointer != primary_) return;
  velocity_.addPosition(event.timeStamp, event.position);
  switch (event.type) {
    case PointerEventType::move:
      if (!finitePoint(event.position)) break;
      last_ = event.position;
      if (!accepted_) {
        if (distance(event.position, initial_) > GestureSettings::kTouchSlop) {
          const LifeCheck life = lifeCheck();
          resolve(GestureDisposition::rejected);
          if (!life.alive()) return;
          stopTrackingPointer(event.pointer);
        }
      } else if (onLongPressMoveUpdate) {
        onLongPressMoveUpdate(event.position);
      }
      break;
    case PointerEventType::up: {
      const bool accepted = accepted_;
      const QPointF at = finitePoint(event.position) ? event.position : last_;
      const QPointF v = clampVelocity(velocity_.velocity());
      const LifeCheck life = lifeCheck();
      // An early release withdraws before the binding sweeps the arena. If it stayed in, the sweep
      // could pick this recogniser, whose win has no effect, over a tap waiting for the same
      // pointer.
      if (!accepted) resolve(GestureDisposition::rejected);
      if (!life.alive()) return;
      stopTrackingPointer(event.pointer);
      reset();
      if (accepted && onLongPressEnd) onLongPressEnd(at, v);
      break;
    }
    case PointerEventType::cancel: {
      const bool accepted = accepted_;
      const LifeCheck life = lifeCheck();
      // After a long press has started this does nothing, because the deadline's resolve() emptied
      // inArena_. No rejection will come to clean up, so tracking and state are ended by hand
      // below.
      resolve(GestureDisposition::rejected);
      if (!life.alive()) return;
      stopTrackingPointer(event.pointer);
      reset();
      if (accepted && onLongPressCancel) onLongPressCancel();
      break;
    }
    default: break;
  }
}

void LongPressGestureRecognizer::acceptGesture(int) {}

void LongPressGestureRecognizer::start() {
  if (primary_ == 0 || accepted_) return;
  accepted_ = true;
  if (onLongPressStart) onLongPressStart(last_);
}

void LongPressGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != primary_) return;
  stopTrackingPointer(pointer);
  // Also cancels the deadline, so a press that lost the arena cannot start later.
  reset();
}

void LongPressGestureRecognizer::reset() {
  cancelTimer(deadline_);
  primary_ = 0;
  accepted_ = false;
}

// ---- Drag ----

DragGestureRecognizer::DragGestureRecognizer(DragAxis axis, GestureBinding* binding)
    : GestureRecognizer(binding), axis_(axis) {}

DragGestureRecognizer::~DragGestureRecognizer() = default;

bool DragGestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
  if (down.kind == PointerDeviceKind::mouse) return down.buttons == Qt::LeftButton;
  return true;
}

// Drops movement across the drag's axis: (3, 4) becomes (3, 0) for horizontal, (0, 4) for vertical
// and stays as it is for free.
QPointF DragGestureRecognizer::axisPart(QPointF d) const {
  switch (axis_) {
    case DragAxis::horizontal: return {d.x(), 0.0};
    case DragAxis::vertical: return {0.0, d.y()};
    case DragAxis::free: return d;
  }
  return d;
}

// pending_ is the net movement since the down, so going back and forth cancels out. A one-axis
// drag counts only its own axis: after (2, 50) a horizontal drag has moved 2, leaving a vertical
// one to claim the pointer. A free drag measures the straight-line length against its own slop.
bool DragGestureRecognizer::beyondSlop() const {
  switch (axis_) {
    case DragAxis::horizontal: return std::abs(pending_.x()) > GestureSettings::hitSlop(kind_);
    case DragAxis::vertical: return std::abs(pending_.y()) > GestureSettings::hitSlop(kind_);
    case DragAxis::free: return std::hypot(pending_.x(), pending_.y()) > GestureSettings::panSlop(kind_);
  }
  return false;
}

void DragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (state_ != State::ready) return;  // one pointer per drag
  pointer_ = down.pointer;
  kind_ = down.kind;
  initial_ = last_ = down.position;
  pending_ = {};
  velocity_.reset();
  velocity_.addPosition(down.timeStamp, down.position);
  state_ = State::possible;
  startTrackingPointer(down.pointer);
  // Runs before the arena has decided, so onDown is no promise that onStart will follow.
  if (onDown) onDown(down.position);
}

void DragGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (event.pointer != pointer_ || state_ == State::ready) return;
  switch (event.type) {
    case PointerEventType::move: {
      if (!finitePoint(event.position)) break;
      velocity_.addPosition(event.timeStamp, event.position);
      const QPointF delta = event.position - last_;
      last_ = event.position;
      if (state_ == State::accepted) {
        DragUpdateDetails d;
        d.delta = axisPart(delta);
        d.primaryDelta = axis_ == DragAxis::horizontal ? delta.x() : (axis_ == DragAxis::vertical ? delta.y() : 0.0);
        d.position = event.position;
        if (onUpdate) onUpdate(d);
      } else {
        pending_ += delta;
        // Winning calls onStart with the current position, and the movement used up by the slop is
        // not sent as an update. With a slop of 20, moves of 10 and 15 start the drag at 25, and a
        // further move of 5 reports a delta of 5.
        if (beyondSlop()) resolve(GestureDisposition::accepted);
      }
      break;
    }
    case PointerEventType::up:
    case PointerEventType::cancel: {
      const bool accepted = state_ == State::accepted;
      const LifeCheck life = lifeCheck();
      if (!accepted) resolve(GestureDisposition::rejected);
      if (!life.alive()) return;
      // The fling limits apply to the whole speed before the axis is picked out. If (900, 30) is
      // within them, a vertical drag ends with (0, 30), even when 30 alone would be under the
      // minimum.
      const QPointF v = axisPart(clampVelocity(velocity_.velocity()));
      // Back to ready before onEnd or onCancel, so the recogniser can already take a new pointer
      // when they run.
      state_ = State::ready;
      stopTrackingPointer(event.pointer);
      if (!accepted) break;
      if (event.type == PointerEventType::cancel) {
        if (onCancel) onCancel();
      } else if (onEnd) {
        DragEndDetails e;
        e.velocity = v;
        e.primaryVelocity = axis_ == DragAxis::horizontal ? v.x() : (axis_ == DragAxis::vertical ? v.y() : 0.0);
        onEnd(e);
      }
      break;
    }
    default: break;
  }
}

void DragGestureRecognizer::acceptGesture(int pointer) {
  // Only an undecided drag can start, which also ignores a win that arrives after the release. A
  // win given by the arena itself starts the drag without the slop being passed.
  if (pointer != pointer_ || state_ != State::possible) return;
  state_ = State::accepted;
  if (onStart) onStart(last_);
}

void DragGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != pointer_) return;
  state_ = State::ready;
  stopTrackingPointer(pointer);
}

// ---- Delayed multi-drag ----

DelayedMultiDragGestureRecognizer::DelayedMultiDragGestureRecognizer(Duration delay, GestureBinding* binding)
    : GestureRecognizer(binding), delay_(delay) {}

DelayedMultiDragGestureRecognizer::~DelayedMultiDragGestureRecognizer() {
  for (auto& [p, s] : states_) cancelTimer(s.timer);
}

void DelayedMultiDragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (states_.count(down.pointer)) return;
  State& s = states_[down.pointer];
  s.initial = s.last = down.position;
  s.velocity.addPosition(down.timeStamp, down.position);
  startTrackingPointer(down.pointer);
  const int pointer = down.pointer;
  // The closure keeps the pointer id and looks the entry up again, since the State may have been
  // dropped in the meantime.
  s.timer = startTimer(delay_, [this, pointer] {
    const auto it = states_.find(pointer);
    if (it == states_.end()) return;
    // Must come before acceptGesture(), which takes a non-zero timer to mean the delay is still
    // running and would only set won again. If the arena is already won, the drag starts directly;
    // otherwise the arena is asked, and its answer starts it.
    it->second.timer = 0;
    if (it->second.won) {
      acceptGesture(pointer);
    } else {
      resolvePointer(pointer, GestureDisposition::accepted);
    }
  });
}

void DelayedMultiDragGestureRecognizer::handleEvent(const PointerEvent& event) {
  const auto it = states_.find(event.pointer);
  if (it == states_.end()) return;
  State& s = it->second;
  const int pointer = event.pointer;
  switch (event.type) {
    case PointerEventType::move: {
      if (!finitePoint(event.position)) break;
      s.velocity.addPosition(event.timeStamp, event.position);
      const QPointF delta = event.position - s.last;
      s.last = event.position;
      if (s.accepted) {
        if (onUpdate) onUpdate(pointer, delta, event.position);
      } else if (distance(event.position, s.initial) > GestureSettings::kTouchSlop) {
        const LifeCheck life = lifeCheck();
        // Gives up this pointer alone, so drags by other fingers carry on. drop() follows because
        // a pointer that won before its delay gets no rejection; after a rejection it finds no
        // entry and returns.
        resolvePointer(pointer, GestureDisposition::rejected);
        if (!life.alive()) return;
        drop(pointer);
      }
      break;
    }
    case PointerEventType::up:
    case PointerEventType::cancel: {
      // Both values are taken now because a rejection or drop() erases the State that s refers to.
      const bool accepted = s.accepted;
      const QPointF v = clampVelocity(s.velocity.velocity());
      const LifeCheck life = lifeCheck();
      if (!accepted) resolvePointer(pointer, GestureDisposition::rejected);
      if (!life.alive()) return;
      drop(pointer);
      if (accepted) {
        if (event.type == PointerEventType::up && onEnd) onEnd(pointer, v);
        if (event.type == PointerEventType::cancel && onCancel) onCancel(pointer);
      }
      break;
    }
    default: break;
  }
}

// Starting needs both the win and the end of the delay. A lone member may win as soon as its arena
// closes: won is set, and the timer calls this again later with timer at 0, which starts the drag.
void DelayedMultiDragGestureRecognizer::acceptGesture(int pointer) {
  const auto it = states_.find(pointer);
  if (it == states_.end() || it->second.accepted) return;
  if (it->second.timer != 0) {
    it->second.won = true;  // won before the delay: start when it runs out
    return;
  }
  it->second.accepted = true;
  if (onStart) onStart(pointer, it->second.last);
}

void DelayedMultiDragGestureRecognizer::rejectGesture(int pointer) { drop(pointer); }

// The single way out for a pointer, whether lost, moved too far or ended. The timer is cancelled
// while the entry still exists, and an unknown pointer is ignored, so calling it twice does no
// harm.
void DelayedMultiDragGestureRecognizer::drop(int pointer) {
  const auto it = states_.find(pointer);
  if (it == states_.end()) return;
  cancelTimer(it->second.timer);
  states_.erase(it);
  stopTrackingPointer(pointer);
}

}  // namespace quorvex::ui
