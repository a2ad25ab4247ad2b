/*
 * Draws a spinner in two looks. Free functions turn a loop phase into plain geometry, paintArc()
 * and paintRelay() draw that geometry, and the widget supplies phase, side and colour. On each
 * ticker call tick() reads the shared stopwatch, stores the phase and asks for a repaint;
 * paintEvent() then draws from the stored values, the small look by way of an image cache.
 * refresh() picks up colour and motion settings. The stopwatch and the cache are process-wide and
 * have no lock, so this code belongs on the GUI thread.
 */
#include "app/ui_toolkit/indicators/activity_indicator.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::ui {
namespace {

struct ActivityStopwatch {
  // Compared for identity and not read through, so it may outlive the clock it points to.
  const FrameClock* clock = nullptr;
  Duration origin{0};
  bool started = false;
};

ActivityStopwatch& activityStopwatch() {
  static ActivityStopwatch watch;
  return watch;
}

double positiveFraction(double x) {
  const double f = x - std::floor(x);
  // A tiny negative such as -1e-20 rounds to exactly 1.0 after the subtraction; it is folded to 0
  // to keep the result below 1. Ordinary negatives wrap upward: -0.2 gives 0.8.
  return f >= 1.0 ? 0.0 : f;
}

const Cubic& relayEasing() {
  static const Cubic e(0.3, 0.0, 0.3, 1.0);
  return e;
}

QPolygonF relayOutline(int kind) {
  QPolygonF poly;
  poly.reserve(96);
  for (int k = 0; k < 96; ++k) {
    const double th = 2 * std::numbers::pi * k / 96.0;
    const double c = std::cos(th), s = std::sin(th);
    double r = 1.0;
    // Twelve lobes over 96 points leave eight points for each, with the radius swinging between
    // 0.945 and 1.055.
    if (kind == 1) r = 1 + 0.055 * std::cos(12 * th);
    // A superellipse in polar form: radius 0.92 on the axes and about 1.12 on the diagonals. The
    // absolute values are needed because a negative base with a fractional exponent gives NaN.
    if (kind == 2) r = 0.92 / std::pow(std::pow(std::abs(c), 4.5) + std::pow(std::abs(s), 4.5), 1 / 4.5);
    poly << QPointF(r * c, r * s);
  }
  return poly;
}

// Scales the colour's own alpha, so a translucent colour stays proportionally translucent.
Color activityAlpha(Color c, double factor) { return c.withAlpha(c.alpha * factor); }

// Spinners of one look turn in step, so one frame of a given size, colour
// and phase is drawn once and copied by the others.
struct ArcImageKey {
  double side;
  Color color;
  bool reduced;
  double t;
  QPointF offset;  // the fractional part of the square's origin
  qreal dpr;
  // Comparing doubles exactly works because spinners ticked in one frame derive their phase from
  // the same time stamp and loop.
  bool operator==(const ArcImageKey&) const = default;
};

// Eight slots are reused in turn. The returned reference points into a slot that a later miss may
// overwrite, so draw it at once and do not keep it.
const QImage& arcImage(const ArcImageKey& key) {
  static std::array<std::pair<ArcImageKey, QImage>, 8> cache{};
  static std::size_t next = 0;
  for (const auto& [k, image] : cache) {
    // Unused slots hold a null image and are skipped, so their default key cannot match.
    if (!image.isNull() && k == key) return image;
  }
  // Room for the fractional shift: a side of 24 at offset 0.5 needs 25 logical pixels.
  const QSize logical(static_cast<int>(std::ceil(key.side + key.offset.x())),
                      static_cast<int>(std::ceil(key.side + key.offset.y())));
  QImage image(logical * key.dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(key.dpr);
  image.fill(Qt::transparent);
  {
    // The block ends the painter before the image is moved into its slot.
    QPainter p(&image);
    paintArc(p, QRectF(key.offset, QSizeF(key.side, key.side)), key.t, key.color, key.reduced);
  }
  auto& slot = cache[next];
  next = (next + 1) % cache.size();
  slot = {key, std::move(image)};
  return slot.second;
}

}  // namespace

Duration activityClockAt(Duration timeStamp) {
  ActivityStopwatch& w = activityStopwatch();
  const FrameClock* clock = &FrameScheduler::instance().clock();
  // A replaced clock (tests swap in virtual ones) keeps its own time base.
  if (!w.started || w.clock != clock || timeStamp < w.origin) {
    w.clock = clock;
    w.origin = timeStamp;
    w.started = true;
  }
  return timeStamp - w.origin;
}

Duration activityClockElapsed() { return activityClockAt(FrameScheduler::instance().clock().now()); }

double alignedPhase(Duration elapsed, Duration loop) {
  if (loop.count() <= 0) return 0;
  // The remainder is taken on integers, so precision does not fade with long uptimes: 3500 ms in a
  // 3200 ms loop gives 300 / 3200. C++ keeps the sign of a negative value, hence the correction on
  // the next line.
  const auto e = elapsed.count() % loop.count();
  return static_cast<double>(e < 0 ? e + loop.count() : e) / static_cast<double>(loop.count());
}

ArcGeometry arcGeometry(double side) {
  ArcGeometry g;
  if (!std::isfinite(side) || !(side > 0)) return g;
  // A side of 24 gives a stroke of about 2.67 and a radius of about 8.67. Below a side of 1.8 the
  // minimum stroke of 1.5 leaves no positive radius, and nothing is drawn.
  g.strokeWidth = std::clamp(side / 9.0, 1.5, 4.0);
  g.radius = (side * 5.0 / 6.0 - g.strokeWidth) / 2.0;
  g.centre = QPointF(side / 2, side / 2);
  g.draws = g.radius > 0;
  return g;
}

ArcSweep arcSweep(double t) {
  // k rises to 1 and returns to 0 twice per loop, so the arc stretches from 10% to 62% of the
  // circle. At t = 1 the start has made three whole turns and k is 0 again, so the loop closes
  // without a jump.
  const double k = 0.5 - 0.5 * std::cos(4 * std::numbers::pi * t);
  return {2 * std::numbers::pi * (3 * t + 0.14 * k), 2 * std::numbers::pi * (0.1 + 0.52 * k)};
}

double arcPulse(double t) { return 0.3 + 0.5 * (0.5 - 0.5 * std::cos(4 * std::numbers::pi * t)); }

const std::array<QPolygonF, 3>& relayOutlines() {
  static const std::array<QPolygonF, 3> outlines = {relayOutline(0), relayOutline(1), relayOutline(2)};
  return outlines;
}

// Each shape trails the one before by a sixth of the loop, 200 ms of 1200. At c = 0.1 shape 1 is
// at about 0.93, still finishing its previous round.
double relayPhase(double c, int i) { return positiveFraction(c - i / 6.0); }

double relayJumpHeight(double phi) {
  // Up in the first quarter of the loop, down in the second, then at rest for half of it.
  if (phi < 0.25) return 30 * relayEasing().transform(phi / 0.25);
  if (phi < 0.5) return 30 * (1 - relayEasing().transform((phi - 0.25) / 0.25));
  return 0;
}

double relayPulse(double phi) { return 0.4 + 0.6 * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * phi)); }

