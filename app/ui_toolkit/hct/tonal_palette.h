// A hue and a chroma that hand out the colour of any tone along them.
#pragma once

#include "app/ui_toolkit/hct/hct.h"

#include <map>

namespace quorvex::ui {

class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromHct(const Hct& hct) { return TonalPalette(hct.hue(), hct.chroma()); }

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

  // ARGB of an integer tone; each distinct tone is solved once.
  Argb get(int tone) const;
  // Solved afresh, not cached.
  Hct getHct(double tone) const { return Hct::from(hue_, chroma_, tone); }

  std::size_t cacheSize() const { return cache_.size(); }

 private:
  double hue_;
  double chroma_;
  mutable std::map<int, Argb> cache_;
};

}  // namespace quorvex::ui
