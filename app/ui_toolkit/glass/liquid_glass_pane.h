// One glass pane in the paint tree: its shape, glow, the pane layer's input
// record, the frost it draws without a backdrop capture, its drop shadows
// (outside the pane only) and the switch that turns every pane off while an
// image of widgets is taken.
#pragma once

#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/glass/corner_geometry.h"
#include "app/ui_toolkit/glass/glass_capture_math.h"
#include "app/ui_toolkit/glass/liquid_glass_rim.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/picture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quorvex::ui {

// A soft light inside the pane (press feedback); the default is none.
struct LiquidGlassGlow {
  QPointF center{0, 0};
  double radius = 1.0;
  double strength = 0;
  double bias = 0;
  bool operator==(const LiquidGlassGlow& o) const {
    return center.x() == o.center.x() && center.y() == o.center.y() && radius == o.radius &&
           strength == o.strength && bias == o.bias;
  }
  std::size_t hash() const;
  // Non-finite numbers replaced by the default glow's.
  LiquidGlassGlow sane() const;
};

// A rounded superellipse of the pane's rect.
struct LiquidGlassCorners {
  CornerRadii radii;
  static LiquidGlassCorners circular(qreal r) { return {AppRadius::all(r)}; }
};
// An outline path in the pane's local coordinates; compared by identity.
struct LiquidGlassOutline {
  std::shared_ptr<const QPainterPath> path;
};
// A goo join of neighbouring panes, in the pane's local coordinates: the
// melted outline, the pane rects, one smoothing per adjacent pair, the first
// rect's corner radius when it is no pill, and the 68 shader values the goo
// code derives from them.
struct LiquidGlassGoo {
  std::shared_ptr<const QPainterPath> outline;
  std::vector<QRectF> rects;
  std::vector<double> smoothing;
  std::optional<double> radius;
  GooValues values{};
};
using LiquidGlassShape = std::variant<LiquidGlassCorners, LiquidGlassOutline, LiquidGlassGoo>;

// Process-wide: raised at each capture pass of any host and when a host
// lets its layer go.
std::int64_t glassFrameNumber();
void raiseGlassFrameNumber();
// Nested sections with panes switched off.
int glassPanesOffCount();

// Counts one section with panes off for its lifetime (also when the code
// inside throws).
class PanesOffSection {
 public:
  PanesOffSection();
  ~PanesOffSection();
  PanesOffSection(const PanesOffSection&) = delete;
  PanesOffSection& operator=(const PanesOffSection&) = delete;
};

// Runs `callback` with every pane switched off and returns its result.
template <class F>
decltype(auto) withoutPanes(F&& callback) {
  PanesOffSection section;
  return std::forward<F>(callback)();
}

// Nested sections in which a host replays widgets into a backdrop: panes
// met there draw only what was captured in the current pass, hosts do not
// capture, and paints are not counted as repaints.
int glassReplayDepth();
class GlassReplaySection {
 public:
  GlassReplaySection();
  ~GlassReplaySection();
  GlassReplaySection(const GlassReplaySection&) = delete;
  GlassReplaySection& operator=(const GlassReplaySection&) = delete;

 private:
  PaintGeneration::CaptureScope scope_;
};

// The finished pane a host's capture made: an image at the host's pixel
// ratio, transparent outside the pane's shape, laid down with the capture's
// blend mode (a replacing blend keeps the shape's coverage). A value that
// shares its pixels, so it never outlives what it shows.
struct GlassPanePicture {
  QImage image;
  QImage coverage;  // the shape's coverage, for the replacing blend only
  QRectF rect;      // where the image goes, layer coordinates
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  bool isNull() const { return image.isNull(); }
  qint64 id() const { return image.isNull() ? 0 : image.cacheKey(); }
  void draw(QPainter& painter) const;
};

// The retained leaf of one pane: inputs written by the pane painter, the
// frost fallback and the capture a host hands it.
class LiquidGlassLayer {
 public:
  static constexpr int kPaneValues = 23;
  using PaneValues = std::array<double, kPaneValues>;
  using Uniforms = std::array<double, 281>;
  using Look = std::array<double, 252>;

  // Inputs.
  QRectF rect;
  CornerRadii corners;
  std::optional<QPainterPath> outline;
  const GlassProfile* profile = &flatProfile();
  GooValues goo{};
  bool isGoo = false;
  LiquidGlassStyle style;
  LiquidGlassGlow glow;
  std::optional<QRectF> hold;
  std::optional<double> holdFrost;
  bool steadyFrost = false;
  std::optional<LiquidGlassRim> rim;
  const void* group = nullptr;
  // Whether the glass program draws this pane (else its frost path does).
  bool program = false;
  // The widget whose paint draws this pane, and the map from the layer's
  // coordinates to that widget's; none for panes painted elsewhere.
  QPointer<QWidget> owner;
  QTransform toOwner;

  // Capture state.
  std::int64_t stamp = -1;
  // Kept only while the pane is held.
  std::optional<GlassPlacement> placement;
  std::optional<GlassPlacement> hazePlacement;
  // A host has gathered this pane at least once.
  bool seenByHost = false;

