/*
 * Checks that cached outlines, masks and shadows equal freshly made ones, down to the coordinate
 * or pixel. Each test makes a result with the caches on and compares it with one made by a direct
 * build or with the caches switched off. Counters of outlines built and masks blurred show whether
 * a call was a hit. They keep running across tests, so the tests compare readings taken before and
 * after a call and never rely on a total.
 */
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/app_shape_cache.h"
#include "app/ui_toolkit/box_shadow.h"
#include "app/ui_toolkit/card_surface.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace quorvex::ui {
namespace {

// The caches switched off for one scope (they are per thread).
struct ShapeCachesOff {
  // Scopes must not be nested: the destructor switches the caches on whatever their state was, so
  // an inner scope ending would also end the outer one.
  ShapeCachesOff() { setShapeCachesEnabled(false); }
  ~ShapeCachesOff() { setShapeCachesEnabled(true); }
};

// Coordinates are compared by their bytes, without tolerance, so even 0.0 and -0.0 count as
// different. Each field is compared separately because padding bytes in the whole struct could
// differ between equal elements.
bool sameElements(const QPainterPath& a, const QPainterPath& b) {
  if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule()) return false;
  for (int i = 0; i < a.elementCount(); ++i) {
    const QPainterPath::Element x = a.elementAt(i), y = b.elementAt(i);
    if (x.type != y.type || std::memcmp(&x.x, &y.x, sizeof x.x) != 0 || std::memcmp(&x.y, &y.y, sizeof x.y) != 0)
      return false;
  }
  return true;
}

TEST(OutlineCache, AnyChangedInputIsBuiltAfreshAndAHitIsTheFreshPath) {
  const QRectF rect(3.5, 7, 220, 96);
  // Four different radii, so that mixing up two corners would change the path.
  const CornerRadii radii{16, 12, 20, 8};
  struct Case {
    const char* what;
    QRectF rect;
    CornerRadii radii;
  };
  // Each case changes one input only, by as little as a quarter pixel, so an input left out of the
  // cache key would show up by name.
  const Case cases[] = {
      {"x", rect.translated(0.25, 0), radii},
      {"y", rect.translated(0, -1), radii},
      {"width", rect.adjusted(0, 0, 1, 0), radii},
      {"height", rect.adjusted(0, 0, 0, 0.5), radii},
      {"top left", rect, {17, 12, 20, 8}},
      {"top right", rect, {16, 11.5, 20, 8}},
      {"bottom right", rect, {16, 12, 0, 8}},
      {"bottom left", rect, {16, 12, 20, 9}},
  };
  const QPainterPath first = roundedSuperellipsePath(rect, radii);
  // Read after the first call, which may or may not have built the path. From here on, only cached
  // lookups that miss may raise it; the direct builds used for comparison are expected to leave it
  // alone.
  std::uint64_t built = roundedSuperellipsePathsBuilt();
  EXPECT_TRUE(sameElements(roundedSuperellipsePath(rect, radii), first));
  EXPECT_EQ(roundedSuperellipsePathsBuilt(), built);
  EXPECT_TRUE(sameElements(first, buildRoundedSuperellipsePath(rect, radii)));
  for (const Case& c : cases) {
    const QPainterPath path = roundedSuperellipsePath(c.rect, c.radii);
    EXPECT_EQ(roundedSuperellipsePathsBuilt(), ++built) << c.what;
    EXPECT_FALSE(sameElements(path, first)) << c.what;
    EXPECT_TRUE(sameElements(path, buildRoundedSuperellipsePath(c.rect, c.radii))) << c.what;
  }
  // A caller changing its copy leaves the kept one alone.
  QPainterPath copy = roundedSuperellipsePath(rect, radii);
  // Qt paths share their data until written to, so translating the copy must detach it from the
  // kept path.
  copy.translate(40, 40);
  EXPECT_TRUE(sameElements(roundedSuperellipsePath(rect, radii), first));
  // Bounded: after many other outlines the first is built again.
  for (int i = 0; i < 500; ++i) roundedSuperellipsePath(QRectF(0, 0, 10 + i, 10), AppRadius::all(4));
  // The count is read again because the 500 outlines in between were built too; only the rebuild
  // of the first may add to it now.
  built = roundedSuperellipsePathsBuilt();
  EXPECT_TRUE(sameElements(roundedSuperellipsePath(rect, radii), first));
  EXPECT_EQ(roundedSuperellipsePathsBuilt(), built + 1);
}

