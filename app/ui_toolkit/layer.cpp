#include "app/ui_toolkit/layer.h"

#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/view.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvex::ui {
namespace {

bool finiteTransform(const QTransform& t) {
  const qreal v[] = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
  return std::all_of(std::begin(v), std::end(v), [](qreal x) { return std::isfinite(x); });
}

const LayerDrawOverride*& innermostOverride() {
  static const LayerDrawOverride* current = nullptr;
  return current;
}

int clampedByte(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<int>(v + 0.5f);
}

}  // namespace

ColorMatrix ColorMatrix::opacity(float opacity) {
  ColorMatrix c;
  c.m[18] = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 1.0f;
  return c;
}

ColorMatrix ColorMatrix::tint(QColor rgb, float amount) {
  const float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
  ColorMatrix c;
  const float k = 1.0f - a;
  c.m[0] = c.m[6] = c.m[12] = k;
  c.m[4] = static_cast<float>(rgb.red()) * a;
  c.m[9] = static_cast<float>(rgb.green()) * a;
  c.m[14] = static_cast<float>(rgb.blue()) * a;
  return c;
}

void ColorMatrix::apply(QImage& image) const {
  if (isIdentity()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const int a = qAlpha(p);
      float r = 0, g = 0, b = 0;
      if (a > 0) {
        r = qRed(p) * 255.0f / a;
        g = qGreen(p) * 255.0f / a;
        b = qBlue(p) * 255.0f / a;
      }
      const float fa = static_cast<float>(a);
      const int nr = clampedByte(m[0] * r + m[1] * g + m[2] * b + m[3] * fa + m[4]);
      const int ng = clampedByte(m[5] * r + m[6] * g + m[7] * b + m[8] * fa + m[9]);
      const int nb = clampedByte(m[10] * r + m[11] * g + m[12] * b + m[13] * fa + m[14]);
      const int na = clampedByte(m[15] * r + m[16] * g + m[17] * b + m[18] * fa + m[19]);
      line[x] = qRgba(nr * na / 255, ng * na / 255, nb * na / 255, na);
    }
  }
}

bool LayerInfo::isTrivial() const {
  return transform.isIdentity() && opacity >= 1.0 && (!colorMatrix || colorMatrix->isIdentity()) && clip.isEmpty() &&
         !offscreen && !(blurSigma > 0);
}

LayerInfo LayerInfo::sane() const {
  LayerInfo s = *this;
  if (!finiteTransform(s.transform)) s.transform = QTransform();
  s.opacity = std::isnan(s.opacity) ? 1.0 : std::clamp<qreal>(s.opacity, 0.0, 1.0);
  s.blurSigma = std::isfinite(s.blurSigma) ? std::clamp<qreal>(s.blurSigma, 0.0, 64.0) : 0.0;
  if (s.colorMatrix) {
    for (float& v : s.colorMatrix->m) {
      if (!std::isfinite(v)) {
        s.colorMatrix.reset();  // a broken filter draws unfiltered
        break;
      }
    }
  }
  const QRectF clipBounds = s.clip.boundingRect();
  if (!std::isfinite(clipBounds.x()) || !std::isfinite(clipBounds.y()) || !std::isfinite(clipBounds.width()) ||
      !std::isfinite(clipBounds.height())) {
    s.clip = QPainterPath();
  }
  return s;
}

namespace {

// Qt keeps each layered widget's rendered source in its pixmap cache, and a
// layer reuses it only while it stays there. At Qt's default 10 MB, a few
// thousand layered widgets, or one whole window at device ratio 2 (14.7 MB at
// 1280x720), no longer fit: every frame then renders them all again, and the
// cache evicts as fast as it fills (a frame of 4000 small layers took 30 times
// one of 2800). The limit is raised once, never lowered; it bounds what is
// kept, so memory follows what is layered.
constexpr int kPixmapCacheKb = 96 * 1024;

void ensurePixmapCacheRoom() {
  static const bool raised = [] {
    if (QPixmapCache::cacheLimit() < kPixmapCacheKb) QPixmapCache::setCacheLimit(kPixmapCacheKb);
    return true;
  }();
  (void)raised;
}

}  // namespace

