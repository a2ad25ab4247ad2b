#include "app/ui_toolkit/lists/scroll_position.h"

#include "app/ui_toolkit/lists/scroll_physics.h"

#include <cmath>

namespace quorvex::ui {

ScrollPosition::ScrollPosition(const ScrollPhysics* physics, std::optional<double> initialPixels) : physics_(physics) {
  if (initialPixels) {
    pixels_ = *initialPixels;
    hasPixels_ = true;
  }
}

ScrollPosition::~ScrollPosition() = default;

void ScrollPosition::absorb(const ScrollPosition& other) {
  if (&other == this) return;
  pixels_ = other.pixels_;
  hasPixels_ = other.hasPixels_;
  min_ = other.min_;
  max_ = other.max_;
  hasDimensions_ = other.hasDimensions_;
  viewport_ = other.viewport_;
}

void ScrollPosition::correctBy(double delta) {
  if (!std::isfinite(delta)) return;
  pixels_ += delta;
  hasPixels_ = true;
}

void ScrollPosition::setPixels(double pixels) {
  if (!std::isfinite(pixels)) return;
  if (physics_ && hasDimensions_) {
    const ScrollMetrics m{pixels_, min_, max_, viewport_};
    pixels -= physics_->applyBoundaryConditions(m, pixels);
  }
  pixels_ = pixels;
  hasPixels_ = true;
}

double initialPixelsInRange(double pixels, double minScrollExtent, double maxScrollExtent) {
  if (pixels < minScrollExtent) return minScrollExtent;
  if (std::isnan(pixels) || pixels > maxScrollExtent) return maxScrollExtent;
  return pixels;
}

bool ScrollPosition::applyContentDimensions(double minScrollExtent, double maxScrollExtent) {
  const ScrollMetrics before{pixels_, min_, max_, viewport_};
  // The viewport these dimensions were last accepted at, for the next call.
  struct Remember {
    double& slot;
    double value;
    ~Remember() { slot = value; }
  } remember{dimensionsViewport_, viewport_};
  const bool first = !hasDimensions_;
  if (first || minScrollExtent != min_ || maxScrollExtent != max_) {
    min_ = minScrollExtent;
    max_ = maxScrollExtent;
    hasDimensions_ = true;
    if (first) {
      // A restored or initial position is brought into the range it first meets.
      if (hasPixels_) {
        const double clamped = initialPixelsInRange(pixels_, min_, max_);
        if (clamped != pixels_) {
          pixels_ = clamped;
          return false;
        }
      }
      hasPixels_ = true;
    } else if (physics_) {
      // The position may first move with its viewport (see correctedPixels).
      const double corrected = correctedPixels(dimensionsViewport_, viewport_);
      const ScrollMetrics after{std::isfinite(corrected) ? corrected : pixels_, min_, max_, viewport_};
      const double adjusted = physics_->adjustPositionForNewDimensions(before, after, isScrolling(), 0.0);
      if (std::isfinite(adjusted) && adjusted != pixels_) {
        pixels_ = adjusted;
        return false;
      }
    }
  }
  // Content shrank under a resting position: the clamping spring starts on
  // the edge, so the position lands there at once.
  if (activity_ != ScrollActivityKind::drag && outOfRange()) {
    pixels_ = pixels_ > max_ ? max_ : min_;
    return false;
  }
  return true;
}

}  // namespace quorvex::ui
