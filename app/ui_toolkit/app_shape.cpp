#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/app_shape_cache.h"
#include "app/ui_toolkit/bounded_caches.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvex::ui {
namespace {

// Side / radius ratio, exponent n and joint factor k (t = 1 - 1/k) of the
// octant fit; ratios in between are interpolated linearly.
struct OctantRow {
  double ratio, n, k;
};
constexpr OctantRow kOctantRows[11] = {
    {2.0, 2.0, 1.13276676},        {2.1, 2.18349805, 1.20311921}, {2.2, 2.33888662, 1.28698796},
    {2.3, 2.48660575, 1.36351941}, {2.4, 2.62226596, 1.44717976}, {2.5, 2.7514899, 1.53385819},
    {3.0, 3.36298265, 1.98288283}, {3.5, 4.08649929, 2.23811846}, {4.0, 4.85481134, 2.47563463},
    {4.5, 5.62945551, 2.72948597}, {5.0, 6.43023796, 2.98020421},
};
// 1 - 1/sqrt(2): where a circular corner of radius r meets the diagonal.
constexpr double kDiagonalShare = 0.2928932188134524;

qreal saneRadius(qreal r, qreal limit) {
  if (!std::isfinite(r) || r <= 0) return 0;
  return std::min(r, limit);
}

// One cubic piece of a quadrant's outline, in a frame at the rectangle's
// centre with y pointing toward the top edge.
struct ShapeCubic {
  QPointF p0, c1, c2, p3;
};

// The superellipse y(x) = a (1 - (x/a)^n)^(1/n) from x0 to x1 as Hermite
// cubics; pieces crowd toward the joint, where the curve bends most.
void appendSuperellipse(std::vector<ShapeCubic>& out, double a, double n, double x1) {
  const auto y = [&](double x) { return a * std::pow(std::max(0.0, 1 - std::pow(x / a, n)), 1 / n); };
  const auto slope = [&](double x) {
    const double u = x / a;
    const double rest = std::max(1e-12, 1 - std::pow(u, n));
    return -std::pow(u, n - 1) * std::pow(rest, 1 / n - 1);
  };
  constexpr int kPieces = 5;
  double xa = 0;
  for (int i = 1; i <= kPieces; ++i) {
    const double s = 1.0 - static_cast<double>(i) / kPieces;
    const double xb = x1 * (1 - s * s);
    const double dx = (xb - xa) / 3;
    const QPointF p0(xa, y(xa)), p3(xb, y(xb));
    // Handles held at the edge keep the nearly flat middle from bulging
    // past it.
    const QPointF c1 = p0 + QPointF(dx, dx * slope(xa)), c2 = p3 - QPointF(dx, dx * slope(xb));
    out.push_back({p0, QPointF(c1.x(), std::min(c1.y(), a)), QPointF(c2.x(), std::min(c2.y(), a)), p3});
    xa = xb;
  }
}

// The circular arc about `c` from `from` to `to` (the shorter way), as
// cubics of at most a quarter turn each.
void appendArc(std::vector<ShapeCubic>& out, QPointF c, double radius, QPointF from, QPointF to) {
  const double a0 = std::atan2(from.y() - c.y(), from.x() - c.x());
  double sweep = std::atan2(to.y() - c.y(), to.x() - c.x()) - a0;
  if (sweep > M_PI) sweep -= 2 * M_PI;
  if (sweep <= -M_PI) sweep += 2 * M_PI;
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (M_PI / 2))));
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
  QPointF p0 = from;
  for (int i = 1; i <= pieces; ++i) {
    const double t0 = a0 + step * (i - 1), t1 = a0 + step * i;
    const QPointF p3 = i == pieces ? to : c + QPointF(std::cos(t1), std::sin(t1)) * radius;
    out.push_back({p0, p0 + QPointF(-std::sin(t0), std::cos(t0)) * k, p3 - QPointF(-std::sin(t1), std::cos(t1)) * k, p3});
    p0 = p3;
  }
}

