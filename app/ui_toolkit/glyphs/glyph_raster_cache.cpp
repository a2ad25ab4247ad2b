/*
 * Looks up a glyph's finished pixels by what they were painted from, and has the caller's function
 * make them on a miss. One mutex guards the store, the on/off switch and both counters, and it is
 * released while a raster is being made. Equality and hash both read the raw bits of the
 * floating-point fields, so equal keys hash alike.
 */
#include "app/ui_toolkit/glyphs/glyph_raster_cache.h"

#include <bit>

namespace quorvex::ui {
namespace {

std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }
std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

void mix(std::size_t& h, std::uint64_t v) { h ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

std::size_t bytesOf(const GlyphRaster& r) {
  // A flat charge for the entry and for each piece comes on top of the pixels: one 24 by 24 image
  // at four bytes a pixel costs 128 + 2304 + 64 = 2496.
  std::size_t bytes = 128;
  for (const GlyphRaster::Piece& p : r.pieces) bytes += static_cast<std::size_t>(p.image.sizeInBytes()) + 64;
  return bytes;
}

}  // namespace

bool GlyphRasterKey::operator==(const GlyphRasterKey& o) const {
  // By bits 0.0 and -0.0 differ, which costs a second raster but never gives a wrong one.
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
      if (const GlyphRaster* kept = kept_.find(key)) {
        ++hits_;
        return *kept;
      }
    }
  }
  GlyphRaster made = make();
  std::lock_guard lock(mutex_);
  // Checked again, as the switch may have gone off during `make`; nothing is then counted or kept.
  if (!enabled_) return made;
  ++misses_;
  // Another thread may have made the same one meanwhile: the kept one stays.
  kept_.insert(key, made, bytesOf(made));
  return made;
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
  kept_.clear();
  hits_ = 0;
  misses_ = 0;
}

GlyphRasterCache::Stats GlyphRasterCache::stats() const {
  std::lock_guard lock(mutex_);
  return {hits_, misses_, static_cast<int>(kept_.size()), kept_.cost()};
}

}  // namespace quorvex::ui
