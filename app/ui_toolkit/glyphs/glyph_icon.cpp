/*
 * Works out the colour, size, opacity and fill an icon is shown with, and paints it. Values set on
 * a GlyphIcon win over the GlyphIconTheme scope, which wins over the icon style and the theme.
 * AnimatedGlyph drives a child GlyphIcon: its two controllers call apply(), which passes on the
 * fill and the pop scale, and the icon repaints through GlyphPainter. CaptionIcon takes a separate
 * way, with its own colour lookup and plain line drawing.
 */
#include "app/ui_toolkit/glyphs/glyph_icon.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/curves.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/theme.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <numbers>

namespace quorvex::ui {

// Goes from the weakest source to the strongest, field by field, so a later assignment wins. A
// style with a colour and size 20 under a scope that sets only size 16 gives the style's colour at
// size 16, with opacity 1 and fill 0.
ResolvedIconTheme iconThemeOf(QWidget* context) {
  ResolvedIconTheme r;
  r.color = Theme::of(context)->iconTheme().color;
  const IconStyle style = iconStyleOf(context);
  if (style.color) r.color = *style.color;
  if (style.size) r.size = *style.size;
  if (const auto t = Scope<GlyphIconTheme>::of(context)) {
    if (t->color) r.color = *t->color;
    if (t->opacity) r.opacity = *t->opacity;
    if (t->size) r.size = *t->size;
    if (t->fill) r.fill = *t->fill;
  }
  return r;
}

void mergeIconTheme(QWidget* host, const GlyphIconTheme& theme) {
  GlyphIconTheme merged;
  // The base is read from the parent, not from the host: the host may already carry a scope from
  // an earlier call, and its fields would live on after `theme` stopped setting them.
  if (host->parentWidget()) {
    if (const auto above = Scope<GlyphIconTheme>::maybeOf(host->parentWidget())) merged = *above;
  }
  if (theme.color) merged.color = theme.color;
  if (theme.opacity) merged.opacity = theme.opacity;
  if (theme.size) merged.size = theme.size;
  if (theme.fill) merged.fill = theme.fill;
  // Scopes have no meta-object of their own: findChild cannot tell them apart.
  Scope<GlyphIconTheme>* own = nullptr;
  for (QObject* child : host->children()) {
    if (auto* s = dynamic_cast<Scope<GlyphIconTheme>*>(child)) own = s;
  }
  if (!own) {
    new Scope<GlyphIconTheme>(host, std::make_shared<const GlyphIconTheme>(merged));
  } else if (!(*own->value() == merged)) {
    // Compared by content, since each call makes a new shared pointer. An unchanged merge leaves
    // the scope alone.
    own->setValue(std::make_shared<const GlyphIconTheme>(merged));
  }
}

GlyphIcon::GlyphIcon(GlyphPtr glyph, QWidget* parent) : View(parent), glyph_(std::move(glyph)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphIcon::setGlyph(GlyphPtr glyph) {
  if (glyph == glyph_) return;
  glyph_ = std::move(glyph);
  update();
}

void GlyphIcon::setFill(std::optional<double> fill) {
  if (fill == fill_) return;
  fill_ = fill;
  update();
}

void GlyphIcon::setIconSize(std::optional<double> size) {
  if (size == size_) return;
  size_ = size;
  // The size feeds measure(), so the layout has to hear of it; the other setters only repaint.
  updateGeometry();
  update();
}

void GlyphIcon::setColor(std::optional<Color> color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void GlyphIcon::setPaintScale(double scale) {
  if (scale == paintScale_) return;
  paintScale_ = scale;
  update();
}

double GlyphIcon::shownFill() { return fill_ ? *fill_ : iconThemeOf(this).fill; }
double GlyphIcon::shownSize() { return size_ ? *size_ : iconThemeOf(this).size; }

Color GlyphIcon::shownColor() {
  const ResolvedIconTheme t = iconThemeOf(this);
  const Color c = color_ ? *color_ : t.color;
  // The inherited opacity also applies to a colour set on the icon itself: alpha 0.5 under opacity
  // 0.5 paints at 0.25.
  return c.withAlpha(c.alpha * t.opacity);
}

bool GlyphIcon::mirrored() const {
  return glyph_ && glyph_->mirrorInRtl && layoutDirection() == Qt::RightToLeft;
}

QSizeF GlyphIcon::measure(const BoxConstraints& constraints) const {
  const double s = size_ ? *size_ : iconThemeOf(const_cast<GlyphIcon*>(this)).size;
  return constraints.constrain(QSizeF(s, s));
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  const double s = shownSize();
  // Written as a negation so that a NaN size is turned away along with zero and negative ones.
  if (!(s > 0)) return;
  QPainter p(this);
  // The square of the icon's size, centred in the widget.
  p.translate((width() - s) / 2, (height() - s) / 2);
  if (mirrored()) {
    // Moves to the right edge, then flips x, so the square maps onto itself: at size 24, x = 2
    // lands on 22.
    p.translate(s, 0);
    p.scale(-1, 1);
  }
  if (paintScale_ != 1.0 && std::isfinite(paintScale_)) {
    // Keeps the centre fixed. At size 24 and scale 1.1 each edge moves out by 1.2, while the
    // measured size stays the same.
    p.translate(s / 2, s / 2);
    p.scale(paintScale_, paintScale_);
    p.translate(-s / 2, -s / 2);
  }
  GlyphPainter(glyph_, shownFill(), shownColor()).paint(p, QSizeF(s, s));
}

AnimatedGlyph::AnimatedGlyph(GlyphPtr glyph, bool selected, QWidget* parent)
    : View(parent), selected_(selected), icon_(new GlyphIcon(std::move(glyph), this)) {
  using std::chrono::milliseconds;
  AnimationController::Options fill;
  fill.duration = milliseconds(kDurationMs);
  // Starting at the end value shows an initially selected glyph filled at once, without a run.
  fill.value = selected ? 1.0 : 0.0;
  controller_ = std::make_unique<AnimationController>(this, fill);
  AnimationController::Options pop;
  pop.duration = milliseconds(kDurationMs);
  pop_ = std::make_unique<AnimationController>(this, pop);
  controller_->addListener([this] { apply(); }, this);
  pop_->addListener([this] { apply(); }, this);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Gives the icon its first fill and scale. It reads both controllers, so it must come after they
  // are created.
  apply();
}

AnimatedGlyph::~AnimatedGlyph() = default;

void AnimatedGlyph::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  // Reduced motion makes both runs immediate.
  const Duration d = motionDuration(this, std::chrono::milliseconds(kDurationMs));
  controller_->setDuration(d);
  // A pop under way keeps its duration and is not restarted below, so quick toggling does not make
  // the scale jump. Deselecting reverses only the fill and leaves the pop to finish.
  if (!pop_->isAnimating()) pop_->setDuration(d);
  if (selected) {
    controller_->forward();
    if (!pop_->isAnimating()) pop_->forward(0.0);
  } else {
    controller_->reverse();
  }
}

double AnimatedGlyph::fill() const { return Curves::easeInOutCubic()->transform(controller_->value()); }

bool AnimatedGlyph::popping() const { return pop_->isAnimating(); }

// Half a sine wave: 1.0 at value 0, 1.1 at 0.5 and 1.0 again at 1, so the pop ends without a jump.
double AnimatedGlyph::popScale() const {
  return popping() ? 1.0 + 0.1 * std::sin(std::numbers::pi * pop_->value()) : 1.0;
}

void AnimatedGlyph::apply() {
  icon_->setFill(fill());
  icon_->setPaintScale(popScale());
}

QSizeF AnimatedGlyph::measure(const BoxConstraints& constraints) const { return icon_->measure(constraints); }

void AnimatedGlyph::layoutChildren() { icon_->setGeometry(rect()); }

void paintCaptionGlyph(QPainter& p, CaptionGlyph glyph, QSizeF size, Color color) {
  QPen pen(color.toQColor(), 1.0);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(glyph == CaptionGlyph::close ? Qt::RoundCap : Qt::FlatCap);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Half a pixel in on each side, so the 1-wide pen covers whole pixels: for 10 × 10 the lines run
  // at 0.5 and 9.5 and their ink fills 0 to 10.
  const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
  switch (glyph) {
    case CaptionGlyph::minimize: {
      // Centres the line on a pixel row; a height of 10 gives 5.5, which fills row 5.
      const double y = std::floor(size.height() / 2) + 0.5;
      p.drawLine(QPointF(0, y), QPointF(size.width(), y));
      break;
    }
    case CaptionGlyph::maximize:
      p.drawPath(roundedSuperellipsePath(r, AppRadius::all(1)));
      break;
    case CaptionGlyph::restore: {
      const QRectF front = r.adjusted(0, 2, -2, 0);
      const QRectF back = front.translated(2, -2);
      p.drawPath(roundedSuperellipsePath(front, AppRadius::all(1)));
      QPainterPath outside;
      // The clip leaves out the front window together with the outer half of its pen, so only the
      // part of the back window that sticks out is drawn. At 10 × 10 the front runs from (0.5,
      // 2.5) to (7.5, 9.5) and the hole from (0, 2) to (8, 10). The front must be drawn before
      // this clip is set.
      outside.addRect(QRectF(QPointF(-1, -1), size + QSizeF(2, 2)));
      QPainterPath hole;
      hole.addRect(front.adjusted(-0.5, -0.5, 0.5, 0.5));
      p.setClipPath(outside.subtracted(hole));
      p.drawPath(roundedSuperellipsePath(back, AppRadius::all(1)));
      break;
    }
    case CaptionGlyph::close:
      p.drawLine(r.topLeft(), r.bottomRight());
      p.drawLine(r.topRight(), r.bottomLeft());
      break;
  }
  p.restore();
}

CaptionIcon::CaptionIcon(CaptionGlyph glyph, QWidget* parent) : View(parent), glyph_(glyph) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CaptionIcon::setGlyph(CaptionGlyph glyph) {
  if (glyph == glyph_) return;
  glyph_ = glyph;
  update();
}

QSizeF CaptionIcon::measure(const BoxConstraints& constraints) const { return constraints.constrain(QSizeF(10, 10)); }

void CaptionIcon::paintEvent(QPaintEvent*) {
  std::optional<Color> color;
  // Only the colour is taken from the scope, not its opacity, size or fill. The last fallback
  // always supplies a value, so the dereference below holds.
  if (const auto t = Scope<GlyphIconTheme>::of(this); t && t->color) color = t->color;
  if (!color) color = iconStyleOf(this).color;
  if (!color) color = colorScheme(this)->onSurface;
  QPainter p(this);
  p.translate((width() - 10) / 2.0, (height() - 10) / 2.0);
  paintCaptionGlyph(p, glyph_, QSizeF(10, 10), *color);
}

}  // namespace quorvex::ui
