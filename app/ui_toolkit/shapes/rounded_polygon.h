// A closed shape made from a polygon whose corners are rounded by circular
// arcs, optionally eased into the sides. Kept as its features (what morphs
// match) and as one closed chain of cubics (what is drawn and measured).
// Immutable; `transformed` and `normalized` build new polygons.
#pragma once

#include "app/ui_toolkit/shapes/corner_rounding.h"
#include "app/ui_toolkit/shapes/features.h"

#include <array>
#include <optional>
#include <vector>

namespace quorvex::ui::shapes {

struct VertexOptions {
  // One rounding per vertex; when absent every vertex takes `rounding`.
  std::optional<std::vector<CornerRounding>> perVertexRounding{};
  CornerRounding rounding{};
  // When either is absent the centre is the average of the vertices.
  std::optional<double> centerX{};
  std::optional<double> centerY{};
};

class RoundedPolygon {
 public:
  // `vertices` is flat: x0, y0, x1, y1, ... Throws std::invalid_argument on
  // fewer than three vertices, an odd count or a rounding list of the wrong size.
  static RoundedPolygon fromVertices(const std::vector<double>& vertices, const VertexOptions& options = {});
  // An absent centre coordinate is the average of the cubics' anchor0 points.
  // Throws std::invalid_argument on fewer than two features.
  static RoundedPolygon fromFeatures(std::vector<FeaturePtr> features, std::optional<double> centerX = std::nullopt,
                                     std::optional<double> centerY = std::nullopt);
  // A regular polygon: vertex i at angle i·2π/n on a circle of `radius`.
  static RoundedPolygon fromVerticesNum(int numVertices, double radius, double centerX, double centerY,
                                        const CornerRounding& rounding);

  // Ten arcs of radius 0.5 about (0.5, 0.5).
  static RoundedPolygon circle();
  // 2n vertices: outer at radius 1, inner at 0.8, about the origin.
  static RoundedPolygon star(int numPoints);
  // A square of side 0.9 about (0.5, 0.5), corners 0.28 with full smoothing.
  static RoundedPolygon rectangle();

  const std::vector<FeaturePtr>& features() const { return features_; }
  const std::vector<Cubic>& cubics() const { return cubics_; }
  Point center() const { return center_; }
  double centerX() const { return center_.x; }
  double centerY() const { return center_.y; }

  // minX, minY, maxX, maxY over the outline's control polygons.
  std::array<double, 4> calculateBounds() const;
  // Scaled and moved so that the longer side of the bounds spans 0..1 and
  // the shorter one is centred.
  RoundedPolygon normalized() const;
  RoundedPolygon transformed(const PointTransformer& f) const;

  // The average point of a flat vertex list.
  static Point calculateCenter(const std::vector<double>& vertices);

 private:
  RoundedPolygon(std::vector<FeaturePtr> features, Point center);
  void initCubics();

  std::vector<FeaturePtr> features_;
  Point center_;
  std::vector<Cubic> cubics_;
};

}  // namespace quorvex::ui::shapes
