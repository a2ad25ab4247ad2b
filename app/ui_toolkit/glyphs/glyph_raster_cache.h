// Glyphs rasterised once and blitted after: the key holds everything the
// pixels are painted from (the glyph, its fill, the solid colour, the scale
// in device pixels and the sub-pixel offset, or the layer's pixel size), so
// a hit gives the pixels painting would have given. Bounded by bytes, least
// recently used first out.
#pragma once

#include "app/ui_toolkit/bounded_caches.h"
#include "app/ui_toolkit/glyphs/glyph.h"

#include <QImage>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace quorvex::ui {

struct GlyphRasterKey {
  enum class Kind : std::uint8_t { direct, layer };
  // Held, so the address cannot be reused by another glyph while the entry lives.
  GlyphPtr glyph;
  Kind kind = Kind::direct;
  double fill = 0;
  float red = 0, green = 0, blue = 0;
  // Device pixels per grid unit (direct) or the layer's side in pixels.
  double scale = 0;
  // The origin's offset inside its device pixel (direct; 0 for a layer).
  double dx = 0, dy = 0;
  // Compared bit for bit: a NaN still finds itself.
  bool operator==(const GlyphRasterKey& o) const;
  std::size_t hash() const;
};

// The pictures to blit in order: a layer's one, or a piece per fill and
// stroke, each placed from the origin's device pixel.
struct GlyphRaster {
  struct Piece {
    QImage image;
    QPoint origin;
  };
  std::vector<Piece> pieces;
};

class GlyphRasterCache {
 public:
  static constexpr std::size_t kByteBudget = std::size_t{4} << 20;
  static GlyphRasterCache& instance();

  // The raster for `key`, made by `make` on a miss (outside the lock).
  GlyphRaster get(const GlyphRasterKey& key, const std::function<GlyphRaster()>& make);
  // Tests paint without the cache to compare.
  void setEnabled(bool enabled);
  bool enabled() const;
  void clear();

  struct Stats {
    int hits = 0;
    int misses = 0;
    int entries = 0;
    std::size_t bytes = 0;
  };
  Stats stats() const;

 private:
  struct Hash {
    std::size_t operator()(const GlyphRasterKey& k) const { return k.hash(); }
  };

  mutable std::mutex mutex_;
  bool enabled_ = true;
  BoundedLru<GlyphRasterKey, GlyphRaster, Hash> kept_{kByteBudget};
  int hits_ = 0;
  int misses_ = 0;
};

}  // namespace quorvex::ui