LayerEffect::LayerEffect(QObject* parent) : QGraphicsEffect(parent) { ensurePixmapCacheRoom(); }

void LayerEffect::setLayer(const LayerInfo& layer) {
  const LayerInfo s = layer.sane();
  if (s == layer_) return;
  const bool geometry = !(s.transform == layer_.transform) || s.blurSigma != layer_.blurSigma;
  layer_ = s;
  if (geometry) updateBoundingRect();
  update();
}

QRectF LayerEffect::boundingRectFor(const QRectF& sourceRect) const {
  // A blur spreads what is drawn by about three sigmas on each side.
  const double spread = layer_.blurSigma > 0 ? std::ceil(3 * layer_.blurSigma) : 0;
  if (layer_.transform.isIdentity()) return sourceRect.adjusted(-spread, -spread, spread, spread);
  // Qt passes the widget's rect in its parent's coordinates here (and in
  // its own elsewhere); the transform is about the widget's top-left.
  const QRectF local = QRectF(QPointF(0, 0), sourceRect.size()).adjusted(-spread, -spread, spread, spread);
  return layer_.transform.mapRect(local).translated(sourceRect.topLeft());
}

LayerDrawOverride::LayerDrawOverride(Draw draw) : draw_(std::move(draw)), outer_(innermostOverride()) {
  innermostOverride() = this;
}

LayerDrawOverride::~LayerDrawOverride() { innermostOverride() = outer_; }

const LayerDrawOverride::Draw* LayerDrawOverride::current() {
  const LayerDrawOverride* o = innermostOverride();
  return o ? &o->draw_ : nullptr;
}

void LayerEffect::draw(QPainter* painter) {
  if (const LayerDrawOverride::Draw* instead = LayerDrawOverride::current()) {
    (*instead)(*this, *painter);
    return;
  }
  ++draws_;
  if (layer_.opacity <= 0.0) return;
  if (layer_.isTrivial()) {
    // A layer kept installed while it does nothing (between two motions)
    // draws its widget as it is: no offscreen copy to render and blit.
    drawSource(painter);
    return;
  }
  const bool filtered = layer_.colorMatrix && !layer_.colorMatrix->isIdentity();
  if (widget_ && !widget_->isVisible() && !filtered && layer_.clip.isEmpty() && !(layer_.blurSigma > 0)) {
    // A window never shown keeps no rendered copy to reuse, and rendering
    // the widget into a pixmap lays out its whole window first, every time:
    // the widget paints straight through the moved and faded painter.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Antialiasing);
    if (!layer_.transform.isIdentity()) painter->setTransform(layer_.transform, true);
    painter->setOpacity(painter->opacity() * layer_.opacity);
    drawSource(painter);
    painter->restore();
    return;
  }
  QPoint offset;
  const QPixmap source = renderedSource(painter, &offset);
  if (source.isNull()) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setRenderHint(QPainter::Antialiasing);
  if (!layer_.transform.isIdentity()) painter->setTransform(layer_.transform, true);
  painter->setOpacity(painter->opacity() * layer_.opacity);
  const bool blurred = layer_.blurSigma > 0;
  if (!filtered && layer_.clip.isEmpty() && !blurred) {
    painter->drawPixmap(offset, source);
    painter->restore();
    return;
  }
  QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (filtered) layer_.colorMatrix->apply(image);
  if (!layer_.clip.isEmpty()) {
    // An anti-aliased mask: the raster engine's clip paths are hard-edged.
    // The image has the pixmap's pixel ratio, so painters on it work in
    // logical pixels; the source starts at `offset`.
    QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(image.devicePixelRatio());
    mask.fill(Qt::transparent);
    {
      QPainter mp(&mask);
      mp.setRenderHint(QPainter::Antialiasing);
      mp.translate(-offset.x(), -offset.y());
      mp.fillPath(layer_.clip, Qt::black);
    }
    QPainter ip(&image);
    ip.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    ip.drawImage(0, 0, mask);
  }
  if (blurred) {
    // Room for the blur to spread into, transparent, in device pixels.
    const qreal ratio = image.devicePixelRatio();
    const int pad = static_cast<int>(std::ceil(3 * layer_.blurSigma * ratio));
    QImage padded(image.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
      QImage plain = image;
      plain.setDevicePixelRatio(1);
      QPainter pp(&padded);
      pp.drawImage(pad, pad, plain);
    }
    blurImage(padded, layer_.blurSigma * ratio);
    padded.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(offset) - QPointF(pad / ratio, pad / ratio), padded);
    painter->restore();
    return;
  }
  painter->drawImage(offset, image);
  painter->restore();
}

