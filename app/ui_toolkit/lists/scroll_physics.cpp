#include "app/ui_toolkit/lists/scroll_physics.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {
constexpr double kDecelerationRate = 2.358201772;  // ln(0.78) / ln(0.9)
constexpr double kInflexion = 0.35;
constexpr double kFrictionDeceleration = 9.80665 * 39.37 * 160.0 * 0.84;  // gravity in logical px/s², per unit friction

// Starts at the fling's velocity exactly and comes to rest at its distance.
double flingDistancePenetration(double t) { return 1.0 - std::pow(1.0 - t, kDecelerationRate); }
double flingVelocityPenetration(double t) { return kDecelerationRate * std::pow(1.0 - t, kDecelerationRate - 1.0); }
}  // namespace

ClampingScrollSimulation::ClampingScrollSimulation(double position, double velocity, double friction, Tolerance tolerance)
    : Simulation(tolerance), position_(std::isfinite(position) ? position : 0), velocity_(std::isfinite(velocity) ? velocity : 0) {
  if (velocity_ == 0 || !(friction > 0)) return;
  const double l = std::log(kInflexion * std::abs(velocity_) / (friction * kFrictionDeceleration));
  duration_ = std::exp(l / (kDecelerationRate - 1.0));
  distance_ = std::abs(velocity_ * duration_ / kDecelerationRate);
}

double ClampingScrollSimulation::x(double time) const {
  if (duration_ <= 0) return position_;
  const double t = std::clamp(time / duration_, 0.0, 1.0);
  return position_ + distance_ * flingDistancePenetration(t) * (velocity_ < 0 ? -1 : 1);
}

double ClampingScrollSimulation::dx(double time) const {
  if (duration_ <= 0) return 0;
  const double t = std::clamp(time / duration_, 0.0, 1.0);
  return distance_ * flingVelocityPenetration(t) * (velocity_ < 0 ? -1 : 1) / duration_;
}

ScrollPhysics::~ScrollPhysics() = default;

std::shared_ptr<const ScrollPhysics> ScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const {
  return std::make_shared<const ScrollPhysics>(buildParent(std::move(ancestor)));
}

std::shared_ptr<const ScrollPhysics> NextClampingScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const {
  return std::make_shared<const NextClampingScrollPhysics>(buildParent(std::move(ancestor)));
}

std::shared_ptr<const ScrollPhysics> FollowEndScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const {
  return std::make_shared<const FollowEndScrollPhysics>(isFollowing_, buildParent(std::move(ancestor)));
}

double ScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics& oldPosition, const ScrollMetrics& newPosition,
                                                     bool isScrolling, double velocity) const {
  if (parent_) return parent_->adjustPositionForNewDimensions(oldPosition, newPosition, isScrolling, velocity);
  return newPosition.pixels;
}

double ScrollPhysics::applyBoundaryConditions(const ScrollMetrics& position, double value) const {
  return parent_ ? parent_->applyBoundaryConditions(position, value) : 0.0;
}

std::unique_ptr<Simulation> ScrollPhysics::createBallisticSimulation(const ScrollMetrics& position, double velocity) const {
  return parent_ ? parent_->createBallisticSimulation(position, velocity) : nullptr;
}

double NextClampingScrollPhysics::applyBoundaryConditions(const ScrollMetrics& p, double value) const {
  if (value < p.pixels && p.pixels <= p.minScrollExtent) return value - p.pixels;  // underscroll
  if (p.maxScrollExtent <= p.pixels && p.pixels < value) return value - p.pixels;  // overscroll
  if (value < p.minScrollExtent && p.minScrollExtent < p.pixels) return value - p.minScrollExtent;  // hit top edge
  if (p.pixels < p.maxScrollExtent && p.maxScrollExtent < value) return value - p.maxScrollExtent;  // hit bottom edge
  return 0;
}

std::unique_ptr<Simulation> NextClampingScrollPhysics::createBallisticSimulation(const ScrollMetrics& p,
                                                                                 double velocity) const {
  const Tolerance tol = tolerance();
  if (p.pixels > p.maxScrollExtent || p.pixels < p.minScrollExtent) {
    const bool above = p.pixels > p.maxScrollExtent;
    const double end = above ? p.maxScrollExtent : p.minScrollExtent;
    // The spring starts on the edge; its velocity never points further out.
    const double v = above ? std::min(velocity, 0.0) : std::max(velocity, 0.0);
    return std::make_unique<SpringSimulation>(spring(), end, end, v, tol);
  }
  if (std::abs(velocity) < tol.velocity) return nullptr;
  if (velocity > 0 && p.pixels >= p.maxScrollExtent) return nullptr;
  if (velocity < 0 && p.pixels <= p.minScrollExtent) return nullptr;
  return std::make_unique<ClampingScrollSimulation>(p.pixels, velocity, 0.015, tol);
}

std::shared_ptr<const ScrollPhysics> PageScrollPhysics::applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const {
  return std::make_shared<const PageScrollPhysics>(buildParent(std::move(ancestor)));
}

double PageScrollPhysics::targetPixels(const ScrollMetrics& p, double velocity) const {
  const double extent = p.viewportDimension;
  if (!(extent > 0) || !std::isfinite(p.pixels)) return p.pixels;
  const double page = p.pixels / extent;
  const double v = tolerance().velocity;
  // A fling goes to the next page boundary in its direction, also from a
  // page at rest (either way alike); a slower release to the nearest page.
  const double target = velocity > v ? std::floor(page + 1) : velocity < -v ? std::ceil(page - 1) : std::round(page);
  // Never a page past either end.
  return std::clamp(target * extent, p.minScrollExtent, std::max(p.minScrollExtent, p.maxScrollExtent));
}

std::unique_ptr<Simulation> PageScrollPhysics::createBallisticSimulation(const ScrollMetrics& p, double velocity) const {
  // At an edge and moving out of range (or already beyond it): the parent's rules.
  if ((velocity <= 0 && p.pixels <= p.minScrollExtent) || (velocity >= 0 && p.pixels >= p.maxScrollExtent))
    return ScrollPhysics::createBallisticSimulation(p, velocity);
  const double target = targetPixels(p, velocity);
  if (target == p.pixels) return nullptr;
  // Done once within half a pixel and slower than the eye sees (the list
  // tolerance would keep the page creeping for another second), then ends
  // exactly on the page: a page a hair off would show a sliver of its neighbour.
  const Tolerance settle{0.5, tolerance().time, 20.0};
  return std::make_unique<SpringSimulation>(spring(), p.pixels, target, velocity, settle, true);
}

double FollowEndScrollPhysics::adjustPositionForNewDimensions(const ScrollMetrics& oldPosition,
                                                              const ScrollMetrics& newPosition, bool isScrolling,
                                                              double velocity) const {
  if (isFollowing_ && isFollowing_() && isAtEnd(oldPosition)) return newPosition.maxScrollExtent;
  return ScrollPhysics::adjustPositionForNewDimensions(oldPosition, newPosition, isScrolling, velocity);
}

}  // namespace quorvex::ui
