/*
 * Checks the sparkle effect from its input to its pixels: the embedded shader, the array of
 * numbers handed to it, the curves over the run from 0 to 1, the list of live sparkles and the
 * painter that works without the shader. The first three need no clock; the live sparkles age on a
 * virtual one.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/press_sparkles.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(PressSparkles, TheShaderIsBuiltIntoTheProgram) {
  // The leading colon makes this a Qt resource path, so the file comes from the binary and not
  // from disk.
  QFile shader(":/packages/ormell_ui/shaders/ink_sparkle.frag");
  ASSERT_TRUE(shader.open(QIODevice::ReadOnly));
  const QByteArray source = shader.readAll();
  EXPECT_TRUE(source.contains("uniform float u[28]"));
}

TEST(SparkleUniforms, ForA60By80Surface) {
  const Color ink = Color::fromArgb(0xFF336699).withAlpha(0.1);
  const auto u = sparkleUniforms({60, 80}, std::nullopt, 0.5, 250.0, ink);
  EXPECT_FLOAT_EQ(u[10], 115.0f);
  // These two are the reciprocals of width and height, and index 3 is the alpha of the ink.
  EXPECT_FLOAT_EQ(u[11], 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(u[12], 1.0f / 80.0f);
  EXPECT_FLOAT_EQ(u[13], 0.035f);
  EXPECT_FLOAT_EQ(u[3], 0.1f);
  EXPECT_FLOAT_EQ(u[6], 1.0f);
  // Without an origin the ring grows from the middle.
  EXPECT_FLOAT_EQ(u[8], 30.0f);
  EXPECT_FLOAT_EQ(u[9], 40.0f);
  const double r = sparkleRadiusScale(0.5);
  EXPECT_FLOAT_EQ(u[7], static_cast<float>(r));
  // The radius scale is added to the 250 passed in, and the values at 15, 16 and 22 derive from
  // that sum. It is worked out in double and narrowed last.
  EXPECT_FLOAT_EQ(u[15], static_cast<float>((250.0 + r) / 1000));
  EXPECT_FLOAT_EQ(u[22], static_cast<float>(std::cos(1.7 * M_PI + (250.0 + r) * M_PI / 128)));
  EXPECT_FLOAT_EQ(u[16], static_cast<float>(0.75 + 0.01 * (250.0 + r) * std::cos(0.825)));
}

TEST(SparkleUniforms, RunsAndTheCentreOfACornerPress) {
  struct Case {
    double t, ring, glitter, radius;
  };
  // -1 marks a value that is not checked at that time. Glitter rises evenly to 1 at 13/90, so at
  // 0.13 it is 0.13 * 90 / 13 = 0.9.
  const Case cases[] = {
      {0.0, 0, 0, 0}, {0.13, 1, 0.9, -1}, {0.40, 1, 1, -1}, {0.75, -1, -1, 1}, {1.0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    if (c.ring >= 0) {
      EXPECT_NEAR(sparkleRingAlpha(c.t), c.ring, 1e-9) << c.t;
    }
    if (c.glitter >= 0) {
      EXPECT_NEAR(sparkleGlitterAlpha(c.t), c.glitter, 1e-9) << c.t;
    }
    if (c.radius >= 0) {
      EXPECT_NEAR(sparkleRadiusScale(c.t), c.radius, 1e-9) << c.t;
    }
  }
  EXPECT_NEAR(sparkleGlitterAlpha(13.0 / 90.0), 1.0, 1e-9);
  // A press at the corner: the centre reaches the middle once r is 0.5.
  double t = 0;
  while (sparkleRadiusScale(t) < 0.5) t += 0.001;
  const auto u = sparkleUniforms({60, 80}, QPointF(0, 0), t, 1, kBlack);
  // The loop overshoots 0.5 by up to one step of 0.001, hence the tolerance.
  EXPECT_NEAR(u[8], 30, 0.2);
  EXPECT_NEAR(u[9], 40, 0.2);
  const auto early = sparkleUniforms({60, 80}, QPointF(0, 0), 0.0, 1, kBlack);
  EXPECT_FLOAT_EQ(early[8], 0.0f);
}

TEST(PressSparkles, ReducedMotionDropsTheSparkleBeforeItsFirstPaint) {
  ScopedVirtualClock clock;
  QWidget owner;
  PressSparkles sparkles;
  int notes = 0;
  sparkles.addListener([&] { ++notes; });
  // The callback turns a nominal duration into the one to use; zero ends the sparkle within
  // start() itself.
  sparkles.start(QPointF(5, 5), [](Duration) { return Duration{0}; }, &owner);
  EXPECT_TRUE(sparkles.isEmpty());
  EXPECT_GE(notes, 2);  // added, then dropped
  sparkles.start(std::nullopt, [](Duration d) { return d; }, &owner);
  EXPECT_EQ(sparkles.count(), 1u);
  clock->pumpFor(300ms);
  EXPECT_EQ(sparkles.count(), 1u);
  sparkles.clear();
  EXPECT_TRUE(sparkles.isEmpty());
}

TEST(PressSparkles, CpuPainterDrawsTheRingAndNothingOnAnEmptySurface) {
  ScopedVirtualClock clock;
  QImage image(60, 80, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read.
    QPainter p(&image);
    paintSparkleOnCpu(p, {60, 80}, sparkleUniforms({60, 80}, std::nullopt, 0.08, 10, Color::fromArgb(0xFF0000FF)));
  }
  EXPECT_GT(qAlpha(image.pixel(30, 40)), 0);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // the ring has not reached the corner yet

  QWidget owner;
  PressSparkles sparkles;
  sparkles.start(std::nullopt, [](Duration d) { return d; }, &owner);
  clock->pumpFor(100ms);
  QImage blank(10, 10, QImage::Format_ARGB32_Premultiplied);
  blank.fill(Qt::transparent);
  {
    QPainter p(&blank);
    // With a width of 0 there is no finite 1 / width for the uniforms, so painting has to leave
    // the image untouched.
    sparkles.paint(p, QRectF(0, 0, 0, 10), QPointF(), Color::fromArgb(0xFF0000FF));
  }
  EXPECT_EQ(blank, [] {
    QImage e(10, 10, QImage::Format_ARGB32_Premultiplied);
    e.fill(Qt::transparent);
    return e;
  }());
}

}  // namespace
}  // namespace quorvex::ui