// The part of the widget this draw has to produce, in its own logical
// pixels: the region being repainted, taken back through the painter and
// the layer's transform. Empty when the whole widget is wanted.
QRect LayerEffect::neededRect(QPainter* painter) const {
  if (!widget_) return {};
  QPaintEngine* engine = painter->paintEngine();
  const QRegion repainted = engine ? engine->systemClip() : QRegion();
  if (repainted.isEmpty()) return {};
  QTransform toDevice = painter->deviceTransform();
  if (!layer_.transform.isIdentity()) toDevice = layer_.transform * toDevice;
  bool invertible = false;
  const QTransform back = toDevice.inverted(&invertible);
  if (!invertible) return {};
  // One pixel more on each side for the edges that smoothing reaches.
  const QRect need = back.mapRect(QRectF(repainted.boundingRect())).toAlignedRect().adjusted(-1, -1, 1, 1) & widget_->rect();
  if (need.isEmpty() || need == widget_->rect()) return {};
  return need;
}

namespace {

constexpr char kPaintsFromWindowProperty[] = "qvPaintsFromWindow";

// Whether the widget and everything below it paint the same when the widget
// stands as its own window: the toolkit's widgets that do not ask where they
// sit in the window (Qt's own widgets may, through the style's active and
// window states), none native, none with a move or resize still to hear, and
// no effect but layers (another may render its widget through a painter,
// and Qt then keeps that painter on the standing widget as on a window).
bool paintsOnItsOwn(const QWidget* root) {
  std::vector<const QWidget*> todo{root};
  while (!todo.empty()) {
    const QWidget* w = todo.back();
    todo.pop_back();
    if (w != root && w->isWindow()) return false;
    if (w->internalWinId() || w->testAttribute(Qt::WA_PendingMoveEvent) ||
        w->testAttribute(Qt::WA_PendingResizeEvent))
      return false;
    if (w->metaObject() != &QWidget::staticMetaObject && !dynamic_cast<const View*>(w)) return false;
    if (w->graphicsEffect() && !dynamic_cast<const LayerEffect*>(w->graphicsEffect())) return false;
    if (w->property(kPaintsFromWindowProperty).toBool()) return false;
    for (const QObject* c : w->children())
      if (c->isWidgetType()) todo.push_back(static_cast<const QWidget*>(c));
  }
  return true;
}

// Qt's render of a widget first hands pending moves and resizes to the
// widget's whole window, and turns every widget's updates off and on again
// on the way: a frame that renders the sources of many layers walks the
// window once for each. While a source renders, its widget stands as its
// own window where that changes nothing it paints, so the walk covers its
// own widgets only; elsewhere the window's updates are held off, which
// spares the switching (the walk remains).
class SourceRender {
 public:
  explicit SourceRender(QWidget* widget) {
    // Qt lays out a hidden widget's window before rendering it: a hidden
    // widget is left in its window.
    if (!widget || widget->isWindow() || !widget->isVisible()) return;
    QWidget* window = widget->window();
    if (paintsOnItsOwn(widget)) {
      const qreal ratio = widget->devicePixelRatioF();
      const int dpi = widget->logicalDpiY();
      const bool active = widget->isActiveWindow();
      own_ = widget;
      flags_ = widget->windowFlags();
      // A visible popup counts as active, as the window's widgets do while
      // it is active.
      widget->overrideWindowFlags(flags_ | (active ? Qt::Popup : Qt::Window));
      if (widget->devicePixelRatioF() == ratio && widget->logicalDpiY() == dpi && widget->isActiveWindow() == active)
        return;
      widget->overrideWindowFlags(flags_);
      own_ = nullptr;
    }
    if (!window->testAttribute(Qt::WA_UpdatesDisabled)) {
      held_ = window;
      held_->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
  }
  ~SourceRender() {
    if (own_) own_->overrideWindowFlags(flags_);
    // Unless the render turned the window's updates off for good.
    if (held_ && !held_->testAttribute(Qt::WA_ForceUpdatesDisabled)) held_->setAttribute(Qt::WA_UpdatesDisabled, false);
  }
  SourceRender(const SourceRender&) = delete;
  SourceRender& operator=(const SourceRender&) = delete;

 private:
  QPointer<QWidget> own_;
  Qt::WindowFlags flags_;
  QPointer<QWidget> held_;
};

}  // namespace

void setPaintsFromWindow(QWidget* widget) {
  if (widget) widget->setProperty(kPaintsFromWindowProperty, true);
}

// The widget as rendered, reused while it has not changed. Qt keeps each
// rendered source in the pixmap cache until the widget or one below it asks
// to be repainted (a repaint this effect asks for, to move or fade the
// layer, does not count); so while our copy still shares its pixels with the
// cache, nothing in it has changed. Widgets of windows not on screen are not
// tracked that way, so they are rendered every time.
QPixmap LayerEffect::renderedSource(QPainter* painter, QPoint* offset) {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  const bool tracked = widget_ && widget_->isVisible();
  if (tracked && !rendered_.isNull() && !rendered_.isDetached() && renderedRatio_ == ratio) {
    ++reuses_;
    *offset = renderedOffset_;
    return rendered_;
  }
  // A repaint of a small part (a child that animates) renders that part
  // only, not the whole widget with all its children.
  // A blurred layer needs all of it: edges blur in from outside the part.
  if (const QRect need = layer_.blurSigma > 0 ? QRect() : neededRect(painter); !need.isEmpty()) {
    ++partials_;
    rendered_ = QPixmap();
    QPixmap part(need.size() * ratio);
    part.setDevicePixelRatio(ratio);
    part.fill(Qt::transparent);
    SourceRender scope(widget_);
    widget_->render(&part, QPoint(), QRegion(need), QWidget::DrawChildren);
    *offset = need.topLeft();
    return part;
  }
  QPixmap source;
  {
    SourceRender scope(widget_);
    source = sourcePixmap(Qt::LogicalCoordinates, offset, QGraphicsEffect::NoPad);
  }
  if (tracked) {
    rendered_ = source;
    renderedOffset_ = *offset;
    renderedRatio_ = ratio;
  } else {
    rendered_ = QPixmap();
  }
  return source;
}

void LayerEffect::sourceChanged(ChangeFlags flags) {
  rendered_ = QPixmap();
  QGraphicsEffect::sourceChanged(flags);
}

void setLayer(QWidget* widget, const LayerInfo& layer) {
  if (!widget) return;
  const LayerInfo s = layer.sane();
  LayerEffect* effect = layerEffectOf(widget);
  if (s.isTrivial()) {
    if (effect) widget->setGraphicsEffect(nullptr);  // deletes it
    return;
  }
  if (!effect) {
    effect = new LayerEffect();
    effect->widget_ = widget;
    effect->setLayer(s);
    widget->setGraphicsEffect(effect);
    return;
  }
  effect->setLayer(s);
}

LayerEffect* layerEffectOf(const QWidget* widget) {
  return widget ? dynamic_cast<LayerEffect*>(widget->graphicsEffect()) : nullptr;
}

LayerInfo layerOf(const QWidget* widget) {
  const LayerEffect* e = layerEffectOf(widget);
  return e ? e->layer() : LayerInfo{};
}

}  // namespace quorvex::ui
