// Physics simulations over time in seconds, and springs in closed form.
#pragma once

#include "app/ui_toolkit/motion.h"

#include <string>

namespace quorvex::ui {

struct Tolerance {
  double distance = 1e-3;
  double time = 1e-3;
  double velocity = 1e-3;
};

class Simulation {
 public:
  explicit Simulation(Tolerance tolerance = {}) : tolerance_(tolerance) {}
  virtual ~Simulation() = default;
  virtual double x(double time) const = 0;
  virtual double dx(double time) const = 0;
  virtual bool isDone(double time) const = 0;
  const Tolerance& tolerance() const { return tolerance_; }

 protected:
  Tolerance tolerance_;
};

// Mass, stiffness and damping of a damped harmonic spring.
struct SpringDescription {
  double mass = 1.0;
  double stiffness = 100.0;
  double damping = 10.0;

  static SpringDescription withDampingRatio(double mass, double stiffness, double ratio = 1.0);
  // Mass 1, stiffness 4π²/T², damping 2√k × (1 − bounce) for a positive
  // bounce, else 2√k ÷ (1 + bounce).
  static SpringDescription withDurationAndBounce(Duration duration = std::chrono::milliseconds(500),
                                                 double bounce = 0.0);
  double dampingRatio() const;
};

enum class SpringType { criticallyDamped, underDamped, overDamped };

class SpringSimulation : public Simulation {
 public:
  // Non-finite inputs become sane ones: positions 0, velocity 0, and a
  // spring with non-positive mass or stiffness becomes the default spring.
  SpringSimulation(SpringDescription spring, double start, double end, double velocity, Tolerance tolerance = {},
                   bool snapToEnd = false);

  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override;
  SpringType type() const { return type_; }
  double end() const { return end_; }

 private:
  double solutionX(double t) const;
  double solutionDx(double t) const;

  double end_;
  bool snapToEnd_;
  SpringType type_;
  double r1_ = 0, r2_ = 0, c1_ = 0, c2_ = 0, w_ = 0;
};

// Whole milliseconds until the simulation is done, checked each millisecond
// (capped at `limit`).
Duration settlingTime(const Simulation& simulation, Duration limit = std::chrono::seconds(10));

}  // namespace quorvex::ui
