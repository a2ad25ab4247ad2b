/*
 * Turns a time from 0 to 1 into poses, poses into paint, and widget state into the panel on show.
 * The pose functions keep no state; paintIllustration combines them with the random picks, and
 * EmptyIllustrationView repaints it on each tick of its controller. NullStatus keeps its column in
 * items_, which relayout computes and both painting and child placement read, so a scroll or
 * resize has to go through relayout. NullStatusSwitcher reduces its flags to one widget in
 * rebuild, while restyle turns its two controllers into the fade and scale of the arriving and
 * leaving panels. Both kinds of entrance are decided on the first show and not replayed on later
 * ones.
 */
#include "app/ui_toolkit/expand/null_status.h"

#include "app/ui_toolkit/activity_presence.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/color_scheme.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/navigator/fade_through.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/shapes/material_shapes.h"
#include "app/ui_toolkit/shapes/morph.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "app/ui_toolkit/sheets/sheet_scroll.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

namespace {

constexpr double kPi = 3.14159265358979323846;

class SearchIllustration : public Illustration {
 public:
  GlyphPtr glyph() const override {
    // Built on the first call and shared afterwards, so a repaint per animation tick does not
    // build the strokes again.
    static const GlyphPtr g = std::make_shared<Glyph>(Glyph{
        {circle(GlyphRole::line, 10.3, 10.3, 6.9), polyline(GlyphRole::line, {{15.18, 15.18}, {20.6, 20.6}})}});
    return g;
  }
  // An empty search is not a fault of the user's: primary, not error.
  bool isError() const override { return false; }
};

// The second control point lies above 1, so the curve overshoots to about 1.09 before settling at
// 1. Values driven by it must tolerate going past their target.
const Cubic& easeOutBack() {
  static const Cubic c(0.175, 0.885, 0.32, 1.275);
  return c;
}
const Cubic& easeOutCubicCurve() {
  static const Cubic c(0.215, 0.61, 0.355, 1.0);
  return c;
}
const Cubic& easeInOutCubic() {
  static const Cubic c(0.645, 0.045, 0.355, 1.0);
  return c;
}

// Deliberately unclamped, so an overshooting u carries through: lerpOf(0.6, 1, 1.1) is 1.04.
double lerpOf(double a, double b, double u) { return a + (b - a) * u; }

const shapes::RoundedPolygon& illustrationShape(int index) {
  // Static because the function returns a reference, which must outlive the call.
  static const shapes::RoundedPolygon square = shapes::RoundedPolygon::rectangle();
  switch (index) {
    case 1: return shapes::MaterialShapes::cookie9Sided();
    case 2: return shapes::MaterialShapes::cookie12Sided();
    case 3: return square;
    default: return shapes::MaterialShapes::circle();
  }
}

// Outlines are the same for every illustration; made once per shape.
const QPainterPath& shapePath(int index) {
  // Each slot stays empty until its shape is first painted. The slots are filled without a lock,
  // so calls belong on one thread.
  static std::array<std::optional<QPainterPath>, kIllustrationShapes> paths;
  auto& p = paths[std::clamp(index, 0, kIllustrationShapes - 1)];
  if (!p) p = shapes::toPath(illustrationShape(index));
  return *p;
}
// Every morph starts from the circle, so progress 0 looks the same whichever shape was picked and
// 1 is the picked shape. Cached like the outlines above.
const shapes::Morph& shapeMorph(int index) {
  static std::array<std::unique_ptr<shapes::Morph>, kIllustrationShapes> morphs;
  auto& m = morphs[std::clamp(index, 0, kIllustrationShapes - 1)];
  if (!m) m = std::make_unique<shapes::Morph>(shapes::MaterialShapes::circle(), illustrationShape(index));
  return *m;
}

// Replaces the colour's alpha instead of multiplying it, so callers pass the product themselves.
// The clamp keeps the value in the range Qt accepts.
QColor withAlphaOf(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

void paintAccent(QPainter& p, IllustrationAccent kind, QColor color, double a) {
  QPen pen(Qt::NoPen);
  switch (kind) {
    case IllustrationAccent::dot:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(0, 0), 0.5, 0.5);
      break;
    case IllustrationAccent::ring:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(color, 0.28));
      p.drawEllipse(QPointF(0, 0), 0.36, 0.36);
      break;
    case IllustrationAccent::tile:
      p.setPen(Qt::NoPen);
      // The tile, dash and wave are fainter than the other accents. Because withAlphaOf overwrites
      // alpha, the colour's own alpha comes in through a: at 0.5 the tile is drawn at 0.2.
      p.setBrush(withAlphaOf(color, 0.4 * a));
      p.drawPath(roundedSuperellipsePath(QRectF(-0.5, -0.5, 1, 1), AppRadius::all(0.3)));
      break;
    case IllustrationAccent::plus:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(color, 0.26, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(-0.37, 0), QPointF(0.37, 0));
      p.drawLine(QPointF(0, -0.37), QPointF(0, 0.37));
      break;
    case IllustrationAccent::dash:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(withAlphaOf(color, 0.4 * a), 0.24, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(-0.38, 0), QPointF(0.38, 0));
      break;
    case IllustrationAccent::wave: {
      // A quadratic curve rises only half as far as its control point, so controls at 0.5 give
      // crests of 0.25 on either side of the axis.
      QPainterPath w(QPointF(-0.5, 0));
      w.quadTo(QPointF(-0.25, -0.5), QPointF(0, 0));
      w.quadTo(QPointF(0.25, 0.5), QPointF(0.5, 0));
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(withAlphaOf(color, 0.4 * a), 0.2, Qt::SolidLine, Qt::RoundCap));
      p.drawPath(w);
      break;
    }
  }
}

}  // namespace

