/*
 * Paints and hosts the toolkit's panels, and supplies the scoped values that content on them
 * reads: level, elevated theme, default text style and drag state. A Surface paints its fill, lets
 * the child cover it and has a mouse-transparent overlay draw the border on top. Its setters lead
 * to updateEffects(), which chooses between a clipping layer and a drop shadow wherever the change
 * bears on either. FocusRing uses the same overlay arrangement, and commonProxyDecorator()
 * animates a Surface through its layer transform.
 */
#include "app/ui_toolkit/surface.h"

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"

#include <QEvent>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

namespace quorvex::ui {
namespace {

struct ElevatedMarker {};

// Paints a border above its siblings and lets every pointer through.
class SurfaceSideOverlay : public QWidget {
 public:
  explicit SurfaceSideOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  void setShape(std::optional<RoundedSuperellipseBorder> shape) {
    if (shape == shape_) return;
    shape_ = std::move(shape);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!shape_) return;
    QPainter p(this);
    shape_->paint(p, QRectF(rect()));
  }

 private:
  std::optional<RoundedSuperellipseBorder> shape_;
};

// Raising the side each time matters, because a newly parented child is stacked above its older
// siblings and would cover the border.
void surfaceFillChild(QWidget* child, QWidget* side, const QSize& size) {
  if (child) child->setGeometry(QRect(QPoint(0, 0), size));
  if (side) {
    side->setGeometry(QRect(QPoint(0, 0), size));
    side->raise();
  }
}

}  // namespace

// ---- levels ----

SurfaceScope::SurfaceScope(QWidget* host, SurfaceLevel level)
    : Scope<SurfaceLevel>(host, std::make_shared<const SurfaceLevel>(level)) {}

void SurfaceScope::setLevel(SurfaceLevel level) {
  if (level == this->level()) return;
  setValue(std::make_shared<const SurfaceLevel>(level));
}

SurfaceLevel SurfaceScope::of(QWidget* context) {
  const auto level = Scope<SurfaceLevel>::of(context);
  return level ? *level : SurfaceLevel::page;
}

SurfaceLevel raisedSurfaceLevel(QWidget* context) { return raised(SurfaceScope::of(context)); }

Color chromeSurface(const ColorScheme& s) { return s.isDark() ? s.surfaceContainerLow : s.surfaceContainerHighest; }

// Each role moves up by a tone step taken from the scheme itself. Where a higher role exists its
// colour is used directly; the others are shifted by d, the step from surface to container. The
// highest has no role above it and repeats the last step: with tones 17 and 22 for high and
// highest, e is 5 and highest becomes 27.
ColorSchemePtr elevated(const ColorSchemePtr& scheme) {
  if (!scheme || !scheme->isDark()) return scheme;
  const ColorScheme& s = *scheme;
  const double d = s.surfaceContainer.tone() - s.surface.tone();
  const double e = s.surfaceContainerHighest.tone() - s.surfaceContainerHigh.tone();
  SurfaceColors c;
  c.surface = s.surfaceContainer;
  c.surfaceDim = s.surfaceDim.shiftTone(d);
  c.surfaceBright = s.surfaceBright.shiftTone(d);
  c.surfaceContainerLowest = s.surfaceContainerLowest.shiftTone(d);
  c.surfaceContainerLow = s.surfaceContainerLow.shiftTone(d);
  c.surfaceContainer = s.surfaceContainerHigh;
  c.surfaceContainerHigh = s.surfaceContainerHighest;
  c.surfaceContainerHighest = s.surfaceContainerHighest.shiftTone(e);
  return s.copyWith(c);
}

ThemePtr elevated(const ThemePtr& theme) {
  if (!theme || !theme->elevatedColorScheme()) return theme;
  return theme->copyWith({.colorScheme = theme->elevatedColorScheme()});
}

