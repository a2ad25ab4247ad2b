/*
 * Runs the glass shader on a real OpenGL context and reads back its pixels, skipping where no
 * context can be had. One test goes through the whole widget path of host, content, stripes and
 * pane; the other calls the renderer directly with a hand-made atlas, which separates shader
 * faults from those in capturing the backdrop. Both check that the inside is opaque and the
 * corners are fully transparent.
 */
#include "app/ui_toolkit/glass/glass_gpu.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>

namespace quorvex::ui {
namespace {

// A backdrop of stripes 8 pixels wide, starting with red, so that blurring can be recognised by
// red and blue appearing together. The last stripe may run past the edge, where Qt clips it.
class RedBlue : public QWidget {
 public:
  explicit RedBlue(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    for (int x = 0, i = 0; x < width(); x += 8, ++i) p.fillRect(x, 0, 8, height(), i % 2 ? Qt::blue : Qt::red);
  }
};

// Reports whether the program can run and leaves skipping to the caller, since GTEST_SKIP returns
// only from the function it stands in.
bool programOrSkip() {
  if (GlassGpu::available()) {
    std::printf("GL renderer: %s\n", qPrintable(GlassGpu::rendererName()));
    return true;
  }
  return false;
}

TEST(GlassProgram, PaneOverStripesBlendsBothInsideAndNothingOutside) {
  if (!programOrSkip()) GTEST_SKIP() << "no OpenGL context on " << qPrintable(QGuiApplication::platformName());
  QWidget window;
  window.resize(300, 200);
  auto* host = new LiquidGlassHost(&window);
  host->setGeometry(window.rect());
  host->setGlassEnabled(true);
  auto* content = new QWidget();
  // setChild gives the content the host's size, so the stripes that copy content->rect() have to
  // come after it. They are also created before the pane, which puts them beneath it.
  host->setChild(content);
  (new RedBlue(content))->setGeometry(content->rect());
  auto* pane = new LiquidGlass(content);
  LiquidGlassStyle style;
  style.blur = 4;
  style.saturation = 1;
  style.highlight = 0;
  pane->setGlassStyle(style);
  pane->setBorderRadius(AppRadius::all(20));
  pane->setGeometry(60, 50, 160, 100);
  QImage shot(window.size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  window.render(&shot);
  // The layer is dereferenced only after the render that creates it.
  const LiquidGlassLayer& layer = *pane->pane().layer();
  ASSERT_TRUE(layer.program);
  const QImage& img = layer.picture().image;
  ASSERT_EQ(img.size(), QSize(160, 100));
  const QColor mid = img.pixelColor(80, 50);
  EXPECT_EQ(mid.alpha(), 255);
  // Unblurred stripes would be pure red or pure blue at any one pixel, so both channels above 50
  // prove that neighbours were mixed.
  EXPECT_GT(mid.red(), 50);
  EXPECT_GT(mid.blue(), 50);
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(img.pixel(159, 99)), 0);
  // The pixel's centre (2.5, 97.5) is about 24.7 from the corner's centre at (20, 80), beyond the
  // radius of 20.
  EXPECT_EQ(qAlpha(img.pixel(2, 97)), 0);
}

TEST(GlassProgram, DrawsNothingOutsideTheShapeFromASyntheticAtlas) {
  if (!programOrSkip()) GTEST_SKIP() << "no OpenGL context on " << qPrintable(QGuiApplication::platformName());
  QImage atlas(64, 64, QImage::Format_ARGB32_Premultiplied);
  atlas.fill(QColor(255, 0, 0));
  LiquidGlassLayer layer;
  layer.rect = QRectF(0, 0, 64, 64);
  layer.corners = AppRadius::all(32);  // a circle
  // The braces zero all slots, so only those assigned below differ from 0.
  LiquidGlassLayer::PaneValues v{};
  v[2] = 1;
  v[3] = 1;
  v[6] = 63.5;
  v[7] = 63.5;
  v[8] = 1;
  const QImage out = GlassGpu::renderPane(atlas, layer.uniforms(atlas, v, LiquidGlassStyle{}), QSize(64, 64));
  ASSERT_FALSE(out.isNull());
  // The centre of pixel (1, 1) is about 43 from the circle's centre, well past its radius of 32.
  EXPECT_EQ(qAlpha(out.pixel(1, 1)), 0);
  EXPECT_EQ(qAlpha(out.pixel(62, 2)), 0);
  EXPECT_EQ(qAlpha(out.pixel(32, 32)), 255);
  // The atlas is pure red, so swapped red and blue channels would fail here.
  EXPECT_GT(qRed(out.pixel(32, 32)), qBlue(out.pixel(32, 32)));
  // A null atlas never reaches the program.
  EXPECT_TRUE(GlassGpu::renderPane(QImage(), layer.uniforms(atlas, v, LiquidGlassStyle{}), QSize(64, 64)).isNull());
}

}  // namespace
}  // namespace quorvex::ui
