/*
 * Renders one frame of the press sparkle on the GPU and checks its size and centre pixel, after a
 * probe has shown that an OpenGL context can be made; without one the test skips.
 */
#include "app/ui_toolkit/press_sparkles.h"

#include <QApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <gtest/gtest.h>


namespace quorvex::ui {
namespace {

// Both objects are locals, so the probe leaves no context behind for the renderer that follows; it
// just answers whether one can be made.
bool canMakeGlContext() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  return surface.isValid() && context.makeCurrent(&surface);
}

TEST(SparkleShader, DrawsARingWithANonTransparentCentre) {
  if (!canMakeGlContext()) {
    GTEST_SKIP() << "no OpenGL context on platform " << qPrintable(QGuiApplication::platformName())
                 << " (run under xvfb-run with Mesa)";
  }
  ASSERT_EQ(sparkleRenderer(), SparkleRenderer::gpu) << "a context exists, so the built-in shader must compile";
  const auto u = sparkleUniforms({60, 80}, std::nullopt, 0.3, 42.0, Color::fromArgb(0xFF2040C0).withAlpha(0.5));
  const QImage image = renderSparkleOnGpu({60, 80}, u);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(60, 80));
  const QColor centre = image.pixelColor(30, 40);
  EXPECT_GT(centre.alpha(), 0);
  EXPECT_GT(centre.blue(), centre.red());  // the ink's own colour
}

}  // namespace
}  // namespace quorvex::ui
