/*
 * Paints a glyph at any stage between outlined and filled. paint() chooses the way: a translucent
 * colour or cut-out details go through an opaque off-screen layer, other glyphs through kept
 * pixels from blitCached, or through direct strokes when that declines. All of them draw with
 * paintGlyph, which floods the bodies, then handles details, then draws outlines and lines on top.
 * Rasters are shared by key, so whatever changes the pixels inside one has to be part of its key.
 */
#include "app/ui_toolkit/glyphs/glyph_painter.h"

#include "app/ui_toolkit/device_blit.h"
#include "app/ui_toolkit/glyphs/glyph_raster_cache.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kGrid = 24.0;
// Larger glyphs (illustrations) are painted each time rather than kept.
constexpr double kMaxCachedSide = 160.0;

QPen glyphStroke(const QColor& color, double width) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Draws `path` scaled by `k` about the centre of its bounds.
void glyphFillScaled(QPainter& p, const QPainterPath& path, const QColor& color, double k) {
  const QPointF c = path.boundingRect().center();
  p.save();
  p.translate(c);
  p.scale(k, k);
  p.translate(-c);
  p.fillPath(path, color);
  p.restore();
}

// Where `glyph` can put ink, in grid units: every part's outline, filled
// lines grown to the widest line, strokes half the widest line out.
QRectF glyphInkBounds(const Glyph& glyph) {
  QRectF ink;
  // The ratio a filled line reaches in paintGlyph at full fill, so these bounds hold for smaller
  // fills too. The two must change together.
  const double grow = GlyphStrokes::kLineMax / GlyphStrokes::kOutline;
  for (const GlyphShapePtr& part : glyph.parts) {
    QRectF r = part->path().controlPointRect();
    // An empty path has to be skipped, or the margin added below would count as ink around the
    // grid's origin.
    if (part->path().isEmpty()) continue;
    if (part->filled()) {
      const QPointF c = r.center();
      r = QRectF(c - (c - r.topLeft()) * grow, c + (r.bottomRight() - c) * grow);
    }
    const double m = GlyphStrokes::kLineMax / 2;
    ink = ink.united(r.adjusted(-m, -m, m, m));
  }
  return ink;
}

// The smallest rectangle holding every pixel with some alpha.
QRect inkedRect(const QImage& image) {
  // The edges start inside out so that the first inked pixel sets them all; bottom still at -1
  // means none was found. Rows are read as QRgb, so the image must have 32-bit pixels.
  int top = image.height(), bottom = -1, left = image.width(), right = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Alpha is left out because the pixels are drawn opaque: the layer way applies it when
// compositing. A non-finite fill becomes 0, as in paintGlyph; a NaN in the key would not even
// equal itself.
GlyphRasterKey glyphKey(GlyphRasterKey::Kind kind, const GlyphPtr& glyph, double fill, const Color& color) {
  GlyphRasterKey key;
  key.glyph = glyph;
  key.kind = kind;
  key.fill = std::isfinite(fill) ? fill : 0.0;
  key.red = color.red;
  key.green = color.green;
  key.blue = color.blue;
  return key;
}

}  // namespace

double GlyphStrokes::lineWidth(double fill) {
  const double f = std::isfinite(fill) ? std::clamp(fill, 0.0, 1.0) : 0.0;
  return kOutline + (kLineMax - kOutline) * f;
}

// The stroke is centred on the outline and clipped to the shape, so only its inner half shows,
// hence the doubling. For a smaller side of 20, fill 0.5 gives 10.9, which reaches 5.45 inwards;
// fill 1 gives 20, which reaches the middle.
double GlyphStrokes::floodWidth(double minSide, double fill) { return ((minSide / 2 - 0.9) * fill + 0.9) * 2; }

double GlyphStrokes::detailAmount(double fill) { return knocked(fill) ? (fill - 0.5) / 0.5 : 1 - fill / 0.5; }

// Cut-outs are drawn in Clear mode, which on the target itself would also erase what lies behind
// the glyph.
bool GlyphPainter::needsLayer() const {
  return color_.alpha < 1 || (GlyphStrokes::knocked(fill_) && GlyphStrokes::detailAmount(fill_) > 0);
}

