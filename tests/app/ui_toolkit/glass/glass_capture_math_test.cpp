/*
 * Checks the arithmetic behind the glass effect with plain numbers, without widgets. The tests
 * follow a capture's path: a pane and its style become a placement with a region, a downsample
 * factor and a blur, captures are ordered by depth and packed into the bands of an atlas, and
 * sampling values map pane points back to atlas texels. Further tests cover when backdrop content
 * may be replayed or folded into a tint, and the software Gaussian blur.
 */
#include "app/ui_toolkit/glass/glass_blur.h"
#include "app/ui_toolkit/glass/glass_capture_math.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <tuple>

namespace quorvex::ui {
namespace {

// Holds edges instead of QRect's position and size. The far edges are exclusive: ltrbOf adds the
// width to x, where QRect::right() would give one less.
struct Ltrb {
  int left, top, right, bottom;
  bool operator==(const Ltrb&) const = default;
};
Ltrb ltrbOf(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
std::ostream& operator<<(std::ostream& os, const Ltrb& r) {
  return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

LiquidGlassStyle blurStyle(double blur) {
  LiquidGlassStyle s;
  s.blur = blur;
  return s;
}

GlassPlaceInput placeInput(double blur, double dpr) {
  GlassPlaceInput in;
  in.rect = QRectF(100, 100, 200, 100);
  in.style = blurStyle(blur);
  in.style.refraction = 60;
  in.bounds = QRectF(0, 0, 1000, 1000);
  in.devicePixelRatio = dpr;
  return in;
}

TEST(GlassPlacement, MenuStyleAtRatioTwo) {
  GlassPlaceInput in = placeInput(12, 2);  // the menu preset's blur
  const GlassPlaceResult r = placeGlassCapture(in);
  ASSERT_TRUE(r.drawn);
  // Blur times pixel ratio over 2 would be 12 · 2 / 2 = 12, but the factor stops at 8. The scale
  // is then 2 / 8 = 0.25, and the blur of 12 becomes 3 texels.
  EXPECT_EQ(r.downsample, 8);
  EXPECT_DOUBLE_EQ(r.placement.scale, 0.25);
  // Squares are subtracted, not widths: 0.5 texels of the total 3 are taken off once the capture
  // is downsampled, so 3² - 0.5² = 8.75 and sigma is 2.958.
  EXPECT_NEAR(r.placement.sigma, std::sqrt(9 - 0.25), 1e-12);
  EXPECT_NEAR(r.placement.sigma, 2.958, 5e-4);
  EXPECT_DOUBLE_EQ(r.placement.frost, 3);
  EXPECT_EQ(r.reach, QRectF(70, 70, 260, 160));  // device grown by 30
  EXPECT_DOUBLE_EQ(r.pad, 38);
  // The area (device grown by the pad) snapped outward to the texel grid.
  EXPECT_EQ(r.placement.region, QRectF(60, 60, 280, 180));
  // With the pad of 38 the pane spans 62 to 338 across and 62 to 238 down. One texel is 4 px, so
  // the edges move out to 60, 340 and 240, which gives 280 / 4 = 70 by 180 / 4 = 45.
  EXPECT_EQ(r.placement.texels, QSize(70, 45));
  EXPECT_FALSE(r.keep.has_value());
}

TEST(GlassPlacement, RejectsSquashedOutsideAndEmptyPanes) {
  struct Row {
    const char* what;
    QTransform transform;
    QRectF rect;
    bool drawn;
  };
  // A negative scale still draws, since only the size of the factor counts; the mirrored row
  // starts at x = -300 so that the flip lands it on 100 to 300. Sharing just an edge with the
  // bounds is not enough.
  const Row rows[] = {
      {"unscaled", QTransform(), QRectF(100, 100, 200, 100), true},
      {"both axes at 0", QTransform::fromScale(0, 0), QRectF(100, 100, 200, 100), false},
      {"x squashed to 0", QTransform::fromScale(0, 1), QRectF(100, 100, 200, 100), false},
      {"y squashed to 0", QTransform::fromScale(1, 0), QRectF(100, 100, 200, 100), false},
      {"y squashed below epsilon", QTransform::fromScale(1, 1e-9), QRectF(100, 100, 200, 100), false},
      {"mirrored", QTransform::fromScale(-1, 1), QRectF(-300, 100, 200, 100), true},
      {"wholly outside", QTransform(), QRectF(1200, 100, 200, 100), false},
      {"touching the edge only", QTransform(), QRectF(1000, 100, 200, 100), false},
      {"empty", QTransform(), QRectF(100, 100, 0, 100), false},
      {"non-finite", QTransform(), QRectF(100, 100, INFINITY, 100), false},
  };
  for (const Row& row : rows) {
    GlassPlaceInput in = placeInput(12, 2);
    in.transform = row.transform;
    in.rect = row.rect;
    EXPECT_EQ(placeGlassCapture(in).drawn, row.drawn) << row.what;
  }
}

TEST(GlassPlacement, BlurZeroCapturesAtFullResolutionUnblurred) {
  for (double dpr : {1.0, 2.0, 3.0}) {
    const GlassPlaceResult r = placeGlassCapture(placeInput(0, dpr));
    ASSERT_TRUE(r.drawn);
    EXPECT_EQ(r.downsample, 1);
    EXPECT_DOUBLE_EQ(r.placement.scale, dpr);
    EXPECT_EQ(r.placement.sigma, 0);
    EXPECT_EQ(r.placement.frost, 0);
  }
}

TEST(GlassPlacement, LargeRegionsAreDownsampledToFit) {
  GlassPlaceInput in = placeInput(0, 1);
  // Without blur the factor would be 1, so 3 or more comes from the width limit alone. The slack
  // leaves room for texels gained by snapping the region outward.
  in.rect = QRectF(0, 0, 5000, 300);
  in.bounds = QRectF(0, 0, 6000, 1000);
  const GlassPlaceResult r = placeGlassCapture(in);
  ASSERT_TRUE(r.drawn);
  EXPECT_GE(r.downsample, 3);
  EXPECT_LE(r.placement.texels.width(), kGlassCaptureTexels + kGlassCaptureSnapSlack);
  EXPECT_EQ(r.placement.frost, 0.5);  // never below t once downsampled
}

TEST(GlassPlacement, ScaledPanesAndHazeCaptures) {
  GlassPlaceInput in = placeInput(12, 1);
  in.transform = QTransform::fromScale(0.5, 0.5);
  // s = 0.5: blur 12 · 0.5 · 1 / 2 = 3 → d = 3; scale 1/3; total 2.
  GlassPlaceResult r = placeGlassCapture(in);
  EXPECT_EQ(r.downsample, 3);
  EXPECT_NEAR(r.placement.frost, 2, 1e-12);
  EXPECT_NEAR(r.placement.sigma, std::sqrt(4 - 0.25), 1e-12);
  // A haze capture uses hazeBlur.
  in.transform = QTransform();
  in.style.hazeBlur = 2;
  in.isHaze = true;
  r = placeGlassCapture(in);
  EXPECT_EQ(r.downsample, 1);
  EXPECT_DOUBLE_EQ(r.placement.sigma, 2);
}

TEST(GlassPlacement, HeldPaneKeepsItsRecordWhileItFits) {
  GlassPlaceInput in = placeInput(12, 2);
  // The hold is the room the pane may grow into. It lies 40 px outside the pane on each side, so
  // the largest growth of 30 still fits.
  in.hold = QRectF(60, 60, 280, 180);
  const GlassPlaceResult first = placeGlassCapture(in);
  ASSERT_TRUE(first.keep.has_value());
  in.kept = first.keep;
  // The pane grows within its hold: same region, scale and sigma.
  for (double grow : {2.0, 10.0, 30.0}) {
    in.rect = QRectF(100 - grow, 100 - grow, 200 + 2 * grow, 100 + 2 * grow);
    const GlassPlaceResult next = placeGlassCapture(in);
    EXPECT_TRUE(next.reused) << grow;
    EXPECT_EQ(next.placement, first.placement) << grow;
    in.kept = next.keep;
  }
  // Far outside the kept region: a new record.
  in.rect = QRectF(500, 500, 200, 100);
  in.hold = QRectF(480, 480, 240, 140);
  const GlassPlaceResult moved = placeGlassCapture(in);
  EXPECT_FALSE(moved.reused);
  EXPECT_NE(moved.placement.region, first.placement.region);
  // Without a hold nothing is kept.
  in.hold.reset();
  // The input still carries the old record in kept, so it is the missing hold that ends the
  // keeping.
  EXPECT_FALSE(placeGlassCapture(in).keep.has_value());
}

TEST(GlassPlacement, HoldFrostCapsTheBlurButNotTheRegion) {
  GlassPlaceInput in = placeInput(12, 2);
  in.hold = in.rect;
  // The cap gives a factor of 2 · 2 / 2 = 2 instead of 8. The pad stays at the 38 of the uncapped
  // blur, so the cap does not shrink the region.
  in.holdFrost = 2;
  in.hasProgram = true;
  const GlassPlaceResult capped = placeGlassCapture(in);
  EXPECT_EQ(capped.downsample, 2);
  EXPECT_DOUBLE_EQ(capped.pad, 38);
  in.hasProgram = false;  // the frost path keeps the full blur
  EXPECT_EQ(placeGlassCapture(in).downsample, 8);
}

TEST(GlassSampling, MapsPanePointsIntoTheSlot) {
  // Qt applies the left factor first, so points are scaled and then moved. The pane's corner (5,
  // 6) lands on (40, 43) in the host and, at k = 0.5 with the slot at y = 64, on texel (15, 75.5).
  const QTransform T = QTransform::fromScale(2, 0.5) * QTransform::fromTranslate(30, 40);
  const QRectF region(10, 20, 400, 300);
  const double k = 0.5;
  const QRect slot(0, 64, 200, 150);
  const QRectF pane(5, 6, 100, 200);
  const auto c = glassSampling(T, region, k, slot, pane);
  // A point at offset (x, y) from the pane's top-left lands on texel
  // ((x - c0) / c2, (y - c1) / c3).
  for (const QPointF at : {QPointF(0, 0), QPointF(50, 100), QPointF(100, 200)}) {
    const QPointF host = T.map(pane.topLeft() + at);
    const QPointF texel((host.x() - region.left()) * k + slot.x(), (host.y() - region.top()) * k + slot.y());
    EXPECT_NEAR((at.x() - c[0]) / c[2], texel.x(), 1e-9);
    EXPECT_NEAR((at.y() - c[1]) / c[3], texel.y(), 1e-9);
  }
  // Pane units per texel: 1 / (2 · 0.5) = 1 across and 1 / (0.5 · 0.5) = 4 down.
  EXPECT_DOUBLE_EQ(c[2], 1.0);
  EXPECT_DOUBLE_EQ(c[3], 4.0);
  // The sampling limits sit half a texel inside the slot, so that bilinear filtering at its edge
  // does not mix in a neighbouring slot.
  EXPECT_EQ((std::array<double, 4>{c[4], c[5], c[6], c[7]}), (std::array<double, 4>{0.5, 64.5, 199.5, 213.5}));

  const auto v = glassPaneValues(c, 2, 0.5, 3, std::nullopt, 0.7, Color{0.5, 1, 0, 0.25});
  EXPECT_DOUBLE_EQ(v[8], 1.0);  // 1 / (r s)
  EXPECT_DOUBLE_EQ(v[9], 3);
  EXPECT_EQ((std::array<double, 8>{v[10], v[11], v[12], v[13], v[14], v[15], v[16], v[17]}), glassNoSampling());
  EXPECT_EQ(v[18], 0);  // no haze capture, no haze weight
  // Color takes alpha first, but the packed tint ends with it, and red stays 1 because the
  // channels are not premultiplied.
  EXPECT_EQ((std::array<double, 4>{v[19], v[20], v[21], v[22]}), (std::array<double, 4>{1, 0, 0.25, 0.5}));
}

TEST(GlassDepth, OverlapGroupsAndOffscreenRoots) {
  // Only the addresses of these ints are used, as identities. They must be separate objects so
  // that the addresses differ.
  const int hostTag = 0, rootA = 0, groupG = 0;
  const void* host = &hostTag;
  const auto capture = [&](QRectF device, double grow, const void* group = nullptr) {
    GlassDepthInput d;
    d.device = device;
    d.reach = device.adjusted(-grow, -grow, grow, grow);
    d.root = host;
    d.ancestors = {host};
    d.group = group;
    return d;
  };
  // Overlapping panes: the later one sits a level up; apart they share 0.
  EXPECT_EQ(glassDepths({capture({0, 0, 100, 100}, 10), capture({50, 50, 100, 100}, 10)}), (std::vector<int>{0, 1}));
  EXPECT_EQ(glassDepths({capture({0, 0, 100, 100}, 10), capture({300, 0, 100, 100}, 10)}), (std::vector<int>{0, 0}));
  // Within reach only (the device rects do not touch).
  EXPECT_EQ(glassDepths({capture({0, 0, 100, 100}, 0), capture({105, 0, 100, 100}, 10)}), (std::vector<int>{0, 1}));
  // One group: side by side.
  EXPECT_EQ(glassDepths({capture({0, 0, 100, 100}, 10, &groupG), capture({50, 50, 100, 100}, 10, &groupG)}),
            (std::vector<int>{0, 0}));
  // A stack of three.
  EXPECT_EQ(glassDepths({capture({0, 0, 100, 100}, 10), capture({10, 10, 100, 100}, 10), capture({20, 20, 100, 100}, 10)}),
            (std::vector<int>{0, 1, 2}));
  // Under an offscreen root, only panes inside that root raise the depth.
  GlassDepthInput outside = capture({0, 0, 100, 100}, 10);
  GlassDepthInput inside = capture({20, 20, 100, 100}, 10);
  // This pane reads its backdrop from the host but is also drawn within rootA, so it counts for
  // later panes whose root is rootA.
  inside.ancestors = {host, &rootA};
  GlassDepthInput underRoot = capture({40, 40, 100, 100}, 10);
  underRoot.root = &rootA;
  underRoot.rootIsHost = false;
  underRoot.ancestors = {host, &rootA};
  // inside overlaps outside and sits at 1. underRoot overlaps both but counts only inside, which
  // makes it 2; without inside it drops to 0, although outside still lies beneath it.
  EXPECT_EQ(glassDepths({outside, inside, underRoot}), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(glassDepths({outside, underRoot}), (std::vector<int>{0, 0}));
  EXPECT_TRUE(glassDepths({}).empty());
}

TEST(GlassBands, SigmaBandsAtMultiplesOf32) {
  // The example: two sigma-2 captures and one sigma-0 capture.
  const GlassBandLayout layout = layoutGlassBands({{2, QSize(100, 50)}, {2, QSize(70, 30)}, {0, QSize(40, 40)}});
  // Captures of equal sigma share a band and are stacked downwards. The first band needs 100 by 50
  // + 30 = 80 and is rounded up to 128 by 96; the second starts at y = 96 and rounds 40 by 40 up
  // to 64 by 64. Slots keep their exact size.
  ASSERT_EQ(layout.bands.size(), 2u);
  EXPECT_EQ(ltrbOf(layout.bands[0].rect), (Ltrb{0, 0, 128, 96}));
  EXPECT_EQ(ltrbOf(layout.bands[1].rect), (Ltrb{0, 96, 64, 160}));
  EXPECT_EQ(layout.bands[0].sigma, 2);
  EXPECT_EQ(layout.bands[1].sigma, 0);
  EXPECT_EQ(layout.bands[0].captures, (std::vector<int>{0, 1}));
  EXPECT_EQ(ltrbOf(layout.slotRects[0]), (Ltrb{0, 0, 100, 50}));
  EXPECT_EQ(ltrbOf(layout.slotRects[1]), (Ltrb{0, 50, 70, 80}));
  EXPECT_EQ(ltrbOf(layout.slotRects[2]), (Ltrb{0, 96, 40, 136}));
  EXPECT_EQ(layout.atlas, QSize(128, 160));
}

TEST(GlassBands, OrderOfFirstCaptureAndOneBandPerZeroSigma) {
  const GlassBandLayout layout =
      layoutGlassBands({{0, QSize(10, 10)}, {3, QSize(33, 10)}, {0, QSize(10, 10)}, {3, QSize(10, 23)}});
  // The two sigma-0 captures get a band each, while captures 1 and 3 join although 2 lies between
  // them. Their band needs 33 by 10 + 23 = 33, one over 32, and so becomes 64 by 64.
  ASSERT_EQ(layout.bands.size(), 3u);
  EXPECT_EQ(layout.bands[0].captures, (std::vector<int>{0}));
  EXPECT_EQ(layout.bands[1].captures, (std::vector<int>{1, 3}));
  EXPECT_EQ(layout.bands[2].captures, (std::vector<int>{2}));
  EXPECT_EQ(ltrbOf(layout.bands[1].rect), (Ltrb{0, 32, 64, 96}));
  EXPECT_EQ(ltrbOf(layout.bands[2].rect), (Ltrb{0, 96, 32, 128}));
  EXPECT_EQ(layout.atlas, QSize(64, 128));
  EXPECT_EQ(layoutGlassBands({}).atlas, QSize(0, 0));
}

TEST(GlassReplayRules, OverlapWithin64Pixels) {
  const QRectF region(100, 100, 200, 200);
  EXPECT_TRUE(glassReachesRegion(QRectF(360, 100, 50, 50), QTransform(), region));   // 60 px outside
  EXPECT_FALSE(glassReachesRegion(QRectF(370, 100, 50, 50), QTransform(), region));  // 70 px outside
  EXPECT_TRUE(glassReachesRegion(QRectF(0, 0, 10, 10), QTransform::fromTranslate(150, 150), region));
  // The rect is only 50 px from what is left of the region, but that region has no width, and
  // nothing reaches an empty region.
  EXPECT_FALSE(glassReachesRegion(QRectF(0, 0, 10, 10), QTransform::fromTranslate(150, 150), region.adjusted(0, 0, -200, 0)));
}

TEST(GlassReplayRules, WholeTexelShift) {
  const QPointF shift = glassWholeTexelShift(QTransform::fromTranslate(10.3, -4.25), 0.5);
  // 5.15 texels round to 5: back by 0.3 px; -2.125 rounds to -2: on by 0.25 px.
  EXPECT_NEAR(shift.x(), -0.3, 1e-12);
  EXPECT_NEAR(shift.y(), 0.25, 1e-12);
  QTransform rotated;
  rotated.rotate(10);
  rotated.translate(10.3, 4);
  EXPECT_EQ(glassWholeTexelShift(rotated, 0.5), QPointF(0, 0));
  EXPECT_EQ(glassWholeTexelShift(QTransform::fromTranslate(3, 4), 1), QPointF(0, 0));
}

TEST(GlassReplayRules, VeilsThatLieEvenly) {
  const QRectF region(100, 100, 200, 200);
  const QRectF veil(0, 0, 500, 500);
  EXPECT_TRUE(glassVeilLiesEvenly(QTransform(), veil, region, {{true, true, std::nullopt}}));
  // The veil has to cover the whole region. One that ends at 250 leaves the strip from 250 to 300
  // bare, and a limiting rectangle on the way must cover the region too.
  EXPECT_FALSE(glassVeilLiesEvenly(QTransform(), QRectF(0, 0, 250, 500), region, {}));
  EXPECT_FALSE(glassVeilLiesEvenly(QTransform(), veil, region, {{false, true, std::nullopt}}));  // an effect above
  EXPECT_FALSE(glassVeilLiesEvenly(QTransform(), veil, region, {{false, false, QRectF(0, 0, 150, 500)}}));
  EXPECT_TRUE(glassVeilLiesEvenly(QTransform(), veil, region, {{false, false, QRectF(0, 0, 400, 400)}}));
  QTransform rotated;
  rotated.rotate(1);
  // Turned by 1 degree the veil would still cover the region, so the rotation alone rules it out.
  EXPECT_FALSE(glassVeilLiesEvenly(rotated, veil, region, {}));
  const Color c = glassBlendOver(Color{0.5, 1, 0, 0}, Color{1, 0, 0, 1});
  EXPECT_FLOAT_EQ(c.alpha, 1);
  EXPECT_FLOAT_EQ(c.red, 0.5);
  EXPECT_FLOAT_EQ(c.blue, 0.5);
}

TEST(GlassBlur, KernelSumsTo256AndFlatStaysFlat) {
  for (double sigma : {0.5, 1.0, 2.958, 6.0, 30.0}) {
    // The weights are integers out of 256. Their exact sum is what brings a flat area back
    // unchanged, as v · 256 / 256 = v.
    const std::vector<int> k = glassGaussianKernel(sigma);
    ASSERT_FALSE(k.empty()) << sigma;
    EXPECT_EQ(std::accumulate(k.begin(), k.end(), 0), 256) << sigma;
    EXPECT_EQ(k.front(), k.back());
  }
  EXPECT_TRUE(glassGaussianKernel(0).empty());
  EXPECT_TRUE(glassGaussianKernel(std::nan("")).empty());
  QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
  flat.fill(qRgba(40, 80, 120, 200));
  const QImage before = flat;
  glassGaussianBlur(flat, 3);
  EXPECT_EQ(flat, before);
}

TEST(GlassBlur, ClampsAtTheEdgesAndMatchesAGaussian) {
  // Left half red, right half blue: the edges keep their colour (no fade to
  // transparent), the middle blends as the Gaussian's integral says.
  QImage img(64, 16, QImage::Format_ARGB32_Premultiplied);
  img.fill(qRgb(0, 0, 255));
  {
    QPainter p(&img);
    p.fillRect(0, 0, 32, 16, QColor(255, 0, 0));
  }
  const double sigma = 3;
  glassGaussianBlur(img, sigma);
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(63, 15), qRgb(0, 0, 255));
  // Columns 24 to 39 reach 2.5 sigma to each side of the seam at 32. The centre of column 31 lies
  // 0.5 px left of it, which gives a red share of about 0.566, or 144 of 255. The tolerance
  // absorbs 8-bit rounding and the integer weights.
  for (int x = 24; x < 40; ++x) {
    // Share of red at the centre of column x.
    const double red = 0.5 * std::erfc((x + 0.5 - 32) / (sigma * std::sqrt(2.0)));
    EXPECT_NEAR(qRed(img.pixel(x, 8)), 255 * red, 3) << x;
    EXPECT_EQ(qAlpha(img.pixel(x, 8)), 255);
    EXPECT_NEAR(qRed(img.pixel(x, 8)) + qBlue(img.pixel(x, 8)), 255, 2) << x;
  }
  // Premultiplied stays premultiplied: a transparent half never shows colour
  // above its alpha.
  QImage half(32, 8, QImage::Format_ARGB32_Premultiplied);
  half.fill(Qt::transparent);
  {
    QPainter p(&half);
    p.fillRect(0, 0, 16, 8, QColor(0, 200, 0, 128));
  }
  glassGaussianBlur(half, 2);
  // For this format pixel() returns the stored premultiplied values, so green starts near 100
  // under an alpha of 128. Green above alpha would be an invalid pixel.
  for (int x = 0; x < 32; ++x) EXPECT_LE(qGreen(half.pixel(x, 4)), qAlpha(half.pixel(x, 4))) << x;
}

}  // namespace
}  // namespace quorvex::ui