const IllustrationPtr& searchIllustration() {
  static const IllustrationPtr s = std::make_shared<SearchIllustration>();
  return s;
}

// Rotations are in radians and, with y pointing down, turn clockwise. The order inside a layout
// matters, since accentPoseAt staggers accents by index. At a side of 200, the offset {0.43, 0.12}
// lies 86 right of and 24 below the centre.
const std::vector<AccentPlacement>& accentLayout(int layout) {
  using A = IllustrationAccent;
  static const std::array<std::vector<AccentPlacement>, kIllustrationLayouts> layouts{{
      {{A::dot, {-0.42, -0.2}, 0.05, 0}, {A::ring, {0.43, 0.12}, 0.075, 0}, {A::tile, {-0.33, 0.35}, 0.12, 0.26}},
      {{A::plus, {0.38, -0.36}, 0.09, 0},
       {A::dot, {0.46, -0.1}, 0.04, 0},
       {A::dash, {-0.4, 0.3}, 0.12, -0.8},
       {A::ring, {-0.38, -0.36}, 0.06, 0}},
      {{A::wave, {-0.38, -0.38}, 0.15, 0},
       {A::dot, {0.4, 0.34}, 0.06, 0},
       {A::dot, {0.46, 0.18}, 0.035, 0},
       {A::plus, {-0.43, 0.2}, 0.09, 0.4}},
      {{A::ring, {0.37, -0.37}, 0.1, 0},
       {A::dash, {0.42, 0.28}, 0.1, 1.1},
       {A::dot, {-0.44, -0.05}, 0.045, 0},
       {A::tile, {-0.38, 0.36}, 0.08, -0.4}},
      {{A::tile, {0.38, -0.36}, 0.11, 0.4}, {A::wave, {-0.36, 0.4}, 0.16, -0.2}, {A::dot, {-0.42, -0.28}, 0.05, 0}},
      {{A::dot, {-0.33, -0.4}, 0.07, 0},
       {A::dot, {-0.46, -0.22}, 0.035, 0},
       {A::plus, {0.42, 0.3}, 0.09, 0.3},
       {A::dash, {0.38, -0.38}, 0.11, 0.8}},
      {{A::plus, {-0.4, -0.33}, 0.1, 0},
       {A::ring, {0.42, 0.33}, 0.085, 0},
       {A::wave, {0.36, -0.4}, 0.14, 0.2},
       {A::dot, {-0.44, 0.26}, 0.04, 0}},
      {{A::ring, {-0.36, 0.38}, 0.11, 0},
       {A::dot, {0.4, -0.34}, 0.06, 0},
       {A::tile, {0.46, -0.12}, 0.06, 0.3},
       {A::dash, {-0.44, -0.2}, 0.1, 1.4}},
  }};
  // An out-of-range layout takes the nearest end of the table, so -1 gives the first and 8 the
  // last.
  return layouts[static_cast<std::size_t>(std::clamp(layout, 0, kIllustrationLayouts - 1))];
}

double phaseOf(double t, double from, double to, const Curve* curve) {
  // An empty or reversed window acts as a step at `to`, which avoids dividing by zero. Otherwise t
  // = 0.2 in the window 0.1 to 0.3 gives u = 0.5.
  const double u = to > from ? std::clamp((t - from) / (to - from), 0.0, 1.0) : (t >= to ? 1.0 : 0.0);
  return curve ? curve->transform(u) : u;
}

// The ends are returned directly because the decaying sine is still up to about 0.001 away from
// rest at u = 1. Between them it swings past the target: with period 0.6 and u = 0.3 the result is
// 1 + 0.125 * sin(π/2) = 1.125.
double elasticOut(double u, double period) {
  if (u <= 0.0) return 0.0;
  if (u >= 1.0) return 1.0;
  return 1.0 + std::pow(2.0, -10.0 * u) * std::sin((u - period / 4.0) * 2.0 * kPi / period);
}