int GlyphPainter::paintGlyph(QPainter& p, int only) const {
  if (!glyph_) return 0;
  const double fill = std::isfinite(fill_) ? fill_ : 0.0;
  const QColor solid = color_.withAlpha(1).toQColor();
  const bool knocked = GlyphStrokes::knocked(fill);
  const double c = GlyphStrokes::detailAmount(fill);
  const double w = GlyphStrokes::lineWidth(fill);
  // Each fill or stroke is one step; `only` picks one of them.
  int step = 0;
  // Has to be called once for each step that exists at this fill, drawn or not, and after the
  // tests that rule a step out. That keeps the numbering the same from pass to pass and makes the
  // returned count right whatever `only` is.
  const auto take = [&] {
    const bool mine = only < 0 || step == only;
    ++step;
    return mine;
  };

  for (const GlyphShapePtr& part : glyph_->parts) {
    if (part->role() != GlyphRole::body) continue;
    const QPainterPath path = part->path();
    if (fill <= 0) continue;
    if (!take()) continue;
    if (fill >= 1) {
      p.fillPath(path, solid);
      continue;
    }
    const QRectF b = path.boundingRect();
    p.save();
    // Keeps the inner half of the wide stroke, so the colour grows from the outline towards the
    // middle. Intersecting respects a clip the painter already has.
    p.setClipPath(path, Qt::IntersectClip);
    p.strokePath(path, glyphStroke(solid, GlyphStrokes::floodWidth(std::min(b.width(), b.height()), fill)));
    p.restore();
  }
  // Knocked details erase the flood beneath them, so they must follow it; outlines and lines come
  // afterwards and stay whole.
  if (c > 0) {
    for (const GlyphShapePtr& part : glyph_->parts) {
      if (part->role() != GlyphRole::detail) continue;
      if (!take()) continue;
      p.save();
      p.setCompositionMode(knocked ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
      if (part->filled()) {
        glyphFillScaled(p, part->path(), solid, c);
      } else {
        p.strokePath(part->path(), glyphStroke(solid, GlyphStrokes::kOutline * c));
      }
      p.restore();
    }
  }
  // Body outlines keep their width at every fill, while lines thicken with it. A filled line has
  // no stroke to widen, so its shape is scaled by the same ratio.
  for (const GlyphShapePtr& part : glyph_->parts) {
    const GlyphRole role = part->role();
    if (role == GlyphRole::detail) continue;
    if (!take()) continue;
    if (role == GlyphRole::line && part->filled()) {
      glyphFillScaled(p, part->path(), solid, w / GlyphStrokes::kOutline);
    } else if (part->filled()) {
      p.fillPath(part->path(), solid);
    } else {
      p.strokePath(part->path(), glyphStroke(solid, role == GlyphRole::line ? w : GlyphStrokes::kOutline));
    }
  }
  return step;
}

// True means the glyph is dealt with, even if it has no ink; false sends paint() to direct
// strokes. The sub-pixel offset is part of the key, since the same glyph half a pixel further on
// has different edge pixels.
bool GlyphPainter::blitCached(QPainter& painter, double s) const {
  GlyphRasterCache& cache = GlyphRasterCache::instance();
  if (!glyph_ || !cache.enabled()) return false;
  // Only where the result is pixels and a blit composites as the strokes
  // would.
  const std::optional<DevicePlace> place = devicePlaceFor(painter);
  if (!place) return false;
  // Size 24 at device scale 2 gives a side of 48 and k = 2, device pixels per grid unit.
  const double side = s * place->scale;
  if (!(side <= kMaxCachedSide)) return false;
  const double k = place->scale * (s / kGrid);
  if (!std::isfinite(k)) return false;
  GlyphRasterKey key = glyphKey(GlyphRasterKey::Kind::direct, glyph_, fill_, color_);
  key.scale = k;
  key.dx = place->fraction.x();
  key.dy = place->fraction.y();
  const GlyphRaster raster = cache.get(key, [&] {
    GlyphRaster r;
    const QRectF ink = glyphInkBounds(*glyph_);
    if (ink.isEmpty()) return r;
    // One pixel of room on each side for the antialiased edge.
    const int left = static_cast<int>(std::floor(key.dx + k * ink.left())) - 1;
    // Rounded outwards on all sides: with k = 2 and an offset of 0.25, ink from 2 to 22 covers
    // 4.25 to 44.25 and gets pixels 3 to 46.
    const int top = static_cast<int>(std::floor(key.dy + k * ink.top())) - 1;
    const int right = static_cast<int>(std::ceil(key.dx + k * ink.right())) + 1;
    const int bottom = static_cast<int>(std::ceil(key.dy + k * ink.bottom())) + 1;
    // A piece per step, each blitted over the last as its fill or stroke
    // would have been blended: one picture of them all would round the
    // edges where steps overlap otherwise.
    QImage scratch(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
    // The number of steps is known only from paintGlyph's result, so one extra pass draws nothing
    // and ends the loop: three steps take four passes. Visible cut-outs do not come this way, as
    // needsLayer() holds for them; a separate piece could not erase the ones before it.
    for (int step = 0;; ++step) {
      scratch.fill(Qt::transparent);
      int steps = 0;
      {
        // The painter lives in its own block so that it has finished before the image is read.
        QPainter lp(&scratch);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setTransform(QTransform(k, 0, 0, k, key.dx - left, key.dy - top));
        steps = paintGlyph(lp, step);
      }
      if (step >= steps) break;
      const QRect inked = inkedRect(scratch);
      // Trimmed to the inked pixels, with the trimmed offset added to the origin so the piece
      // still lands in place.
      if (!inked.isEmpty()) r.pieces.push_back({scratch.copy(inked), QPoint(left, top) + inked.topLeft()});
    }
    return r;
  });
  if (raster.pieces.empty()) return true;
  painter.save();
  shiftToDevicePixels(painter, *place);
  for (const GlyphRaster::Piece& piece : raster.pieces) painter.drawImage(piece.origin, piece.image);
  painter.restore();
  return true;
}

// Uses the shorter side, from the top left: 20 × 30 draws a 20 × 20 glyph at the origin. The
// result is true only when the layer was used.
bool GlyphPainter::paint(QPainter& painter, QSizeF size) const {
  const double s = std::min(size.width(), size.height());
  if (!(s > 0) || !std::isfinite(s)) return false;
  const bool layer = needsLayer();
  if (!layer) {
    if (blitCached(painter, s)) return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(s / kGrid, s / kGrid);
    paintGlyph(painter);
    painter.restore();
    return false;
  }
  // Drawn opaque once and composited at the colour's alpha, so overlapping
  // parts do not darken each other and cut-outs clear only the glyph.
  const QTransform& world = painter.worldTransform();
  // The length of each transformed axis, so a rotation does not change it; the larger one keeps
  // the layer sharp under uneven scaling. Size 24 at pixel ratio 1.5 and zoom 1.1 gives 39.6, so
  // 40 pixels.
  const double zoom = std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
  const double dpr = (painter.device() ? painter.device()->devicePixelRatioF() : 1.0) * (zoom > 0 ? zoom : 1.0);
  const int px = std::max(1, static_cast<int>(std::ceil(s * dpr)));
  GlyphRasterKey key = glyphKey(GlyphRasterKey::Kind::layer, glyph_, fill_, color_);
  // Here the scale is a side in pixels, while direct rasters store pixels per grid unit; the kind
  // in the key keeps the two apart.
  key.scale = px;
  const auto make = [&] {
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter lp(&image);
      lp.setRenderHint(QPainter::Antialiasing);
      lp.scale(px / kGrid, px / kGrid);
      paintGlyph(lp);
    }
    GlyphRaster r;
    r.pieces.push_back({std::move(image), QPoint()});
    return r;
  };
  const GlyphRaster raster = px <= kMaxCachedSide ? GlyphRasterCache::instance().get(key, make) : make();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Multiplied with the painter's own opacity, so a fade set by the caller still counts.
  painter.setOpacity(painter.opacity() * std::clamp<double>(color_.alpha, 0.0, 1.0));
  if (!raster.pieces.empty()) painter.drawImage(QRectF(0, 0, s, s), raster.pieces.front().image);
  painter.restore();
  return true;
}

}  // namespace quorvex::ui