double riseValue(double progress, double start, Duration loop, bool& done) {
  if (done) return 1;
  const double loopMs = std::chrono::duration<double, std::milli>(loop).count();
  // Wrapping lets the grow-in cross the loop's end: from 0.9 to 0.05 is 0.15 of 1200 ms, or 180
  // ms.
  const double e = positiveFraction(progress - start) * loopMs;
  if (e >= 240) {
    // Latched, because the phase comes round again and would otherwise replay the growth in the
    // next loop.
    done = true;
    return 1;
  }
  return Curves::easeOutCubic()->transform(e / 240.0);
}

RelayFrame relayFrame(double side, double progress, double appearance, bool reduced) {
  RelayFrame f;
  // Written as a negated comparison so that NaN is rejected along with zero and negatives.
  if (!(appearance > 0) || !std::isfinite(side) || !(side > 0)) return f;
  const double v = std::min(appearance, 1.0);
  f.draws = true;
  // The fade is complete at a third of the appearance, while the scale keeps growing to the end.
  f.fade = std::min(3 * v, 1.0);
  f.scale = side / 160.0 * v;
  f.barOpacity = 0.4 * f.fade;
  for (int i = 0; i < 3; ++i) {
    RelayShape& s = f.shapes[i];
    const double x = (i - 1) * 52.0;
    s.phase = relayPhase(progress, i);
    s.height = reduced ? 0 : relayJumpHeight(s.phase);
    s.opacity = f.fade * (reduced ? relayPulse(s.phase) : 1.0);
    s.bar = QRectF(QPointF(x - 22, 38), QPointF(x + 22, 44));
    // y points down, so a jump is subtracted. At rest a shape of radius 20 reaches down to about
    // 26, clear of the bar's top at 38.
    s.centre = QPointF(x, 6 - s.height);
  }
  return f;
}

