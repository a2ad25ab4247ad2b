#include "app/ui_toolkit/glyphs/glyph_raster_cache.h"

#include <bit>

namespace quorvex::ui {
namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

void mix(std::size_t& h, std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

std::size_t bytesOf(const GlyphRaster& r) {
  std::size_t bytes = 128;
  for (const GlyphRaster::Piece& p : r.pieces) bytes += static_cast<std::size_t>(p.image.sizeInBytes()) + 64;
  return bytes;
}

}  // namespace

bool GlyphRasterKey::operator==(const GlyphRasterKey& o) const {
  return glyph == o.glyph && kind == o.kind && bitsOf(fill) == bitsOf(o.fill) && bitsOf(red) == bitsOf(o.red) &&
         bitsOf(green) == bitsOf(o.green) && bitsOf(blue) == bitsOf(o.blue) && bitsOf(scale) == bitsOf(o.scale) &&
         bitsOf(dx) == bitsOf(o.dx) && bitsOf(dy) == bitsOf(o.dy);
}

std::size_t GlyphRasterKey::hash() const {
  std::size_t h = std::hash<const void*>{}(glyph.get());
  mix(h, static_cast<std::uint64_t>(kind));
  mix(h, bitsOf(fill));
  mix(h, (static_cast<std::uint64_t>(bitsOf(red)) << 32) | bitsOf(green));
  mix(h, bitsOf(blue));
  mix(h, bitsOf(scale));
  mix(h, bitsOf(dx));
  mix(h, bitsOf(dy));
  return h;
}

GlyphRasterCache& GlyphRasterCache::instance() {
  static GlyphRasterCache* cache = new GlyphRasterCache();  // painted from until exit
  return *cache;
}

GlyphRaster GlyphRasterCache::get(const GlyphRasterKey& key, const std::function<GlyphRaster()>& make) {
  {
    std::lock_guard lock(mutex_);
    if (enabled_) {
      if (auto it = index_.find(key); it != index_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        ++hits_;
        return it->second->raster;
      }
    }
  }
  GlyphRaster made = make();
  std::lock_guard lock(mutex_);
  if (!enabled_) return made;
  ++misses_;
  // Another thread may have made the same one meanwhile.
  if (index_.contains(key)) return made;
  const std::size_t size = bytesOf(made);
  if (size > kByteBudget / 4) return made;
  order_.push_front(Entry{key, made});
  index_.emplace(key, order_.begin());
  bytes_ += size;
  evictLocked();
  return made;
}

void GlyphRasterCache::evictLocked() {
  while (bytes_ > kByteBudget && !order_.empty()) {
    bytes_ -= bytesOf(order_.back().raster);
    index_.erase(order_.back().key);
    order_.pop_back();
  }
}

void GlyphRasterCache::setEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  enabled_ = enabled;
}

bool GlyphRasterCache::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void GlyphRasterCache::clear() {
  std::lock_guard lock(mutex_);
  index_.clear();
  order_.clear();
  bytes_ = 0;
  hits_ = 0;
  misses_ = 0;
}

GlyphRasterCache::Stats GlyphRasterCache::stats() const {
  std::lock_guard lock(mutex_);
  return {hits_, misses_, static_cast<int>(order_.size()), bytes_};
}

}  // namespace quorvex::ui