// The top-right quadrant of a rectangle of half size (hw, hh) with corner
// radius r, from the top edge's middle to the right edge's middle; an empty
// list for a sharp corner.
std::vector<ShapeCubic> shapeQuadrant(double hw, double hh, double r) {
  std::vector<ShapeCubic> out;
  const SuperellipseOctant top = superellipseOctant(hw, r), side = superellipseOctant(hh, r);
  if (top.isDegenerate() || side.isDegenerate()) return out;
  // Both squares share the diagonal y = x - c, so their arcs meet on it.
  const double c = hw - hh;
  const auto topToFrame = [c](QPointF p) { return QPointF(p.x(), p.y() - c); };
  const auto sideToFrame = [c](QPointF p) { return QPointF(c + p.y(), p.x()); };
  std::vector<ShapeCubic> topPart, sidePart;
  appendSuperellipse(topPart, hw, top.n, top.joint.x());
  const double bt = hw - r * kDiagonalShare, bs = hh - r * kDiagonalShare;
  appendArc(topPart, top.center, top.radius, top.joint, QPointF(bt, bt));
  appendSuperellipse(sidePart, hh, side.n, side.joint.x());
  appendArc(sidePart, side.center, side.radius, side.joint, QPointF(bs, bs));
  for (const ShapeCubic& s : topPart) out.push_back({topToFrame(s.p0), topToFrame(s.c1), topToFrame(s.c2), topToFrame(s.p3)});
  for (auto it = sidePart.rbegin(); it != sidePart.rend(); ++it)
    out.push_back({sideToFrame(it->p3), sideToFrame(it->c2), sideToFrame(it->c1), sideToFrame(it->p0)});
  return out;
}

}  // namespace

OctantFit octantFit(double ratio) {
  constexpr OctantRow last = kOctantRows[10];
  if (std::isnan(ratio)) ratio = kOctantRows[0].ratio;
  if (ratio > last.ratio) {
    const double n = last.n + 1.559599389 * (ratio - last.ratio);
    const double t = 1 - 1 / (last.k + 0.522807185 * (ratio - last.ratio));
    return {n, t};
  }
  int i = 9;
  for (int j = 0; j <= 9; ++j) {
    if (ratio <= kOctantRows[j + 1].ratio) {
      i = j;
      break;
    }
  }
  const OctantRow& lo = kOctantRows[i];
  const OctantRow& hi = kOctantRows[i + 1];
  // Below 2.0 the first row holds.
  double f = (ratio - lo.ratio) / (hi.ratio - lo.ratio);
  if (!(f >= 0)) f = 0;
  const double n = lo.n + (hi.n - lo.n) * f;
  const double k = lo.k + (hi.k - lo.k) * f;
  return {n, 1 - 1 / k};
}

SuperellipseOctant superellipseOctant(double a, double r) {
  if (!std::isfinite(a) || !std::isfinite(r) || r <= 0.001 || a <= 0) return {};
  const OctantFit fit = octantFit(2 * a / r);
  const double n = fit.n, t = fit.t;
  const QPointF joint(t * a, a * std::pow(1 - std::pow(t, n), 1 / n));
  const double h = std::pow(joint.x() / joint.y(), n - 1);
  const double b = a - r * kDiagonalShare;
  const double p = (joint.x() - h * joint.y()) / (1 - h);
  const double radius = (b - p) * std::sqrt(2.0);
  const QPointF m = QPointF(b, b) - joint;
  const double len = std::hypot(m.x(), m.y());
  const QPointF mid = (joint + QPointF(b, b)) / 2;
  const double away = std::sqrt(std::max(0.0, radius * radius - len * len / 4));
  const QPointF center = len > 0 ? mid + QPointF(m.y(), -m.x()) / len * away : mid;
  return {center, joint, n, radius};
}


BorderSide BorderSide::lerp(const BorderSide& a, const BorderSide& b, double t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  const qreal w = std::max<qreal>(0, a.width + (b.width - a.width) * t);
  const qreal align = a.strokeAlign + (b.strokeAlign - a.strokeAlign) * t;
  if (a.style == b.style) return {Color::lerp(a.color, b.color, t), w, a.style, align};
  // One of them paints nothing: fade the painting one's colour out.
  const BorderSide& painted = a.style == BorderStyle::none ? b : a;
  const Color from = a.style == BorderStyle::none ? painted.color.opacity0() : a.color;
  const Color to = b.style == BorderStyle::none ? painted.color.opacity0() : b.color;
  return {Color::lerp(from, to, t), w, BorderStyle::solid, align};
}

