#include "app/ui_toolkit/glass/liquid_glass_rim.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace quorvex::ui {
namespace {

struct RimBand {
  double depth, lit, width;
};
constexpr RimBand kRimBands[9] = {
    {0, 1.0, 1.0 / 3},          {1.0 / 3, 0.7, 1.0 / 3},    {2.0 / 3, 0.47, 1.0 / 3},
    {1, 0.18, 2.0 / 3},         {5.0 / 3, 0.12, 2.0 / 3},   {7.0 / 3, 0.085, 2.0 / 3},
    {3, 0.065, 2.0 / 3},        {11.0 / 3, 0.045, 2.0 / 3}, {13.0 / 3, 0.035, 2.0 / 3},
};

struct RimTurnPoint {
  double along, down, lit;
};
constexpr RimTurnPoint kRimTurnPoints[6] = {
    {1.53, 0, 0.68}, {1.0, 0, 0.48}, {0.3, 0.3, 0.38}, {0, 1.0, 0.17}, {0, 1.5, 0.07}, {0, 2.0, 0.03},
};

double rimUnit(double v) { return std::isfinite(v) ? v : 0.0; }

// The rounded superellipse of `rect` moved inward by `by` (outward when
// negative), its radius following.
QPainterPath rimInset(const QRectF& rect, double radius, double by) {
  const QRectF r = rect.adjusted(by, by, -by, -by);
  if (!(r.width() > 0) || !(r.height() > 0)) return {};
  return roundedSuperellipsePath(r, AppRadius::all(std::max(0.0, radius - by)));
}

}  // namespace

LiquidGlassRim LiquidGlassRim::scale(double t) const {
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  return {lineEnd * t, lineQuarter * t, lineMiddle * t, shine * t};
}

std::size_t LiquidGlassRim::hash() const {
  std::size_t seed = 0;
  for (double v : {lineEnd, lineQuarter, lineMiddle, shine})
    seed ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

LiquidGlassRim LiquidGlassRim::sane() const {
  return {rimUnit(lineEnd), rimUnit(lineQuarter), rimUnit(lineMiddle), rimUnit(shine)};
}

double rimRoundOf(QSizeF size, double radius) {
  const double limit = std::max(0.0, std::min(size.width(), size.height()) / 2);
  if (std::isnan(radius)) return 0;
  return std::clamp(radius, 0.0, limit);
}

std::array<std::pair<double, double>, 8> rimTurns(QSizeF size, double r) {
  std::array<std::pair<double, double>, 8> out{};
  out[0] = {0.0, 1.0};
  const double hw = size.width() / 2, hh = size.height() / 2;
  for (int i = 0; i < 6; ++i) {
    const double x = std::min(kRimTurnPoints[i].along * r, hw);
    const double y = std::min(kRimTurnPoints[i].down * r, hh);
    const double angle = std::max(std::atan2(hw - x, hh - y), out[static_cast<std::size_t>(i)].first);
    out[static_cast<std::size_t>(i + 1)] = {angle, kRimTurnPoints[i].lit};
  }
  out[7] = {M_PI / 2, 0.0};
  return out;
}

std::array<std::pair<double, double>, 29> rimSweepStops(QSizeF size, double r) {
  const auto t = rimTurns(size, r);
  std::array<std::pair<double, double>, 29> out{};
  std::size_t k = 0;
  constexpr double tau = 2 * M_PI;
  for (int i = 7; i >= 0; --i) out[k++] = {(M_PI / 2 - t[i].first) / tau, t[i].second};
  for (int i = 1; i <= 7; ++i) out[k++] = {(M_PI / 2 + t[i].first) / tau, t[i].second};
  for (int i = 6; i >= 0; --i) out[k++] = {(3 * M_PI / 2 - t[i].first) / tau, t[i].second};
  for (int i = 1; i <= 7; ++i) out[k++] = {(3 * M_PI / 2 + t[i].first) / tau, t[i].second};
  return out;
}

void LiquidGlassRim::paintLine(QPainter& painter, const QRectF& rect, double radius) const {
  if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) return;
  const LiquidGlassRim s = sane();
  const double r = rimRoundOf(rect.size(), radius);
  const QPainterPath shape = rimInset(rect, r, -0.335);
  const double a = std::min(r / rect.width(), 0.4);
  QLinearGradient g(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
  const auto black = [](double alpha) { return kBlack.withAlpha(alpha).toQColor(); };
  g.setColorAt(0, black(s.lineEnd));
  g.setColorAt(a / 4, black(s.lineQuarter));
  g.setColorAt(a, black(s.lineMiddle));
  g.setColorAt(1 - a, black(s.lineMiddle));
  g.setColorAt(1 - a / 4, black(s.lineQuarter));
  g.setColorAt(1, black(s.lineEnd));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(g), 0.67));
  painter.drawPath(shape);
  painter.restore();
}

void LiquidGlassRim::paintShine(QPainter& painter, const QRectF& rect, double radius) const {
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  const LiquidGlassRim s = sane();
  if (!(s.shine > 0)) return;
  const double r = rimRoundOf(rect.size(), radius);
  const auto stops = rimSweepStops(rect.size(), r);
  // Qt's conical gradient turns counter-clockwise on screen: position p of
  // the clockwise sweep is 1 - p there.
  std::vector<std::pair<double, double>> ccw;
  ccw.reserve(stops.size());
  for (const auto& [p, lit] : stops) ccw.push_back({1 - p, lit});
  std::stable_sort(ccw.begin(), ccw.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setCompositionMode(QPainter::CompositionMode_Plus);
  for (const RimBand& band : kRimBands) {
    QPainterPath ring = rimInset(rect, r, band.depth);
    if (ring.isEmpty()) break;
    ring.addPath(rimInset(rect, r, band.depth + band.width));
    ring.setFillRule(Qt::OddEvenFill);
    QConicalGradient g(rect.center(), 0);
    double last = -1;
    for (const auto& [p, lit] : ccw) {
      // A repeated position is a hard step: keep both colours apart.
      const double at = std::clamp(p <= last ? last + 1e-6 : p, 0.0, 1.0);
      g.setColorAt(at, kWhite.withAlpha(std::min(1.0, s.shine * band.lit * lit)).toQColor());
      last = at;
    }
    painter.setBrush(QBrush(g));
    painter.drawPath(ring);
  }
  painter.restore();
}

ShineValues LiquidGlassRim::uniforms(QSizeF size, double radius) const {
  const LiquidGlassRim s = sane();
  const auto t = rimTurns(size, rimRoundOf(size, radius));
  ShineValues out{};
  for (int i = 0; i < 8; ++i) {
    out[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(i)].first;
    out[static_cast<std::size_t>(8 + i)] = s.shine * t[static_cast<std::size_t>(i)].second;
  }
  for (int i = 0; i < 12; ++i) {
    const RimBand& b = kRimBands[std::min(i, 8)];
    out[static_cast<std::size_t>(16 + i)] = b.depth + b.width;
    out[static_cast<std::size_t>(28 + i)] = i < 9 ? b.lit : 0.0;
  }
  return out;
}

}  // namespace quorvex::ui
