// The maths of the painted app miniatures: every measure is a multiple of a
// unit, a twentieth of the width, so a miniature looks alike at any size.
#pragma once

#include "app/models/app_settings.h"

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace quorvex::theme {

struct MiniGeometry {
  QSizeF size;
  double unit = 0;
  double margin = 0;
  double barHeight = 0;
  double pageBottom = 0;  // room left under the page: the docked bar's, else the margin
  QRectF bar;
};

MiniGeometry miniGeometry(QSizeF size, bool floating);

// A sketch radius of u * r / 3, snapped down to 28, 24, 20, 16, 8, 4 or 0.
double snapSketchRadius(double radius);
inline double sketchRadius(double unit, double r) { return snapSketchRadius(unit * r / 3.0); }

// The page index as a sketch (never negative).
int miniPageIndex(int page);

// One page drawn in a transition frame: which page, its horizontal offset
// and its opacity (a page of opacity 0 is not drawn at all).
struct PageLayer {
  int page = 0;
  double dx = 0;
  double opacity = 1;
  bool operator==(const PageLayer&) const = default;
};
std::vector<PageLayer> pageLayers(int page, std::optional<int> previousPage, double progress, TabAnimation animation,
                                  double width);
// The 0..255 alpha a page is drawn with (opacity clamped first).
int layerAlpha(double opacity);

// The second screen of a split miniature lies right of this diagonal.
QPolygonF diagonalClip(QSizeF size);

// The destination cell of the bar under `point`, if any.
std::optional<int> barCellAt(const MiniGeometry& geometry, QPointF point);

// The row thumbnail: a 96 x 128 miniature cut to its lower 66 and scaled to
// 30 high.
inline constexpr double kThumbScreenWidth = 96;
inline constexpr double kThumbScreenHeight = 128;
inline constexpr double kThumbCropHeight = 66;
inline constexpr double kThumbHeight = 30;
inline constexpr double kThumbWidth = kThumbScreenWidth * kThumbHeight / kThumbCropHeight;

// The live preview's picture: 168 wide at 9 : 17.
inline constexpr double kPreviewWidth = 168;
inline constexpr double kPreviewHeight = kPreviewWidth * 17.0 / 9.0;

}  // namespace quorvex::theme
