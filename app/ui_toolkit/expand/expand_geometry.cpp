/*
 * Computes the frames, opacities and springs that turn a card into a full page and back. A pair of
 * ends, the card's rect and the page's, is interpolated by progress, along one path when opening
 * and another when closing, and a cut carries the difference between them when an opening is
 * reversed. Drag offsets become a damped position, a progress and a scaled placement. After a
 * release, DragDismiss lets scale and centre chase a moving target; unlike the frame functions it
 * keeps state that advances with each later time asked for.
 */
#include "app/ui_toolkit/expand/expand_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

double lerpD(double a, double b, double t) { return a + (b - a) * t; }
QPointF lerpP(QPointF a, QPointF b, double t) { return a + (b - a) * t; }
QRectF lerpR(const QRectF& a, const QRectF& b, double t) {
  return QRectF(QPointF(lerpD(a.left(), b.left(), t), lerpD(a.top(), b.top(), t)),
                QPointF(lerpD(a.right(), b.right(), t), lerpD(a.bottom(), b.bottom(), t)));
}
QRectF centredRect(QPointF c, double w, double h) { return QRectF(c.x() - w / 2, c.y() - h / 2, w, h); }

// 1 - 1 / (d × 0.55 / W + 1), in widths: the rubber band of the drag.
double rubberBand(double d, double width) { return (1.0 - 1.0 / (d * 0.55 / width + 1.0)) * width; }

}  // namespace

// Adds the share t of the change between two frames to this one, edge by edge, so t = 0 leaves it
// as it is and t = 1 adds the whole difference.
ZoomFrame ZoomFrame::movedBy(const ZoomFrame& from, const ZoomFrame& to, double t) const {
  const auto d = [t](double a, double b) { return (b - a) * t; };
  ZoomFrame f;
  f.rect = QRectF(QPointF(rect.left() + d(from.rect.left(), to.rect.left()),
                          rect.top() + d(from.rect.top(), to.rect.top())),
                  QPointF(rect.right() + d(from.rect.right(), to.rect.right()),
                          rect.bottom() + d(from.rect.bottom(), to.rect.bottom())));
  f.radius = radius + d(from.radius, to.radius);
  f.blur = blur + d(from.blur, to.blur);
  f.shadowOffset = shadowOffset + d(from.shadowOffset, to.shadowOffset);
  return f;
}

// Without a card both ends are the page rect, so the frame keeps its place and size through the
// run.
ExpandEnds expandEndsOf(std::optional<QRectF> card, QSizeF node, double cardRadius, double measuredWidth) {
  ExpandEnds e;
  e.open = QRectF(QPointF(0, 0), node);
  e.closed = card ? *card : e.open;
  e.closedRadius = cardRadius;
  // The radius belongs to the card at its measured width and shrinks with it: 16 measured at 200
  // wide becomes 8 when the closed rect is 100 wide.
  if (measuredWidth > 0 && card) e.closedRadius = cardRadius * e.closed.width() / measuredWidth;
  return e;
}

// Interpolates in page units and then scales by a, so height, radius and shadow follow a curve
// while width stays linear. From a 100 × 100 card to a 400 × 800 page at t = 0.5, s is 0.25, a is
// 0.625 and h is 600: the frame is 250 × 375, where the closing path gives 250 × 450.
ZoomFrame openingFrameAt(const ExpandEnds& ends, double t) {
  const QRectF& c = ends.closed;
  const QRectF& o = ends.open;
  // The scale s divides below, so an end without width takes the straight path instead.
  if (c.width() <= 0 || o.width() <= 0) return closingFrameAt(ends, t);
  const double s = c.width() / o.width();
  const double a = lerpD(s, 1, t);
  const QPointF centre = lerpP(c.center(), o.center(), t);
  const double h = lerpD(c.height() / s, o.height(), t);
  ZoomFrame f;
  f.rect = centredRect(centre, o.width() * a, h * a);
  f.radius = lerpD(ends.closedRadius / s, ends.openRadius, t) * a;
  f.blur = lerpD(3 / s, 40, t) * a;
  f.shadowOffset = lerpD(-3 / s, 10, t) * a;
  return f;
}

ZoomFrame closingFrameAt(const ExpandEnds& ends, double t) {
  ZoomFrame f;
  f.rect = lerpR(ends.closed, ends.open, t);
  // Only the radius is clamped: a t beyond the ends still carries the rect and shadow past them.
  f.radius = lerpD(ends.closedRadius, ends.openRadius, std::clamp(t, 0.0, 1.0));
  f.blur = lerpD(3, 40, t);
  f.shadowOffset = lerpD(-3, 10, t);
  return f;
}

ZoomFrame draggedFrameOf(QSizeF node, double scale, QPointF centre) {
  ZoomFrame f;
  f.rect = centredRect(centre, node.width() * scale, node.height() * scale);
  f.blur = 40 * scale;
  f.shadowOffset = 10 * scale;
  return f;
}