// Maps controller time to the shape and glyph poses, with angles in radians and the offset in
// sides. Every phase closes by 0.85, so at t = 1 each entrance reaches the resting pose: full
// size, no turn, no offset. Keep that when changing a window, or the picture stops short of rest.
IllustrationPose illustrationPoseAt(IllustrationEntrance entrance, double t) {
  IllustrationPose pose;
  switch (entrance) {
    case IllustrationEntrance::spin: {
      const double p = phaseOf(t, 0, 0.65, &easeOutBack());
      // Starts turned back by 60 degrees at 0.6 of its size. Since p overshoots, the shape briefly
      // turns past upright and grows beyond full size.
      pose.shape = {1.0, lerpOf(0.6, 1, p), -kPi / 3 * (1 - p)};
      // The sine adds a single pulse that is zero at both ends of its window, so the scale peaks
      // at 1.08 when t = 0.7 and returns to 1 by 0.85.
      pose.glyph = {phaseOf(t, 0.1, 0.3), phaseOf(t, 0.2, 0.6, &easeInOutCubic()), 0,
                    lerpOf(0.5, 1, phaseOf(t, 0.1, 0.55, &easeOutBack())) + 0.08 * std::sin(kPi * phaseOf(t, 0.55, 0.85))};
      break;
    }
    case IllustrationEntrance::morph: {
      // This progress uses a curve without overshoot, so it stays within 0 to 1 for the morph, and
      // the 90 degree turn ends together with the change of outline.
      const double m = phaseOf(t, 0.05, 0.65, &easeInOutCubic());
      const double q = phaseOf(t, 0.2, 0.6, &easeOutBack());
      pose.shape = {m, lerpOf(0.5, 1, phaseOf(t, 0.05, 0.55, &easeOutBack())), kPi / 2 * (1 - m)};
      // The glyph starts 0.14 sides low and rises. Its offset and scale share q, so both overshoot
      // together.
      pose.glyph = {phaseOf(t, 0.2, 0.35), phaseOf(t, 0.3, 0.7, &easeInOutCubic()), 0.14 * (1 - q), lerpOf(0.8, 1, q)};
      break;
    }
    case IllustrationEntrance::orbit:
      pose.shape = {1.0, lerpOf(0.3, 1, elasticOut(phaseOf(t, 0, 0.6), 0.6)), 0};
      // The elastic scale is 0 until t = 0.15, and paintIllustration draws no glyph until then.
      pose.glyph = {phaseOf(t, 0.15, 0.25), phaseOf(t, 0.3, 0.7, &easeInOutCubic()), 0,
                    elasticOut(phaseOf(t, 0.15, 0.7), 0.5)};
      break;
  }
  return pose;
}

// Gives each accent its own time window, shifted by its index. With up to four accents, as in the
// layouts here, the last window ends by t = 1: in spin, index 3 runs from 0.64 to 0.99. A fifth
// would run to 1.07 and still be short of rest when the animation ends.
AccentPose accentPoseAt(IllustrationEntrance entrance, int i, int n, double t) {
  AccentPose a;
  switch (entrance) {
    case IllustrationEntrance::spin: {
      const double b = 0.4 + 0.08 * i;
      const double v = phaseOf(t, b, b + 0.35, &easeOutBack());
      a = {lerpOf(0.7, 1, v), 0, v, -kPi / 4 * (1 - v)};
      break;
    }
    case IllustrationEntrance::morph: {
      // Counts from the end, so the last accent comes first: of four, index 3 starts at 0.45 and
      // index 0 at 0.66.
      const double b = 0.45 + 0.07 * (n - 1 - i);
      const double v = phaseOf(t, b, b + 0.3, &easeOutBack());
      a = {1, 0, v, -kPi / 2 * (1 - v)};
      break;
    }
    case IllustrationEntrance::orbit: {
      const double b = 0.3 + 0.1 * i;
      const double v = phaseOf(t, b, b + 0.3, &easeOutBack());
      const double o = phaseOf(t, b, b + 0.4, &easeOutCubicCurve());
      // The angle starts 126 degrees back from the resting place and is added to the accent's
      // polar angle, so it sweeps round the centre while moving outwards. Position follows o,
      // which does not overshoot; only the size follows v.
      a = {lerpOf(0.55, 1, o), -2.199114857512855 * (1 - o), v, -kPi / 2 * (1 - o)};
      break;
    }
  }
  return a;
}

// Each draw advances the generator, so reordering these lines changes what a given seed picks.
// Both bounds are inclusive, and the 2 must follow the number of entrances in the enum.
IllustrationPicks pickIllustration(std::mt19937& random) {
  IllustrationPicks p;
  p.entrance = static_cast<IllustrationEntrance>(std::uniform_int_distribution<int>(0, 2)(random));
  p.shape = std::uniform_int_distribution<int>(0, kIllustrationShapes - 1)(random);
  p.layout = std::uniform_int_distribution<int>(0, kIllustrationLayouts - 1)(random);
  return p;
}

