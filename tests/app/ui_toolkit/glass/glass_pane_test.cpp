/*
 * Tests single panes by painting them onto images, without a host or widgets. Painting a pane sets
 * up its layer, from which the tests read the cleaned-up shape, the packed values and the frost
 * picture used when there is no capture. One test fills a layer by hand from a made-up atlas
 * instead. The frame number, the shadow mask cache and the count of panes-off sections are shared
 * by the whole process, so a section left open in one test would disturb the next.
 */
#include "app/ui_toolkit/glass/liquid_glass_pane.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace quorvex::ui {
namespace {

// Takes the size in logical pixels. Painting uses logical units too, but pixel() wants device
// pixels, which is why the tests multiply by dpr. The transparent start lets them read alpha as
// the amount painted.
QImage paneCanvas(QSize size, double dpr = 1.0) {
  QImage img(size * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  return img;
}

TEST(GlassPane, ShadowsNeverReachInsideThePane) {
  const QRectF pane(60, 50, 200, 150);
  const CornerRadii radii = AppRadius::all(30);
  BoxShadow soft;
  soft.color = kBlack;
  soft.offset = QPointF(0, 8);
  soft.blurRadius = 29;
  BoxShadow sharp;
  sharp.color = kBlack;
  sharp.offset = QPointF(10, 10);
  sharp.spreadRadius = 4;
  for (double dpr : {1.0, 2.0}) {
    QImage img = paneCanvas(QSize(340, 300), dpr);
    {
      QPainter p(&img);
      LiquidGlassPane::paintShadows(p, pane, radii, {soft, sharp});
    }
    // Sampled over the pane, one pixel in from its edge for anti-aliasing.
    const QPainterPath inside = roundedSuperellipsePath(pane.adjusted(1, 1, -1, -1), AppRadius::all(29));
    int sampled = 0;
    for (int y = 50; y < 200; y += 3)
      for (int x = 60; x < 260; x += 3)
        if (inside.contains(QPointF(x + 0.5, y + 0.5))) {
          ++sampled;
          ASSERT_EQ(qAlpha(img.pixel(static_cast<int>(x * dpr), static_cast<int>(y * dpr))), 0) << x << "," << y;
        }
    // Guards against a loop that checks nothing: the grid has 50 rows of 67 points, 3350 in all,
    // and only those near the rounded corners may drop out.
    EXPECT_GT(sampled, 2000);
    // The sharp shadow: offset 10 and spread 4 reach 14 below the bottom.
    EXPECT_EQ(qAlpha(img.pixel(static_cast<int>(160 * dpr), static_cast<int>(212 * dpr))), 255);
    // The soft one fades out below.
    const int near = qAlpha(img.pixel(static_cast<int>(100 * dpr), static_cast<int>(218 * dpr)));
    // Both rows lie below 214, where the sharp shadow ends, so the soft shadow alone is measured.
    const int far = qAlpha(img.pixel(static_cast<int>(100 * dpr), static_cast<int>(245 * dpr)));
    EXPECT_GT(near, far);
    EXPECT_GT(far, 0);
  }
  // Cached by size, radii, sigma and pixel ratio.
  const std::size_t cached = glassShadowMaskCacheSize();
  QImage again = paneCanvas(QSize(340, 300));
  QPainter p(&again);
  LiquidGlassPane::paintShadows(p, pane, radii, {soft});
  // The soft shadow was already painted at ratio 1 in the loop, so its mask is found again and the
  // cache does not grow.
  EXPECT_EQ(glassShadowMaskCacheSize(), cached);
}

TEST(GlassPane, PanesOffSectionsNestAndSurviveThrows) {
  EXPECT_EQ(glassPanesOffCount(), 0);
  // The inner section has closed when the exception leaves the outer one, so the count must go 1,
  // 2, 1 and back to 0 even though the callable throws.
  EXPECT_THROW(withoutPanes([] {
                 EXPECT_EQ(glassPanesOffCount(), 1);
                 withoutPanes([] { EXPECT_EQ(glassPanesOffCount(), 2); });
                 throw std::runtime_error("inside");
               }),
               std::runtime_error);
  EXPECT_EQ(glassPanesOffCount(), 0);
  EXPECT_EQ(withoutPanes([] { return 7; }), 7);

  // Inside a section a pane adds nothing.
  LiquidGlassPane pane([] {});
  LiquidGlassStyle style;
  style.tint = kBlack;
  QImage img = paneCanvas(QSize(40, 40));
  {
    QPainter p(&img);
    withoutPanes([&] { pane.paint(p, QRectF(0, 0, 40, 40), LiquidGlassCorners::circular(8), style); });
  }
  EXPECT_EQ(qAlpha(img.pixel(20, 20)), 0);
  {
    QPainter p(&img);
    pane.paint(p, QRectF(0, 0, 40, 40), LiquidGlassCorners::circular(8), style);
  }
  // The same call on the same image now paints, which shows that the section suppressed the pane
  // and that its effect ended with it.
  EXPECT_EQ(qAlpha(img.pixel(20, 20)), 255);
}

TEST(GlassPane, ClampsRadiiAndReusesTheFrost) {
  LiquidGlassPane pane([] {});
  QImage img = paneCanvas(QSize(80, 80));
  QPainter p(&img);
  const LiquidGlassStyle style;
  pane.paint(p, QRectF(0, 0, 60, 30), LiquidGlassCorners::circular(40), style);
  ASSERT_NE(pane.layer(), nullptr);
  // A radius of 40 does not fit a pane 30 high, so it is cut to half the shorter side, 15.
  EXPECT_EQ(pane.layer()->corners, AppRadius::all(15));
  EXPECT_EQ(pane.layer()->stamp, -1);
  const std::uint64_t frost = pane.layer()->frostPicture().id();
  EXPECT_NE(frost, 0u);
  pane.paint(p, QRectF(0, 0, 60, 30), LiquidGlassCorners::circular(40), style);
  EXPECT_EQ(pane.layer()->frostPicture().id(), frost);
  pane.paint(p, QRectF(0, 0, 60, 30), LiquidGlassCorners::circular(40), style.scale(0.5));
  EXPECT_NE(pane.layer()->frostPicture().id(), frost);
  // Non-finite radii and glow values are made harmless before use.
  LiquidGlassPaneOptions o;
  o.glow.radius = std::nan("");
  pane.paint(p, QRectF(0, 0, 60, 30), LiquidGlassCorners{{std::nan(""), INFINITY, -4, 10}}, style, o);
  // NaN, infinity and negative radii all become 0; infinity is not cut to the 15 that would fit.
  // The valid 10 stays as it is.
  EXPECT_EQ(pane.layer()->corners, (CornerRadii{0, 0, 0, 10}));
  EXPECT_EQ(pane.layer()->glow.radius, 1.0);
  pane.clear();
  EXPECT_EQ(pane.layer(), nullptr);
}

TEST(GlassPane, OutlineProfileIsCachedByPathIdentity) {
  LiquidGlassPane pane([] {});
  QImage img = paneCanvas(QSize(100, 100));
  QPainter p(&img);
  auto circle = std::make_shared<QPainterPath>();
  circle->addEllipse(QPointF(30, 30), 30, 30);
  pane.paint(p, QRectF(10, 10, 60, 60), LiquidGlassOutline{circle}, LiquidGlassStyle{});
  // Comes out at the circle's radius of 30. The tolerance is needed because Qt builds ellipses
  // from Bézier curves, which only approximate a circle.
  EXPECT_NEAR(pane.cachedProfile()[5], 30, 0.05);
  EXPECT_EQ(pane.layer()->outline->boundingRect(), QRectF(10, 10, 60, 60));
  EXPECT_EQ(pane.layer()->corners, CornerRadii{});
  const LiquidGlassLayer::Look look = pane.layer()->look(pane.layer()->style);
  EXPECT_EQ(look[79], 1);  // an outline shape
  EXPECT_NEAR(look[80], 30, 0.05);
}

TEST(GlassPane, GooShapeCarriesItsValues) {
  LiquidGlassPane pane([] {});
  QImage img = paneCanvas(QSize(100, 100));
  QPainter p(&img);
  auto outline = std::make_shared<QPainterPath>();
  outline->addRoundedRect(QRectF(0, 0, 80, 30), 15, 15);
  LiquidGlassGoo goo{outline, {QRectF(0, 0, 30, 30), QRectF(50, 0, 30, 30)}, {8}, std::nullopt, {}};
  goo.values[0] = 3;
  goo.values[67] = std::nan("");
  pane.paint(p, QRectF(10, 20, 80, 30), goo, LiquidGlassStyle{});
  const LiquidGlassLayer& layer = *pane.layer();
  EXPECT_EQ(layer.outline->boundingRect(), QRectF(10, 20, 80, 30));
  EXPECT_EQ(layer.profile, &flatProfile());
  const LiquidGlassLayer::Look look = layer.look(layer.style);
  EXPECT_EQ(look[79], 2);
  // Goo values are packed in order from slot 184 on, so value 0 is found there and value 67 at 184
  // + 67 = 251.
  EXPECT_EQ(look[184], 3);
  EXPECT_EQ(look[251], 0);  // a NaN goo value never reaches the shader
}

TEST(GlassPane, FrostFromASyntheticAtlas) {
  // Left half red, right half blue; the pane samples the left half.
  QImage atlas(64, 32, QImage::Format_ARGB32_Premultiplied);
  atlas.fill(QColor(0, 0, 255));
  {
    QPainter a(&atlas);
    a.fillRect(0, 0, 32, 32, QColor(255, 0, 0));
  }
  LiquidGlassLayer layer;
  layer.rect = QRectF(0, 0, 32, 32);
  layer.style.highlight = 0;
  LiquidGlassLayer::PaneValues v{};
  // The slots follow the order of glassPaneValues: a texel is the pane point minus v[0] or v[1],
  // divided by v[2] or v[3]. With the origin at 0 and a step of 1 the pane reads atlas columns 0
  // to 31, the red half.
  v[2] = 1;
  v[3] = 1;
  // A haze slot on the blue half, at weight 0: no second image.
  v[10] = -32;
  v[12] = 1;
  v[13] = 1;
  LiquidGlassStyle grey;
  grey.saturation = 0;
  grey.brightness = 1;
  const std::int64_t frame = glassFrameNumber();
  layer.captureFrom(frame, atlas, v, QPainter::CompositionMode_SourceOver, grey);
  const std::uint64_t first = layer.picture().id();
  layer.captureFrom(frame, atlas, v, QPainter::CompositionMode_SourceOver, grey);
  // Identical atlas, values and style must not make a new picture.
  EXPECT_EQ(layer.picture().id(), first);
  QImage out = paneCanvas(QSize(32, 32));
  {
    QPainter p(&out);
    layer.addToScene(p);
  }
  const QRgb c = out.pixel(16, 16);
  // With saturation 0 each channel becomes the luma: red gives 0.2126 · 255 = 54, and blue further
  // down 0.0722 · 255 = 18.
  EXPECT_NEAR(qRed(c), 54, 2);  // red's luma
  EXPECT_NEAR(qGreen(c), 54, 2);
  EXPECT_NEAR(qBlue(c), 54, 2);
  // The haze at full weight lies over the main image.
  v[18] = 1;
  layer.captureFrom(frame, atlas, v, QPainter::CompositionMode_SourceOver, grey);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    layer.addToScene(p);
  }
  EXPECT_NEAR(qRed(out.pixel(16, 16)), 18, 2);
  v[18] = 0;
  // Shifted by half the atlas: blue's luma; a flat tint covers it.
  v[0] = -32;
  layer.captureFrom(frame, atlas, v, QPainter::CompositionMode_SourceOver, grey);
  EXPECT_NE(layer.picture().id(), first);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    layer.addToScene(p);
  }
  EXPECT_NEAR(qRed(out.pixel(16, 16)), 18, 2);
  v[19] = 0;
  v[20] = 1;
  v[21] = 0;
  v[22] = 1;
  layer.captureFrom(frame, atlas, v, QPainter::CompositionMode_SourceOver, grey);
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    layer.addToScene(p);
  }
  // The green comes through in full although the style removes all saturation, so the flat tint is
  // laid on after the colour adjustment.
  EXPECT_EQ(out.pixel(16, 16), qRgb(0, 255, 0));
  // A later frame without a capture falls back to the frost.
  raiseGlassFrameNumber();
  // A capture counts only for the frame it was made in. Drawing the layer in a later frame is what
  // drops the old picture, so the checks come after addToScene.
  out.fill(Qt::transparent);
  {
    QPainter p(&out);
    layer.addToScene(p);
  }
  EXPECT_TRUE(layer.picture().isNull());
  EXPECT_FALSE(layer.frostPicture().isNull());
}

TEST(GlassPane, OpaqueTintStaysOpaqueInTheFrost) {
  LiquidGlassLayer layer;
  layer.rect = QRectF(0, 0, 20, 20);
  layer.style.tint = Color::fromArgb(0xFF336699);
  layer.style.highlight = 0;
  QImage out = paneCanvas(QSize(20, 20));
  {
    QPainter p(&out);
    layer.drawFrost(p);
  }
  // Matches to the last bit: the highlight is off and the canvas was transparent, so the middle
  // pixel holds the tint alone.
  EXPECT_EQ(out.pixel(10, 10), 0xFF336699);
}

}  // namespace
}  // namespace quorvex::ui