// Scale b and centre p come from the caller, while t only reshapes the height, radius and shadow
// in page units. With t = 0 and b = a the frame has exactly the card's size.
ZoomFrame dismissFrameAt(const ExpandEnds& ends, QSizeF node, double t, double b, QPointF p) {
  const double a = ends.closed.width() > 0 && node.width() > 0 ? ends.closed.width() / node.width() : 1.0;
  ZoomFrame f;
  f.rect = centredRect(p, node.width() * b, lerpD(ends.closed.height() / a, node.height(), t) * b);
  f.radius = lerpD(ends.closedRadius / a, ends.openRadius, t) * b;
  f.blur = lerpD(3 / a, 40, t) * b;
  f.shadowOffset = lerpD(-3 / a, 10, t) * b;
  return f;
}

std::optional<ExpandCut> expandCutOf(const ExpandEnds& ends, double progress, bool hasSize, bool flyingBack) {
  // Written as a negated range so that a NaN progress gives no cut either.
  if (!hasSize || flyingBack || !(progress > 0 && progress < 1)) return std::nullopt;
  return ExpandCut{progress, closingFrameAt(ends, progress), openingFrameAt(ends, progress)};
}

// Starts where the opening was cut and ends on the card. At t equal to the cut's progress the full
// difference is added, giving the opening frame without a jump; at 0 none is left. With the sizes
// above cut at 0.5, the height correction is -75, and at t = 0.25 half of it turns 275 into 237.5.
ZoomFrame reversedFrameAt(const ExpandEnds& ends, double t, const std::optional<ExpandCut>& cut) {
  const ZoomFrame closing = closingFrameAt(ends, t);
  if (!cut || cut->progress <= 0) return closing;
  return closing.movedBy(cut->closing, cut->opening, t / cut->progress);
}

double expandPageOpacity(double progress, bool completed) {
  return completed ? 1.0 : std::clamp(progress / 0.65, 0.0, 1.0);
}

double expandCardOpacity(double progress, bool completed) {
  return completed ? 0.0 : std::clamp((1.0 - progress) / 0.65, 0.0, 1.0);
}

std::optional<DragLock> expandDragLockOf(QPointF moved, double towardEnd) {
  if (std::hypot(moved.x(), moved.y()) <= kExpandDragSlop) return std::nullopt;
  return dismissLockOf(moved, towardEnd);
}

double alongAxis(QPointF p, DragLock axis) { return axis == DragLock::vertical ? p.y() : p.x(); }

double expandExtentAlong(QSizeF page, DragLock axis) {
  return axis == DragLock::vertical ? page.height() : page.width();
}

// Along the axis the drag is followed one to one up to 0.6 of the extent, then damped; backwards
// and sideways it is damped from the start. On a 400 × 800 page a vertical drag of 580 gives 480
// plus about 48.
QPointF expandDragTargetOf(QPointF offset, DragLock axis, QSizeF page) {
  const double w = page.width();
  if (!(w > 0)) return {};
  const double e = expandExtentAlong(page, axis);
  const double along = alongAxis(offset, axis);
  const double across = axis == DragLock::vertical ? offset.x() : offset.y();
  double a = 0;
  if (along >= 0) a = along <= 0.6 * e ? along : 0.6 * e + rubberBand(along - 0.6 * e, w);
  else a = -rubberBand(-along, w);
  // The band takes a distance, not a signed offset, so the sign is put back afterwards.
  const double c = (across < 0 ? -1.0 : 1.0) * rubberBand(std::abs(across), w);
  return axis == DragLock::vertical ? QPointF(c, a) : QPointF(a, c);
}

// A tenth of the velocity counts as extra distance, so a flick backwards can cancel a long drag:
// 50 with a velocity of 300 counts as 80, with -300 as 20.
bool expandDragPops(QPointF offset, QPointF velocity, DragLock axis) {
  return alongAxis(offset, axis) + 0.1 * alongAxis(velocity, axis) >= kExpandPopDistance;
}

// Not clamped: negative for a drag backwards and above 1 past 0.6 of the extent.
double expandDragProgress(QPointF offset, DragLock axis, QSizeF page) {
  const double e = expandExtentAlong(page, axis);
  return e > 0 ? alongAxis(offset, axis) / (0.6 * e) : 0.0;
}

DraggedTransform expandDraggedTransform(QPointF offset, QPointF start, DragLock axis, QSizeF page, bool rightToLeft) {
  const double scale = 1.0 - 0.4 * expandDragProgress(offset, axis, page);
  const QPointF mirrored(rightToLeft ? -offset.x() : offset.x(), offset.y());
  const QPointF c(page.width() / 2, page.height() / 2);
  // The last term keeps the grabbed point under the finger: scaled about the new centre, start
  // lands on start + mirrored.
  return {scale, c + mirrored + (start - c) * (1.0 - scale)};
}