TEST(OutlineCache, KeptMasksAreTheFreshOnesForTheirSizeAndRadii) {
  struct Case {
    QSize size;
    CornerRadii radii;
  };
  // Neighbouring keys that differ by one pixel, half a unit of radius or one square corner, plus a
  // radius of 100 on a 40 by 40 shape, which is far more than half a side.
  const Case cases[] = {{{120, 80}, AppRadius::all(20)},  {{121, 80}, AppRadius::all(20)},
                        {{120, 81}, AppRadius::all(20)},  {{120, 80}, AppRadius::all(20.5)},
                        {{120, 80}, {20, 20, 20, 0}},     {{40, 40}, AppRadius::all(100)}};
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      // The kept masks have to be taken before the caches go off on the next line. They come back
      // on at the end of this loop body, in time for the next case.
      const ShapeMasks kept = roundedShapeMasks(c.size, c.radii);
      ShapeCachesOff off;
      const ShapeMasks fresh = roundedShapeMasks(c.size, c.radii);
      EXPECT_EQ(kept.outer, fresh.outer) << c.size.width() << "x" << c.size.height() << " pass " << pass;
      EXPECT_EQ(kept.inner, fresh.inner) << c.size.width() << "x" << c.size.height() << " pass " << pass;
    }
  }
  // Shows that the neighbouring keys really have different masks; otherwise the equality checks
  // above could pass with the wrong entry.
  EXPECT_NE(roundedShapeMasks({120, 80}, AppRadius::all(20)).outer, roundedShapeMasks({121, 80}, AppRadius::all(20)).outer);
  EXPECT_NE(roundedShapeMasks({120, 80}, AppRadius::all(20)).inner,
            roundedShapeMasks({120, 80}, AppRadius::all(28)).inner);
}

