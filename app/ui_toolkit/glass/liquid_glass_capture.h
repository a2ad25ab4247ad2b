// The glass host's capture pass: it finds the panes below the host widget,
// decides their depth levels, renders the backdrop behind each level's panes
// into one atlas image (a band per blur sigma, blurred once), reuses it while
// nothing behind the panes changed, and hands each pane its atlas and
// sampling values so that the pane records its finished picture.
#pragma once

#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include <QImage>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvex::ui {

enum class LiquidGlassQuality { standard, ultra };

// What the host reads off a widget while it walks the tree.
enum class GlassLayerKind { none, host, fade, veil };
GlassLayerKind glassLayerKindOf(const QWidget* widget);
void setGlassLayerKind(QWidget* widget, GlassLayerKind kind);
// Whether a widget's layer composites its children offscreen (panes inside
// it cannot see the backdrop); a glass fade never does.
bool drawsOffscreen(const QWidget* widget);
// The transform a widget applies to its children relative to its parent:
// its position, then its layer transform; none when it is the identity.
std::optional<QTransform> glassGeometry(const QWidget* widget);
// The nearest enabled glass host above `widget`, or null.
QWidget* enabledGlassHostAbove(const QWidget* widget);
void setGlassHostEnabledFlag(QWidget* host, bool enabled);

// One band of an atlas: what was drawn into it, where, how blurred.
struct GlassAtlasBand {
  std::vector<std::uint64_t> drawn;
  QRect rect;
  double sigma = 0;
};
struct GlassAtlas {
  std::vector<GlassAtlasBand> bands;
  QImage image;
};

// What one pass did, for tests, the gallery and benchmarks.
struct GlassPassStats {
  int captures = 0;       // main captures placed
  int levels = 0;
  int atlasesRendered = 0;
  int bandsDrawn = 0;
  int bandsCopied = 0;
  int unitsHashed = 0;    // backdrop widgets whose paint was fingerprinted afresh
  std::vector<int> depths;  // per placed main capture, paint order
};

class LiquidGlassHostLayer {
 public:
  LiquidGlassHostLayer();
  ~LiquidGlassHostLayer();
  LiquidGlassHostLayer(const LiquidGlassHostLayer&) = delete;
  LiquidGlassHostLayer& operator=(const LiquidGlassHostLayer&) = delete;

  double devicePixelRatio = 1;
  LiquidGlassQuality quality = LiquidGlassQuality::ultra;
  QRectF bounds;
  // Copy bands whose drawing did not change from the previous atlas; by
  // default only where the glass program runs.
  std::optional<bool> copyUnchangedBands;

  // One capture pass over `host`'s subtree. `dirty` is the region of the
  // host that is being repainted: backdrop widgets outside it cannot have
  // changed their looks, so their fingerprints are reused.
  void capture(QWidget* host, const QRegion& dirty);

  const std::vector<GlassAtlas>& atlases() const { return atlases_; }
  std::size_t paneCount() const { return panes_.size(); }
  std::int64_t lastFrame() const { return lastFrame_; }
  const GlassPassStats& lastPass() const { return lastPass_; }
  // Atlas images rendered since the layer was made.
  int atlasRenders() const { return atlasRenders_; }

  // Fingerprint of one backdrop widget's paint, kept between passes.
  struct UnitPrint {
    QPointer<QWidget> widget;
    QSize size;
    QRect source;
    bool withChildren = false;
    std::uint64_t hash = 0;
    int seen = 0;
  };

 private:
  void releasePanes();

  std::vector<GlassAtlas> atlases_;
  std::vector<std::weak_ptr<LiquidGlassLayer>> panes_;
  std::unordered_map<const QWidget*, UnitPrint> prints_;
  std::int64_t lastFrame_ = -1;
  int pass_ = 0;
  int atlasRenders_ = 0;
  GlassPassStats lastPass_;
};

// Atlas images rendered by every host of the process.
int glassAtlasRenderCount();

}  // namespace quorvex::ui
