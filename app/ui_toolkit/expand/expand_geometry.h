// The container transform's maths: the frame that grows from a card to the
// whole page and back (opening, closing, dragged, flying back), the cut
// that lets a reversed opening close from where it was, the cross-fade,
// the two-axis drag rules and the fly-back simulation. Plain functions.
#pragma once

#include "app/ui_toolkit/navigator/page_transition.h"
#include "app/ui_toolkit/simulation.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace quorvex::ui {

struct ZoomFrame {
  QRectF rect;
  double radius = 0;
  double blur = 0;
  double shadowOffset = 0;
  // Each edge and value plus (to - from) × t.
  ZoomFrame movedBy(const ZoomFrame& from, const ZoomFrame& to, double t) const;
};

// Where the frame starts and ends: the card (the whole node when it was
// never measured), the node, and their corner radii.
struct ExpandEnds {
  QRectF closed;
  QRectF open;
  double closedRadius = 0;
  double openRadius = 0;
};
// `card` is the card's rectangle already receded with its page; its radius
// shrinks with it relative to `measuredWidth`.
ExpandEnds expandEndsOf(std::optional<QRectF> card, QSizeF node, double cardRadius, double measuredWidth);

// The page scaled uniformly while its unscaled height morphs.
ZoomFrame openingFrameAt(const ExpandEnds& ends, double t);
ZoomFrame closingFrameAt(const ExpandEnds& ends, double t);
ZoomFrame draggedFrameOf(QSizeF node, double scale, QPointF centre);
ZoomFrame dismissFrameAt(const ExpandEnds& ends, QSizeF node, double t, double scale, QPointF centre);

// An opening reversed at `progress` closes from the frame it had reached.
struct ExpandCut {
  double progress;
  ZoomFrame closing;
  ZoomFrame opening;
};
std::optional<ExpandCut> expandCutOf(const ExpandEnds& ends, double progress, bool hasSize, bool flyingBack);
ZoomFrame reversedFrameAt(const ExpandEnds& ends, double t, const std::optional<ExpandCut>& cut);

// Page and card opacities; both show between 0.35 and 0.65.
double expandPageOpacity(double progress, bool completed);
double expandCardOpacity(double progress, bool completed);

// Drag away. `offset` and `velocity` are logical (+x toward the end edge).
constexpr double kExpandDragSlop = 10.0;
constexpr double kExpandPopDistance = 150.0;
// None while the pointer is within the slop; then the locked axis, or
// DragLock::none when the gesture is rejected (upward, or between slopes).
std::optional<DragLock> expandDragLockOf(QPointF moved, double towardEnd);
double alongAxis(QPointF p, DragLock axis);
double expandExtentAlong(QSizeF page, DragLock axis);
// Free along the axis up to 60 % of the extent, then resisted; resisted
// across from the start and backward. The width scales the resistance.
QPointF expandDragTargetOf(QPointF offset, DragLock axis, QSizeF page);
bool expandDragPops(QPointF offset, QPointF velocity, DragLock axis);
double expandDragProgress(QPointF offset, DragLock axis, QSizeF page);
struct DraggedTransform {
  double scale;
  QPointF centre;
};
// The page follows the finger and shrinks toward where the drag began.
DraggedTransform expandDraggedTransform(QPointF offset, QPointF start, DragLock axis, QSizeF page, bool rightToLeft);
// How far the bar items below are uncovered while the page is dragged.
double expandBarItemsUncovering(double dragProgress);
double expandBarItemsTracking(double dragProgress);

// The route's springs (mass 1, stiffness 4π²/T², damping 2√k (1 − bounce)).
SpringDescription expandSpring(double milliseconds, double bounce = 0.0);
const SpringDescription& expandOpenSpring();    // 340 ms
const SpringDescription& expandCloseSpring();   // 340 ms, bounce 0.08
const SpringDescription& expandMorphSpring();   // 400 ms
const SpringDescription& expandFirstFollowSpring();  // 200 ms
const SpringDescription& expandReturnSpring();       // 250 ms
const SpringDescription& expandChasePlaceSpring();   // 450 ms, bounce 0.18
const SpringDescription& expandChaseScaleSpring();   // 420 ms, bounce 0.2
double expandOpenSpeed();

// The fly-back: the progress spring drives the route's value to 0 while
// the frame's scale and centre chase the card with their own springs,
// integrated in fixed 1/480 s steps. Time only moves forward.
class DragDismiss : public Simulation {
 public:
  struct Target {
    double scale;
    QPointF centre;
  };
  DragDismiss(std::shared_ptr<const Simulation> progress, std::function<Target(double progress)> target, double scale,
              double scaleVelocity, QPointF centre, QPointF centreVelocity);
  double x(double time) const override;
  double dx(double time) const override { return progress_->dx(time); }
  bool isDone(double time) const override;
  double scale() const { return scale_; }
  QPointF centre() const { return centre_; }
  double integratedTime() const { return time_; }
  // No single advance integrates more than this (a stalled clock).
  static constexpr int kMaxSteps = 4800;

 private:
  void advance(double time) const;
  double progressAt(double time) const;
  std::shared_ptr<const Simulation> progress_;
  std::function<Target(double)> target_;
  mutable double scale_, scaleVelocity_;
  mutable QPointF centre_, centreVelocity_;
  mutable double time_ = 0;
};

}  // namespace quorvex::ui
