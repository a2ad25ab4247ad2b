// The maths shared by page routes and their transitions: the push spring and
// how long a spring-driven transition lasts, receding toward the page
// centre, the card transition's geometry, the drag-back rules, the dismiss
// drag's axis lock, simulations that end on arrival, spring curves and the
// display's frame interval. Plain functions, tested directly.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/simulation.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>
#include <optional>
#include <vector>

class QWidget;

namespace quorvex::ui {

// Critically damped, perceptual duration 300 ms.
const SpringDescription& pushSpring();
// Whole milliseconds until a spring from 0 to 1 started with `velocity` is
// strictly within 0.001 of rest and 0.01 of zero speed.
Duration settlingTimeOf(const SpringDescription& spring, double velocity);
// The card routes' controller duration: the push spring from velocity 9.
Duration cardRouteDuration();
constexpr Duration kFadeRouteDuration = std::chrono::milliseconds(200);

// min(34.667 / width, 0.2): how much a covered page shrinks at full cover.
double recededShrinkOf(QSizeF page);
QRectF scaleTowardCenter(const QRectF& rect, QSizeF page, double factor);
QRectF recededRect(const QRectF& rect, QSizeF page, double t);
QRectF unrecededRect(const QRectF& rect, QSizeF page, double t);

// Black at 0.04 × (0.5, 0.3085, 0.1587, 0.0668, 0.0228, 0) for stops
// 0, 1/6 … 4/6, 1 of the card's edge shadow.
const std::array<QColor, 6>& cardShadowColors();
constexpr double kCardShadowWidth = 36.0;

// While set, page transitions report their paint transforms as at rest.
bool isMeasuringAtRest();
class MeasureAtRestScope {
 public:
  MeasureAtRestScope();
  ~MeasureAtRestScope();
  MeasureAtRestScope(const MeasureAtRestScope&) = delete;
  MeasureAtRestScope& operator=(const MeasureAtRestScope&) = delete;

 private:
  bool saved_;
};
// `f()` computed with the flag set; the flag is restored even when f throws.
template <class F>
auto measureAtRest(F&& f) {
  MeasureAtRestScope scope;
  return f();
}

// Two frame periods of a display refreshing at `hertz` (zero for a rate
// that is not above 0), truncated to whole microseconds.
Duration frameIntervalOf(double hertz);
// The same for the screen that shows `context` (zero without one).
Duration frameIntervalOf(const QWidget* context);

// A spring that is done as soon as it reaches or passes its target, so a
// bouncy spring never shows its overshoot.
class ArrivingSimulation : public Simulation {
 public:
  ArrivingSimulation(std::shared_ptr<const Simulation> spring, double target);
  double x(double time) const override { return spring_->x(time); }
  double dx(double time) const override { return spring_->dx(time); }
  bool isDone(double time) const override;

 private:
  std::shared_ptr<const Simulation> spring_;
  double target_;
  double start_;
};

// An easing curve that follows a spring from rest over `seconds` and ends
// at exactly 1 however far the spring has come by then.
class SpringCurve : public Curve {
 public:
  SpringCurve(SpringDescription spring, double seconds);

 protected:
  double transformInternal(double t) const override;

 private:
  SpringSimulation simulation_;
  double seconds_;
  double residual_;
};
// Mass 1, stiffness 165, damping 20.55237212586421.
const SpringDescription& dropletSpring();

// Everything the card transition needs to draw one frame.
struct CardTransitionInput {
  double animation = 1.0;
  AnimationStatus animationStatus = AnimationStatus::completed;
  double secondary = 0.0;
  AnimationStatus secondaryStatus = AnimationStatus::dismissed;
  double overdrag = 0.0;
  double coveringOverdrag = 0.0;
  bool recedes = false;
  QSizeF size;
  double devicePixelRatio = 1.0;
  bool rightToLeft = false;
  CornerRadii radius;
  bool shadow = false;  // light schemes draw the edge shadow
};

enum class UncoveredFill { none, surface, backdrop };

struct CardTransitionFrame {
  bool moving = false;
  double covered = 0.0;
  QRectF card;
  double dx = 0.0;
  UncoveredFill uncovered = UncoveredFill::none;
  std::optional<QRectF> shadowStrip;  // with its gradient running away from the card
  bool clipped = false;
  bool scaled = false;
  double dimAlpha = 0.0;
};

CardTransitionFrame cardTransitionFrame(const CardTransitionInput& in);
// The six pieces beside the card (within `area`) that the backdrop fills,
// empty ones left out.
std::vector<QRectF> besideCardRects(const QRectF& area, const QRectF& card, const CornerRadii& radius);

// Drag back of a page of width `width`: where the page goes for a drag
// offset (rubber-banded past rest), whether a release pops, the release
// speed in widths per second, and the route value and overdrag for a
// follower position (none for a zero width).
QPointF dragBackTargetOf(QPointF offset, double width);
bool dragBackPops(QPointF offset, QPointF velocity, double width);
double releaseSpeedOf(double velocityX, double width);
struct DragBackFollow {
  double value;
  double overdrag;
};
std::optional<DragBackFollow> dragBackFollowOf(double x, double width);
// The pan slop of the pointer kind: 2 for a mouse, 36 for touch and pens.
double dragBackSlopOf(PointerDeviceKind kind);
// 80 ms and 300 ms with bounce 0.15.
const SpringDescription& dragFollowSpring();
const SpringDescription& dragReleaseSpring();

// The axis a dismiss drag locks onto from its first movement past the slop.
enum class DragLock { none, horizontal, vertical };
DragLock dismissLockOf(QPointF delta, double towardEnd);

}  // namespace quorvex::ui