ElevatedSurfaceTheme::ElevatedSurfaceTheme(QWidget* host) : QObject(host), host_(host) {
  new Scope<ElevatedMarker>(host, std::make_shared<const ElevatedMarker>());
  // The theme is looked up from the parent, so that what gets lifted is the enclosing theme and
  // not the already elevated one installed on the host.
  QWidget* outer = host->parentWidget();
  // The watch lives as long as `outer`, which may outlive this scope.
  QPointer<ElevatedSurfaceTheme> self(this);
  const ThemePtr enclosing = outer ? Scope<ThemeData>::watch(outer, this,
                                                             [self] {
                                                               if (self) self->refresh();
                                                             })
                                   : nullptr;
  theme_ = new Theme(host, elevated(enclosing ? enclosing : Theme::fallback()));
}

void ElevatedSurfaceTheme::refresh() {
  QWidget* outer = host_->parentWidget();
  theme_->setData(elevated(outer ? Theme::peek(outer) : Theme::fallback()));
}

bool ElevatedSurfaceTheme::isIn(const QWidget* context) {
  return Scope<ElevatedMarker>::nearest(context) != nullptr;
}

// ---- default text style ----

void DefaultTextStyle::setStyle(const TextStyle& style) {
  if (value() && *value() == style) return;
  setValue(std::make_shared<const TextStyle>(style));
}

TextStyle DefaultTextStyle::of(QWidget* context) {
  if (const auto s = Scope<TextStyle>::of(context)) return *s;
  return Theme::of(context)->bodyTextStyle();
}

// ---- Surface ----

Surface::Surface(QWidget* parent) : View(parent) {
  side_ = new SurfaceSideOverlay(this);
  style_ = new DefaultTextStyle(this, textStyle());
}

TextStyle Surface::textStyle() const {
  if (textStyle_) return *textStyle_;
  return textStyleOf(*Theme::peek(this), AppTextStyle::subheadline);
}

void Surface::setColor(std::optional<Color> color) {
  if (color == color_) return;
  color_ = color;
  updateEffects();
  update();
}

void Surface::setShape(std::optional<RoundedSuperellipseBorder> shape) {
  if (shape == shape_) return;
  shape_ = std::move(shape);
  // The cast holds because the constructor is the only place that assigns side_, and it creates
  // this type.
  static_cast<SurfaceSideOverlay*>(side_)->setShape(shape_);
  updateEffects();
  update();
}

void Surface::setClipBehavior(Clip clip) {
  if (clip == clip_) return;
  clip_ = clip;
  updateEffects();
}

void Surface::setElevation(qreal elevation) {
  // Written as a negation so that NaN becomes 0 along with negative values.
  if (!(elevation >= 0)) elevation = 0;
  if (elevation == elevation_) return;
  elevation_ = elevation;
  updateEffects();
}

void Surface::setShadowColor(std::optional<Color> color) {
  shadowColor_ = color;
  updateEffects();
}

void Surface::setTextStyle(std::optional<TextStyle> style) {
  textStyle_ = std::move(style);
  updateTextStyle();
}

// Needs no repaint or update: the mouse handlers ask absorbsHits() on each event.
void Surface::setAbsorbsHits(std::optional<bool> absorbs) { absorbs_ = absorbs; }

void Surface::setChild(QWidget* child) {
  if (!child_.set(child)) return;
  surfaceFillChild(child_.get(), side_, size());
  updateGeometry();
}

QSizeF Surface::measure(const BoxConstraints& constraints) const { return child_.measure(constraints); }

void Surface::updateTextStyle() { style_->setStyle(textStyle()); }

void Surface::dependenciesChanged() {
  Theme::of(this);  // the default style and the shadow follow the theme
  updateTextStyle();
  updateEffects();
  update();
}

