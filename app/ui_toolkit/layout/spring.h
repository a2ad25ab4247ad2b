// A value that chases its target along a physical spring on the frame
// clock, retargetable at any moment without losing its speed; the shared
// spring descriptions of the press, dock and hover motion; and the rubber
// band that softens every drag past a limit.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/simulation.h"

#include <memory>
#include <optional>

class QObject;

namespace quorvex::ui {

class Ticker;

class Spring : public Listenable {
 public:
  // `owner` guards the ticker: once it is gone the spring no longer ticks.
  explicit Spring(QObject* owner, double value = 0.0, double rest = 0.001);
  ~Spring();
  Spring(const Spring&) = delete;
  Spring& operator=(const Spring&) = delete;

  // From the current value and velocity toward `target`.
  void springTo(const SpringDescription& description, double target);
  // Stops any motion and sets the value.
  void jumpTo(double value);

  double value() const { return value_; }
  double target() const { return target_; }
  // The target while moving, else the value.
  double destination() const { return simulation_ ? target_ : value_; }
  double velocity() const;
  double acceleration() const;
  bool isMoving() const { return simulation_ != nullptr; }
  double rest() const { return rest_; }

 private:
  void tick(Duration elapsed);

  double value_;
  double target_ = 0;
  double rest_;
  std::unique_ptr<SpringSimulation> simulation_;
  SpringDescription description_;
  double elapsed_ = 0;
  double base_ = 0;
  std::unique_ptr<Ticker> ticker_;
};

// The shared descriptions, each built once on first use.
const SpringDescription& pressSpring();
const SpringDescription& trackSpring();
const SpringDescription& settleSpring();
const SpringDescription& hoverSpring();
const SpringDescription& travelSpring();
const SpringDescription& liftSpring();
const SpringDescription& jellySpring();
const SpringDescription& fadeSpring();
const SpringDescription& glowOutSpring();
const SpringDescription& glowInSpring();
const SpringDescription& followSpring();

// sign(x) × limit × (1 − 1 / (|x| × 0.55 / limit + 1)): slope 0.55 at 0,
// approaching ±limit without reaching it. 0 for x = 0 or a limit that is
// not positive and finite.
double rubberBand(double x, double limit);

}  // namespace quorvex::ui