QPainterPath buildRoundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii) {
  QPainterPath path;
  if (!(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()) ||
      !std::isfinite(rect.left()) || !std::isfinite(rect.top()))
    return path;
  const qreal hw = rect.width() / 2, hh = rect.height() / 2;
  const qreal limit = std::min(hw, hh);
  const QPointF centre = rect.center();
  // Clockwise on screen from the top edge's middle. Each corner is the
  // top-right quadrant mirrored; mirrored once, it is walked backwards.
  struct Corner {
    qreal radius;
    qreal sx, sy;
    bool reversed;
    QPointF sharp;
  };
  const Corner corners[4] = {
      {saneRadius(radii.topRight, limit), 1, -1, false, rect.topRight()},
      {saneRadius(radii.bottomRight, limit), 1, 1, true, rect.bottomRight()},
      {saneRadius(radii.bottomLeft, limit), -1, 1, false, rect.bottomLeft()},
      {saneRadius(radii.topLeft, limit), -1, -1, true, rect.topLeft()},
  };
  path.moveTo(centre.x(), rect.top());
  for (const Corner& k : corners) {
    const auto place = [&](QPointF p) { return QPointF(centre.x() + k.sx * p.x(), centre.y() + k.sy * p.y()); };
    const std::vector<ShapeCubic> parts = shapeQuadrant(hw, hh, k.radius);
    const QPointF end = place(k.reversed ? QPointF(0, hh) : QPointF(hw, 0));
    if (parts.empty()) {
      path.lineTo(k.sharp);
      path.lineTo(end);
      continue;
    }
    if (!k.reversed) {
      for (const ShapeCubic& s : parts) path.cubicTo(place(s.c1), place(s.c2), place(s.p3));
    } else {
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) path.cubicTo(place(it->c2), place(it->c1), place(it->p0));
    }
  }
  path.closeSubpath();
  return path;
}