void Surface::updateEffects() {
  // A clip takes in the side too: the layer clips the whole panel. The
  // shadow is drawn by Qt's drop-shadow effect where no clip layer is needed.
  if (clips()) {
    // Reads the current layer, changes only the clip and writes it back, which preserves other
    // settings such as the transform commonProxyDecorator() puts there.
    LayerInfo layer = layerOf(this);
    layer.clip = shape_->outerPath(QRectF(rect()));
    setLayer(this, layer);
    return;
  }
  // Not clipping: an existing layer gets an empty clip path but keeps its other settings. Without
  // a layer effect there is nothing to reset.
  if (layerEffectOf(this)) {
    LayerInfo layer = layerOf(this);
    layer.clip = QPainterPath();
    setLayer(this, layer);
  }
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  if (color_ && elevation_ > 0) {
    // A widget holds one graphics effect at a time, so a shadow is created only when none is set;
    // an effect of another kind is left in place.
    if (!shadow && !graphicsEffect()) {
      shadow = new QGraphicsDropShadowEffect(this);
      setGraphicsEffect(shadow);
    }
    if (shadow) {
      const Color c = shadowColor_.value_or(Theme::peek(this)->colorScheme()->shadow);
      // The shadow takes 30% of the colour's alpha. An elevation of 8 gives a blur radius of 16
      // and a downward offset of 4.
      shadow->setColor(c.withAlpha(c.alpha * 0.3).toQColor());
      shadow->setBlurRadius(elevation_ * 2);
      shadow->setOffset(0, elevation_ / 2);
    }
  } else if (shadow) {
    setGraphicsEffect(nullptr);
  }
}

// Paints the fill only. The border belongs to the overlay, because anything painted here lies
// beneath the child.
void Surface::paintEvent(QPaintEvent*) {
  if (!color_ || color_->alpha <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  if (shape_) {
    p.fillPath(shape_->outerPath(r), color_->toQColor());
  } else {
    p.fillRect(r, color_->toQColor());
  }
}

void Surface::resizeEvent(QResizeEvent*) {
  surfaceFillChild(child_.get(), side_, size());
  // The clip path is built from the current rect, so a new size needs a new path. The shadow's
  // settings do not depend on size.
  if (clips()) updateEffects();
}

// A child whose size hint changed is laid out again; our parent hears of it.
bool Surface::event(QEvent* event) {
  // Qt posts this request to the parent when a child calls updateGeometry(). Calling it here in
  // turn carries the change up one more level.
  if (event->type() == QEvent::LayoutRequest && child_) {
    surfaceFillChild(child_.get(), side_, size());
    updateGeometry();
  }
  return View::event(event);
}

// An event left unaccepted goes on to the parent widget, which is how a surface that does not
// absorb hits lets clicks reach what contains it.
void Surface::mousePressEvent(QMouseEvent* event) { event->setAccepted(absorbsHits()); }
void Surface::mouseReleaseEvent(QMouseEvent* event) { event->setAccepted(absorbsHits()); }
void Surface::mouseMoveEvent(QMouseEvent* event) { event->setAccepted(absorbsHits()); }

// ---- focus ring ----

BorderSide focusRingSide(const ColorScheme& scheme, bool standsOff) {
  // The last value is the offset of the stroke's centre line: 2 px wide at 2 covers 1 to 3 px
  // outside the outline, and at -1 it stays within the inner 2 px.
  return BorderSide{scheme.primary, 2.0, BorderStyle::solid, standsOff ? 2.0 : -1.0};
}

namespace {

class FocusRingOverlay : public QWidget {
 public:
  // The shape and the flag are borrowed from the ring view by pointer, not copied.
  explicit FocusRingOverlay(FocusRing* ring, const RoundedSuperellipseBorder* shape, const bool* standsOff)
      : QWidget(ring), ring_(ring), shape_(shape), standsOff_(standsOff) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!ring_->focused()) return;
    QPainter p(this);
    const auto scheme = colorScheme(ring_);
    // The overlay is as large as the ring view; a standing-off ring is drawn
    // in the margin the view keeps around its child.
    const QRectF r = *standsOff_ ? QRectF(rect()).adjusted(3, 3, -3, -3) : QRectF(rect());
    shape_->withSide(focusRingSide(*scheme, *standsOff_)).paint(p, r);
  }

 private:
  FocusRing* ring_;
  const RoundedSuperellipseBorder* shape_;
  const bool* standsOff_;
};

}  // namespace

