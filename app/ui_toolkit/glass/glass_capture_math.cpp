/*
 * Computes placement, ordering and sampling for backdrop captures purely from arguments; nothing
 * is remembered here, so the caller carries a kept placement from frame to frame. Placement yields
 * the device and reach rects that depth levels compare, and the sigma and texel size that band
 * layout packs into slots. Sampling then ties a pane's coordinates to its slot, and the pane
 * values gather that with frost, haze and tint. The last functions settle which pictures and veils
 * matter to a region.
 */
#include "app/ui_toolkit/glass/glass_capture_math.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quorvex::ui {
namespace {

bool mathFinite(const QRectF& r) {
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Positive area on both axes.
bool overlapsWithArea(const QRectF& a, const QRectF& b) {
  return std::min(a.right(), b.right()) > std::max(a.left(), b.left()) &&
         std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
}

QRectF inflated(const QRectF& r, double by) { return r.adjusted(-by, -by, by, by); }

// Intersection that stays empty (never inverted) when the two miss.
QRectF clipped(const QRectF& a, const QRectF& b) {
  const double l = std::max(a.left(), b.left()), t = std::max(a.top(), b.top());
  const double r = std::min(a.right(), b.right()), bo = std::min(a.bottom(), b.bottom());
  if (r <= l || bo <= t) return QRectF(l, t, 0, 0);
  return QRectF(QPointF(l, t), QPointF(r, bo));
}

bool containsRect(const QRectF& outer, const QRectF& inner) {
  return outer.left() <= inner.left() && outer.top() <= inner.top() && outer.right() >= inner.right() &&
         outer.bottom() >= inner.bottom();
}

// Tests exactly against zero, so even a tiny shear counts, and so do the perspective terms.
bool rotatesOrSkews(const QTransform& m) {
  return glassMatrixAt(m, 1) != 0 || glassMatrixAt(m, 4) != 0 || glassMatrixAt(m, 3) != 0 || glassMatrixAt(m, 7) != 0;
}

}  // namespace

// Entry 10 is the z scale, which a flat transform leaves at 1; every index without a case reads 0.
double glassMatrixAt(const QTransform& t, int index) {
  switch (index) {
    case 0: return t.m11();
    case 1: return t.m12();
    case 3: return t.m13();
    case 4: return t.m21();
    case 5: return t.m22();
    case 7: return t.m23();
    case 12: return t.m31();
    case 13: return t.m32();
    case 15: return t.m33();
    case 10: return 1;
    default: return 0;
  }
}

GlassPlaceResult placeGlassCapture(const GlassPlaceInput& in) {
  GlassPlaceResult out;
  const LiquidGlassStyle& S = in.style;
  const QTransform& T = in.transform;
  double blur = in.isHaze ? S.hazeBlur : S.blur;
  if (!std::isfinite(blur) || blur < 0) blur = 0;
  const double sx = std::abs(glassMatrixAt(T, 0)), sy = std::abs(glassMatrixAt(T, 5));
  const double s = std::max(sx, sy);
  const double r = std::isfinite(in.devicePixelRatio) && in.devicePixelRatio > 0 ? in.devicePixelRatio : 1.0;
  out.device = T.mapRect(in.rect);
  // Either axis squashed (not only both) would put inf or NaN in the
  // sampling values; a pane that misses the host is not drawn either.
  if (!(sx >= kGlassMinAxisScale) || !(sy >= kGlassMinAxisScale) || !std::isfinite(s) || !mathFinite(out.device) ||
      !(out.device.left() < out.device.right()) || !(out.device.top() < out.device.bottom()) ||
      !overlapsWithArea(out.device, in.bounds)) {
    // The kept record is dropped too, so a pane that comes back into view is placed afresh.
    out.drawn = false;
    out.keep.reset();
    return out;
  }
  QRectF grown = out.device;
  if (in.hold && mathFinite(*in.hold)) grown = grown.united(T.mapRect(*in.hold));
  // Only negative refraction widens the margin: -12 with a spread of 4 gives 16, while +12 gives
  // 4.
  const double extra = std::max(0.0, -S.refraction) + S.spread;
  const double w = S.spreadBlur + blur;
  out.reach = inflated(grown, (2.5 * w + extra) * s);
  // The capture margin is wider than the reach: with w = 4, extra = 0 and s = 1, reach grows by 10
  // and the capture by 14.
  out.pad = (3 * w + extra + 2) * s;
  // inner is what the pane needs now and what a kept record must contain; area also covers the
  // held rect and sizes a new capture.
  const QRectF inner = clipped(inflated(out.device, out.pad), in.bounds);
  const QRectF area = clipped(inflated(grown, out.pad), in.bounds);
  const double side = std::max(area.width(), area.height());
  // While held, the blur may fall below holdFrost but not exceed it. The margins above were
  // already taken from the uncapped blur.
  if (!in.isHaze && in.hold && in.hasProgram && in.holdFrost && std::isfinite(*in.holdFrost))
    blur = std::min(blur, std::max(0.0, *in.holdFrost));
  // Stronger blur allows coarser texels: a blur of 6 at s = 1 and r = 2 gives d = 6, and a blur of
  // 20 stops at 8.
  int d = static_cast<int>(std::clamp(std::floor(blur * s * r / 2), 1.0, 8.0));
  // An oversized area raises d further: a side of 3000 at r = 2 is 6000 pixels, which needs at
  // least 3.
  const double bySide = std::ceil(side * r / kGlassCaptureTexels);
  if (std::isfinite(bySide) && bySide > d) d = static_cast<int>(std::min(bySide, 1e6));
  out.downsample = d;
  const double scale = r / d;
  const double total = blur * s * scale;
  // Downsampling is counted as half a texel of blur already present, and variances subtract. With
  // blur 6, s = 1, r = 2 and d = 6, scale is 1/3, total is 2 and sigma is √3.75, about 1.94.
  const double t = d >= 2 ? 0.5 : 0.0;
  const double sigma = total > t ? std::sqrt(total * total - t * t) : 0.0;
  // Reuse needs the very same scale, a region that still holds inner, and a sigma at most a tenth
  // below the kept one: a kept 2 serves from about 1.8 up to 2, but nothing stronger.
  if (in.hold && in.kept && in.kept->scale == scale && 0.9 * in.kept->sigma <= sigma && sigma <= in.kept->sigma &&
      containsRect(in.kept->region, inner)) {
    out.placement = *in.kept;
    out.reused = true;
  } else {
    // Edges snap outward on a grid anchored at the host's origin: left 10.3 at scale 0.5 is 5.15
    // texels, floored to 5, so the region starts at 10.
    const double l = std::floor(area.left() * scale), tp = std::floor(area.top() * scale);
    const double rt = std::ceil(area.right() * scale), bt = std::ceil(area.bottom() * scale);
    out.placement.region = QRectF(QPointF(l / scale, tp / scale), QPointF(rt / scale, bt / scale));
    out.placement.texels = QSize(static_cast<int>(rt - l), static_cast<int>(bt - tp));
    out.placement.frost = std::max(total, t);
    out.placement.sigma = sigma;
    out.placement.scale = scale;
  }
  if (in.hold) out.keep = out.placement;
  out.drawn = true;
  return out;
}

// Solves the pane-to-slot mapping for texel = (x - c0) / c2, with x measured from the pane rect's
// left edge. For t0 = 1, t12 = 100, P.left = 0, R.left = 90, k = 0.5 and a slot at 32, c0 is -74
// and c2 is 2, so x = 0 reads texel 37. Both axis scales and k must be nonzero.
std::array<double, 8> glassSampling(const QTransform& T, const QRectF& R, double k, const QRect& A, const QRectF& P) {
  const double t0 = glassMatrixAt(T, 0), t5 = glassMatrixAt(T, 5);
  const double t12 = glassMatrixAt(T, 12), t13 = glassMatrixAt(T, 13);
  const double left = A.x(), top = A.y(), right = A.x() + A.width(), bottom = A.y() + A.height();
  // The last four values are the centres of the slot's outermost texels; a filtered lookup held
  // between them does not blend in a neighbouring slot.
  return {-((t0 * P.left() + t12 - R.left()) * k + left) / (t0 * k),
          -((t5 * P.top() + t13 - R.top()) * k + top) / (t5 * k),
          1 / (t0 * k),
          1 / (t5 * k),
          left + 0.5,
          top + 0.5,
          right - 0.5,
          bottom - 0.5};
}

std::array<double, 8> glassNoSampling() { return {0, 0, 1, 1, 0, 0, 0, 0}; }

std::array<double, 23> glassPaneValues(const std::array<double, 8>& main, double r, double s, double frost,
                                       const std::optional<std::array<double, 8>>& haze, double hazeWeight,
                                       const Color& flat) {
  // The order of writes is the layout: main sampling at 0 to 7, then 8 and 9, haze sampling at 10
  // to 17, its weight at 18 and the tint at 19 to 22.
  std::array<double, 23> v{};
  std::size_t k = 0;
  for (double x : main) v[k++] = x;
  v[k++] = 1 / (r * s);
  v[k++] = frost;
  for (double x : haze ? *haze : glassNoSampling()) v[k++] = x;
  // Without a haze capture the weight is 0, whatever the caller passed.
  v[k++] = haze ? hazeWeight : 0.0;
  v[k++] = flat.red;
  v[k++] = flat.green;
  v[k++] = flat.blue;
  v[k++] = flat.alpha;
  return v;
}

std::vector<int> glassDepths(const std::vector<GlassDepthInput>& captures) {
  std::vector<int> depth(captures.size(), 0);
  for (std::size_t c = 0; c < captures.size(); ++c) {
    const GlassDepthInput& C = captures[c];
    int d = 0;
    for (std::size_t e = 0; e < c; ++e) {
      const GlassDepthInput& E = captures[e];
      // The test is one-sided: the earlier pane's own rect against the later one's reach.
      if (!overlapsWithArea(E.device, C.reach)) continue;
      if (!C.rootIsHost && std::find(E.ancestors.begin(), E.ancestors.end(), C.root) == E.ancestors.end()) continue;
      if (C.group && C.group == E.group) continue;
      // Earlier depths are final by now, so this follows the longest chain: B over A is 1, and C
      // over both is 2.
      d = std::max(d, depth[e] + 1);
    }
    depth[c] = d;
  }
  return depth;
}

GlassBandLayout layoutGlassBands(const std::vector<GlassBandInput>& captures) {
  GlassBandLayout out;
  out.slotRects.resize(captures.size());
  std::map<double, std::size_t> bandOfSigma;
  for (std::size_t i = 0; i < captures.size(); ++i) {
    const double sigma = captures[i].sigma;
    // Captures share a band only when their sigmas are exactly equal. Zero and non-finite sigmas
    // each get a separate band with sigma 0, which also keeps NaN out of the map, where it would
    // break the ordering.
    if (sigma != 0 && std::isfinite(sigma)) {
      const auto [it, fresh] = bandOfSigma.try_emplace(sigma, out.bands.size());
      if (fresh) out.bands.push_back({QRect(), sigma, {}});
      out.bands[it->second].captures.push_back(static_cast<int>(i));
    } else {
      out.bands.push_back({QRect(), 0, {static_cast<int>(i)}});
    }
  }
  int y = 0, width = 0;
  for (GlassBand& band : out.bands) {
    int sum = 0, widest = 0;
    for (int i : band.captures) {
      const QSize t = captures[static_cast<std::size_t>(i)].texels;
      // Slots of a band stack downward from its top, all at x = 0.
      out.slotRects[static_cast<std::size_t>(i)] = QRect(0, y + sum, std::max(0, t.width()), std::max(0, t.height()));
      sum += std::max(0, t.height());
      widest = std::max(widest, t.width());
    }
    // Rounds up to the step: a widest slot of 100 gives 128, and an empty band stays 0.
    const int bw = kGlassBandStep * ((widest + kGlassBandStep - 1) / kGlassBandStep);
    const int bh = kGlassBandStep * ((sum + kGlassBandStep - 1) / kGlassBandStep);
    band.rect = QRect(0, y, bw, bh);
    y += bh;
    width = std::max(width, bw);
  }
  out.atlas = QSize(width, y);
  return out;
}

bool glassReachesRegion(const QRectF& bounds, const QTransform& matrix, const QRectF& region, double grow) {
  if (!mathFinite(bounds)) return false;
  // The growth is applied before the matrix, so under a scale of 2 a grow of 64 reaches 128 units
  // in the region's space.
  return overlapsWithArea(matrix.mapRect(inflated(bounds, grow)), region);
}

QPointF glassWholeTexelShift(const QTransform& M, double k) {
  if (rotatesOrSkews(M)) return {0, 0};
  // Divides by the scale to give the shift in the picture's own units: translation 10.3 with scale
  // 2 and k = 1 must move by -0.3, so the result is -0.15. A zero scale or k would divide by zero
  // and yields no shift.
  const auto shift = [k](double translation, double scale) {
    if (scale == 0 || k == 0) return 0.0;
    const double at = translation * k;
    return (std::round(at) - at) / (scale * k);
  };
  return {shift(glassMatrixAt(M, 12), glassMatrixAt(M, 0)), shift(glassMatrixAt(M, 13), glassMatrixAt(M, 5))};
}

bool glassVeilLiesEvenly(const QTransform& M, const QRectF& veilRect, const QRectF& region,
                         const std::vector<GlassEnteredLayer>& entered) {
  if (rotatesOrSkews(M)) return false;
  if (!containsRect(M.mapRect(veilRect), region)) return false;
  for (const GlassEnteredLayer& e : entered) {
    // The root is excused only for its effect; its clip bounds are still checked below.
    if (e.hasEffect && !e.isRoot) return false;
    if (e.clipBounds && !containsRect(*e.clipBounds, region)) return false;
  }
  return true;
}

Color glassBlendOver(const Color& over, const Color& under) {
  const double a = over.alpha + under.alpha * (1 - over.alpha);
  // Nothing visible remains, and the channel formula would divide by zero.
  if (a <= 0) return kTransparent;
  // Weights each channel by its share of the result's alpha: with both alphas at 0.5, a is 0.75,
  // and the upper colour counts for two thirds.
  const auto ch = [&](float o, float u) {
    return static_cast<float>((o * over.alpha + u * under.alpha * (1 - over.alpha)) / a);
  };
  return {static_cast<float>(a), ch(over.red, under.red), ch(over.green, under.green), ch(over.blue, under.blue)};
}

}  // namespace quorvex::ui
