// The plain decisions of the glass backdrop capture: where and how sharply
// a pane's backdrop is captured (placement), which panes must see which
// (depth levels), how captures share one atlas image (bands per blur sigma,
// 32-texel sides), how a pane reads its slot back (sampling), and the small
// replay rules (what can reach a region, whole-texel shifts, even veils).
// No widgets here: every function is a table-testable value calculation.
#pragma once

#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"

#include <QRect>
#include <QRectF>
#include <QTransform>

#include <array>
#include <optional>
#include <vector>

namespace quorvex::ui {

// Axis scales below this reject a pane: sampling divides by them.
inline constexpr double kGlassMinAxisScale = 1e-6;
// No capture grows beyond this many texels on a side (before snapping).
inline constexpr int kGlassCaptureTexels = 2048;
// Snapping a region outward to the texel grid adds at most this much.
inline constexpr int kGlassCaptureSnapSlack = 2;
// Band sides are multiples of this many texels.
inline constexpr int kGlassBandStep = 32;
// Pictures whose bounds, grown by this much, miss a region are not replayed.
inline constexpr double kGlassReplayOverlap = 64;

// Column-major 4×4 entries of a 2D transform, as the capture indexes them:
// [0] x scale, [1] y shear from x, [3] x perspective, [4] x shear from y,
// [5] y scale, [7] y perspective, [12] x translation, [13] y translation.
double glassMatrixAt(const QTransform& t, int index);

// Where a capture lies and how finely it is sampled.
struct GlassPlacement {
  double sigma = 0;   // blur the atlas band applies, texels
  double frost = 0;   // total frost sigma, texels, never below t
  QRectF region;      // captured rect, host logical px, snapped to the texel grid
  QSize texels;       // region's size in texels
  double scale = 1;   // texels per logical pixel
  bool operator==(const GlassPlacement&) const = default;
};

struct GlassPlaceInput {
  QTransform transform;  // pane layer → host
  QRectF rect;           // the pane's rect in its layer's coordinates
  std::optional<QRectF> hold;
  std::optional<double> holdFrost;
  bool hasProgram = false;
  bool isHaze = false;
  LiquidGlassStyle style;  // the capture's (possibly adjusted) style
  QRectF bounds;           // the host's bounds
  double devicePixelRatio = 1;
  // The pane's kept record for this kind of capture (reused while held).
  std::optional<GlassPlacement> kept;
};

struct GlassPlaceResult {
  bool drawn = false;
  QRectF device;  // the pane's rect through the transform (bounding rect)
  QRectF reach;   // how far the pane's look may reach, host px
  double pad = 0;
  int downsample = 1;  // d
  GlassPlacement placement;
  bool reused = false;  // the kept record was taken unchanged
  // What the pane keeps for the next frame: the record while held, else none.
  std::optional<GlassPlacement> keep;
};

// Where a capture goes and how finely it is sampled. A pane is not drawn
// when either axis scale is below kGlassMinAxisScale, its rect is empty or it
// misses the host's bounds.
GlassPlaceResult placeGlassCapture(const GlassPlaceInput& in);

// The 8 sampling values of a capture: c0, c1 (origin), c2, c3 (texels per
// pane px, inverted), c4-c7 (the slot's texel-centre bounds).
std::array<double, 8> glassSampling(const QTransform& transform, const QRectF& region, double scale,
                                    const QRect& slot, const QRectF& paneRect);
// The inert sampling of a missing haze capture: 0, 0, 1, 1, 0, 0, 0, 0.
std::array<double, 8> glassNoSampling();

// The 23 values a pane gets from its host: main sampling, 1 / (r s), frost,
// haze sampling (or none), haze weight, flat tint r, g, b, a.
std::array<double, 23> glassPaneValues(const std::array<double, 8>& main, double devicePixelRatio, double paneScale,
                                       double frost, const std::optional<std::array<double, 8>>& haze,
                                       double hazeWeight, const Color& flatTint);

// One placed main capture as depth levels see it.
struct GlassDepthInput {
  QRectF device;
  QRectF reach;
  const void* root = nullptr;   // where its backdrop is replayed from
  bool rootIsHost = true;
  std::vector<const void*> ancestors;  // containers from the host down to the pane's parent
  const void* group = nullptr;
};
// Depth levels in paint order. A later capture sits one
// level above every earlier one whose device rect overlaps its reach with
// positive area, except panes of its own group and, under an offscreen root,
// panes outside that root.
std::vector<int> glassDepths(const std::vector<GlassDepthInput>& captures);

// Band layout of one level's atlas.
struct GlassBandInput {
  double sigma = 0;
  QSize texels;
};
struct GlassBand {
  QRect rect;  // in the atlas, texels; sides multiples of 32
  double sigma = 0;
  std::vector<int> captures;  // indices into the input, in order
};
struct GlassBandLayout {
  std::vector<GlassBand> bands;
  std::vector<QRect> slotRects;  // per input capture, atlas texels
  QSize atlas;               // the widest band × the last band's bottom
};
GlassBandLayout layoutGlassBands(const std::vector<GlassBandInput>& captures);

// Whether a picture with `bounds` (its own coordinates), mapped through
// `matrix` and grown by `grow`, overlaps `region` with positive area.
bool glassReachesRegion(const QRectF& bounds, const QTransform& matrix, const QRectF& region,
                        double grow = kGlassReplayOverlap);
// The shift that puts a picture's origin on a whole texel: none under
// rotation, skew or perspective.
QPointF glassWholeTexelShift(const QTransform& matrix, double scale);

// A veil takes part as a flat tint only when it covers the region evenly:
// no rotation or skew, its rect through the matrix contains the region,
// and every entered layer above it (but the root) is without effect and
// with clip bounds, when it has any, that contain the region.
struct GlassEnteredLayer {
  bool isRoot = false;
  bool hasEffect = false;
  std::optional<QRectF> clipBounds;  // already mapped to host coordinates
};
bool glassVeilLiesEvenly(const QTransform& matrix, const QRectF& veilRect, const QRectF& region,
                         const std::vector<GlassEnteredLayer>& entered);

// `over` alpha-blended over `under` (straight alpha).
Color glassBlendOver(const Color& over, const Color& under);

}  // namespace quorvex::ui
