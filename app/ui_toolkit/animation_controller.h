// A value that runs between two bounds on the frame clock: forward,
// reverse, to a target, repeating, or along a simulation (fling, spring).
#pragma once

#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/listener_list.h"
#include "app/ui_toolkit/simulation.h"
#include "app/ui_toolkit/ticker.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace quorvex::ui {

enum class AnimationStatus { dismissed, forward, reverse, completed };

// Listener lists with guards: a listener whose guard object is gone is
// dropped instead of called.
class Listenable {
 public:
  int addListener(std::function<void()> fn, QObject* guard = nullptr);
  void removeListener(int id);

 protected:
  void notifyListeners();

 private:
  ListenerList<> listeners_;
};

// A value that tells its listeners when it changes.
template <typename T>
class ValueNotifier : public Listenable {
 public:
  explicit ValueNotifier(T value = T{}) : value_(std::move(value)) {}
  const T& value() const { return value_; }
  void setValue(T value) {
    if (value_ == value) return;
    value_ = std::move(value);
    notifyListeners();
  }

 private:
  T value_;
};

class AnimationController : public Listenable {
 public:
  struct Options {
    double value = 0.0;  // clamped into the bounds
    Duration duration{0};
    std::optional<Duration> reverseDuration = std::nullopt;
    double lowerBound = 0.0;
    double upperBound = 1.0;
  };
  // `owner` is the widget whose frames these are: when it goes, ticking stops.
  AnimationController(QObject* owner, Options options, FrameScheduler* scheduler = nullptr);
  explicit AnimationController(QObject* owner = nullptr) : AnimationController(owner, Options{}) {}
  ~AnimationController();

  double value() const { return value_; }
  // Stops any animation and jumps (NaN keeps the current value).
  void setValue(double value);
  double velocity() const;
  AnimationStatus status() const { return status_; }
  bool isAnimating() const { return ticker_.isActive(); }
  bool isCompleted() const { return status_ == AnimationStatus::completed; }
  bool isDismissed() const { return status_ == AnimationStatus::dismissed; }
  double lowerBound() const { return lower_; }
  double upperBound() const { return upper_; }

  Duration duration() const { return duration_; }
  void setDuration(Duration d) { duration_ = d; }
  void setReverseDuration(std::optional<Duration> d) { reverseDuration_ = d; }

  void forward(std::optional<double> from = std::nullopt);
  void reverse(std::optional<double> from = std::nullopt);
  void animateTo(double target, std::optional<Duration> duration = std::nullopt,
                 CurvePtr curve = Curves::linear());
  void animateBack(double target, std::optional<Duration> duration = std::nullopt,
                   CurvePtr curve = Curves::linear());
  // Loops between min and max (the bounds by default), bouncing when
  // `reverse`; `period` defaults to the duration.
  void repeat(std::optional<double> min = std::nullopt, std::optional<double> max = std::nullopt,
              bool reverse = false, std::optional<Duration> period = std::nullopt);
  // A critically damped spring toward the upper bound (velocity >= 0) or the
  // lower one, carrying `velocity` (units per second).
  void fling(double velocity = 1.0, std::optional<SpringDescription> spring = std::nullopt);
  // Follows `simulation` until it is done; the value is clamped to the bounds.
  void animateWith(std::shared_ptr<const Simulation> simulation);
  // The same, reporting the reverse direction (dismissed when it ends).
  void animateBackWith(std::shared_ptr<const Simulation> simulation);
  void stop();
  void reset() { setValue(lower_); }

  int addStatusListener(std::function<void(AnimationStatus)> fn, QObject* guard = nullptr);
  void removeStatusListener(int id);

  // The ticker, so that hidden subtrees can mute it.
  Ticker& ticker() { return ticker_; }

 private:
  enum class Direction { forward, reverse };
  void animateToInternal(double target, std::optional<Duration> duration, CurvePtr curve);
  void startSimulation(std::shared_ptr<const Simulation> simulation, bool loop = false);
  void tick(Duration elapsed);
  void checkStatusChanged();
  void setStatus(AnimationStatus s);
  double clampValue(double v) const;

  double lower_, upper_;
  double value_;
  Duration duration_;
  std::optional<Duration> reverseDuration_;
  Direction direction_ = Direction::forward;
  AnimationStatus status_ = AnimationStatus::dismissed;
  AnimationStatus lastReported_ = AnimationStatus::dismissed;
  std::shared_ptr<const Simulation> simulation_;
  double lastElapsed_ = 0.0;
  Ticker ticker_;
  ListenerList<AnimationStatus> statusListeners_;
};

// Linear interpolation between two values of a type with + - and * double.
template <typename T>
struct Tween {
  T begin;
  T end;
  T lerp(double t) const { return begin + (end - begin) * t; }
  T transform(double t) const { return t <= 0.0 ? begin : (t >= 1.0 ? end : lerp(t)); }
};

}  // namespace quorvex::ui
