/*
 * Moves a value between two bounds on a ticker. The ways to start a run set a direction and either
 * jump or hand a simulation to startSimulation(); tick() then samples it at the elapsed time,
 * clamps the result and tells the listeners. One simulation runs at a time, since starting another
 * stops the former. Value listeners hear of a change before status listeners, and a status is
 * reported only when it differs from the last one reported. The picture-run flag is shared by the
 * whole process and turns moves to a target into jumps.
 */
#include "app/ui_toolkit/animation_controller.h"

#include "app/ui_toolkit/finite.h"
#include "app/ui_toolkit/picture_run.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {

namespace {
bool& pictureRunFlag() {
  static bool on = false;
  return on;
}
}  // namespace

bool pictureRun() { return pictureRunFlag(); }
void setPictureRun(bool on) { pictureRunFlag() = on; }

namespace {

double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// A curve between two values over a fixed time.
class InterpolationSimulation : public Simulation {
 public:
  InterpolationSimulation(double begin, double end, double durationSeconds, CurvePtr curve)
      : begin_(begin), end_(end), duration_(durationSeconds), curve_(std::move(curve)) {}
  double x(double t) const override {
    const double p = std::clamp(t / duration_, 0.0, 1.0);
    // Both ends are returned exactly, without the curve's rounding, because the controller
    // compares its value with the bounds by ==.
    if (p == 0.0) return begin_;
    if (p == 1.0) return end_;
    return begin_ + (end_ - begin_) * curve_->transform(p);
  }
  double dx(double t) const override {
    const double eps = tolerance_.time;
    // Slope by central difference; x() clamps the time, so sampling just before 0 or past the end
    // is allowed.
    return (x(t + eps) - x(t - eps)) / (2.0 * eps);
  }
  // Done on the frame that reaches the end, not one frame later.
  bool isDone(double t) const override { return t >= duration_; }

 private:
  double begin_, end_, duration_;
  CurvePtr curve_;
};

class RepeatingSimulation : public Simulation {
 public:
  RepeatingSimulation(double initial, double min, double max, bool reverse, double period)
      : min_(min), max_(max), reverse_(reverse), period_(period) {
    // Turns the starting value into a time offset so the loop carries on from there: 0.25 in 0..1
    // with a period of 2 s starts 0.5 s into the cycle.
    initialT_ = max > min ? (std::clamp(initial, min, max) - min) / (max - min) * period : 0.0;
  }
  double x(double t) const override {
    const double total = t + initialT_;
    const double cycles = std::floor(total / period_);
    double p = (total - cycles * period_) / period_;
    // Odd cycles run backwards when bouncing. With a period of 1 s and a total of 1.25 s, one
    // cycle is complete and p is 0.25, which becomes 0.75.
    if (reverse_ && static_cast<long long>(cycles) % 2 == 1) p = 1.0 - p;
    return min_ + (max_ - min_) * p;
  }
  double dx(double) const override { return (max_ - min_) / period_; }
  bool isDone(double) const override { return false; }

 private:
  double min_, max_;
  bool reverse_;
  double period_;
  double initialT_ = 0.0;
};

}  // namespace

int Listenable::addListener(std::function<void()> fn, QObject* guard) { return listeners_.add(std::move(fn), guard); }

void Listenable::removeListener(int id) { listeners_.remove(id); }

void Listenable::notifyListeners() { listeners_.notify(); }

AnimationController::AnimationController(QObject* owner, Options options, FrameScheduler* scheduler)
    : lower_(finiteOr(options.lowerBound, 0.0)),
      upper_(finiteOr(options.upperBound, 1.0)),
      value_(0.0),
      duration_(options.duration),
      reverseDuration_(options.reverseDuration),
      ticker_([this](Duration elapsed) { tick(elapsed); }, owner, scheduler) {
  // Bounds given the wrong way round are swapped, as the clamping and the range arithmetic below
  // rely on lower_ <= upper_.
  if (upper_ < lower_) std::swap(lower_, upper_);
  value_ = clampValue(options.value);
  // lastReported_ starts out equal, so the initial status is not announced as a change. With equal
  // bounds, dismissed wins.
  status_ = lastReported_ = value_ == lower_ ? AnimationStatus::dismissed
                                             : (value_ == upper_ ? AnimationStatus::completed : AnimationStatus::forward);
}

AnimationController::~AnimationController() { ticker_.stop(); }

double AnimationController::clampValue(double v) const { return saneDouble(v, lower_, upper_, value_); }

void AnimationController::setValue(double value) {
  stop();
  value_ = clampValue(value);
  if (value_ == lower_) status_ = AnimationStatus::dismissed;
  else if (value_ == upper_) status_ = AnimationStatus::completed;
  else status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  // Told even when the value is the same as before.
  notifyListeners();
  checkStatusChanged();
}

double AnimationController::velocity() const {
  if (!isAnimating() || !simulation_) return 0.0;
  // Slope at the last tick's time, not at the moment of the call.
  return simulation_->dx(lastElapsed_);
}

void AnimationController::forward(std::optional<double> from) {
  direction_ = Direction::forward;
  // setValue() reads direction_ for a value between the bounds, so the direction is set first.
  // Listeners hear of this jump before the run begins.
  if (from) setValue(*from);
  animateToInternal(upper_, std::nullopt, Curves::linear());
}

void AnimationController::reverse(std::optional<double> from) {
  direction_ = Direction::reverse;
  if (from) setValue(*from);
  animateToInternal(lower_, std::nullopt, Curves::linear());
}

void AnimationController::animateTo(double target, std::optional<Duration> duration, CurvePtr curve) {
  direction_ = Direction::forward;
  animateToInternal(target, duration, std::move(curve));
}