FocusRing::FocusRing(RoundedSuperellipseBorder shape, bool standsOff, QWidget* parent)
    : View(parent), shape_(std::move(shape)), standsOff_(standsOff) {
  setFocusPolicy(Qt::NoFocus);
  ring_ = new FocusRingOverlay(this, &shape_, &standsOff_);
  // Listens application-wide because focus can land on any descendant. When focus leaves the
  // application `now` is null and the ring goes out. Passing `this` as context ends the connection
  // with the view.
  QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    handleFocusChange(now && (now == this || isAncestorOf(now)));
  });
}

void FocusRing::setChild(QWidget* child) {
  if (!child_.set(child)) return;
  // Reuses the resize placement for the new child and raises the ring above it. The null event is
  // fine only as long as resizeEvent() ignores its argument.
  resizeEvent(nullptr);
  updateGeometry();
}

QSizeF FocusRing::measure(const BoxConstraints& constraints) const {
  // A standing-off ring keeps a 3 px margin so it is not cut by the bounds.
  const qreal m = standsOff_ ? 6 : 0;
  // The child is measured in the space left inside the margin, which is then added back: a 100 ×
  // 30 child gives 106 × 36 when the ring stands off. The final constrain() keeps the result
  // within the limits even if they leave no room for the margin.
  const QSizeF inner = child_ ? measureWidget(child_.get(), constraints.deflate(QMarginsF(m / 2, m / 2, m / 2, m / 2)))
                              : QSizeF(0, 0);
  return constraints.sane().constrain(inner + QSizeF(m, m));
}

void FocusRing::resizeEvent(QResizeEvent*) {
  const int m = standsOff_ ? 3 : 0;
  if (child_) child_->setGeometry(rect().adjusted(m, m, -m, -m));
  ring_->setGeometry(rect());
  ring_->raise();
}

void FocusRing::handleFocusChange(bool focused) {
  // Focus moving between two widgets inside the ring reports true again and causes no repaint.
  if (focused == focused_) return;
  focused_ = focused;
  ring_->update();
}

// ---- drag proxy ----

std::optional<ProxyDecoration> ProxyDecoratorProvider::of(QWidget* context) {
  const auto d = Scope<ProxyDecoration>::of(context);
  if (!d) return std::nullopt;
  return *d;
}

// The surface is created without a parent, so the caller has to place it or delete it. `drag` is
// captured by reference and read on each tick, and the listener is registered with the surface as
// its context.
QWidget* commonProxyDecorator(QWidget* child, AnimationController& drag) {
  auto* surface = new Surface();
  surface->setAbsorbsHits(false);
  // The provider is installed before the child is added, so the row can find it as soon as it is
  // inside the surface.
  auto* provider = new ProxyDecoratorProvider(surface, std::make_shared<const ProxyDecoration>());
  surface->setChild(child);
  auto apply = [surface, provider, &drag] {
    const double t = Curves::easeInOut()->transform(drag.value());
    provider->setValue(std::make_shared<const ProxyDecoration>(ProxyDecoration{true, t}));
    LayerInfo layer = layerOf(surface);
    const qreal s = 1.0 + 0.02 * t;
    // The centre is worked out on each tick, so a change of size is picked up by the next one.
    const QPointF c(surface->width() / 2.0, surface->height() / 2.0);
    // Points are moved so the centre is the origin, scaled, then moved back. For a 200 × 40 row at
    // t = 1 the scale is 1.02 and the top left corner goes to (-2, -0.4), while the centre stays
    // put.
    layer.transform = QTransform::fromTranslate(c.x(), c.y()).scale(s, s).translate(-c.x(), -c.y());
    setLayer(surface, layer);
  };
  drag.addListener(apply, surface);
  // Runs once by hand, so the provider and the transform hold the current drag value before the
  // first tick.
  apply();
  return surface;
}

}  // namespace quorvex::ui