// One generator shared without a lock, so it is to be used from one thread. Pass a seeded
// generator to the view for repeatable picks.
std::mt19937& illustrationRandom() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

void paintIllustration(QPainter& painter, double side, const IllustrationPicks& picks, const GlyphPtr& glyph,
                       QColor color, double t) {
  // Written as a negation so that NaN is turned away too, along with zero and negative sides.
  if (!(side > 0) || !std::isfinite(side)) return;
  const double s = side;
  const QPointF c(side / 2, side / 2);
  const double alpha = color.alphaF();
  const IllustrationPose pose = illustrationPoseAt(picks.entrance, t);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  // At full morph the cached outline is used. Only the morph entrance has to build a path per
  // frame, and only until its progress reaches 1.
  const QPainterPath outline =
      pose.shape.morph >= 1.0 ? shapePath(picks.shape) : shapes::toPath(shapeMorph(picks.shape), pose.shape.morph);
  painter.save();
  painter.translate(c);
  painter.rotate(pose.shape.rotation * 180.0 / kPi);
  // The transforms reach the points in reverse order: the outline is centred on its (0.5, 0.5),
  // scaled, turned about that centre and then moved to the middle. At rest on a side of 200 the
  // factor is 144.
  const double k = 0.72 * s * pose.shape.scale;
  painter.scale(k, k);
  painter.translate(-0.5, -0.5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlphaOf(color, 0.15 * alpha));
  painter.drawPath(outline);
  painter.restore();

  if (glyph && pose.glyph.scale > 0) {
    const double g = 0.4 * s * pose.glyph.scale;
    painter.save();
    // Moves the origin to the glyph's top left corner, so it grows from its centre. The pose's
    // offset is in sides and is therefore multiplied by s.
    painter.translate(c.x() - g / 2, c.y() + pose.glyph.offset * s - g / 2);
    GlyphPainter(glyph, pose.glyph.fill, Color::fromArgb(color.rgba()).withAlpha(alpha * pose.glyph.opacity))
        .paint(painter, QSizeF(g, g));
    painter.restore();
  }

  const auto& layout = accentLayout(picks.layout);
  const int n = static_cast<int>(layout.size());
  for (int i = 0; i < n; ++i) {
    const AccentPlacement& a = layout[static_cast<std::size_t>(i)];
    const AccentPose ap = accentPoseAt(picks.entrance, i, n, t);
    // Before its window opens an accent has visibility 0 and would be scaled to nothing.
    if (ap.visibility <= 0) continue;
    // Works in polar form so that a pose can change distance and direction separately. For {0.43,
    // 0.12} on a side of 200 the distance is about 89, and a radial of 0.7 brings it to about 62.
    const double r = std::hypot(a.offset.x(), a.offset.y());
    const double angle = std::atan2(a.offset.y(), a.offset.x()) + ap.angle;
    const QPointF at = c + QPointF(std::cos(angle), std::sin(angle)) * (r * s * ap.radial);
    painter.save();
    painter.translate(at);
    painter.rotate((a.rotation + ap.rotation) * 180.0 / kPi);
    const double scale = s * a.size * ap.visibility;
    painter.scale(scale, scale);
    paintAccent(painter, a.kind, color, alpha);
    painter.restore();
  }
  painter.restore();
}

QColor illustrationColorOf(QWidget* context, const Illustration& illustration) {
  const auto scheme = colorScheme(context);
  return (illustration.isError() ? scheme->error : scheme->primary).toQColor();
}

bool skipsEntrance(QWidget* context) { return mediaSettingsOf(context).disableAnimations || isRouteArriving(context); }

// ---- EmptyIllustrationView ----

EmptyIllustrationView::EmptyIllustrationView(IllustrationPtr illustration, double dimension, QWidget* parent,
                                             std::mt19937* random)
    : View(parent),
      illustration_(std::move(illustration)),
      dimension_(dimension),
      picks_(pickIllustration(random ? *random : illustrationRandom())),
      controller_(this, AnimationController::Options{1.0, std::chrono::milliseconds(900)}) {
  controller_.addListener([this] { update(); }, this);
  // Qt passes presses and wheel turns on the picture to the widget beneath, so the panel can be
  // dragged and scrolled from there too.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF EmptyIllustrationView::measure(const BoxConstraints& constraints) const {
  return constraints.constrain(QSizeF(dimension_, dimension_));
}

void EmptyIllustrationView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  if (started_) return;
  // Set even when the entrance is skipped, so showing the view again later does not play it.
  started_ = true;
  if (!skipsEntrance(this)) controller_.forward(0.0);
}

