// Drag back: a page follows the pointer toward its trailing edge through a
// stiff spring and, on release, leaves or springs back with the speed of
// the fling. The detector sees presses anywhere on the page through the
// gesture binding's application filter, and once its drag wins it keeps
// the rest of the press away from the widgets under it.
#pragma once

#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/ticker.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

// Moves a point along two springs (one per axis) on the frame clock.
class DragFollower {
 public:
  DragFollower(QObject* owner, QWidget* frameContext, std::function<void()> onFollow);
  ~DragFollower();
  DragFollower(const DragFollower&) = delete;
  DragFollower& operator=(const DragFollower&) = delete;

  // From the current position toward `target`; `onSettled` runs when this
  // move (or one that replaced it) ends, or when the follower stops or goes.
  void moveTo(QPointF target, const SpringDescription& spring, std::optional<QPointF> velocity = std::nullopt,
              bool endsOnArrival = false, std::function<void()> onSettled = nullptr);
  void reset();
  void stop();
  bool isMoving() const { return ticker_.isActive(); }
  QPointF position() const { return position_; }
  QPointF velocity() const { return velocity_; }

 private:
  void tick(Duration elapsed);
  void settle();
  QPointer<QWidget> context_;
  std::function<void()> onFollow_;
  Ticker ticker_;
  QPointF position_;
  QPointF velocity_;
  std::unique_ptr<SpringSimulation> springX_, springY_;
  std::optional<double> arrivalX_;
  Duration lastElapsed_{0};
  Duration timeBase_{0};
  bool fresh_ = true;
  std::vector<std::function<void()>> waiting_;
};

// What a route gives its drag back: its controller, its navigator and how
// it pops. Page routes implement it; sheets and the container route later.
class DragBack {
 public:
  explicit DragBack(Route& route);
  virtual ~DragBack();

  bool dragging() const { return dragging_; }
  QSizeF dragSize() const { return size_; }
  QPointF dragOffset() const { return offset_; }
  // Where the drag began, in the page.
  QPointF dragStart() const { return start_; }
  const std::shared_ptr<ValueNotifier<double>>& overdrag() const { return overdrag_; }
  QPointF followVelocity() const { return follower_ ? follower_->velocity() : QPointF(); }
  DragFollower* follower() const { return follower_.get(); }

  // The route is current, may be popped by a gesture, is fully in, nothing
  // covers it and no other gesture runs.
  virtual bool canDragBack() const;
  // A two-axis dismissal (the container route); page routes drag sideways.
  virtual bool dragDismissesFreely() const { return false; }

  void startDragBack(QPointF position, QSizeF size);
  // `delta` and `velocity` are logical: +x toward the trailing edge.
  void updateDragBack(QPointF delta);
  void endDragBack(QPointF velocity);
  void abortDragBack();
  // Run when a drag starts and when it finishes or is aborted.
  std::function<void()> onStarted;
  std::function<void()> onEnded;

 protected:
  virtual QPointF dragBackTargetOf(QPointF offset) const { return ui::dragBackTargetOf(offset, size_.width()); }
  virtual bool dragBackPops(QPointF offset, QPointF velocity) const {
    return ui::dragBackPops(offset, velocity, size_.width());
  }
  virtual void didFollowDragBack(QPointF position);
  // The spring the page follows the pointer with; `first` for the first
  // movement of a drag (no offset yet and the follower at rest).
  virtual SpringDescription dragBackFollowSpring(bool first) const;
  // Runs `done` once the page has come to its end state.
  virtual void settleDragBack(bool pops, QPointF velocity, std::function<void()> done);

  Route& route_;

 private:
  void finishDragBack();
  bool dragging_ = false;
  QSizeF size_;
  QPointF offset_;
  QPointF start_;
  std::unique_ptr<DragFollower> follower_;
  QPointer<QWidget> focus_;
  std::shared_ptr<ValueNotifier<double>> overdrag_ = std::make_shared<ValueNotifier<double>>(0.0);
};

// The two recognisers of the detector. Both accept a drag only once their
// own threshold is passed, never by being the last one left in the arena.
class DragBackRecognizer : public GestureRecognizer {
 public:
  explicit DragBackRecognizer(GestureBinding* binding = nullptr) : GestureRecognizer(binding) {}
  double towardEnd = 1.0;
  std::function<bool(const PointerEvent&)> allowPointer;
  std::function<void(QPointF)> onStart;
  std::function<void(QPointF delta)> onUpdate;
  std::function<void(QPointF velocity)> onEnd;
  std::function<void()> onCancel;
  virtual DragLock axis() const = 0;

  bool isPointerAllowed(const PointerEvent& down) const override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;
  bool isDragging() const { return state_ == State::accepted; }

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  // Whether the movement since the press is enough to take the drag; may
  // reject the gesture (return false after calling rejectAll()).
  virtual bool hasSufficientDistanceToAccept(QPointF moved, PointerDeviceKind kind) = 0;
  virtual QPointF axisPart(QPointF d) const = 0;
  void rejectAll();
  void begin();
  enum class State { ready, possible, accepted };
  State state_ = State::ready;
  int pointer_ = 0;
  QPointF initial_;
  QPointF last_;
  bool won_ = false;
  bool passed_ = false;
  VelocityTracker velocity_;
};

// Horizontal only: accepts once the movement toward the end passes the slop.
class DragBackGestureRecognizer : public DragBackRecognizer {
 public:
  using DragBackRecognizer::DragBackRecognizer;
  DragLock axis() const override { return DragLock::horizontal; }

 protected:
  bool hasSufficientDistanceToAccept(QPointF moved, PointerDeviceKind kind) override;
  QPointF axisPart(QPointF d) const override { return {d.x(), 0.0}; }
};

// Locks sideways toward the end or downward after the slop; anything else
// gives the pointer up at once.
class DismissGestureRecognizer : public DragBackRecognizer {
 public:
  using DragBackRecognizer::DragBackRecognizer;
  DragLock axis() const override { return axis_; }
  // A flat slop for every pointer kind instead of the kind's own.
  std::optional<double> slop;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  bool hasSufficientDistanceToAccept(QPointF moved, PointerDeviceKind kind) override;
  QPointF axisPart(QPointF d) const override;

 private:
  DragLock axis_ = DragLock::none;
};

// Starts drags on `widget` for the route; once a drag runs, the press's
// further mouse events reach no widget of the page.
class DragBackDetector : public QObject {
 public:
  DragBackDetector(QWidget* widget, Route& route, DragBack& dragBack);
  ~DragBackDetector() override;
  DragBackRecognizer& recognizer() const { return *recognizer_; }
  double towardEnd() const;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void steal(QPointF globalStart);
  void release();
  QPointer<QWidget> widget_;
  QPointer<Route> route_;
  DragBack& dragBack_;
  DragBackRecognizer* recognizer_ = nullptr;
  bool dragging_ = false;
  bool stealing_ = false;
};

}  // namespace quorvex::ui
