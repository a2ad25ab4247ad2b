// Recognisers: tap, long press, horizontal/vertical/pan drag and a delayed
// multi-drag. Each tracks its pointers through the router and competes in
// the arena; callbacks run on the UI loop.
#pragma once

#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/velocity_tracker.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace quorvex::ui {

class GestureRecognizer : public GestureArenaMember {
 public:
  explicit GestureRecognizer(GestureBinding* binding = nullptr);
  ~GestureRecognizer() override;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // Offers a down event; the recogniser starts tracking it if allowed.
  void addPointer(const PointerEvent& down);
  virtual bool isPointerAllowed(const PointerEvent& down) const;
  virtual void handleEvent(const PointerEvent& event) = 0;
  // Stops tracking and leaves every arena (the owner is going away).
  void dispose();

 protected:
  virtual void addAllowedPointer(const PointerEvent& down) = 0;
  void startTrackingPointer(int pointer);
  void stopTrackingPointer(int pointer);
  void resolve(GestureDisposition disposition);
  void resolvePointer(int pointer, GestureDisposition disposition);
  virtual void didStopTrackingLastPointer(int) {}
  const std::set<int>& trackedPointers() const { return tracked_; }
  GestureBinding& binding() { return *binding_; }
  int startTimer(Duration delay, std::function<void()> fn);
  void cancelTimer(int& id);
  // Taken before a call that may run the owner's callbacks (resolving the
  // arena, a gesture callback): an owner may destroy its recogniser there,
  // and the recogniser then touches nothing of itself after the call.
  class LifeCheck {
   public:
    explicit LifeCheck(const std::shared_ptr<char>& life) : life_(life) {}
    bool alive() const { return !life_.expired(); }

   private:
    std::weak_ptr<char> life_;
  };
  LifeCheck lifeCheck() const { return LifeCheck(life_); }

 private:
  std::shared_ptr<char> life_ = std::make_shared<char>();
  GestureBinding* binding_;
  std::set<int> tracked_;
  std::set<int> inArena_;
  std::set<int> timers_;
};

// Mouse: the primary button only.
class PrimaryPointerRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  bool isPointerAllowed(const PointerEvent& down) const override;
};

class TapGestureRecognizer : public PrimaryPointerRecognizer {
 public:
  using PrimaryPointerRecognizer::PrimaryPointerRecognizer;
  ~TapGestureRecognizer() override;
  std::function<void(QPointF)> onTapDown;
  std::function<void(QPointF)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;

  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  void checkDown();
  void checkUp();
  void reset();
  int primary_ = 0;
  QPointF initial_;
  bool sentDown_ = false;
  bool won_ = false;
  std::optional<QPointF> up_;
  int deadline_ = 0;
};

class LongPressGestureRecognizer : public PrimaryPointerRecognizer {
 public:
  explicit LongPressGestureRecognizer(Duration delay = GestureSettings::kLongPressTimeout,
                                      GestureBinding* binding = nullptr);
  ~LongPressGestureRecognizer() override;
  std::function<void(QPointF)> onLongPressStart;
  std::function<void(QPointF)> onLongPressMoveUpdate;
  std::function<void(QPointF, QPointF velocity)> onLongPressEnd;
  std::function<void()> onLongPressCancel;

  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  void reset();
  void start();
  Duration delay_;
  int primary_ = 0;
  QPointF initial_;
  QPointF last_;
  bool accepted_ = false;
  int deadline_ = 0;
  VelocityTracker velocity_;
};

enum class DragAxis { horizontal, vertical, free };

struct DragUpdateDetails {
  QPointF delta;           // along the axis only (the other part zero)
  double primaryDelta = 0; // signed, for single-axis drags
  QPointF position;
};

struct DragEndDetails {
  QPointF velocity;
  double primaryVelocity = 0;
};

class DragGestureRecognizer : public GestureRecognizer {
 public:
  explicit DragGestureRecognizer(DragAxis axis, GestureBinding* binding = nullptr);
  ~DragGestureRecognizer() override;
  std::function<void(QPointF)> onDown;
  std::function<void(QPointF)> onStart;
  std::function<void(const DragUpdateDetails&)> onUpdate;
  std::function<void(const DragEndDetails&)> onEnd;
  std::function<void()> onCancel;

  bool isPointerAllowed(const PointerEvent& down) const override;
  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  bool beyondSlop() const;
  QPointF axisPart(QPointF d) const;
  enum class State { ready, possible, accepted };
  DragAxis axis_;
  State state_ = State::ready;
  int pointer_ = 0;
  PointerDeviceKind kind_ = PointerDeviceKind::mouse;
  QPointF initial_;
  QPointF last_;
  QPointF pending_;
  VelocityTracker velocity_;
};

class HorizontalDragGestureRecognizer : public DragGestureRecognizer {
 public:
  explicit HorizontalDragGestureRecognizer(GestureBinding* b = nullptr) : DragGestureRecognizer(DragAxis::horizontal, b) {}
};
class VerticalDragGestureRecognizer : public DragGestureRecognizer {
 public:
  explicit VerticalDragGestureRecognizer(GestureBinding* b = nullptr) : DragGestureRecognizer(DragAxis::vertical, b) {}
};
class PanGestureRecognizer : public DragGestureRecognizer {
 public:
  explicit PanGestureRecognizer(GestureBinding* b = nullptr) : DragGestureRecognizer(DragAxis::free, b) {}
};

// Each pointer becomes its own drag once it has been held still for the
// delay; moving beyond the touch slop first gives it up.
class DelayedMultiDragGestureRecognizer : public GestureRecognizer {
 public:
  explicit DelayedMultiDragGestureRecognizer(Duration delay = GestureSettings::kLongPressTimeout,
                                             GestureBinding* binding = nullptr);
  ~DelayedMultiDragGestureRecognizer() override;
  std::function<void(int pointer, QPointF position)> onStart;
  std::function<void(int pointer, QPointF delta, QPointF position)> onUpdate;
  std::function<void(int pointer, QPointF velocity)> onEnd;
  std::function<void(int pointer)> onCancel;

  void handleEvent(const PointerEvent& event) override;
  void acceptGesture(int pointer) override;
  void rejectGesture(int pointer) override;

 protected:
  void addAllowedPointer(const PointerEvent& down) override;

 private:
  struct State {
    QPointF initial;
    QPointF last;
    bool accepted = false;
    bool won = false;  // the arena chose it before the delay ran out
    int timer = 0;
    VelocityTracker velocity;
  };
  void drop(int pointer);
  Duration delay_;
  std::map<int, State> states_;
};

}  // namespace quorvex::ui
