// CAM16 viewing conditions: the single fixed sRGB set the toolkit measures in.
#pragma once

#include "app/ui_toolkit/hct/color_math.h"

namespace quorvex::ui {

class ViewingConditions {
 public:
  // Made on first use and kept for the life of the program.
  static const ViewingConditions& sRgb();

  double n() const { return n_; }
  double aw() const { return aw_; }
  double nbb() const { return nbb_; }
  double ncb() const { return ncb_; }
  double c() const { return c_; }
  double nc() const { return nc_; }
  const Vec3& rgbD() const { return rgbD_; }
  double fl() const { return fl_; }
  double z() const { return z_; }

 private:
  ViewingConditions() = default;
  static ViewingConditions make();

  double n_ = 0, aw_ = 0, nbb_ = 0, ncb_ = 0, c_ = 0, nc_ = 0;
  Vec3 rgbD_{};
  double fl_ = 0, z_ = 0;
};

// The CAM16 cone matrix.
inline constexpr Mat3 kM16 = {{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};

}  // namespace quorvex::ui