void EmptyIllustrationView::paintEvent(QPaintEvent*) {
  if (!illustration_) return;
  QPainter p(this);
  // Fits the largest centred square: a view of 300 by 200 paints a side of 200, shifted 50 to the
  // right.
  const double side = std::min(width(), height());
  p.translate((width() - side) / 2.0, (height() - side) / 2.0);
  // The colour is looked up at each paint instead of being stored, so a repaint picks up the
  // current scheme.
  paintIllustration(p, side, picks_, illustration_->glyph(), illustrationColorOf(this, *illustration_),
                    controller_.value());
}

// ---- NullStatus ----

EnterLook enterLookAt(double elapsedMs, double delayMs) {
  // Before its delay an item holds its starting look, and afterwards its final one. With a delay
  // of 60, at 210 ms, t is 150 / 300 = 0.5.
  const double t = std::clamp((elapsedMs - delayMs) / 300.0, 0.0, 1.0);
  return {FadeSlideEnter::opacityAt(t), FadeSlideEnter::offsetAt(t, 12.0)};
}

namespace {
// The longest delay in NullStatusDelays plus the 300 ms each item moves. Raising a delay or the
// move needs a larger sum, or the last item ends short of its final look.
constexpr int kEntranceMs = 180 + 300;
constexpr double kColumnWidth = 320;

// Decides at pointer down whether the panel wants the drag at all. With no callback set it behaves
// as its base class.
class PanelDragRecognizer : public VerticalDragGestureRecognizer {
 public:
  std::function<bool()> allow;
  bool isPointerAllowed(const PointerEvent& down) const override {
    return (!allow || allow()) && VerticalDragGestureRecognizer::isPointerAllowed(down);
  }
};
}  // namespace

NullStatus::NullStatus(IllustrationPtr illustration, QString title, QString description, QWidget* action,
                       QWidget* parent, std::mt19937* random)
    : View(parent),
      illustration_(new EmptyIllustrationView(std::move(illustration), EmptyIllustration::dimensionOf(parent), this,
                                              random)),
      title_(std::move(title)),
      description_(std::move(description)),
      action_(action),
      entrance_(this, AnimationController::Options{1.0, std::chrono::milliseconds(kEntranceMs)}) {
  // Reparenting hands the action to this panel under Qt's ownership. action_ is a QPointer, so it
  // reads as null if the button is deleted elsewhere.
  if (action_) action_->setParent(this);
  entrance_.addListener([this] { applyEntrance(); }, this);
  auto* detector = GestureDetector::of(this);
  if (!detector) detector = new GestureDetector(this);
  auto* drag = &detector->add<PanelDragRecognizer>();
  // Only a panel with something to move takes drags (a sheet around it, or
  // a column taller than its view); others leave them to what lies around.
  drag->allow = [this] {
    // The sheet check below needs the position, which a press may be the first to ask for.
    ensurePosition();
    return overflow_ > 0 || dynamic_cast<SheetScrollPosition*>(position_.get()) != nullptr;
  };
  drag_ = drag;
  drag_->onStart = [this](QPointF) {
    ensurePosition();
    position_->userDragBegan(false);
  };
  drag_->onUpdate = [this](const DragUpdateDetails& d) {
    if (!position_) return;
    // What the sheet leaves of the finger's move scrolls the column.
    const double content = position_->userDragUpdated(d.primaryDelta);
    // A move upwards is negative and scrolls forward: if a finger moves by -10 and the position
    // returns -6, the column scrolls by 6.
    scrollTo(scroll_ - content);
  };
  drag_->onEnd = [this](const DragEndDetails& d) {
    if (position_) position_->userDragEnded(d.primaryVelocity);
  };
  drag_->onCancel = [this] {
    // A cancelled drag is closed with zero velocity, so the position is not left in a drag that
    // userDragBegan opened.
    if (position_) position_->userDragEnded(0);
  };
}

// Defined here because the header only forward-declares the scroll types, and unique_ptr needs
// them complete to delete them.
NullStatus::~NullStatus() {
  // The position is the controller's: it goes first.
  position_.reset();
  controller_.reset();
}

// Made late, because the search for a surrounding sheet starts from this widget and its parents
// may not be in place during construction. Once made the position is kept, even if the panel moves
// to another parent.
void NullStatus::ensurePosition() {
  if (position_) return;
  if (const SheetScrollFactory create = sheetScrollFactoryOf(this)) {
    controller_ = create(0);
    position_ = controller_->createScrollPosition(nullptr, 0.0);
  } else {
    position_ = std::make_unique<ScrollPosition>();
  }
  // Brings a new position up to the panel's current height, range and offset; from here on
  // relayout and scrollTo keep them in step.
  position_->applyViewportDimension(height());
  position_->applyContentDimensions(0, overflow_);
  position_->setPixels(scroll_);
}