void paintArc(QPainter& painter, QRectF box, double t, Color color, bool reduced) {
  const ArcGeometry g = arcGeometry(std::min(box.width(), box.height()));
  if (!g.draws) return;
  // Strokes are filled as outlines: filling costs far less than stroking.
  const QPointF centre = box.center();
  const double h = g.strokeWidth / 2;
  auto square = [&](QPointF c, double r) { return QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)); };
  const QRectF outer = square(centre, g.radius + h);
  // In very small squares half the stroke exceeds the radius; the floor of 0 keeps the inner
  // rectangle from turning inside out.
  const QRectF inner = square(centre, std::max(0.0, g.radius - h));
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  // Under the odd-even rule the inner ellipse cuts a hole in the outer one, leaving a ring.
  ring.addEllipse(outer);
  ring.addEllipse(inner);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(activityAlpha(color, 0.2).toQColor());
  painter.drawPath(ring);
  if (reduced) {
    painter.setBrush(activityAlpha(color, arcPulse(t)).toQColor());
    painter.drawPath(ring);
  } else {
    const ArcSweep a = arcSweep(t);
    const double deg = 180.0 / std::numbers::pi;
    const double from = a.start * deg, sweep = a.sweep * deg, to = from + sweep;
    const QPointF head = centre + QPointF(std::cos(a.start + a.sweep), std::sin(a.start + a.sweep)) * g.radius;
    const QPointF tail = centre + QPointF(std::cos(a.start), std::sin(a.start)) * g.radius;
    // Qt turns counter-clockwise; the arc runs clockwise, with round caps.
    QPainterPath arc;
    arc.arcMoveTo(outer, -from);
    // The contour runs along the outer edge to the head, round the head's cap, back along the
    // inner edge and round the tail's cap. The inner sweep has the opposite sign because it goes
    // backwards.
    arc.arcTo(outer, -from, -sweep);
    arc.arcTo(square(head, h), -to, -180);
    arc.arcTo(inner, -to, sweep);
    arc.arcTo(square(tail, h), -from - 180, -180);
    arc.closeSubpath();
    painter.setBrush(color.toQColor());
    painter.drawPath(arc);
  }
  painter.restore();
}

void paintRelay(QPainter& painter, QRectF box, const RelayFrame& frame, Color color) {
  if (!frame.draws) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Translation comes before scaling, so relay units start at the box centre.
  painter.translate(box.center());
  painter.scale(frame.scale, frame.scale);
  const auto& outlines = relayOutlines();
  for (int i = 0; i < 3; ++i) {
    const RelayShape& s = frame.shapes[i];
    painter.setBrush(activityAlpha(color, frame.barOpacity).toQColor());
    painter.drawPath(roundedSuperellipsePath(s.bar, AppRadius::all(3)));
    QTransform place;
    place.translate(s.centre.x(), s.centre.y());
    // Points are scaled first and then moved, so the unit outline becomes 20 units in radius while
    // its centre stays in relay units.
    place.scale(20, 20);
    painter.setBrush(activityAlpha(color, s.opacity).toQColor());
    painter.drawPolygon(place.map(outlines[i]));
  }
  painter.restore();
}

ActivityIndicator::ActivityIndicator(bool large, QWidget* parent)
    : View(parent), large_(large), ticker_([this](Duration) { tick(); }, this) {
  setAttribute(Qt::WA_NoSystemBackground);
  QObject::connect(&MotionSettings::instance(), &MotionSettings::changed, this, [this] { refresh(); });
  // Sets colour and motion mode before the first paint; the phase is then read so that progress()
  // is meaningful even before showing.
  refresh();
  progress_ = alignedPhase(activityClockElapsed(), loop());
  // The large look grows in once it first shows.
  if (large_) {
    riseDone_ = false;
    rise_ = 0;
  }
  ticker_.setMuted(true);  // until shown
  ticker_.setLooping(!large_);
  ticker_.start();
  watchWindow();
}

ActivityIndicator::~ActivityIndicator() { ticker_.stop(); }

void ActivityIndicator::setSize(std::optional<double> size) {
  // NaN differs from itself, so setting it twice would otherwise trigger a new layout each time.
  if (size == size_ || (size && size_ && std::isnan(*size) && std::isnan(*size_))) return;
  size_ = size;
  updateGeometry();
  update();
}

void ActivityIndicator::setColor(std::optional<Color> color) {
  if (color == colorInput_) return;
  colorInput_ = color;
  refresh();
}

