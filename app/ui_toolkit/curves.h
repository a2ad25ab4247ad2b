// Easing curves: maps of [0, 1] onto progress, exact at both ends.
#pragma once

#include <memory>
#include <vector>

namespace quorvex::ui {

class Curve;
using CurvePtr = std::shared_ptr<const Curve>;

class Curve {
 public:
  virtual ~Curve() = default;
  // `t` is clamped into [0, 1] (NaN becomes 0); 0 and 1 map to themselves.
  double transform(double t) const;
  // The curve run backwards in time: 1 - f(1 - t).
  static CurvePtr flipped(CurvePtr curve);

 protected:
  virtual double transformInternal(double t) const = 0;
};

class Linear : public Curve {
 protected:
  double transformInternal(double t) const override { return t; }
};

// CSS-style cubic Bézier from (0, 0) through (a, b), (c, d) to (1, 1).
class Cubic : public Curve {
 public:
  Cubic(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}

 protected:
  double transformInternal(double t) const override;

 private:
  double a_, b_, c_, d_;
};

// `curve` run within [begin, end] of the parent's time; 0 before, 1 after.
class Interval : public Curve {
 public:
  Interval(double begin, double end, CurvePtr curve = nullptr);

 protected:
  double transformInternal(double t) const override;

 private:
  double begin_, end_;
  CurvePtr curve_;
};

// 0 until `threshold`, then 1.
class Threshold : public Curve {
 public:
  explicit Threshold(double threshold) : threshold_(threshold) {}

 protected:
  double transformInternal(double t) const override { return t < threshold_ ? 0.0 : 1.0; }

 private:
  double threshold_;
};

// Stages in sequence: each takes a share (weight) of the time and moves the
// value from its begin to its end along its own curve.
class StagedCurve : public Curve {
 public:
  struct Stage {
    double weight;
    double begin;
    double end;
    CurvePtr curve;
  };
  explicit StagedCurve(std::vector<Stage> stages);

 protected:
  double transformInternal(double t) const override;

 private:
  std::vector<Stage> stages_;
  double total_ = 0;
};

struct Curves {
  static CurvePtr linear();
  static CurvePtr ease();          // (0.25, 0.1, 0.25, 1.0)
  static CurvePtr easeIn();        // (0.42, 0.0, 1.0, 1.0)
  static CurvePtr easeOut();       // (0.0, 0.0, 0.58, 1.0), the standard ease-out
  static CurvePtr easeInOut();     // (0.42, 0.0, 0.58, 1.0)
  static CurvePtr fastOutSlowIn(); // (0.4, 0.0, 0.2, 1.0), the standard easing
  static CurvePtr easeOutCubic();  // (0.215, 0.61, 0.355, 1.0)
  static CurvePtr easeInOutCubic();// (0.645, 0.045, 0.355, 1.0)
  static CurvePtr decelerate();    // 1 - (1 - t)^2
};

}  // namespace quorvex::ui