void NullStatus::scrollTo(double offset) {
  const double next = std::clamp(offset, 0.0, overflow_);
  // std::clamp lets NaN through, so it is caught here. An unchanged offset also ends here, sparing
  // a layout.
  if (!std::isfinite(next) || next == scroll_) return;
  scroll_ = next;
  if (position_) position_->setPixels(scroll_);
  relayout();
  update();
}

void NullStatus::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // Comes before relayout, so the measured range also reaches a position created just now.
  ensurePosition();
  relayout();
  // Tests whether a decision was made, not what it was: the optional is empty only until the first
  // show.
  if (skipped_) return;
  skipped_ = skipsEntrance(this);
  if (!*skipped_) entrance_.forward(0.0);
  applyEntrance();
}

void NullStatus::layoutChildren() { relayout(); }

void NullStatus::wheelEvent(QWheelEvent* event) {
  // A touchpad's pixel delta wins when there is one; otherwise a wheel notch of 120 units counts
  // as 48 pixels. Turning towards the user is negative, so one notch adds 48 to the scroll.
  const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() : event->angleDelta().y() / 120.0 * 48;
  // In a sheet the wheel may move the sheet a stop instead.
  if (position_ && position_->takesPointerScroll(-delta, false)) {
    event->accept();
    return;
  }
  const double next = std::clamp(scroll_ - delta, 0.0, overflow_);
  // With nothing to scroll, or already at the end, the event is ignored so that Qt offers it to
  // the parent.
  if (overflow_ <= 0 || next == scroll_ || !std::isfinite(next)) {
    event->ignore();
    return;
  }
  scrollTo(next);
  event->accept();
}

// Stacks the items from y = 0 in column coordinates, derives the overflow from the total height,
// then shifts everything into the view. Needs fonts and sizes from this widget, so it runs again
// on show, layout and scroll.
void NullStatus::relayout() {
  const double dim = EmptyIllustration::dimensionOf(this);
  const bool small = dim < 160;
  // Leaves 32 on each side up to the column's limit: a view 360 wide gives 296, one 500 wide gives
  // 320. The floor of 0 covers views narrower than the margins.
  const double width = std::max(0.0, std::min(kColumnWidth, this->width() - 64.0));
  const QFontMetricsF titleFm(textStyleOf(this, AppTextStyle::headline, true).toQFont());
  const QFontMetricsF textFm(textStyleOf(this, AppTextStyle::subheadline).toQFont());
  const auto heightOf = [&](const QFontMetricsF& fm, const QString& s) {
    // The huge height leaves wrapping limited by width alone. The flags must match those in
    // paintEvent, or the text drawn would not fit the height measured.
    return fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, s).height();
  };
  double y = 0;
  // Absent items keep an empty rectangle, which the final shift leaves alone.
  items_ = {};
  items_[0] = QRectF((width - dim) / 2, y, dim, dim);
  y += dim;
  if (!title_.isEmpty()) {
    y += small ? 12 : 16;
    const double h = heightOf(titleFm, title_);
    items_[1] = QRectF(0, y, width, h);
    y += h;
  }
  if (!description_.isEmpty()) {
    y += 8;
    const double h = heightOf(textFm, description_);
    items_[2] = QRectF(0, y, width, h);
    y += h;
  }
  if (action_) {
    y += 24;
    // The texts keep to the column; the button may pass it rather than cut
    // its label (long languages), centred on the column.
    const double actionWidth = std::max(width, this->width() - 64.0);
    const QSizeF a = measureWidget(action_, BoxConstraints::loose(QSizeF(actionWidth, 1e6)));
    // The left edge goes negative when the button is wider than the column, which keeps it
    // centred: 400 in a column of 320 starts at -40.
    items_[3] = QRectF((width - a.width()) / 2, y, a.width(), a.height());
    y += a.height();
  }
  // Centred across, a little above the middle (alignment -0.2); a column
  // taller than the view scrolls within its padding.
  overflow_ = std::max(0.0, y + 48 - this->height());
  // The range may have shrunk since the last layout, so the offset is pulled back in before the
  // position and the rectangles use it.
  scroll_ = std::clamp(scroll_, 0.0, overflow_);
  if (position_) {
    position_->applyViewportDimension(this->height());
    position_->applyContentDimensions(0, overflow_);
    position_->setPixels(scroll_);
  }
  const double left = (this->width() - width) / 2;
  // An alignment of -0.2 puts (1 - 0.2) / 2 = 0.4 of the free height above the column. With a
  // height of 600 and y = 352, 200 are free and the top is 24 + 80 = 104. When the column
  // overflows, nothing is free and only the scroll moves it.
  const double top = 24 + std::max(0.0, this->height() - 48 - y) * 0.4 - scroll_;
  for (auto& r : items_)
    if (!r.isEmpty()) r.translate(left, top);
  illustration_->setGeometry(items_[0].toAlignedRect());
  if (action_) action_->setGeometry(items_[3].toRect());
  applyEntrance();
}

