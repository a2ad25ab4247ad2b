#include "app/ui_toolkit/box_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <gtest/gtest.h>

#include <random>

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

// The blur as the plain formula: three box averages each way, each pixel the
// truncated mean of its window, transparent beyond the edges.
QImage referenceBlur(QImage image, const std::vector<int>& radii) {
  for (int r : radii) {
    for (bool horizontal : {true, false}) {
      const QImage src = image;
      const int w = image.width(), h = image.height(), window = 2 * r + 1;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          long sum[4] = {0, 0, 0, 0};
          for (int k = -r; k <= r; ++k) {
            const int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
          }
          reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
              qRgba(int(sum[1] / window), int(sum[2] / window), int(sum[3] / window), int(sum[0] / window));
        }
    }
  }
  return image;
}

TEST(BoxShadow, BlurMatchesThePlainBoxAverages) {
  // sigma 2 gives boxes 3,3,5; sigma 14 boxes 27,27,29 (wider than the
  // 13 px side: windows past both edges).
  struct Case {
    QSize size;
    double sigma;
    std::vector<int> radii;
  };
  const Case cases[] = {
      {{31, 17}, 2, {1, 1, 2}},
      {{13, 40}, 14, {13, 13, 14}},
      {{1, 9}, 2, {1, 1, 2}},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    QImage image(c.size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const int a = int(rng() % 256);
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] =
            qRgba(int(rng() % (a + 1)), int(rng() % (a + 1)), int(rng() % (a + 1)), a);
      }
    const QImage expected = referenceBlur(image, c.radii);
    blurImage(image, c.sigma);
    ASSERT_EQ(image.size(), expected.size());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.pixel(x, y), expected.pixel(x, y))
            << c.size.width() << "x" << c.size.height() << " sigma " << c.sigma << " at " << x << "," << y;
  }
}

TEST(BoxShadow, BoundsReachThreeSigmaBeyondTheMovedShape) {
  const auto shadow = [](double dx, double dy, double blur, double spread = 0) {
    BoxShadow s;
    s.offset = QPointF(dx, dy);
    s.blurRadius = blur;
    s.spreadRadius = spread;
    return s;
  };
  const QRectF pill(21, 8, 358, 62);
  const double dockReach = 3 * (24 * 0.57735 + 0.5);  // 43.07
  struct Case {
    const char* name;
    std::vector<BoxShadow> shadows;
    QRectF expected;
  };
  const Case cases[] = {
      {"none", {}, QRectF()},
      {"sharp, moved", {shadow(3, -2, 0)}, pill.translated(3, -2)},
      {"the dock's pair: the wide one holds the narrow one",
       {shadow(0, 8, 24), shadow(0, 1, 3)},
       pill.translated(0, 8).adjusted(-dockReach, -dockReach, dockReach, dockReach)},
      {"spread widens it", {shadow(0, 0, 0, 5)}, pill.adjusted(-5, -5, 5, 5)},
      {"offsets either way unite", {shadow(-10, 0, 0), shadow(10, 0, 0)}, pill.adjusted(-10, 0, 10, 0)},
      {"a huge blur is capped like the painting", {shadow(0, 0, 1e6)}, pill.adjusted(-512, -512, 512, 512)},
  };
  for (const Case& c : cases) {
    const QRectF got = shadowBounds(pill, c.shadows);
    EXPECT_NEAR(got.left(), c.expected.left(), 1e-9) << c.name;
    EXPECT_NEAR(got.top(), c.expected.top(), 1e-9) << c.name;
    EXPECT_NEAR(got.right(), c.expected.right(), 1e-9) << c.name;
    EXPECT_NEAR(got.bottom(), c.expected.bottom(), 1e-9) << c.name;
  }
}

// A widget whose shape's shadow needs more room than its parent has: it is
// drawn one more up, under the ancestor that holds it.
TEST(ShadowUnderlay, FollowsItsWidgetAndTheAncestorsBetweenAndLetsThePointerThrough) {
  QWidget host;
  host.resize(300, 300);
  auto* sibling = new QWidget(&host);  // stacked before the shadow's owner
  sibling->setGeometry(0, 0, 300, 300);
  auto* foot = new QWidget(&host);
  foot->setGeometry(50, 200, 200, 60);
  auto* target = new QWidget();  // given its parents later, as the views are
  auto* underlay = new ShadowUnderlay(target, [] {
    QPainterPath p;
    p.addRoundedRect(QRectF(0, 0, 100, 40), 20, 20);
    return p;
  });
  BoxShadow s;
  s.color = Color{1, 0, 0, 0};
  s.offset = QPointF(0, 8);
  s.blurRadius = 24;
  underlay->setShadows({s});
  target->setParent(foot);
  target->setGeometry(10, 5, 100, 40);
  host.show();
  ASSERT_EQ(underlay->parentWidget(), &host);
  const auto expected = [&] {
    return shadowBounds(QRectF(target->mapTo(&host, QPointF(0, 0)), QSizeF(100, 40)), {s}).toAlignedRect();
  };
  EXPECT_TRUE(underlay->isVisible());
  EXPECT_EQ(underlay->geometry(), expected());
  // Under the foot, over what came before it.
  const QObjectList& order = host.children();
  EXPECT_LT(order.indexOf(sibling), order.indexOf(underlay));
  EXPECT_LT(order.indexOf(underlay), order.indexOf(foot));
  // The shade reaches outside the foot's box, and a press there goes to
  // what lies under it.
  const QPoint above(expected().center().x(), foot->y() - 10);
  EXPECT_TRUE(underlay->geometry().contains(above));
  EXPECT_EQ(host.childAt(above), sibling);

  foot->move(20, 150);  // the foot slides
  EXPECT_EQ(underlay->geometry(), expected());
  target->move(30, 10);
  EXPECT_EQ(underlay->geometry(), expected());
  foot->hide();
  EXPECT_FALSE(underlay->isVisible());
  foot->show();
  EXPECT_TRUE(underlay->isVisible());
  underlay->setShadows({});
  EXPECT_FALSE(underlay->isVisible());
  underlay->setShadows({s});
  EXPECT_TRUE(underlay->isVisible());

  // It goes with its widget.
  QPointer<ShadowUnderlay> guard(underlay);
  delete target;
  EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace quorvex::ui