double expandBarItemsUncovering(double dragProgress) { return std::clamp((dragProgress - 0.4) / 0.6, 0.0, 1.0); }
double expandBarItemsTracking(double dragProgress) { return std::clamp(1.0 - dragProgress / 0.6, 0.0, 1.0); }

// Mass is 1 and the damping ratio is 1 - bounce, so bounce 0 is critically damped. 340 ms gives a
// stiffness of about 341.5; the duration must not be zero.
SpringDescription expandSpring(double milliseconds, double bounce) {
  const double seconds = milliseconds / 1000.0;
  const double pi = 3.14159265358979323846;
  SpringDescription s;
  s.mass = 1.0;
  s.stiffness = 4 * pi * pi / (seconds * seconds);
  s.damping = 2 * std::sqrt(s.stiffness) * (1 - bounce);
  return s;
}

const SpringDescription& expandOpenSpring() {
  static const SpringDescription s = expandSpring(340);
  return s;
}
const SpringDescription& expandCloseSpring() {
  static const SpringDescription s = expandSpring(340, 0.08);
  return s;
}
const SpringDescription& expandMorphSpring() {
  static const SpringDescription s = expandSpring(400);
  return s;
}
const SpringDescription& expandFirstFollowSpring() {
  static const SpringDescription s = expandSpring(200);
  return s;
}
const SpringDescription& expandReturnSpring() {
  static const SpringDescription s = expandSpring(250);
  return s;
}
const SpringDescription& expandChasePlaceSpring() {
  static const SpringDescription s = expandSpring(450, 0.18);
  return s;
}
const SpringDescription& expandChaseScaleSpring() {
  static const SpringDescription s = expandSpring(420, 0.2);
  return s;
}
double expandOpenSpeed() { return expandOpenSpring().stiffness * 0.016; }

// ---- DragDismiss ----

DragDismiss::DragDismiss(std::shared_ptr<const Simulation> progress, std::function<Target(double)> target,
                         double scale, double scaleVelocity, QPointF centre, QPointF centreVelocity)
    : Simulation(Tolerance{0.001, 0.001, 0.001}),
      progress_(std::move(progress)),
      target_(std::move(target)),
      scale_(scale),
      scaleVelocity_(scaleVelocity),
      centre_(centre),
      centreVelocity_(centreVelocity) {}

double DragDismiss::progressAt(double time) const { return progress_->x(time); }

void DragDismiss::advance(double time) const {
  // Time only runs forward; an earlier or repeated query leaves the state alone. An infinite time
  // would otherwise be stored and block later steps.
  if (!std::isfinite(time) || time <= time_) return;
  const SpringDescription& ks = expandChaseScaleSpring();
  const SpringDescription& kp = expandChasePlaceSpring();
  constexpr double kStep = 1.0 / 480.0;
  int steps = 0;
  while (time_ < time) {
    if (++steps > kMaxSteps) {
      time_ = time;  // a long stall: give up the rest rather than freeze
      break;
    }
    const double h = std::min(time - time_, kStep);
    time_ += h;
    // The target is asked for once per step, so several times per query. Without one the springs
    // pull nowhere and only damping acts.
    const Target t = target_ ? target_(progressAt(time_)) : Target{scale_, centre_};
    // Velocity is updated before position, and the new velocity moves it; this order keeps the
    // stepped spring stable.
    scaleVelocity_ += (-ks.stiffness * (scale_ - t.scale) - ks.damping * scaleVelocity_) / ks.mass * h;
    scale_ += scaleVelocity_ * h;
    const auto axis = [&](double& c, double& v, double target) {
      v += (-kp.stiffness * (c - target) - kp.damping * v) / kp.mass * h;
      c += v * h;
    };
    double cx = centre_.x(), cy = centre_.y(), vx = centreVelocity_.x(), vy = centreVelocity_.y();
    axis(cx, vx, t.centre.x());
    axis(cy, vy, t.centre.y());
    centre_ = {cx, cy};
    centreVelocity_ = {vx, vy};
  }
}

double DragDismiss::x(double time) const {
  advance(time);
  return progressAt(time);
}

// The progress may end before the chase does, so scale and centre must also be close to the target
// and nearly still.
bool DragDismiss::isDone(double time) const {
  advance(time);
  if (!progress_->isDone(time)) return false;
  const Target t = target_ ? target_(progressAt(time)) : Target{scale_, centre_};
  const QPointF d = centre_ - t.centre;
  return std::abs(scale_ - t.scale) <= 0.0001 && std::abs(scaleVelocity_) < 0.001 && std::hypot(d.x(), d.y()) <= 0.05 &&
         std::hypot(centreVelocity_.x(), centreVelocity_.y()) < 0.5;
}

}  // namespace quorvex::ui
