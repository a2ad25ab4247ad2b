// The backdrop atlas's own Gaussian blur: separable, clamped at the image's
// edges (a band's border texels repeat outward, so slots never fade to
// transparent at the band's rim), on premultiplied ARGB32 in 8.8 fixed
// point with four channels in 16-bit lanes.
#pragma once

#include <QImage>

#include <vector>

namespace quorvex::ui {

// Integer weights summing to 256 for taps -radius..radius; the radius is
// ceil(3 sigma), at least 1 and at most kGlassBlurMaxRadius. Empty when
// sigma is too small to matter (below 0.2) or not finite.
std::vector<int> glassGaussianKernel(double sigma);
inline constexpr int kGlassBlurMaxRadius = 64;

// Blurs `image` in place (converted to premultiplied ARGB32 first when it
// is in another format). Nothing happens for an empty kernel.
void glassGaussianBlur(QImage& image, double sigma);

}  // namespace quorvex::ui