// The action is a widget of its own, so its entrance goes through a layer; the texts get the same
// look in paintEvent, which the update at the end triggers.
void NullStatus::applyEntrance() {
  const double elapsed = entrance_.value() * kEntranceMs;
  if (action_) {
    const EnterLook look = enterLookAt(elapsed, NullStatusDelays::action(!description_.isEmpty()));
    LayerInfo layer;
    layer.opacity = look.opacity;
    if (look.offset != 0.0) layer.transform = QTransform::fromTranslate(0, look.offset);
    setLayer(action_, layer);
  }
  update();
}

void NullStatus::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  const auto scheme = colorScheme(this);
  const double elapsed = entrance_.value() * kEntranceMs;
  const auto draw = [&](const QRectF& r, const QString& s, const QFont& font, QColor color, int delay) {
    if (s.isEmpty()) return;
    const EnterLook look = enterLookAt(elapsed, delay);
    if (look.opacity <= 0) return;
    // Sets the opacity outright, so the description does not inherit the title's.
    p.setOpacity(look.opacity);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r.translated(0, look.offset), Qt::AlignHCenter | Qt::TextWordWrap, s);
  };
  draw(items_[1], title_, textStyleOf(this, AppTextStyle::headline, true).toQFont(), scheme->onSurface.toQColor(),
       NullStatusDelays::kTitle);
  draw(items_[2], description_, textStyleOf(this, AppTextStyle::subheadline).toQFont(),
       scheme->onSurfaceVariant.toQColor(), NullStatusDelays::kDescription);
}

// ---- NullStatusSwitcher ----

namespace {
constexpr auto kDeferLoading = std::chrono::milliseconds(400);
const Cubic& emphasizedDecelerate() {
  static const Cubic c(0.05, 0.7, 0.1, 1.0);
  return c;
}
}  // namespace

// Hosts all panels as hidden children of box_ and leaves it to the first rebuild to show one. A
// missing part is skipped here and replaced by blank_ in widgetOf.
NullStatusSwitcher::NullStatusSwitcher(Parts parts, bool isLoading, bool isEmpty, bool isSearching, QWidget* parent)
    : View(parent),
      parts_(parts),
      isEmpty_(isEmpty),
      isSearching_(isSearching),
      loaded_(!isLoading),
      showsLoading_(!parts.deferLoading),
      box_(new QWidget()),
      blank_(new QWidget(box_)),
      enter_(this, AnimationController::Options{1.0, motionDuration(parent, std::chrono::milliseconds(300))}),
      leave_(this, AnimationController::Options{0.0, motionDuration(parent, std::chrono::milliseconds(150))}) {
  blank_->setObjectName(QStringLiteral("blank"));
  for (QWidget* w : {parts_.content, static_cast<QWidget*>(parts_.empty), parts_.loading}) {
    if (!w) continue;
    w->setParent(box_);
    w->hide();
  }
  blank_->hide();
  // A panel that changes its size asks its parent, the box, for layout:
  // the switcher then measures anew.
  box_->installEventFilter(this);
  // A deferring switcher puts an ArrivalHold between itself and the box; otherwise the box is a
  // direct child. layoutChildren relies on the same distinction.
  if (parts_.deferLoading) {
    hold_ = new ArrivalHold(this, loaded_);
    hold_->setChild(box_);
  } else {
    box_->setParent(this);
  }
  // Worth a timer only while still loading with a loading panel to reveal. If the data arrive
  // first, update cancels it and that panel is not shown.
  if (!loaded_ && !showsLoading_ && parts_.loading) {
    timer_ = FrameScheduler::instance().startTimer(
        kDeferLoading,
        [this] {
          // Cleared first, as the timer has fired: a nonzero id means one is pending and would be
          // cancelled later.
          timer_ = 0;
          showsLoading_ = true;
          rebuild();
        },
        this);
  }
  enter_.addListener([this] { restyle(); }, this);
  leave_.addListener([this] { restyle(); }, this);
  leave_.addStatusListener(
      [this](AnimationStatus s) {
        if (s == AnimationStatus::dismissed && leaving_) {
          // Clears the faded, shrunken layer, so the panel is not left with it for its next
          // appearance.
          setLayer(leaving_, LayerInfo{});
          if (leaving_ != current_) leaving_->hide();
          leaving_ = nullptr;
        }
      },
      this);
  rebuild();
}

NullStatusSwitcher::~NullStatusSwitcher() {
  // The callback captures this, so a pending timer must not outlive the switcher.
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
}

