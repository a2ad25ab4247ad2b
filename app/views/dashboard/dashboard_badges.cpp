#include "app/views/dashboard/dashboard_kit.h"

#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/device_blit.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/theme.h"
#include "app/views/dashboard/dashboard_kit_util.h"
#include "app/views/dashboard/dashboard_style.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace quorvex::views {

using kit::snapped;
using kit::textScaleAt;

// ---- shape badge -------------------------------------------------------------------------------

void paintShapePath(QPainter& painter, const QPainterPath& unitPath, QSizeF size, double rotation, ui::Color color,
                    const std::optional<ui::BorderSide>& border) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(size.width() / 2, size.height() / 2);
  painter.rotate(rotation * 180 / M_PI);
  painter.scale(size.width(), size.height());
  painter.translate(-0.5, -0.5);
  painter.fillPath(unitPath, color.toQColor());
  if (border) strokeUnitShape(painter, unitPath, *border, size.width());
  painter.restore();
}

ShapeBadge::ShapeBadge(const ui::shapes::RoundedPolygon* shape, ui::Color color, double size, QWidget* child,
                       QWidget* parent)
    : ui::View(parent), shape_(shape), color_(color), size_(size) {
  setChild(child);
}

void ShapeBadge::setShape(const ui::shapes::RoundedPolygon* shape) {
  if (shape == shape_) return;
  shape_ = shape;
  update();
}
void ShapeBadge::setColor(ui::Color color) {
  if (color == color_) return;
  color_ = color;
  update();
}
void ShapeBadge::setRotation(double radians) {
  if (radians == rotation_) return;
  rotation_ = radians;
  update();
}
void ShapeBadge::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
}
void ShapeBadge::setBorder(std::optional<ui::BorderSide> side) {
  if (side == border_) return;
  border_ = side;
  update();
}
void ShapeBadge::setChild(QWidget* child) {
  if (child_ == child) return;
  delete child_;
  child_ = child;
  if (child_) {
    child_->setParent(this);
    child_->show();
    resizeEvent(nullptr);
  }
}

QSizeF ShapeBadge::measure(const ui::BoxConstraints& c) const { return c.constrain(QSizeF(size_, size_)); }

namespace {

// A badge as it lands on the device: its path, size and turn in device
// pixels, where it falls inside a pixel, and its colours.
struct BadgeRasterKey {
  std::array<std::uint64_t, 11> words{};
  const QPainterPath* path = nullptr;
  bool operator==(const BadgeRasterKey&) const = default;
};
struct BadgeRasterHash {
  std::size_t operator()(const BadgeRasterKey& k) const {
    return ui::hashWords(k.words.data(), k.words.size()) ^ std::hash<const void*>{}(k.path);
  }
};
struct BadgeRaster {
  QImage image;
  QPoint origin;  // from the whole device pixel the badge starts in
};

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

ui::BoundedLru<BadgeRasterKey, BadgeRaster, BadgeRasterHash>& badgeRasters() {
  static ui::BoundedLru<BadgeRasterKey, BadgeRaster, BadgeRasterHash> cache(4u << 20);
  return cache;
}

}  // namespace

void ShapeBadge::dropKeptRasters() { badgeRasters().clear(); }

bool ShapeBadge::blitCached(QPainter& p, const QPainterPath& path, QPointF origin, QSizeF s) {
  // Only where the result is pixels and a blit composites as the fill would.
  const std::optional<ui::DevicePlace> place = ui::devicePlaceFor(p, origin);
  if (!place) return false;
  const double k = place->scale;
  if (!std::isfinite(k * s.width()) || !std::isfinite(k * s.height())) return false;
  BadgeRasterKey key;
  key.path = &path;
  const ui::BorderSide side = border_.value_or(ui::BorderSide::none());
  key.words = {bitsOf(k),
               bitsOf(s.width()),
               bitsOf(s.height()),
               bitsOf(rotation_),
               bitsOf(place->fraction.x()),
               bitsOf(place->fraction.y()),
               static_cast<std::uint64_t>(color_.toQColor().rgba64()),
               border_ ? static_cast<std::uint64_t>(side.color.toQColor().rgba64()) : std::uint64_t{0},
               bitsOf(border_ ? side.width : -1),
               bitsOf(border_ ? side.strokeAlign : 0),
               border_ ? static_cast<std::uint64_t>(side.style) + 1 : std::uint64_t{0}};
  // A badge whose turn or place changes paint after paint (a spinning
  // shape) would fill the table with pictures used once: drawn directly.
  if (lastPath_ && (lastLook_ != key.words || lastPath_ != key.path)) ++changedPaints_;
  else changedPaints_ = 0;
  lastLook_ = key.words;
  lastPath_ = key.path;
  if (changedPaints_ >= 2) return false;
  auto& cache = badgeRasters();
  const BadgeRaster* raster = cache.find(key);
  BadgeRaster r;
  if (!raster) {
    // The shape turned about its centre stays within the circle through
    // the square's corners; a border may stand outside it by its width.
    const double reach = k * (0.5 * std::hypot(s.width(), s.height()) + (border_ ? std::abs(side.width) * 2 : 0)) + 2;
    const QPointF centre = place->fraction + QPointF(k * s.width() / 2, k * s.height() / 2);
    const int left = static_cast<int>(std::floor(centre.x() - reach));
    const int top = static_cast<int>(std::floor(centre.y() - reach));
    const int right = static_cast<int>(std::ceil(centre.x() + reach));
    const int bottom = static_cast<int>(std::ceil(centre.y() + reach));
    if (right - left > 1024 || bottom - top > 1024) return false;
    QImage scratch(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
      QPainter lp(&scratch);
      lp.setTransform(QTransform(k, 0, 0, k, place->fraction.x() - left, place->fraction.y() - top));
      paintShapePath(lp, path, s, rotation_, color_, border_);
    }
    r.image = std::move(scratch);
    r.origin = QPoint(left, top);
    const std::size_t cost = static_cast<std::size_t>(r.image.sizeInBytes());
    cache.insert(key, r, cost);
    // One too large to keep is blitted this once all the same.
    raster = cache.find(key);
    if (!raster) raster = &r;
  }
  p.save();
  ui::shiftToDevicePixels(p, *place);
  p.drawImage(raster->origin, raster->image);
  p.restore();
  return true;
}

void ShapeBadge::paintEvent(QPaintEvent*) {
  if (!shape_) return;
  QPainter p(this);
  const QSizeF s(width() * scale_, height() * scale_);
  const QPointF origin((width() - s.width()) / 2, (height() - s.height()) / 2);
  const QPainterPath& path = shapePathOf(*shape_);
  // Painted again at the same size, turn and colours (every repaint of the
  // dashboard around it): the pixels kept from the last time.
  if (blitCached(p, path, origin, s)) return;
  p.translate(origin);
  paintShapePath(p, path, s, rotation_, color_, border_);
}

void ShapeBadge::resizeEvent(QResizeEvent* event) {
  if (event) ui::View::resizeEvent(event);
  if (!child_) return;
  const QSizeF cs = ui::measureWidget(child_, ui::BoxConstraints::loose(QSizeF(size())));
  child_->setGeometry(snapped(QRectF((width() - cs.width()) / 2, (height() - cs.height()) / 2, cs.width(), cs.height())));
}

}  // namespace quorvex::views
