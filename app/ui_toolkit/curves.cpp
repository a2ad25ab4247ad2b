/*
 * Evaluates easing curves, with Curve::transform as the way in. It settles NaN and both ends
 * itself, so a transformInternal sees only times strictly between 0 and 1. Flipped, Interval and
 * StagedCurve wrap other curves and call them through transform, which gives nested curves the
 * same guard. Nothing changes in a curve after construction, so each Curves function can share one
 * instance.
 */
#include "app/ui_toolkit/curves.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

class Flipped : public Curve {
 public:
  explicit Flipped(CurvePtr curve) : curve_(std::move(curve)) {}

 protected:
  // `curve_` must not be null. Flipping Decelerate gives t squared: at 0.25 this is 1 - f(0.75) =
  // 1 - 0.9375 = 0.0625.
  double transformInternal(double t) const override { return 1.0 - curve_->transform(1.0 - t); }

 private:
  CurvePtr curve_;
};

class Decelerate : public Curve {
 protected:
  double transformInternal(double t) const override { return 1.0 - (1.0 - t) * (1.0 - t); }
};

// One coordinate of the curve at parameter `m`. The end points are 0 and 1, so the first point's
// term vanishes and the last is plain m cubed.
double bezier(double p1, double p2, double m) {
  const double u = 1.0 - m;
  return 3.0 * p1 * u * u * m + 3.0 * p2 * u * m * m + m * m * m;
}

double bezierSlope(double p1, double p2, double m) {
  const double u = 1.0 - m;
  return 3.0 * p1 * u * u + 6.0 * (p2 - p1) * u * m + 3.0 * (1.0 - p2) * m * m;
}

}  // namespace

double Curve::transform(double t) const {
  if (!(t > 0.0)) return 0.0;  // also NaN
  if (t >= 1.0) return 1.0;
  const double v = transformInternal(t);
  // Finite results are not clamped, so a curve may overshoot between its ends.
  return std::isfinite(v) ? v : t;
}

CurvePtr Curve::flipped(CurvePtr curve) { return std::make_shared<Flipped>(std::move(curve)); }

double Cubic::transformInternal(double t) const {
  // Newton on the x polynomial, falling back to bisection where the slope
  // is flat; then the y polynomial at that parameter.
  double m = t;
  // Bisection also takes over when a step leaves [0, 1] or eight steps are not enough. It relies
  // on x rising with `m`, which holds while `a_` and `c_` lie in [0, 1].
  for (int i = 0; i < 8; ++i) {
    const double x = bezier(a_, c_, m) - t;
    if (std::abs(x) < 1e-9) return bezier(b_, d_, m);
    const double slope = bezierSlope(a_, c_, m);
    if (std::abs(slope) < 1e-6) break;
    m -= x / slope;
    if (m < 0.0 || m > 1.0) break;
  }
  double lo = 0.0, hi = 1.0;
  m = t;
  for (int i = 0; i < 60; ++i) {
    m = (lo + hi) / 2.0;
    const double x = bezier(a_, c_, m);
    if (std::abs(x - t) < 1e-9) break;
    if (x < t) lo = m;
    else hi = m;
  }
  return bezier(b_, d_, m);
}

Interval::Interval(double begin, double end, CurvePtr curve)
    : begin_(std::isfinite(begin) ? std::clamp(begin, 0.0, 1.0) : 0.0),
      end_(std::isfinite(end) ? std::clamp(end, 0.0, 1.0) : 1.0),
      curve_(std::move(curve)) {
  // A reversed interval collapses to a step at `begin_`; transformInternal then returns before it
  // could divide by the zero length.
  if (end_ < begin_) end_ = begin_;
}

double Interval::transformInternal(double t) const {
  if (t <= begin_) return 0.0;
  if (t >= end_) return 1.0;
  const double local = (t - begin_) / (end_ - begin_);
  return curve_ ? curve_->transform(local) : local;
}

StagedCurve::StagedCurve(std::vector<Stage> stages) : stages_(std::move(stages)) {
  for (auto& s : stages_) {
    if (!(s.weight > 0.0) || !std::isfinite(s.weight)) s.weight = 0.0;
    total_ += s.weight;
  }
}

double StagedCurve::transformInternal(double t) const {
  if (total_ <= 0.0) return t;
  double start = 0.0;
  for (const auto& s : stages_) {
    const double end = start + s.weight / total_;
    // Weights 1 and 3 split the time at 0.25, so t = 0.5 is a third into the second stage. The
    // last stage also takes any time that rounding leaves past its end.
    if (t < end || &s == &stages_.back()) {
      const double local = s.weight > 0 ? std::clamp((t - start) / (end - start), 0.0, 1.0) : 1.0;
      const double k = s.curve ? s.curve->transform(local) : local;
      return s.begin + (s.end - s.begin) * k;
    }
    start = end;
  }
  return t;
}

CurvePtr Curves::linear() {
  static const CurvePtr c = std::make_shared<Linear>();
  return c;
}
CurvePtr Curves::ease() {
  static const CurvePtr c = std::make_shared<Cubic>(0.25, 0.1, 0.25, 1.0);
  return c;
}
CurvePtr Curves::easeIn() {
  static const CurvePtr c = std::make_shared<Cubic>(0.42, 0.0, 1.0, 1.0);
  return c;
}
CurvePtr Curves::easeOut() {
  static const CurvePtr c = std::make_shared<Cubic>(0.0, 0.0, 0.58, 1.0);
  return c;
}
CurvePtr Curves::easeInOut() {
  static const CurvePtr c = std::make_shared<Cubic>(0.42, 0.0, 0.58, 1.0);
  return c;
}
CurvePtr Curves::fastOutSlowIn() {
  static const CurvePtr c = std::make_shared<Cubic>(0.4, 0.0, 0.2, 1.0);
  return c;
}
CurvePtr Curves::easeOutCubic() {
  static const CurvePtr c = std::make_shared<Cubic>(0.215, 0.61, 0.355, 1.0);
  return c;
}
CurvePtr Curves::easeInOutCubic() {
  static const CurvePtr c = std::make_shared<Cubic>(0.645, 0.045, 0.355, 1.0);
  return c;
}
CurvePtr Curves::decelerate() {
  static const CurvePtr c = std::make_shared<Decelerate>();
  return c;
}

}  // namespace quorvex::ui