// Declaring this name hides QWidget::update(), so a plain repaint of a switcher has to name the
// base class.
void NullStatusSwitcher::update(bool isLoading, bool isEmpty, bool isSearching) {
  isEmpty_ = isEmpty;
  isSearching_ = isSearching;
  // Latches: after the first load a refresh with isLoading true keeps the current panel instead of
  // returning to the loading one.
  loaded_ = loaded_ || !isLoading;
  if (loaded_) {
    if (timer_) FrameScheduler::instance().cancelTimer(timer_);
    timer_ = 0;
    if (hold_) hold_->setReady(true);
  }
  rebuild();
}

// Loading outranks everything, then rows; isSearching only counts once the list is empty.
NullStatusSlot NullStatusSwitcher::slot() const {
  if (!loaded_) return NullStatusSlot::loading;
  if (!isEmpty_) return NullStatusSlot::content;
  return isSearching_ ? NullStatusSlot::noResults : NullStatusSlot::empty;
}

QWidget* NullStatusSwitcher::widgetOf(NullStatusSlot slot) {
  switch (slot) {
    case NullStatusSlot::loading: return parts_.loading ? parts_.loading : blank_;
    case NullStatusSlot::content: return parts_.content ? parts_.content : blank_;
    case NullStatusSlot::empty: return parts_.empty ? parts_.empty : blank_;
    case NullStatusSlot::noResults:
      // Kept after its first use, so the title stays in the language that was current then.
      if (!noResults_) {
        noResults_ = new NullStatus(searchIllustration(), UiLocalizations::of(this).noSearchResults(), {}, nullptr,
                                    box_);
        noResults_->setObjectName(QStringLiteral("noResults"));
        noResults_->hide();
      }
      return noResults_;
  }
  return blank_;
}

void NullStatusSwitcher::rebuild() {
  QWidget* next = blank() ? blank_ : widgetOf(slot());
  // Calls that lead to the same panel stop here, so repeated updates do not restart the fade.
  if (next == current_) return;
  const bool first = !current_;
  // A change during a fade drops the panel still leaving, as only two are animated at a time. If
  // that one is wanted back, say rows, empty, then rows again within the fade, it stays visible
  // and becomes the current panel.
  if (leaving_ && leaving_ != next) {
    setLayer(leaving_, LayerInfo{});
    leaving_->hide();
  }
  leaving_ = current_;
  current_ = next;
  current_->setGeometry(box_->rect());
  current_->show();
  current_->raise();
  ActivityPresence::place(current_, &enter_);
  if (leaving_) ActivityPresence::place(leaving_, &leave_);
  if (first) {
    // The first panel has nothing to replace, so it appears at full strength at once.
    enter_.setValue(1.0);
  } else {
    enter_.forward(0.0);
    leave_.reverse(1.0);
  }
  restyle();
  // The new panel may have another size, and measure follows whichever is current.
  updateGeometry();
}

QSizeF NullStatusSwitcher::measure(const BoxConstraints& constraints) const {
  const BoxConstraints c = constraints.sane();
  if (!current_ || current_ == blank_) return c.smallest();
  return c.constrain(measureWidget(current_, c));
}

bool NullStatusSwitcher::eventFilter(QObject* watched, QEvent* event) {
  // Only listens: the event still goes on to the box after the switcher has asked its own parent
  // for layout.
  if (watched == box_ && event->type() == QEvent::LayoutRequest) updateGeometry();
  return View::eventFilter(watched, event);
}

void NullStatusSwitcher::restyle() {
  const auto look = [](QWidget* w, double v) {
    if (!w) return;
    LayerInfo layer;
    // At full strength the layer stays at its defaults. Below that the panel fades and scales
    // about its centre from 0.92, so v = 0.5 gives 0.96.
    if (v < 1.0) {
      layer.opacity = std::clamp(v, 0.0, 1.0);
      const double k = 0.92 + 0.08 * v;
      const QPointF c(w->width() / 2.0, w->height() / 2.0);
      layer.transform = QTransform::fromTranslate(c.x(), c.y()).scale(k, k).translate(-c.x(), -c.y());
    }
    setLayer(w, layer);
  };
  look(current_, emphasizedDecelerate().transform(enter_.value()));
  // leave_ runs from 1 down to 0, so this curve is walked backwards while the other panel comes
  // in.
  if (leaving_ && leaving_ != current_) look(leaving_, Curves::easeIn()->transform(leave_.value()));
}

void NullStatusSwitcher::layoutChildren() {
  if (hold_) hold_->setGeometry(rect());
  else box_->setGeometry(rect());
  // Hidden panels are sized too, including a no-results panel added later. This follows the lines
  // above because it reads the box's new rectangle.
  for (QWidget* w : box_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setGeometry(box_->rect());
}

}  // namespace quorvex::ui
