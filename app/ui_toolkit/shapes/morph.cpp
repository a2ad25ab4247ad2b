/*
 * Pairs the cubics of two measured outlines and blends each pair. The constructor runs match,
 * which maps corner to corner, shifts the second outline to begin where the first one's progress 0
 * lands, then walks both together, cutting wherever one piece ends before the other. asCubics
 * reads that stored list alone, so the polygons are not needed afterwards.
 */
#include "app/ui_toolkit/shapes/morph.h"

#include "app/ui_toolkit/shapes/feature_mapping.h"
#include "app/ui_toolkit/shapes/polygon_measure.h"
#include "app/ui_toolkit/shapes/rounded_polygon.h"
#include "app/ui_toolkit/shapes/shapes.h"
#include "app/ui_toolkit/shapes/utils.h"

#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace quorvex::ui::shapes {

Morph::Morph(const RoundedPolygon& start, const RoundedPolygon& end) : morphMatch_(match(start, end)) {}

std::vector<std::pair<Cubic, Cubic>> Morph::match(const RoundedPolygon& p1, const RoundedPolygon& p2) {
  const MeasuredPolygon mA = MeasuredPolygon::measurePolygon(p1);
  const MeasuredPolygon mB = MeasuredPolygon::measurePolygon(p2);
  const DoubleMapper mapper = featureMapper(mA.features(), mB.features());
  const double cut = mapper.map(0);
  const MeasuredPolygon sB = mB.cutAndShift(cut);

  std::optional<MeasuredCubic> b1, b2;
  if (const auto* c = mA.getOrNull(0)) b1 = *c;
  if (const auto* c = sB.getOrNull(0)) b2 = *c;
  // i1 and i2 index the next cubic to load, so equality with size means the last one is held. Its
  // end is forced to 1.0, since positiveModulo would wrap b2's end back to the starting point.
  std::size_t i1 = 1, i2 = 1;
  std::vector<std::pair<Cubic, Cubic>> out;
  while (b1 && b2) {
    const double e1 = i1 == mA.size() ? 1.0 : b1->endOutlineProgress();
    // b2's end expressed in the first outline's progress.
    const double e2 = i2 == sB.size() ? 1.0 : mapper.mapBack(positiveModulo(b2->endOutlineProgress() + cut));
    // The nearer end decides the cut: with e1 = 0.5 and e2 = 0.3, b1 is cut at 0.3 and keeps 0.3
    // to 0.5, while b2 is used whole. Ends within 1e-6 count as equal, which avoids sliver pieces.
    const double m = std::min(e1, e2);
    Cubic piece1, piece2;
    if (e1 > m + 1e-6) {
      auto [before, after] = b1->cutAtProgress(m);
      piece1 = before.cubic();
      b1 = after;
    } else {
      piece1 = b1->cubic();
      if (const auto* c = mA.getOrNull(i1)) b1 = *c; else b1.reset();
      ++i1;
    }
    if (e2 > m + 1e-6) {
      // m is progress on the first outline; it is mapped to the second and reduced by cut, because
      // sB starts there.
      auto [before, after] = b2->cutAtProgress(positiveModulo(mapper.map(m) - cut));
      piece2 = before.cubic();
      b2 = after;
    } else {
      piece2 = b2->cubic();
      if (const auto* c = sB.getOrNull(i2)) b2 = *c; else b2.reset();
      ++i2;
    }
    out.emplace_back(piece1, piece2);
  }
  return out;
}

std::vector<Cubic> Morph::asCubics(double t) const {
  std::vector<Cubic> out;
  out.reserve(morphMatch_.size());
  for (const auto& [a, b] : morphMatch_) {
    std::array<double, 8> p{};
    for (std::size_t k = 0; k < 8; ++k) p[k] = interpolate(a.points()[k], b.points()[k], t);
    out.emplace_back(p);
  }
  // The chain closes exactly on the first cubic's start.
  if (!out.empty()) out.back() = out.back().withAnchor1(out.front().anchor0());
  return out;
}

QPainterPath toPath(const Morph& morph, double progress) { return pathFromCubics(morph.asCubics(progress)); }

}  // namespace quorvex::ui::shapes
