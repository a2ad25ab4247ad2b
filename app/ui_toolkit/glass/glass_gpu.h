// The glass program on the GPU: one offscreen OpenGL context made once per
// process, the built-in fragment program linked once (a failure is logged
// once and remembered), and pane-sized drawing read back into an image.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>

namespace quorvex::ui {

class GlassGpu {
 public:
  // Whether panes are drawn by the glass program: an OpenGL context could
  // be made and the program linked. Decided once; QV_GLASS_FROST=1 in the
  // environment forces the frost path. It also says whether the atlas may
  // copy unchanged bands from its previous image.
  static bool available();
  // GL_MAX_TEXTURE_SIZE, or 0 without the program.
  static int maxTextureSize();
  // "vendor / renderer / version" of the context, or empty.
  static QString rendererName();
  // The finished pane at `pixels` (device pixels over the pane's rect),
  // premultiplied, transparent outside the pane's shape; null when the
  // program is missing, the atlas is null or too large, or drawing fails.
  static QImage renderPane(const QImage& atlas, const std::array<double, 281>& uniforms, QSize pixels);
};

}  // namespace quorvex::ui