// Paints a widget into an image of ratio times its logical size, so 157 by 61 becomes 314 by 122
// at ratio 2. The device pixel ratio is set before rendering so that the widget still draws in
// logical units. DrawChildren alone leaves out the window background and keeps the white fill
// behind the card.
QImage renderAt(QWidget& w, qreal ratio) {
  QImage image((QSizeF(w.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(OutlineCache, CardsPaintTheSamePixelsFromTheCacheAsFresh) {
  for (qreal ratio : {1.0, 2.0}) {
    CardSurface a, b;
    for (CardSurface* card : {&a, &b}) {
      card->setShape(RoundedSuperellipseBorder{CornerRadii{18, 18, 6, 6}, BorderSide::none()});
      card->setFill(Color::fromArgb(0xFF3A6FD8));
      card->setSide(BorderSide{Color::fromArgb(0x80102030), 1.5, BorderStyle::solid, -1});
      card->resize(157, 61);
    }
    QImage fresh;
    {
      // The inner braces end this scope before the next rendering, which has to run with the
      // caches on.
      ShapeCachesOff off;
      fresh = renderAt(a, ratio);
    }
    const QImage first = renderAt(a, ratio);
    // Taken after the first card is painted, so any outline the second one builds would be
    // noticed.
    const std::uint64_t built = roundedSuperellipsePathsBuilt();
    // The second card of the same size takes the first one's outline.
    const QImage second = renderAt(b, ratio);
    EXPECT_EQ(roundedSuperellipsePathsBuilt(), built) << ratio;
    EXPECT_TRUE(first == fresh) << ratio;
    EXPECT_TRUE(second == fresh) << ratio;
  }
}

// The picture covers 240 by 200 logical units at any ratio, so at ratio 2 the same path and shadow
// need a mask at twice the resolution.
QImage shadowPicture(const QPainterPath& path, const BoxShadow& shadow, qreal ratio) {
  QImage image(QSize(240, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  QPainter p(&image);
  paintBlurredShape(p, path, shadow);
  return image;
}

TEST(ShadowCache, AHitPaintsTheFreshShadowAndAnyChangedInputBlursAgain) {
  const QPainterPath card = roundedSuperellipsePath(QRectF(60, 50, 120, 80), AppRadius::all(20));
  const BoxShadow base{Color::fromArgb(0x3A000000), QPointF(0, 6), 18, 0};
  struct Case {
    std::string what;
    QPainterPath path;
    BoxShadow shadow;
    qreal ratio;
    bool blurs;
  };
  // Copies of the base shadow that each get one changed field.
  BoxShadow bluer = base, moved = base, tinted = base;
  bluer.blurRadius = 19;
  moved.offset = QPointF(0.5, 6);
  tinted.color = Color::fromArgb(0x802040C0);
  // blurs says whether the case needs a new mask after the base shadow has been painted. The
  // colour case comes last, so it also requires the base mask to survive the four masks blurred in
  // between.
  const Case cases[] = {
      {"same", card, base, 1, false},
      {"blur", card, bluer, 1, true},
      {"offset", card, moved, 1, true},
      {"shape", roundedSuperellipsePath(QRectF(60, 50, 121, 80), AppRadius::all(20)), base, 1, true},
      {"ratio", card, base, 2, true},
      // The colour is laid over the kept coverage.
      {"colour", card, tinted, 1, false},
  };
  // Fills the cache with the base mask; without this the first case would have to blur.
  shadowPicture(card, base, 1);
  for (const Case& c : cases) {
    const std::uint64_t before = shadowMasksBlurred();
    const QImage cached = shadowPicture(c.path, c.shadow, c.ratio);
    EXPECT_EQ(shadowMasksBlurred() - before, c.blurs ? 1u : 0u) << c.what;
    // Painted again: now kept.
    EXPECT_TRUE(shadowPicture(c.path, c.shadow, c.ratio) == cached) << c.what;
    EXPECT_EQ(shadowMasksBlurred() - before, c.blurs ? 1u : 0u) << c.what;
    // Switched off only after the counts are checked, because painting without the caches blurs
    // again and raises the counter.
    ShapeCachesOff off;
    EXPECT_TRUE(cached == shadowPicture(c.path, c.shadow, c.ratio)) << c.what;
  }
}


// A shadow blurred from the raster with its long runs of equal rows and
// columns cut gives the pixels the whole raster gives: runs just shorter
// and longer than the blur's reach both ways, several runs a side, none at
// all, offsets off the pixel grid, at ratio 1 and 2.
TEST(ShadowCache, CutRunsBlurToTheWholeRastersPixels) {
  const auto rect = [](QRectF r) {
    QPainterPath p;
    p.addRect(r);
    return p;
  };
  // A wide bar with a stem hanging below it, so the equal rows and columns fall into several
  // separate runs.
  QPainterPath notched = rect(QRectF(20, 30, 180, 60));
  notched.addRect(QRectF(80, 90, 40, 50));
  notched.setFillRule(Qt::WindingFill);
  // The default odd-even fill turns the inner ellipse into a hole, and the curved edges leave few
  // neighbouring rows or columns alike.
  QPainterPath ring;
  ring.addEllipse(QRectF(40, 30, 150, 130));
  ring.addEllipse(QRectF(90, 70, 50, 40));
  struct Case {
    const char* what;
    QPainterPath path;
    BoxShadow shadow;
  };
  // Blur radius 2.6 is sigma 2: boxes 3, 3, 5, a reach of 4 each way, so a
  // run of 9 is kept whole and one of 10 is cut.
  const BoxShadow small{Color::fromArgb(0xFF000000), QPointF(0, 0), 2.6, 0};
  const BoxShadow card{Color::fromArgb(0x17000000), QPointF(0, 12), 26.8, 0};
  // The first four widths step across the cutting limit of 9 while their heights, 30 to 33, are
  // well above it, so rows are cut in all of them but columns only in the wider ones. The last
  // case is the opposite: a shape smaller than the blur around it.
  const Case cases[] = {
      {"run of 8", rect(QRectF(40, 40, 8, 30)), small},
      {"run of 9", rect(QRectF(40, 40, 9, 31)), small},
      {"run of 10", rect(QRectF(40, 40, 10, 32)), small},
      {"run of 11", rect(QRectF(40, 40, 11, 33)), small},
      {"long runs", rect(QRectF(30, 20, 170, 150)), small},
      {"off the grid", rect(QRectF(30.3, 20.6, 150.5, 120.25)), small},
      {"notch", notched, small},
      {"ring", ring, small},
      {"card", roundedSuperellipsePath(QRectF(30, 24, 180, 120), AppRadius::all(16)), card},
      {"card, mixed corners", roundedSuperellipsePath(QRectF(20.5, 30, 200, 90), {24, 0, 8, 40}), small},
      {"narrower than the reach", roundedSuperellipsePath(QRectF(110, 90, 12, 10), AppRadius::all(4)), card},
  };
  for (qreal ratio : {1.0, 2.0}) {
    for (const Case& c : cases) {
      const std::uint64_t before = shadowMasksBlurred();
      const QImage cut = shadowPicture(c.path, c.shadow, ratio);
      // Exactly one blur proves the case was not answered by a mask kept from an earlier one,
      // which would leave the cutting untested.
      EXPECT_EQ(shadowMasksBlurred() - before, 1u) << c.what << " at " << ratio;
      QImage whole;
      {
        // Painting with the caches off supplies the uncut reference.
        ShapeCachesOff off;
        whole = shadowPicture(c.path, c.shadow, ratio);
      }
      EXPECT_TRUE(cut == whole) << c.what << " at " << ratio;
      // Kept: painted again from the cut mask.
      EXPECT_TRUE(shadowPicture(c.path, c.shadow, ratio) == whole) << c.what << " at " << ratio;
      // The two blurs are the cut one and the reference. The third painting adds none, so
      // switching the caches off for a while must not throw away what they already hold.
      EXPECT_EQ(shadowMasksBlurred() - before, 2u) << c.what << " at " << ratio;
    }
  }
}

}  // namespace
}  // namespace quorvex::ui