namespace {

// Every card, row and popup asks for its outline on each paint, and a
// resize or scroll repaints many of one size: the curve fit (a few dozen
// pow calls a corner) is done once per exact input. Keys are the inputs'
// bits, so a hit is the very path a fresh build would give.
struct OutlineKey {
  std::uint64_t v[8];
  bool operator==(const OutlineKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

struct OutlineKeyHash {
  std::size_t operator()(const OutlineKey& k) const { return hashWords(k.v, 8); }
};

thread_local bool shapeCachesOn = true;

struct OutlineCache {
  static constexpr std::size_t kCapacity = 96;
  BoundedLru<OutlineKey, QPainterPath, OutlineKeyHash> paths{kCapacity};  // one an entry
  std::uint64_t built = 0;
};

// Per thread: painting into images may happen off the GUI thread.
OutlineCache& outlineCache() {
  thread_local OutlineCache cache;
  return cache;
}

}  // namespace

QPainterPath roundedSuperellipsePath(const QRectF& rect, const CornerRadii& radii) {
  const OutlineKey key{{std::bit_cast<std::uint64_t>(rect.x()), std::bit_cast<std::uint64_t>(rect.y()),
                        std::bit_cast<std::uint64_t>(rect.width()), std::bit_cast<std::uint64_t>(rect.height()),
                        std::bit_cast<std::uint64_t>(radii.topLeft), std::bit_cast<std::uint64_t>(radii.topRight),
                        std::bit_cast<std::uint64_t>(radii.bottomRight), std::bit_cast<std::uint64_t>(radii.bottomLeft)}};
  OutlineCache& cache = outlineCache();
  if (!shapeCachesOn) {
    ++cache.built;
    return buildRoundedSuperellipsePath(rect, radii);
  }
  if (const QPainterPath* kept = cache.paths.find(key)) return *kept;
  QPainterPath path = buildRoundedSuperellipsePath(rect, radii);
  ++cache.built;
  cache.paths.insert(key, path, 1);
  return path;
}

std::uint64_t roundedSuperellipsePathsBuilt() { return outlineCache().built; }
void setShapeCachesEnabled(bool enabled) { shapeCachesOn = enabled; }
bool shapeCachesEnabled() { return shapeCachesOn; }

QPainterPath RoundedSuperellipseBorder::outerPath(const QRectF& rect) const {
  return roundedSuperellipsePath(rect, radii);
}

void RoundedSuperellipseBorder::paint(QPainter& painter, const QRectF& rect) const {
  if (!side.paints() || side.color.alpha <= 0) return;
  // The stroke's centre line sits at (align + 1) / 2 × width outside the
  // outline: -1 puts the stroke just inside, 2 leaves a one-width gap.
  const qreal w = side.width;
  const qreal out = (side.strokeAlign + 1.0) / 2.0 * w - w / 2.0;
  const QRectF centre = rect.adjusted(-out, -out, out, out);
  auto grow = [out](qreal v) { return v > 0 ? std::max<qreal>(0, v + out) : 0; };
  const CornerRadii r{grow(radii.topLeft), grow(radii.topRight), grow(radii.bottomRight), grow(radii.bottomLeft)};
  const QPainterPath p = roundedSuperellipsePath(centre, r);
  if (p.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  QPen pen(side.color.toQColor(), w);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawPath(p);
  painter.restore();
}

}  // namespace quorvex::ui

namespace quorvex::ui {

namespace {

ShapeMasks buildRoundedShapeMasks(const QSize& size, const CornerRadii& radii);

// A resize sets a card's masks again, often at a size it had a moment ago
// (one layout pass measures and places more than once): the last few are
// kept per exact size and radii.
struct MaskKey {
  int w, h;
  std::uint64_t r[4];
  bool operator==(const MaskKey& o) const { return w == o.w && h == o.h && std::memcmp(r, o.r, sizeof r) == 0; }
};

struct MaskKeyHash {
  std::size_t operator()(const MaskKey& k) const {
    const std::uint64_t words[5] = {(static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.w)) << 32) |
                                        static_cast<std::uint32_t>(k.h),
                                    k.r[0], k.r[1], k.r[2], k.r[3]};
    return hashWords(words, 5);
  }
};

using MaskCache = BoundedLru<MaskKey, ShapeMasks, MaskKeyHash>;

MaskCache& maskCache() {
  thread_local MaskCache cache(32);  // one an entry
  return cache;
}

}  // namespace

ShapeMasks roundedShapeMasks(const QSize& size, const CornerRadii& radii) {
  if (!shapeCachesEnabled()) return buildRoundedShapeMasks(size, radii);
  const MaskKey key{size.width(), size.height(),
                    {std::bit_cast<std::uint64_t>(radii.topLeft), std::bit_cast<std::uint64_t>(radii.topRight),
                     std::bit_cast<std::uint64_t>(radii.bottomRight), std::bit_cast<std::uint64_t>(radii.bottomLeft)}};
  MaskCache& cache = maskCache();
  if (const ShapeMasks* kept = cache.find(key)) return *kept;
  ShapeMasks masks = buildRoundedShapeMasks(size, radii);
  cache.insert(key, masks, 1);
  return masks;
}

namespace {

ShapeMasks buildRoundedShapeMasks(const QSize& size, const CornerRadii& radii) {
  ShapeMasks masks;
  if (size.isEmpty()) return masks;
  const QRect all(QPoint(0, 0), size);
  masks.outer = masks.inner = QRegion(all);
  const QPainterPath path = roundedSuperellipsePath(QRectF(all), radii);
  const double limit = std::min(size.width(), size.height()) / 2.0;
  const double corner[4] = {radii.topLeft, radii.topRight, radii.bottomRight, radii.bottomLeft};
  for (int k = 0; k < 4; ++k) {
    const double r = std::min(corner[k], limit);
    if (!(r > 0)) continue;
    // The curve leaves the straight edge a little beyond the radius.
    const int side = std::min({static_cast<int>(std::ceil(r * 1.3)) + 2, size.width(), size.height()});
    const QRect square(k == 1 || k == 2 ? size.width() - side : 0, k >= 2 ? size.height() - side : 0, side, side);
    // The corner's coverage, as the painter's anti-aliasing gives it.
    QImage coverage(side, side, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
      QPainter p(&coverage);
      p.setRenderHint(QPainter::Antialiasing);
      p.translate(-QPointF(square.topLeft()));
      p.fillPath(path, Qt::black);
    }
    QRegion touched, covered;
    for (int y = 0; y < side; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
      int firstTouched = -1, lastTouched = -1, firstCovered = -1, lastCovered = -1;
      for (int x = 0; x < side; ++x) {
        const int a = qAlpha(row[x]);
        if (a > 0) {
          if (firstTouched < 0) firstTouched = x;
          lastTouched = x;
        }
        if (a == 255) {
          if (firstCovered < 0) firstCovered = x;
          lastCovered = x;
        }
      }
      // A corner of a convex shape covers one run per row.
      if (firstTouched >= 0) touched += QRect(square.left() + firstTouched, square.top() + y, lastTouched - firstTouched + 1, 1);
      if (firstCovered >= 0) covered += QRect(square.left() + firstCovered, square.top() + y, lastCovered - firstCovered + 1, 1);
    }
    masks.outer = masks.outer.subtracted(QRegion(square)).united(touched);
    masks.inner = masks.inner.subtracted(QRegion(square)).united(covered);
  }
  return masks;
}

}  // namespace

}  // namespace quorvex::ui
