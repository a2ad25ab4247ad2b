// Finds the sRGB colour that best matches a requested hue, chroma and tone.
#pragma once

#include "app/ui_toolkit/hct/color_math.h"

namespace quorvex::ui {

class HctSolver {
 public:
  // Opaque ARGB with the requested hue (any degrees) and tone, and the
  // requested chroma where reachable, else the highest reachable there.
  // Non-finite input is made sane first: hue NaN/inf -> 0, chroma NaN -> 0
  // and +inf -> the most reachable, tone NaN -> 50 and +-inf -> 100 / 0.
  static Argb solveToInt(double hueDegrees, double chroma, double tone);

  // Linear-light values halfway between neighbouring 8-bit codes.
  static const double* criticalPlanes();
};

}  // namespace quorvex::ui
