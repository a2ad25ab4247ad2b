// How scroll positions react to new content dimensions, to boundaries and
// to a released drag.
#pragma once

#include "app/ui_toolkit/simulation.h"

#include <functional>
#include <memory>

namespace quorvex::ui {

struct ScrollMetrics {
  double pixels = 0;
  double minScrollExtent = 0;
  double maxScrollExtent = 0;
  double viewportDimension = 0;
  bool operator==(const ScrollMetrics&) const = default;
};

// Android's fling curve: a fling that decelerates to rest, never past it.
class ClampingScrollSimulation : public Simulation {
 public:
  ClampingScrollSimulation(double position, double velocity, double friction = 0.015, Tolerance tolerance = {});
  double x(double time) const override;
  double dx(double time) const override;
  bool isDone(double time) const override { return time >= duration_; }
  double duration() const { return duration_; }
  double distance() const { return distance_; }

 private:
  double position_, velocity_, duration_ = 0, distance_ = 0;
};

class ScrollPhysics {
 public:
  explicit ScrollPhysics(const ScrollPhysics* parent = nullptr) : parent_(parent) {}
  // A physics that owns its parent (what applyTo builds).
  explicit ScrollPhysics(std::shared_ptr<const ScrollPhysics> parent) : parent_(parent.get()), ownedParent_(std::move(parent)) {}
  virtual ~ScrollPhysics();

  // This physics over `ancestor`: a copy whose chain of parents ends in the
  // ancestor (composed the same way all the way down).
  virtual std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const;

  virtual double adjustPositionForNewDimensions(const ScrollMetrics& oldPosition, const ScrollMetrics& newPosition,
                                                bool isScrolling, double velocity) const;
  // The part of value that lies beyond what the physics allows (0: all of it may stand).
  virtual double applyBoundaryConditions(const ScrollMetrics& position, double value) const;
  virtual std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& position, double velocity) const;

  SpringDescription spring() const { return SpringDescription::withDampingRatio(0.5, 100.0, 1.1); }
  Tolerance tolerance() const { return Tolerance{1e-3, 1e-3, 1.0 / (0.050 * 60.0)}; }
  const ScrollPhysics* parent() const { return parent_; }

 protected:
  std::shared_ptr<const ScrollPhysics> buildParent(std::shared_ptr<const ScrollPhysics> ancestor) const {
    return parent_ ? parent_->applyTo(std::move(ancestor)) : ancestor;
  }

 private:
  const ScrollPhysics* parent_;
  std::shared_ptr<const ScrollPhysics> ownedParent_;
};

// Clamps at the edges; a position found out of range goes straight to the edge.
class NextClampingScrollPhysics : public ScrollPhysics {
 public:
  using ScrollPhysics::ScrollPhysics;
  std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const override;
  double applyBoundaryConditions(const ScrollMetrics& position, double value) const override;
  std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& position, double velocity) const override;
};

// Settles a released pager on a whole page (pages as wide as the viewport):
// a release moving faster than the tolerance goes on to the next page in its
// direction, a slower one to the nearest. Drags and edges follow the parent
// (over the clamping physics: no overscroll).
class PageScrollPhysics : public ScrollPhysics {
 public:
  using ScrollPhysics::ScrollPhysics;
  std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const override;
  std::unique_ptr<Simulation> createBallisticSimulation(const ScrollMetrics& position, double velocity) const override;
  // The pixels of the page a release at `position` with `velocity` settles on.
  double targetPixels(const ScrollMetrics& position, double velocity) const;
};

// Keeps a list that stands at its end at its end while content is appended.
class FollowEndScrollPhysics : public ScrollPhysics {
 public:
  FollowEndScrollPhysics(std::function<bool()> isFollowing, const ScrollPhysics* parent = nullptr)
      : ScrollPhysics(parent), isFollowing_(std::move(isFollowing)) {}
  FollowEndScrollPhysics(std::function<bool()> isFollowing, std::shared_ptr<const ScrollPhysics> parent)
      : ScrollPhysics(std::move(parent)), isFollowing_(std::move(isFollowing)) {}
  std::shared_ptr<const ScrollPhysics> applyTo(std::shared_ptr<const ScrollPhysics> ancestor) const override;

  static bool isAtEnd(const ScrollMetrics& metrics) { return metrics.pixels >= metrics.maxScrollExtent - 1e-10; }
  double adjustPositionForNewDimensions(const ScrollMetrics& oldPosition, const ScrollMetrics& newPosition,
                                        bool isScrolling, double velocity) const override;

 private:
  std::function<bool()> isFollowing_;
};

}  // namespace quorvex::ui
