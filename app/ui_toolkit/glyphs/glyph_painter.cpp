#include "app/ui_toolkit/glyphs/glyph_painter.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {
namespace {

constexpr double kGrid = 24.0;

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

}  // namespace

double GlyphStrokes::lineWidth(double fill) {
  const double f = std::isfinite(fill) ? std::clamp(fill, 0.0, 1.0) : 0.0;
  return kOutline + (kLineMax - kOutline) * f;
}

double GlyphStrokes::floodWidth(double minSide, double fill) { return ((minSide / 2 - 0.9) * fill + 0.9) * 2; }

double GlyphStrokes::detailAmount(double fill) { return knocked(fill) ? (fill - 0.5) / 0.5 : 1 - fill / 0.5; }

bool GlyphPainter::needsLayer() const {
  return color_.alpha < 1 || (GlyphStrokes::knocked(fill_) && GlyphStrokes::detailAmount(fill_) > 0);
}

void GlyphPainter::paintGlyph(QPainter& p) const {
  if (!glyph_) return;
  const double fill = std::isfinite(fill_) ? fill_ : 0.0;
  const QColor solid = color_.withAlpha(1).toQColor();
  const bool knocked = GlyphStrokes::knocked(fill);
  const double c = GlyphStrokes::detailAmount(fill);
  const double w = GlyphStrokes::lineWidth(fill);

  for (const GlyphShapePtr& part : glyph_->parts) {
    if (part->role() != GlyphRole::body) continue;
    const QPainterPath path = part->path();
    if (fill <= 0) continue;
    if (fill >= 1) {
      p.fillPath(path, solid);
      continue;
    }
    const QRectF b = path.boundingRect();
    p.save();
    p.setClipPath(path, Qt::IntersectClip);
    p.strokePath(path, glyphStroke(solid, GlyphStrokes::floodWidth(std::min(b.width(), b.height()), fill)));
    p.restore();
  }
  if (c > 0) {
    for (const GlyphShapePtr& part : glyph_->parts) {
      if (part->role() != GlyphRole::detail) continue;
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
  for (const GlyphShapePtr& part : glyph_->parts) {
    const GlyphRole role = part->role();
    if (role == GlyphRole::detail) continue;
    if (role == GlyphRole::line && part->filled()) {
      glyphFillScaled(p, part->path(), solid, w / GlyphStrokes::kOutline);
    } else if (part->filled()) {
      p.fillPath(part->path(), solid);
    } else {
      p.strokePath(part->path(), glyphStroke(solid, role == GlyphRole::line ? w : GlyphStrokes::kOutline));
    }
  }
}

bool GlyphPainter::paint(QPainter& painter, QSizeF size) const {
  const double s = std::min(size.width(), size.height());
  if (!(s > 0) || !std::isfinite(s)) return false;
  const bool layer = needsLayer();
  if (!layer) {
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
  const double zoom = std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
  const double dpr = (painter.device() ? painter.device()->devicePixelRatioF() : 1.0) * (zoom > 0 ? zoom : 1.0);
  const int px = std::max(1, static_cast<int>(std::ceil(s * dpr)));
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter lp(&image);
    lp.setRenderHint(QPainter::Antialiasing);
    lp.scale(px / kGrid, px / kGrid);
    paintGlyph(lp);
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(painter.opacity() * std::clamp<double>(color_.alpha, 0.0, 1.0));
  painter.drawImage(QRectF(0, 0, s, s), image);
  painter.restore();
  return true;
}

}  // namespace quorvex::ui