  // Draws the pane onto `painter`: nothing while panes are off; the held
  // capture when a host captured it this frame; else the cached frost.
  void addToScene(QPainter& painter);
  // A host's capture: the pane drawn from the atlas by the glass program, or
  // without it through the style's optics, into the pane's picture at
  // `pixelRatio`; nothing is redrawn while atlas, shape, blend mode, program
  // and all 281 values are the same.
  void captureFrom(std::int64_t frame, const QImage& atlas, const PaneValues& values,
                   QPainter::CompositionMode mode, const LiquidGlassStyle& style, double pixelRatio = 1.0);
  // The 281 values the glass program reads.
  Uniforms uniforms(const QImage& atlas, const PaneValues& values, const LiquidGlassStyle& style) const;
  // Uniforms 29 to 280 from a style.
  Look look(const LiquidGlassStyle& style) const;
  void frostFrom(QPainter& painter, const QImage& atlas, const PaneValues& p, QPainter::CompositionMode mode,
                 const LiquidGlassStyle& style) const;
  void drawFrost(QPainter& painter, bool overCapture = false) const;
  void dropCaptured();

  // The pane's shape in layer coordinates.
  QPainterPath shapePath() const;
  const GlassPanePicture& picture() const { return picture_; }
  const Picture& frostPicture() const { return frostPicture_; }

 private:
  void addFrost(QPainter& painter);
  void paintFrost();
  void askHostToCapture();
  GlassPanePicture renderCapture(const QImage& atlas, const PaneValues& values, QPainter::CompositionMode mode,
                                 const LiquidGlassStyle& style, const Uniforms& uniforms, double pixelRatio) const;

  struct FrostKey {
    QRectF rect;
    CornerRadii corners;
    std::optional<QPainterPath> outline;
    LiquidGlassStyle style;
    std::optional<LiquidGlassRim> rim;
    bool operator==(const FrostKey& o) const {
      return rect == o.rect && corners == o.corners && outline == o.outline && style == o.style && rim == o.rim;
    }
  };
  struct CaptureKey {
    qint64 atlas = 0;
    std::optional<QPainterPath> outline;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool program = false;
    double pixelRatio = 1;
    Uniforms uniforms{};
  };
  GlassPanePicture picture_;
  bool askedHost_ = false;
  std::optional<CaptureKey> captureKey_;
  Picture frostPicture_;
  std::optional<FrostKey> frostKey_;
};

// Options of one pane paint.
struct LiquidGlassPaneOptions {
  LiquidGlassGlow glow;
  const void* group = nullptr;
  std::optional<QRectF> hold;
  std::optional<double> holdFrost;
  std::optional<LiquidGlassRim> rim;
  std::vector<BoxShadow> shadows;
  bool steadyFrost = false;
};

// The painter through which a widget puts one glass pane on screen.
class LiquidGlassPane {
 public:
  explicit LiquidGlassPane(std::function<void()> repaint);
  ~LiquidGlassPane();
  LiquidGlassPane(const LiquidGlassPane&) = delete;
  LiquidGlassPane& operator=(const LiquidGlassPane&) = delete;

  // `rect` in the painter's coordinates.
  void paint(QPainter& painter, const QRectF& rect, const LiquidGlassShape& shape, const LiquidGlassStyle& style,
             const LiquidGlassPaneOptions& options = {});
  // Writes the pane layer's inputs without drawing, so that a host painting
  // before the pane (parents paint first) captures it with them. `rect` in
  // `owner`'s coordinates; `owner` may be null for panes drawn elsewhere.
  void prepare(QWidget* owner, const QRectF& rect, const LiquidGlassShape& shape, const LiquidGlassStyle& style,
               const LiquidGlassPaneOptions& options = {}, const QTransform& toOwner = QTransform());
  // Drops the retained layer; the next paint makes a new one.
  void clear();
  void dispose();

  LiquidGlassLayer* layer() const { return layer_.get(); }
  const GlassProfile& cachedProfile() const { return profile_; }

  // Drop shadows of the rounded superellipse of `radii` on `rect`, never
  // inside it.
  static void paintShadows(QPainter& painter, const QRectF& rect, const CornerRadii& radii,
                           const std::vector<BoxShadow>& shadows);

 private:
  std::function<void()> repaint_;
  std::shared_ptr<LiquidGlassLayer> layer_;
  std::shared_ptr<const QPainterPath> cachedPath_;
  GlassProfile profile_{};
};

// The pane layers a widget's paint draws, in the order they registered.
std::vector<std::shared_ptr<LiquidGlassLayer>> glassPanesOf(const QWidget* widget);

// Radii limited to half the shorter side of `size` (non-finite and negative
// ones to 0).
CornerRadii clampGlassRadii(const CornerRadii& radii, QSizeF size);

// The blurred alpha mask of the rounded superellipse of `radii` on a rect
// of `size`, at reduced resolution for large sigmas: `scale` is the mask's
// pixels per logical pixel and `margin` the logical border around the rect.
struct GlassShadowMask {
  QImage alpha;
  double scale = 1;
  double margin = 0;
};
GlassShadowMask renderGlassShadowMask(QSizeF size, const CornerRadii& radii, double sigma, double dpr);
// The same, from a cache keyed by size, radii, sigma and pixel ratio.
const GlassShadowMask& glassShadowMask(QSizeF size, const CornerRadii& radii, double sigma, double dpr);
std::size_t glassShadowMaskCacheSize();

}  // namespace quorvex::ui
