/*
 * Turns route animation values, drag offsets and pointer speeds into numbers that a page
 * transition can draw or act on. The functions keep no state except two things: constants built
 * once in function-local statics, and one measuring flag that a scope object sets and puts back.
 * For a frame, cardTransitionFrame cleans its input, places the card, then derives fill, shadow,
 * clip and dim from that placement. A drag passes through dragBackTargetOf for the position and
 * dragBackFollowOf for the route value, and its release is judged by dragBackPops and
 * releaseSpeedOf.
 */
#include "app/ui_toolkit/navigator/page_transition.h"

#include "app/ui_toolkit/finite.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

// Shared by the whole process and not synchronized, so scopes and readers must stay on one thread.
bool measuringFlag = false;

// Starts at 0.55 of the finger's movement and flattens out, approaching `limit` without reaching
// it. With x = 200 and limit = 200 the result is (1 - 1/1.55) * 200, about 71. Callers pass x >= 0
// and limit > 0.
double rubber(double x, double limit) { return (1.0 - 1.0 / (x * 0.55 / limit + 1.0)) * limit; }

}  // namespace

const SpringDescription& pushSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(300), 0.0);
  return s;
}

// Samples the simulation once per millisecond and returns the first sample that meets both bounds,
// so the cost grows with the settling time.
Duration settlingTimeOf(const SpringDescription& spring, double velocity) {
  Tolerance tol;
  tol.distance = 0.001;
  tol.time = 0.001;
  tol.velocity = 0.01;
  const SpringSimulation sim(spring, 0.0, 1.0, velocity, tol);
  // Every spring here is damped, so this ends; the cap keeps a bad input finite.
  for (long long ms = 0; ms < 60000; ++ms) {
    const double t = static_cast<double>(ms) / 1000.0;
    // Position alone is not enough: a bouncy spring crosses 1 at speed and would count as settled
    // in the middle of its swing.
    if (std::abs(sim.x(t) - 1.0) < 0.001 && std::abs(sim.dx(t)) < 0.01) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(60000);
}

// The static keeps the search in settlingTimeOf to a single run.
Duration cardRouteDuration() {
  static const Duration d = settlingTimeOf(pushSpring(), 9.0);
  return d;
}

double recededShrinkOf(QSizeF page) {
  const double w = page.width();
  // Written as !(w > 0.0) so that NaN also takes this branch, as does an unlaid-out page of width
  // 0. The cap takes over below a width of about 173; at 400 the shrink is 34.667 / 400, about
  // 0.087.
  if (!(w > 0.0) || !std::isfinite(w)) return 1.0 - 0.8;
  return std::min(34.667 / w, 1.0 - 0.8);
}

QRectF scaleTowardCenter(const QRectF& rect, QSizeF page, double factor) {
  const double cx = page.width() / 2.0, cy = page.height() / 2.0;
  const double left = cx + (rect.left() - cx) * factor, right = cx + (rect.right() - cx) * factor;
  const double top = cy + (rect.top() - cy) * factor, bottom = cy + (rect.bottom() - cy) * factor;
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF recededRect(const QRectF& rect, QSizeF page, double t) {
  return scaleTowardCenter(rect, page, 1.0 - recededShrinkOf(page) * t);
}

// Inverse of recededRect for the same page and t: it divides by the factor that the other
// multiplies by. The shrink is at most 0.2, so the factor stays positive for t below 5; otherwise
// the rect comes back unchanged instead of being divided by zero or flipped.
QRectF unrecededRect(const QRectF& rect, QSizeF page, double t) {
  const double f = 1.0 - recededShrinkOf(page) * t;
  if (!(f > 0.0)) return rect;
  return scaleTowardCenter(rect, page, 1.0 / f);
}

const std::array<QColor, 6>& cardShadowColors() {
  static const std::array<QColor, 6> colors = [] {
    const double alphas[] = {0.5, 0.3085, 0.1587, 0.0668, 0.0228, 0.0};
    std::array<QColor, 6> c;
    for (int i = 0; i < 6; ++i) c[i] = QColor::fromRgbF(0, 0, 0, static_cast<float>(0.04 * alphas[i]));
    return c;
  }();
  return colors;
}

bool isMeasuringAtRest() { return measuringFlag; }
MeasureAtRestScope::MeasureAtRestScope() : saved_(measuringFlag) { measuringFlag = true; }
// Puts back the previous value rather than false, so an inner scope that ends leaves the outer one
// still measuring.
MeasureAtRestScope::~MeasureAtRestScope() { measuringFlag = saved_; }

// At 60 Hz this is floor(2000000 / 60) = 33333 microseconds. Zero, negative, NaN and infinite
// rates give zero, which callers must accept as "unknown".
Duration frameIntervalOf(double hertz) {
  if (!(hertz > 0.0) || !std::isfinite(hertz)) return Duration{0};
  return Duration(static_cast<Duration::rep>(std::floor(2000000.0 / hertz)));
}

Duration frameIntervalOf(const QWidget* context) {
  if (!context) return Duration{0};
  const QScreen* screen = context->screen();
  return screen ? frameIntervalOf(screen->refreshRate()) : Duration{0};
}

// The order matters: the base reads the tolerance before `spring` is moved from, and start_ reads
// through spring_, which is declared, and so initialized, before it. `spring` must not be null.
ArrivingSimulation::ArrivingSimulation(std::shared_ptr<const Simulation> spring, double target)
    : Simulation(spring->tolerance()), spring_(std::move(spring)), target_(target), start_(spring_->x(0.0)) {}

bool ArrivingSimulation::isDone(double time) const {
  if (spring_->isDone(time)) return true;
  // With start equal to target the product below is 0 at once, which would end a spring launched
  // by velocity alone before it moved; such a spring ends by its own rule.
  if (start_ == target_) return false;
  // The product turns zero or negative once x reaches the target or lies on its far side. From 0
  // to 1, x = 0.9 gives (-0.1) * (-1) = 0.1, still running; x = 1.02 gives -0.02, done.
  return (spring_->x(time) - target_) * (start_ - target_) <= 0.0;
}

SpringCurve::SpringCurve(SpringDescription spring, double seconds)
    : simulation_(spring, 0.0, 1.0, 0.0), seconds_(finiteOr(seconds, 0.0)) {
  // What the spring still lacks at the end of the curve. It is read after both members it uses are
  // set.
  residual_ = 1.0 - simulation_.x(seconds_);
}

// Spreads the residual linearly: if the spring only reaches 0.98, 0.01 is added at t = 0.5 and
// 0.02 at t = 1, landing on 1. With seconds_ at 0 the spring stays at its start and the curve is
// plain t.
double SpringCurve::transformInternal(double t) const { return simulation_.x(seconds_ * t) + residual_ * t; }

const SpringDescription& dropletSpring() {
  static const SpringDescription s{1.0, 165.0, 20.55237212586421};
  return s;
}

CardTransitionFrame cardTransitionFrame(const CardTransitionInput& in) {
  CardTransitionFrame f;
  const double w = finiteOr(in.size.width(), 0.0), h = finiteOr(in.size.height(), 0.0);
  const QRectF own(0, 0, w, h);
  const bool completed = in.animationStatus == AnimationStatus::completed;
  f.moving = !(completed && in.secondaryStatus == AnimationStatus::dismissed);
  f.card = own;
  // At rest the frame is the full page with every other field at its default, so no shadow, clip
  // or dim is set.
  if (!f.moving) return f;
  // Includes the overdrag of the covering page, so it can leave the range 0 to 1.
  f.covered = finiteOr(in.secondary, 0.0) + finiteOr(in.coveringOverdrag, 0.0);
  const double parallax = in.recedes ? 0.0 : 0.3 * w * f.covered;
  // A page of width 400 at animation 0.75 sits 100 to the right; if it does not recede and is half
  // covered, parallax takes 0.3 * 400 * 0.5 = 60 off that.
  const double raw = (1.0 - finiteOr(in.animation, 1.0) - finiteOr(in.overdrag, 0.0)) * w - parallax;
  const double dpr = in.devicePixelRatio > 0.0 && std::isfinite(in.devicePixelRatio) ? in.devicePixelRatio : 1.0;
  // Snaps to whole device pixels. Mirroring comes after it, so both reading directions round to
  // the same distance.
  f.dx = std::round(raw * dpr) / dpr;
  if (in.rightToLeft) f.dx = -f.dx;
  QRectF card = own;
  // Scaling happens about the centre of the unmoved page, before the translation; the other order
  // would pull the offset toward the centre as well.
  if (in.recedes) card = recededRect(card, own.size(), finiteOr(in.secondary, 0.0));
  f.card = card.translated(f.dx, 0.0);
  f.scaled = std::abs(f.card.width() - w) > 1e-9;
  if (f.covered > 0.0 && completed) f.uncovered = in.recedes ? UncoveredFill::surface : UncoveredFill::backdrop;
  // The strip lies outside the card's leading edge, left or right by reading direction, and spans
  // only the straight part between the two corners. If the radii use up the height, there is no
  // strip.
  if (in.shadow && !completed) {
    const QRectF& b = f.card;
    const double x = in.rightToLeft ? b.right() : b.left();
    const double topRadius = in.rightToLeft ? in.radius.topRight : in.radius.topLeft;
    const double bottomRadius = in.rightToLeft ? in.radius.bottomRight : in.radius.bottomLeft;
    const double top = b.top() + topRadius, bottom = b.bottom() - bottomRadius;
    if (bottom > top) {
      f.shadowStrip = in.rightToLeft ? QRectF(x, top, kCardShadowWidth, bottom - top)
                                     : QRectF(x - kCardShadowWidth, top, kCardShadowWidth, bottom - top);
    }
  }
  f.clipped = !(in.radius.isZero() || (in.recedes && completed));
  // Capped because overdrag can push `covered` above 1.
  if (f.covered > 0.0) f.dimAlpha = (in.recedes ? 0.15 : 0.1) * std::min(f.covered, 1.0);
  return f;
}

// Two side bands and four corner squares, each reaching 1 into the card so no seam shows at its
// antialiased edge. With an area from 0 to 400 and a card from 100 to 500, the left band is 0 to
// 101, while the right one would run from 499 to 400 and is dropped for its negative width.
std::vector<QRectF> besideCardRects(const QRectF& a, const QRectF& b, const CornerRadii& r) {
  const QRectF pieces[] = {
      QRectF(QPointF(a.left(), a.top()), QPointF(b.left() + 1, a.bottom())),
      QRectF(QPointF(b.right() - 1, a.top()), QPointF(a.right(), a.bottom())),
      QRectF(QPointF(b.left(), b.top()), QPointF(b.left() + r.topLeft + 1, b.top() + r.topLeft + 1)),
      QRectF(QPointF(b.right() - r.topRight - 1, b.top()), QPointF(b.right(), b.top() + r.topRight + 1)),
      QRectF(QPointF(b.left(), b.bottom() - r.bottomLeft - 1), QPointF(b.left() + r.bottomLeft + 1, b.bottom())),
      QRectF(QPointF(b.right() - r.bottomRight - 1, b.bottom() - r.bottomRight - 1), QPointF(b.right(), b.bottom())),
  };
  std::vector<QRectF> out;
  for (const QRectF& p : pieces) {
    const QRectF c(QPointF(std::max(p.left(), a.left()), std::max(p.top(), a.top())),
                   QPointF(std::min(p.right(), a.right()), std::min(p.bottom(), a.bottom())));
    if (c.width() > 0 && c.height() > 0) out.push_back(c);
  }
  return out;
}

QPointF dragBackTargetOf(QPointF offset, double width) {
  if (!(width > 0.0)) return {0.0, 0.0};
  double x = std::min(finiteOr(offset.x(), 0.0), width);
  // Past rest the page gives way by less than half its width: at width 400, an offset of -200
  // shows as about -71.
  if (x < 0.0) x = -rubber(-x, 0.5 * width);
  return {x, 0.0};
}

bool dragBackPops(QPointF offset, QPointF velocity, double width) {
  // Looks 0.35 s ahead at the release velocity. At width 400 the threshold is 186.6, so an offset
  // of 100 with velocity 300 gives 205 and pops.
  return offset.x() + 0.35 * velocity.x() >= 0.4665 * width;
}

double releaseSpeedOf(double velocityX, double width) {
  if (!(width > 0.0)) return 0.0;
  const double v = finiteOr(velocityX, 0.0) / width;
  // Speeds up to 1 width per second, and all negative ones, pass unchanged; the boost then ramps
  // up to a factor of 4.25 from 1.5 on. At v = 1.25 the factor is 2.625, giving about 3.28.
  return v * (1.0 + 3.25 * std::clamp((v - 1.0) / 0.5, 0.0, 1.0));
}

std::optional<DragBackFollow> dragBackFollowOf(double x, double width) {
  if (!(width > 0.0)) return std::nullopt;
  const double a = 1.0 - x / width;
  // Keeps the value strictly between 0 and 1 during the drag; what exceeds the upper bound becomes
  // overdrag. At width 400, x = -20 gives a = 1.05, so value 0.999999 and overdrag 0.050001. A NaN
  // position gives 0.999999 and no overdrag.
  const double value = std::isnan(a) ? 0.999999 : std::clamp(a, 0.000001, 0.999999);
  const double over = a - value;
  return DragBackFollow{value, over > 0.0 ? over : 0.0};
}

double dragBackSlopOf(PointerDeviceKind kind) { return GestureSettings::panSlop(kind); }

const SpringDescription& dragFollowSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(80), 0.15);
  return s;
}

const SpringDescription& dragReleaseSpring() {
  static const SpringDescription s = SpringDescription::withDurationAndBounce(std::chrono::milliseconds(300), 0.15);
  return s;
}

// The sign of `towardEnd` picks the horizontal direction that counts. With 1, (20, 6) locks
// horizontal since 6 <= 8, (6, 20) locks vertical, and the diagonal (20, 20) locks neither, as
// does any upward movement.
DragLock dismissLockOf(QPointF delta, double towardEnd) {
  const double dx = delta.x(), dy = delta.y(), s = towardEnd;
  if (dy < 0.0) return DragLock::none;
  if (s * dx > 0.0 && dy <= 0.4 * s * dx) return DragLock::horizontal;
  if (dy > 0.0 && std::abs(dx) <= 0.4 * dy) return DragLock::vertical;
  return DragLock::none;
}

}  // namespace quorvex::ui
