// The HCT colour value: CAM16 hue and chroma with CIE L* as tone.
#pragma once

#include "app/ui_toolkit/hct/color_math.h"

#include <utility>

namespace quorvex::ui {

class Hct {
 public:
  // Measures `argb`; the value (alpha included) is kept unchanged.
  static Hct fromInt(Argb argb);
  // Solves the closest sRGB colour and measures it, so the fields describe
  // the colour found, not the request.
  static Hct from(double hue, double chroma, double tone);

  Argb toInt() const { return argb_; }
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }

  bool operator==(const Hct& other) const { return argb_ == other.argb_; }

  // CAM16 hue (degrees) and chroma under the sRGB viewing conditions.
  static std::pair<double, double> hueAndChroma(Argb argb);

 private:
  Hct(Argb argb, double hue, double chroma, double tone) : argb_(argb), hue_(hue), chroma_(chroma), tone_(tone) {}

  Argb argb_;
  double hue_;
  double chroma_;
  double tone_;
};

}  // namespace quorvex::ui