void AnimationController::animateBack(double target, std::optional<Duration> duration, CurvePtr curve) {
  direction_ = Direction::reverse;
  animateToInternal(target, duration, std::move(curve));
}

void AnimationController::animateToInternal(double target, std::optional<Duration> duration, CurvePtr curve) {
  target = clampValue(target);
  Duration simDuration{0};
  if (duration) {
    simDuration = *duration;
  } else {
    // The remaining share of the full run.
    const double range = upper_ - lower_;
    // A run that starts part way takes its share of the time: from 0.75 down to 0 in 0..1 with 200
    // ms, it lasts 150 ms. A duration passed by the caller is not scaled.
    const double remaining = range > 0 ? std::abs(target - value_) / range : 1.0;
    const Duration full = direction_ == Direction::reverse && reverseDuration_ ? *reverseDuration_ : duration_;
    simDuration = Duration(static_cast<Duration::rep>(std::llround(static_cast<double>(full.count()) * remaining)));
  }
  if (pictureRun()) simDuration = Duration{0};
  stop();
  if (simDuration <= Duration{0} || target == value_) {
    // Nothing to animate: jump, and report the end state now.
    if (value_ != target) {
      value_ = target;
      notifyListeners();
    }
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    // A jump to a point between the bounds keeps a running status although nothing runs;
    // isAnimating() tells the two apart.
    if (value_ != upper_ && value_ != lower_) status_ = direction_ == Direction::forward ? AnimationStatus::forward
                                                                                         : AnimationStatus::reverse;
    // Landing on a bound outranks the direction: animateBack() to the upper bound ends as
    // completed.
    if (value_ == upper_) status_ = AnimationStatus::completed;
    if (value_ == lower_) status_ = AnimationStatus::dismissed;
    checkStatusChanged();
    return;
  }
  startSimulation(std::make_shared<InterpolationSimulation>(value_, target, seconds(simDuration),
                                                            curve ? std::move(curve) : Curves::linear()));
}

void AnimationController::repeat(std::optional<double> min, std::optional<double> max, bool reverse,
                                 std::optional<Duration> period) {
  const double lo = clampValue(min.value_or(lower_));
  const double hi = clampValue(max.value_or(upper_));
  const Duration p = period.value_or(duration_);
  // RepeatingSimulation divides by the period, and an empty range has nothing to loop over, so the
  // value stays where it is.
  if (p <= Duration{0} || hi <= lo) {
    stop();
    return;
  }
  direction_ = Direction::forward;
  startSimulation(std::make_shared<RepeatingSimulation>(value_, lo, hi, reverse, seconds(p)), true);
}

void AnimationController::fling(double velocity, std::optional<SpringDescription> spring) {
  velocity = finiteOr(velocity, 0.0);
  const SpringDescription s = spring.value_or(SpringDescription::withDampingRatio(1.0, 500.0, 1.0));
  direction_ = velocity < 0.0 ? Direction::reverse : Direction::forward;
  // The target lies 0.001 past the bound, as much as the distance tolerance. With an upper bound
  // of 1 the spring aims at 1.001, so resting within 0.001 of it gives at least 1, which clamping
  // makes exactly 1.
  const double target = velocity < 0.0 ? lower_ - 1e-3 : upper_ + 1e-3;
  Tolerance tol;
  tol.distance = 1e-3;
  tol.velocity = 1e-3;
  startSimulation(std::make_shared<SpringSimulation>(s, value_, target, velocity, tol, false));
}

void AnimationController::animateWith(std::shared_ptr<const Simulation> simulation) {
  direction_ = Direction::forward;
  if (!simulation) return;
  startSimulation(std::move(simulation));
}

void AnimationController::animateBackWith(std::shared_ptr<const Simulation> simulation) {
  direction_ = Direction::reverse;
  if (!simulation) return;
  startSimulation(std::move(simulation));
}

void AnimationController::startSimulation(std::shared_ptr<const Simulation> simulation, bool loop) {
  // Must come before the assignment below, because stop() also drops simulation_.
  stop();
  ticker_.setLooping(loop);
  simulation_ = std::move(simulation);
  lastElapsed_ = 0.0;
  value_ = clampValue(simulation_->x(0.0));
  status_ = direction_ == Direction::forward ? AnimationStatus::forward : AnimationStatus::reverse;
  ticker_.start();
  // Status listeners are told at once, with the ticker already started; value listeners first hear
  // from the next tick.
  checkStatusChanged();
}

void AnimationController::stop() {
  ticker_.stop();
  simulation_.reset();
}

void AnimationController::tick(Duration elapsed) {
  if (!simulation_) return;
  lastElapsed_ = seconds(elapsed);
  const auto sim = simulation_;
  value_ = clampValue(sim->x(lastElapsed_));
  if (sim->isDone(lastElapsed_)) {
    status_ = direction_ == Direction::forward ? AnimationStatus::completed : AnimationStatus::dismissed;
    // Stopped before anyone is notified, so a listener may start a new run from its callback
    // without this tick ending it.
    stop();
  }
  notifyListeners();
  checkStatusChanged();
}

int AnimationController::addStatusListener(std::function<void(AnimationStatus)> fn, QObject* guard) {
  return statusListeners_.add(std::move(fn), guard);
}

void AnimationController::removeStatusListener(int id) { statusListeners_.remove(id); }

void AnimationController::checkStatusChanged() {
  if (status_ == lastReported_) return;
  // Stored before notifying, so a listener that changes the status again is compared with the one
  // just reported.
  lastReported_ = status_;
  statusListeners_.notify(status_);
}

}  // namespace quorvex::ui