double ActivityIndicator::side() const {
  if (large_) return 0.8 * EmptyIllustration::dimensionOf(this);
  if (size_) return *size_;
  if (const auto ambient = Scope<IconStyle>::maybeOf(this); ambient && ambient->size) return *ambient->size;
  return 24;
}

double ActivityIndicator::appearance() const {
  double v = rise();
  if (const auto presence = Scope<ActivityPresence>::maybeOf(this); presence && presence->animation)
    v = std::min(v, presence->animation->value());
  return v;
}

QSizeF ActivityIndicator::measure(const BoxConstraints& constraints) const {
  const double s = side();
  // An unusable side asks for nothing, though the constraints may still enlarge the result.
  const double sane = std::isfinite(s) && s > 0 ? s : 0;
  return constraints.sane().constrain(QSizeF(sane, sane));
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
  const double s = side();
  if (!std::isfinite(s) || !(s > 0)) return;
  QPainter p(this);
  const QRectF box(QPointF(width() / 2.0 - s / 2, height() / 2.0 - s / 2), QSizeF(s, s));
  if (large_) {
    paintRelay(p, box, relayFrame(s, progress_, appearance(), reduced_), color_);
    return;
  }
  // The whole-pixel position stays out of the cache key: a box at 3.5 is drawn from 3 with an
  // offset of 0.5, so spinners in different places can share an image.
  const QPointF origin(std::floor(box.x()), std::floor(box.y()));
  p.drawImage(origin, arcImage({s, color_, reduced_, progress_, box.topLeft() - origin, devicePixelRatioF()}));
}

void ActivityIndicator::dependenciesChanged() {
  refresh();
  // The widget may have moved to another window, whose resizes must now be followed.
  watchWindow();
  updateGeometry();
}

void ActivityIndicator::showEvent(QShowEvent* event) {
  // Hidden spinners ask for no frames; the phase is read off the stopwatch,
  // so they come back in step.
  ticker_.setMuted(false);
  if (large_ && !riseStarted_) {
    // Its first appearance: grow in from here, unless motion is off now.
    riseStarted_ = true;
    // Must precede the reading of reduced_ below, which decides whether the growth is skipped.
    refresh();
    riseStart_ = alignedPhase(activityClockElapsed(), loop());
    riseDone_ = reduced_;
  }
  // Brings the phase up to date before the first paint after being hidden.
  tick();
  View::showEvent(event);
}

void ActivityIndicator::hideEvent(QHideEvent* event) {
  ticker_.setMuted(true);
  View::hideEvent(event);
}

bool ActivityIndicator::eventFilter(QObject* watched, QEvent* event) {
  // The large look's side follows the window's height.
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
    updateGeometry();
    update();
  }
  // The event is passed on, so the window still handles its own resize.
  return View::eventFilter(watched, event);
}

void ActivityIndicator::tick() {
  const FrameScheduler& scheduler = FrameScheduler::instance();
  // Within a frame the frame's own time stamp is used, so spinners ticked together get the same
  // phase; outside one the clock is read directly.
  const Duration now = scheduler.schedulerPhase() == SchedulerPhase::idle ? activityClockElapsed()
                                                                          : activityClockAt(scheduler.currentFrameTimeStamp());
  progress_ = alignedPhase(now, loop());
  if (riseStarted_ && !riseDone_) rise_ = riseValue(progress_, riseStart_, loop(), riseDone_);
  // Once grown in, the spinner only goes round.
  ticker_.setLooping(!large_ || riseDone_);
  update();
}

void ActivityIndicator::refresh() {
  const bool reduced = mediaSettingsOf(this).disableAnimations;
  const Color color = colorInput_.value_or(colorScheme(this)->primary);
  // These look-ups come before the early return, so they happen even when neither colour nor
  // motion mode has changed.
  if (!large_ && !size_) (void)iconStyleOf(this);  // follow the ambient icon size
  if (large_) (void)ActivityPresence::maybeOf(this);  // and a pane's presence placed later
  if (reduced == reduced_ && color == color_) return;
  reduced_ = reduced;
  color_ = color;
  update();
}

void ActivityIndicator::watchWindow() {
  if (!large_) return;
  QWidget* w = window();
  if (w == watchedWindow_) return;
  // Without this, resizes of the former window would keep reaching the filter.
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = w;
  // A spinner that is itself the window installs no filter on itself.
  if (w && w != this) w->installEventFilter(this);
}

}  // namespace quorvex::ui
