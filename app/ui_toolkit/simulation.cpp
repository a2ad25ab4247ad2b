/*
 * Springs are solved in closed form: the constructor sorts the spring into one of three cases and
 * fixes the constants, and each later query is a pure function of time. Times can therefore be
 * asked in any order, with no stepping and no accumulated error. All the maths works on the
 * displacement from the end position, and x() adds the end back. settlingTime() instead samples a
 * simulation's isDone() along a millisecond grid.
 */
#include "app/ui_toolkit/simulation.h"

#include "app/ui_toolkit/finite.h"

#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

bool nearZero(double value, double tolerance) { return std::abs(value) <= tolerance; }

}  // namespace

SpringDescription SpringDescription::withDampingRatio(double mass, double stiffness, double ratio) {
  return {mass, stiffness, ratio * 2.0 * std::sqrt(mass * stiffness)};
}

// For 500 ms and a bounce of 0.2, stiffness is 4π²/0.25 ≈ 157.9, the ratio 0.8 and damping 0.8 × 2
// × 12.57 ≈ 20.1. A bounce of -0.5 gives a ratio of 2, an overdamped spring. The bounds on bounce
// keep 1 + bounce off zero.
SpringDescription SpringDescription::withDurationAndBounce(Duration duration, double bounce) {
  double seconds = std::chrono::duration<double>(duration).count();
  if (!(seconds > 0.0) || !std::isfinite(seconds)) seconds = 0.5;
  bounce = saneDouble(bounce, -0.99, 0.99, 0.0);
  const double stiffness = 4.0 * std::numbers::pi * std::numbers::pi / (seconds * seconds);
  const double ratio = bounce > 0.0 ? 1.0 - bounce : 1.0 / (1.0 + bounce);
  return {1.0, stiffness, ratio * 2.0 * std::sqrt(stiffness)};
}

double SpringDescription::dampingRatio() const { return damping / (2.0 * std::sqrt(mass * stiffness)); }

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                                   Tolerance tolerance, bool snapToEnd)
    : Simulation(tolerance), end_(finiteOr(end, 0.0)), snapToEnd_(snapToEnd) {
  // The negated comparisons also catch NaN. One bad field discards the whole description, so valid
  // values are never mixed with defaults.
  if (!(spring.mass > 0.0) || !(spring.stiffness > 0.0) || !std::isfinite(spring.mass) ||
      !std::isfinite(spring.stiffness) || !std::isfinite(spring.damping) || spring.damping < 0.0) {
    spring = SpringDescription{};
  }
  const double m = spring.mass, k = spring.stiffness, c = spring.damping;
  // A start that is not finite falls back to the end, which makes the distance 0. Going from 0 to
  // 100 gives -100.
  const double distance = finiteOr(start, end_) - end_;
  velocity = finiteOr(velocity, 0.0);
  const double cmk = c * c - 4.0 * m * k;
  // Exact equality is what a ratio of 1 means; rounding of √k must not tip it.
  if (std::abs(cmk) <= 1e-9 * c * c) {
    type_ = SpringType::criticallyDamped;
    r1_ = -c / (2.0 * m);
    c1_ = distance;
    c2_ = velocity - r1_ * distance;
  } else if (cmk > 0.0) {
    type_ = SpringType::overDamped;
    r1_ = (-c - std::sqrt(cmk)) / (2.0 * m);
    r2_ = (-c + std::sqrt(cmk)) / (2.0 * m);
    // Solves c1 + c2 = distance and r1·c1 + r2·c2 = velocity, the conditions at time 0.
    c2_ = (velocity - r1_ * distance) / (r2_ - r1_);
    c1_ = distance - c2_;
  } else {
    type_ = SpringType::underDamped;
    // The default spring (1, 100, 10) lands here: 100 - 400 = -300, so w_ is √300 / 2 ≈ 8.66 and
    // r1_ is -5.
    w_ = std::sqrt(4.0 * m * k - c * c) / (2.0 * m);
    r1_ = -(c / (2.0 * m));
    c1_ = distance;
    c2_ = (velocity - r1_ * distance) / w_;
  }
}

double SpringSimulation::solutionX(double t) const {
  switch (type_) {
    case SpringType::criticallyDamped: return (c1_ + c2_ * t) * std::exp(r1_ * t);
    case SpringType::overDamped: return c1_ * std::exp(r1_ * t) + c2_ * std::exp(r2_ * t);
    case SpringType::underDamped:
      return std::exp(r1_ * t) * (c1_ * std::cos(w_ * t) + c2_ * std::sin(w_ * t));
  }
  return 0.0;
}

// The exact derivative of solutionX(), case by case; a change to one formula needs the matching
// change here.
double SpringSimulation::solutionDx(double t) const {
  switch (type_) {
    case SpringType::criticallyDamped: {
      const double power = std::exp(r1_ * t);
      return r1_ * (c1_ + c2_ * t) * power + c2_ * power;
    }
    case SpringType::overDamped: return c1_ * r1_ * std::exp(r1_ * t) + c2_ * r2_ * std::exp(r2_ * t);
    case SpringType::underDamped: {
      const double power = std::exp(r1_ * t);
      const double cosine = std::cos(w_ * t), sine = std::sin(w_ * t);
      return power * (c2_ * w_ * cosine - c1_ * w_ * sine) + r1_ * power * (c2_ * sine + c1_ * cosine);
    }
  }
  return 0.0;
}

double SpringSimulation::x(double time) const {
  time = finiteOr(time, 0.0);
  if (snapToEnd_ && isDone(time)) return end_;
  return end_ + solutionX(time);
}

double SpringSimulation::dx(double time) const {
  time = finiteOr(time, 0.0);
  if (snapToEnd_ && isDone(time)) return 0.0;
  return solutionDx(time);
}

// Both tests are needed: an underdamped spring crosses its end at speed, and at the turning point
// of a swing it has no speed but is still away from the end.
bool SpringSimulation::isDone(double time) const {
  time = finiteOr(time, 0.0);
  return nearZero(solutionX(time), tolerance_.distance) && nearZero(solutionDx(time), tolerance_.velocity);
}

// Returns the first sampled millisecond that is done, so the default limit costs up to 10,001
// isDone() calls. A limit under one millisecond truncates to 0 and tests only time 0; a negative
// one is returned untested.
Duration settlingTime(const Simulation& simulation, Duration limit) {
  const auto maxMs = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
  for (long long ms = 0; ms <= maxMs; ++ms) {
    if (simulation.isDone(static_cast<double>(ms) / 1000.0)) return std::chrono::milliseconds(ms);
  }
  return limit;
}

}  // namespace quorvex::ui
