/*
 * Moves a value toward a target by sampling a SpringSimulation on ticks of a Ticker, and supplies
 * shared spring descriptions and a drag-softening curve. springTo starts a simulation from the
 * present value and velocity; tick reads positions from it until it reports done, and listeners
 * are told after each step. Times are seconds on the ticker's clock: elapsed_ is the last tick and
 * base_ the moment the present simulation began, so their difference is the simulation's own time.
 * A null simulation_ is what marks the spring as at rest.
 */
#include "app/ui_toolkit/layout/spring.h"

#include "app/ui_toolkit/ticker.h"

#include <cmath>

namespace quorvex::ui {

Spring::Spring(QObject* owner, double value, double rest)
    : value_(value), rest_(rest), ticker_(std::make_unique<Ticker>([this](Duration e) { tick(e); }, owner)) {}

// Defined here because the header only forward-declares Ticker, and unique_ptr needs the complete
// type to delete it.
Spring::~Spring() = default;

void Spring::springTo(const SpringDescription& description, double target) {
  // Read before simulation_ and base_ change, since velocity() samples the old simulation at the
  // old time; later it would lose the carried speed.
  const double v = velocity();
  Tolerance tolerance;
  tolerance.distance = rest_;
  tolerance.time = 0.001;
  // Scales the distance tolerance by the natural frequency: stiffness 100, mass 1 and rest 0.001
  // give 10 × 0.001 = 0.01 per second.
  tolerance.velocity = std::sqrt(description.stiffness / description.mass) * rest_;
  simulation_ = std::make_unique<SpringSimulation>(description, value_, target, v, tolerance);
  description_ = description;
  target_ = target;
  if (!ticker_->isActive()) {
    base_ = 0;
    elapsed_ = 0;
    ticker_->start();
  } else {
    // The running ticker keeps counting, so the new simulation's zero is the last tick: retargeted
    // at 0.300, a tick at 0.316 samples it at 0.016.
    base_ = elapsed_;
  }
}

// Listeners are notified even when the value is unchanged. target_ keeps its old number, which
// destination() ignores while nothing moves.
void Spring::jumpTo(double value) {
  simulation_.reset();
  ticker_->stop();
  value_ = value;
  notifyListeners();
}

double Spring::velocity() const { return simulation_ ? simulation_->dx(elapsed_ - base_) : 0.0; }

double Spring::acceleration() const {
  if (!simulation_) return 0.0;
  // Newton's law for a damped spring: with stiffness 100, mass 1, no speed and 0.5 left to go, the
  // result is 50.
  return (description_.stiffness * (target_ - value_) - description_.damping * velocity()) / description_.mass;
}

void Spring::tick(Duration elapsed) {
  if (!simulation_) return;
  elapsed_ = static_cast<double>(elapsed.count()) / 1e6;
  const double t = elapsed_ - base_;
  if (simulation_->isDone(t)) {
    // Lands exactly on the target, as the simulation may finish a tolerance away from it. Clearing
    // it before the notification lets listeners already see isMoving() as false.
    value_ = target_;
    simulation_.reset();
    ticker_->stop();
  } else {
    value_ = simulation_->x(t);
  }
  notifyListeners();
}

const SpringDescription& pressSpring() {
  static const SpringDescription s{1, 311, 20.915337817018397};
  return s;
}
const SpringDescription& trackSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(120), 0);
  return s;
}
const SpringDescription& settleSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(500), 0.32);
  return s;
}
const SpringDescription& hoverSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(260), 0.18);
  return s;
}
const SpringDescription& travelSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(400), 0.15);
  return s;
}
const SpringDescription& liftSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(250), 0);
  return s;
}
const SpringDescription& jellySpring() {
  static const SpringDescription s{1, 100, 8};
  return s;
}
const SpringDescription& fadeSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(200), 0);
  return s;
}
const SpringDescription& glowOutSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(500), 0);
  return s;
}
const SpringDescription& glowInSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(100), 0);
  return s;
}
const SpringDescription& followSpring() {
  static const SpringDescription s{1, 1024, 57.6};
  return s;
}

double rubberBand(double x, double limit) {
  // Written as !(limit > 0) so that NaN is rejected too; an infinite limit would otherwise
  // multiply infinity by zero.
  if (x == 0 || !std::isfinite(x) || !(limit > 0) || !std::isfinite(limit)) return 0;
  // With limit 100, a drag of 100 yields about 35.5 and a drag of 1000 about 84.6.
  const double magnitude = limit * (1.0 - 1.0 / (std::abs(x) * 0.55 / limit + 1.0));
  return x < 0 ? -magnitude : magnitude;
}

}  // namespace quorvex::ui
