#include "app/ui_toolkit/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

QImage shadowOf(const BoxShadow& shadow) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainterPath square;
  square.addRect(60, 60, 80, 80);
  QPainter p(&image);
  paintBlurredShape(p, square, shadow);
  return image;
}

TEST(BoxShadow, SigmaAndBlurredFill) {
  EXPECT_EQ(BoxShadow{}.blurSigma(), 0);
  EXPECT_NEAR((BoxShadow{.blurRadius = 10}).blurSigma(), 6.2735, 1e-9);

  // No blur: a hard edge, moved by the offset.
  const QImage hard = shadowOf({.color = kBlack, .offset = QPointF(10, 0)});
  EXPECT_EQ(qAlpha(hard.pixel(75, 100)), 255);
  EXPECT_EQ(qAlpha(hard.pixel(65, 100)), 0);

  // Blurred: solid well inside, about half at the edge, symmetric, gone 3σ out.
  const QImage soft = shadowOf({.color = kBlack, .blurRadius = 10});
  EXPECT_GT(qAlpha(soft.pixel(100, 100)), 250);
  EXPECT_NEAR(qAlpha(soft.pixel(60, 100)), 128, 20);
  EXPECT_NEAR(qAlpha(soft.pixel(139, 100)), qAlpha(soft.pixel(60, 100)), 8);
  EXPECT_EQ(qAlpha(soft.pixel(60 - 20, 100)), 0);
}

}  // namespace
}  // namespace quorvex::ui
