/*
 * Solves a missing tone into the mutable cache, so get() is const yet changes state shared by
 * callers.
 */
#include "app/ui_toolkit/hct/tonal_palette.h"

#include "app/ui_toolkit/hct/hct_solver.h"

namespace quorvex::ui {

Argb TonalPalette::get(int tone) const {
  const auto it = cache_.find(tone);
  if (it != cache_.end()) return it->second;
  const Argb argb = Hct::from(hue_, chroma_, tone).toInt();
  cache_.emplace(tone, argb);
  return argb;
}

}  // namespace quorvex::ui
