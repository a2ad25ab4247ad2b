/*
 * Checks glyphs from geometry up to cached pixels: rounded polylines, links and SVG path data
 * first, then the painter, the icon widgets that use it and the raster cache in front of it. The
 * geometry tests read path elements one by one; the painting tests draw into transparent images
 * and read alpha back at positions given in the glyph's 24-unit grid. The raster cache is one
 * shared instance, so its tests clear it first and paintedCanvas turns it back on after each use.
 * Animated glyphs run on a virtual clock that the tests advance by hand.
 */
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyph_raster_cache.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/glyphs/svg_path.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

struct PathElement {
  QPainterPath::ElementType type;
  QPointF at;
};

// QPainterPath stores a cubic as three elements, two controls and an end, so indexes here count
// points rather than segments: a path of move, line, curve and line comes back as 1 + 1 + 3 + 1 =
// 6 entries.
std::vector<PathElement> elementsOf(const QPainterPath& p) {
  std::vector<PathElement> out;
  for (int i = 0; i < p.elementCount(); ++i) out.push_back({p.elementAt(i).type, QPointF(p.elementAt(i))});
  return out;
}

void expectNear(QPointF a, QPointF b, const char* what) {
  EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
  EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
}

TEST(GlyphPolyline, OpenPolylineRoundsItsInnerVertex) {
  // The third number of a vertex is its radius. Here 2 is less than half of either 8-long edge, so
  // it is used whole: the curve starts 2 before the corner and ends 2 after it.
  const QPainterPath p = roundedPolylinePath({{0, 0}, {8, 0, 2}, {8, 8}}, false);
  const auto e = elementsOf(p);
  // M(0,0) L(6,0) Q[(8,0)→(8,2)] (stored as a cubic) L(8,8).
  ASSERT_EQ(e.size(), 6u);
  EXPECT_EQ(e[0].type, QPainterPath::MoveToElement);
  expectNear(e[0].at, {0, 0}, "move");
  EXPECT_EQ(e[1].type, QPainterPath::LineToElement);
  expectNear(e[1].at, {6, 0}, "line to the corner");
  EXPECT_EQ(e[2].type, QPainterPath::CurveToElement);
  // The quadratic with control (8,0) as a cubic: controls two thirds toward it.
  expectNear(e[2].at, QPointF(6, 0) + 2.0 / 3.0 * (QPointF(8, 0) - QPointF(6, 0)), "c1");
  expectNear(e[3].at, QPointF(8, 2) + 2.0 / 3.0 * (QPointF(8, 0) - QPointF(8, 2)), "c2");
  expectNear(e[4].at, {8, 2}, "corner end");
  EXPECT_EQ(e[5].type, QPainterPath::LineToElement);
  expectNear(e[5].at, {8, 8}, "last");
}

TEST(GlyphPolyline, RadiusIsClampedToHalfOfEachEdge) {
  // Vertex (0,0) has edges of 6 (to (6,0)) and 10 (to (0,10)).
  const QPainterPath p = roundedPolylinePath({{0, 0, 100}, {6, 0}, {0, 10}}, true);
  // Each side of the corner is clamped by its own edge: radius 100 becomes 3 on the edge of 6 and
  // 5 on the edge of 10, so the curve is not symmetric.
  const auto e = elementsOf(p);
  expectNear(e[0].at, {3, 0}, "start: vertex 0's corner ends 3 along the 6 edge");
  expectNear(e.back().at, {3, 0}, "closed back to the start");
  bool reachesFive = false;
  for (const PathElement& x : e) reachesFive = reachesFive || (x.at.x() == 0 && std::abs(x.at.y() - 5) < 1e-9);
  EXPECT_TRUE(reachesFive);  // and begins 5 along the 10 edge
}

TEST(GlyphPolyline, DegenerateInputStaysFinite) {
  // Equal consecutive vertices: a sharp corner, no NaN.
  const QPainterPath p = roundedPolylinePath({{0, 0}, {5, 5, 2}, {5, 5, 2}, {10, 0}}, false);
  for (const PathElement& x : elementsOf(p)) {
    EXPECT_TRUE(std::isfinite(x.at.x()) && std::isfinite(x.at.y()));
  }
  // (5, 5) is the tip of the path, where contains may answer no for a point on the rim; the
  // bounding rectangle counts its edges as inside.
  EXPECT_TRUE(p.contains(QPointF(5, 5)) || p.boundingRect().contains(QPointF(5, 5)));
  // An open two-vertex polyline is a straight line whatever its radii.
  const auto line = elementsOf(roundedPolylinePath({{0, 0, 3}, {10, 0, 3}}, false));
  ASSERT_EQ(line.size(), 2u);
  expectNear(line[1].at, {10, 0}, "end");
  EXPECT_TRUE(roundedPolylinePath({{1, 1}}, false).isEmpty());
}

// Each end is pulled in by 4.2 along the link: a length of 20 leaves 4.2 to 15.8. At 8.4 the two
// cuts meet and nothing is left, and with equal ends there is no direction to cut along either.
TEST(GlyphLink, ShortensBothEndsAndShortLinksDrawNothing) {
  const auto e = elementsOf(GlyphLink(GlyphRole::line, {0, 0}, {20, 0}).path());
  ASSERT_EQ(e.size(), 2u);
  expectNear(e[0].at, {4.2, 0}, "from");
  expectNear(e[1].at, {15.8, 0}, "to");
  EXPECT_TRUE(GlyphLink(GlyphRole::line, {0, 0}, {8.4, 0}).path().isEmpty());
  EXPECT_TRUE(GlyphLink(GlyphRole::line, {0, 0}, {3, 0}).path().isEmpty());
  EXPECT_TRUE(GlyphLink(GlyphRole::line, {2, 2}, {2, 2}).path().isEmpty());
}

TEST(SvgPath, ValidAndBrokenPathData) {
  struct Case {
    const char* data;
    bool ok;
    QPointF end;  // the path's current position when ok
  };
  // From the origin, h5 v5 H2 V1 goes (5, 0), (5, 5), (2, 5), (2, 1), as capitals are absolute. In
  // 1110 0 the two arc flags take one digit each, which leaves 10 0 as the end point. In L-.5-.5
  // the second minus starts a new number. 1e400 does not fit a double and is refused, and so is an
  // arc flag of 2.
  const Case cases[] = {
      {"M0 0L10 10", true, {10, 10}},
      {"M0,0 h5 v5 H2 V1", true, {2, 1}},
      {"m1 1 l2 0 l0 2", true, {3, 3}},
      {"M0 0 10 0 10 10", true, {10, 10}},  // pairs after a move are lines
      {"M0 0C1 1 2 1 3 0S5 -1 6 0", true, {6, 0}},
      {"M0 0Q1 2 2 0T4 0", true, {4, 0}},
      {"M0 0 A5 5 0 0 1 10 0", true, {10, 0}},
      {"M0 0a5 5 0 1110 0", true, {10, 0}},  // flags without separators
      {"M0 0 A0 5 0 0 1 4 0", true, {4, 0}},  // a zero radius is a line
      {"M1e1 0L-.5-.5", true, {-0.5, -0.5}},
      {"M0 0L4 0L4 4Z", true, {0, 0}},
      {"", true, {0, 0}},
      {"L0 0", false, {}},
      {"0 0", false, {}},
      {"M0", false, {}},
      {"M0 0 X1 1", false, {}},
      {"M0 0 A5 5 0 2 1 10 0", false, {}},
      {"M0 0 L1 1 Z 5", false, {}},
      {"M0 0 L1e400 0", false, {}},
      {"M0 0 L1,,", false, {}},
  };
  for (const Case& c : cases) {
    const SvgPathResult r = parseSvgPath(c.data);
    EXPECT_EQ(r.ok(), c.ok) << c.data << ": " << r.error;
    if (c.ok) {
      if (!r.path.isEmpty()) expectNear(r.path.currentPosition(), c.end, c.data);
    } else {
      // A failure keeps no partial result: "M0 0 L1 1 Z 5" has a whole closed shape before the
      // stray 5, yet its path must be empty.
      EXPECT_TRUE(r.path.isEmpty()) << c.data;
    }
  }
  // A half circle by arc passes through its top (y grows downward).
  const SvgPathResult half = parseSvgPath("M0 0 A5 5 0 0 1 10 0");
  // Ends 10 apart with radius 5 put the centre at (5, 0), so the midpoint is (5, -5). The
  // tolerance allows for curves that approximate the circle.
  EXPECT_NEAR(half.path.pointAtPercent(0.5).y(), -5, 0.05);
  EXPECT_NEAR(half.path.pointAtPercent(0.5).x(), 5, 0.05);
}

TEST(GlyphPath, ParsesOncePerPartAndBadDataIsEmpty) {
  GlyphPath good(GlyphRole::body, "M0 0L4 4");
  // Building the part parses nothing; the first path() does, and the second reuses that result, so
  // the count stops at 1.
  EXPECT_EQ(good.parseCount(), 0);
  good.path();
  good.path();
  EXPECT_EQ(good.parseCount(), 1);
  EXPECT_FALSE(good.error());
  GlyphPath bad(GlyphRole::body, "M0 0 Q");
  EXPECT_TRUE(bad.path().isEmpty());
  EXPECT_TRUE(bad.error());
}

// Paints `glyph` into a transparent image of side 24 × scale.
QImage glyphImage(const GlyphPtr& glyph, double fill, Color color, int scale = 4, bool* usedLayer = nullptr) {
  // One grid unit covers scale pixels, so the default of 4 gives a 96 × 96 image; alphaAt must be
  // given the same scale to hit the intended point.
  QImage image(24 * scale, 24 * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  const bool layer = GlyphPainter(glyph, fill, color).paint(p, QSizeF(24 * scale, 24 * scale));
  if (usedLayer) *usedLayer = layer;
  return image;
}

int alphaAt(const QImage& image, double gx, double gy, int scale = 4) {
  return qAlpha(image.pixel(static_cast<int>(gx * scale), static_cast<int>(gy * scale)));
}

TEST(GlyphPainter, DetailsDrawShrinkAndCutOut) {
  const Color ink = Color::fromArgb(0xFF202020);
  bool layer = true;
  // The clear glyph: a disc of radius 8.8 with a cross through its centre.
  const QImage outline = glyphImage(Glyphs::clear(), 0, ink, 4, &layer);
  EXPECT_FALSE(layer);
  EXPECT_EQ(alphaAt(outline, 12, 12), 255);     // the cross, drawn normally
  EXPECT_EQ(alphaAt(outline, 12, 17.5), 0);     // inside the body, unfilled
  EXPECT_EQ(alphaAt(outline, 12, 12 + 8.8), 255);  // on the outline
  // Half fill is the turning point: the detail has shrunk to nothing, so there is neither a cross
  // to draw nor one to cut out, and no layer is needed.
  const QImage half = glyphImage(Glyphs::clear(), 0.5, ink, 4, &layer);
  EXPECT_FALSE(layer);
  EXPECT_EQ(alphaAt(half, 12, 12), 0);          // no detail at 0.5
  EXPECT_EQ(alphaAt(half, 12, 19), 255);        // the flood band near the edge
  const QImage solid = glyphImage(Glyphs::clear(), 1, ink, 4, &layer);
  // Cutting the cross out takes a layer, because erasing straight on the target would also remove
  // whatever was painted beneath the glyph.
  EXPECT_TRUE(layer);
  EXPECT_EQ(alphaAt(solid, 12, 12), 0);         // the cross punched out
  EXPECT_EQ(alphaAt(solid, 12, 16.5), 255);     // the solid body
  EXPECT_EQ(alphaAt(solid, 2, 2), 0);           // cut-outs never reach outside
}

TEST(GlyphPainter, TranslucentColourIsCompositedOnce) {
  const Color halfInk = Color::fromArgb(0xFF000000).withAlpha(0.5);
  bool layer = false;
  // The cut glyph's two blades cross at about (12, 10.36).
  const QImage image = glyphImage(Glyphs::cut(), 0, halfInk, 8, &layer);
  EXPECT_TRUE(layer);
  // Painted one after the other at alpha 0.5, the blades would add up to about 191 where they
  // cross. Gathered in a layer that is blended once, the crossing stays at the 128 of a single
  // blade.
  const int crossing = alphaAt(image, 12, 10.36, 8);
  const int single = alphaAt(image, 15, 6.07, 8);
  EXPECT_NEAR(single, 128, 3);
  EXPECT_LE(crossing, single + 1);
}

TEST(GlyphPainter, StrokeWidthsAndLayerNeed) {
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(0), 1.8);
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(1), 2.2);
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(3), 2.2);
  // Worked out: 4.1 × 0.25 + 0.9 = 1.925, doubled to 3.85. The expression runs from 1.8 at fill 0,
  // equal to the resting line, to the full 10 at fill 1. Doubling is needed since a stroke centred
  // on the outline has half its width outside.
  EXPECT_DOUBLE_EQ(GlyphStrokes::floodWidth(10, 0.25), ((5 - 0.9) * 0.25 + 0.9) * 2);
  EXPECT_DOUBLE_EQ(GlyphStrokes::detailAmount(0.25), 0.5);
  EXPECT_DOUBLE_EQ(GlyphStrokes::detailAmount(0.5), 0);
  EXPECT_GT(GlyphStrokes::detailAmount(1.2), 1);
  const Color opaque = Color::fromArgb(0xFF000000);
  // Two separate reasons call for a layer: a fill above half, which cuts the detail out, and a
  // translucent colour, even at fill 0.
  EXPECT_FALSE(GlyphPainter(Glyphs::clear(), 0.5, opaque).needsLayer());
  EXPECT_TRUE(GlyphPainter(Glyphs::clear(), 0.75, opaque).needsLayer());
  EXPECT_TRUE(GlyphPainter(Glyphs::clear(), 0, opaque.withAlpha(0.9)).needsLayer());
}

TEST(GlyphIcon, ReadsTheIconThemeAndMirrorsInRightToLeft) {
  QWidget root;
  const Color c = Color::fromArgb(0xFF336699);
  mergeIconTheme(&root, GlyphIconTheme{c, 0.5, 20, std::nullopt});
  auto* icon = new GlyphIcon(Glyphs::chevronRight(), &root);
  EXPECT_EQ(icon->measure(BoxConstraints{}), QSizeF(20, 20));
  EXPECT_EQ(icon->shownColor(), c.withAlpha(0.5));
  EXPECT_EQ(icon->shownFill(), 0);
  EXPECT_FALSE(icon->mirrored());
  // The direction is changed after the icon was built, so mirrored() has to follow the widget's
  // current direction and not one stored at construction.
  root.setLayoutDirection(Qt::RightToLeft);
  EXPECT_TRUE(icon->mirrored());
  auto* check = new GlyphIcon(Glyphs::check(), &root);
  EXPECT_FALSE(check->mirrored());
  // A chevron painted mirrored points left: its tip is on the left half.
  icon->resize(24, 24);
  icon->setIconSize(24);
  icon->setColor(Color::fromArgb(0xFF000000));
  QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren leaves out the window background, which would otherwise fill the image and make
  // the alpha checks below meaningless.
  icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_GT(qAlpha(image.pixel(8, 12)), 40);  // at the theme's half opacity
  EXPECT_EQ(qAlpha(image.pixel(15, 12)), 0);
}

TEST(AnimatedGlyph, FillsOverThePopAndPopsOnlyOnSelect) {
  ScopedVirtualClock clock;
  AnimatedGlyph selected(Glyphs::check(), true);
  EXPECT_EQ(selected.fill(), 1);
  EXPECT_FALSE(selected.popping());

  AnimatedGlyph g(Glyphs::check(), false);
  g.setSelected(true);
  clock->pump(0ms);
  clock->pumpFor(50ms);
  const double risen = g.fill();
  EXPECT_GT(risen, 0);
  EXPECT_TRUE(g.popping());
  g.setSelected(false);  // within 100 ms
  clock->pump(16ms);
  EXPECT_LT(g.fill(), risen + 1e-9);  // reverses from where it was
  EXPECT_GT(g.fill(), 0);
  g.setSelected(true);  // the first pop still runs: no second one
  // By now 66 ms of the first pop have run. Another 300 ms is enough for it to end, and the scale
  // must land on exactly 1.
  clock->pumpFor(300ms);
  EXPECT_FALSE(g.popping());
  EXPECT_EQ(g.popScale(), 1);
  clock->pumpUntilIdle();
  EXPECT_EQ(g.fill(), 1);
  g.setSelected(false);
  clock->pumpFor(100ms);
  EXPECT_FALSE(g.popping());  // deselecting never pops
}

TEST(AnimatedGlyph, ReducedMotionSelectsAtOnce) {
  ScopedVirtualClock clock;
  QWidget root;
  MediaSettings still;
  still.disableAnimations = true;
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(still));
  auto* g = new AnimatedGlyph(Glyphs::check(), false, &root);
  g->setSelected(true);
  clock->pump(0ms);
  clock->pump(16ms);
  EXPECT_EQ(g->fill(), 1);
  EXPECT_FALSE(g->popping());
}

TEST(CaptionIcon, MinimizeIsOneLineAcrossAtHalfHeight) {
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    paintCaptionGlyph(p, CaptionGlyph::minimize, QSizeF(10, 10), Color::fromArgb(0xFF000000));
  }
  // Full alpha on row 5 with nothing on rows 4 and 6 means the line sits on whole pixels; centred
  // on y = 5 it would spread half its alpha over rows 4 and 5.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 5)), 255) << x;
  EXPECT_EQ(qAlpha(image.pixel(5, 4)), 0);
  EXPECT_EQ(qAlpha(image.pixel(5, 6)), 0);
}

TEST(Glyphs, SidebarFollowsItsOpenness) {
  auto edgeX = [](const GlyphPtr& g) { return g->parts[1]->path().elementAt(0).x; };
  EXPECT_DOUBLE_EQ(edgeX(Glyphs::sidebar(0)), 8.5);
  EXPECT_DOUBLE_EQ(edgeX(Glyphs::sidebar(1)), 11.5);
  EXPECT_EQ(Glyphs::sidebar(1), Glyphs::sidebar(1));  // the resting ones are kept
  EXPECT_TRUE(Glyphs::sidebar(0.5)->mirrorInRtl);
  EXPECT_EQ(Glyphs::sidebar(0.5)->parts.size(), 5u);
  // The set's path-data parts all parse.
  for (const GlyphPtr& g : {Glyphs::visibility(), Glyphs::visibilityOff()}) {
    for (const GlyphShapePtr& part : g->parts) {
      if (auto* p = dynamic_cast<const GlyphPath*>(part.get())) {
        EXPECT_FALSE(p->error()) << *p->error();
      }
    }
  }
  EXPECT_EQ(Glyphs::close().get(), Glyphs::close().get());
}

// Paints `glyph` at `at` (logical) into a canvas of `ratio` over `ground`,
// through the raster cache or without it.
QImage paintedCanvas(const GlyphPtr& glyph, double fill, Color color, double side, QPointF at, double ratio,
                     QColor ground, bool cached, const std::function<void(QPainter&)>& state = {}) {
  // The cache is shared by the whole process, so this switch is undone before returning; later
  // tests would otherwise paint without it.
  GlyphRasterCache::instance().setEnabled(cached);
  QImage image(static_cast<int>(40 * ratio), static_cast<int>(40 * ratio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(ground);
  {
    QPainter p(&image);
    p.translate(at);
    // Runs after the move to at, so a rotation or a flip turns about the glyph's corner and not
    // the canvas origin.
    if (state) state(p);
    GlyphPainter(glyph, fill, color).paint(p, QSizeF(side, side));
  }
  GlyphRasterCache::instance().setEnabled(true);
  return image;
}

// The number of pixels of `a` and `b` that differ, and by how much at most.
std::pair<int, int> pixelDifference(const QImage& a, const QImage& b) {
  int count = 0;
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int d = std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                              std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (d > 0) ++count;
      most = std::max(most, d);
    }
  }
  return {count, most};
}

TEST(GlyphRasterCache, BlitsThePixelsPaintingGives) {
  GlyphRasterCache::instance().clear();
  const std::vector<GlyphPtr> glyphs{Glyphs::clear(), Glyphs::cut(), Glyphs::search(), Glyphs::check(),
                                     Glyphs::sidebar(0), Glyphs::visibilityOff(), Glyphs::edit()};
  const Color ink = Color::fromArgb(0xFF1F4FA0);
  int compared = 0;
  for (double ratio : {1.0, 2.0}) {
    // Fractions matter in device pixels: 7.5 is half a pixel at ratio 1 but lands on 15 at ratio
    // 2, while 3.25 becomes 6.5.
    for (QPointF at : {QPointF(0, 0), QPointF(7.5, 3.25), QPointF(4.3, 9.7)}) {
      for (const GlyphPtr& glyph : glyphs) {
        for (double fill : {0.0, 0.3, 0.5, 0.75, 1.0}) {
          for (const Color color : {ink, ink.withAlpha(0.6)}) {
            for (const QColor ground : {QColor(Qt::transparent), QColor(250, 248, 240), QColor(30, 40, 60, 140)}) {
              const double side = fill == 0.3 ? 20 : 24;
              const QImage painted = paintedCanvas(glyph, fill, color, side, at, ratio, ground, false);
              // Both the first paint (a miss) and the next (a hit).
              for (int pass = 0; pass < 2; ++pass) {
                const QImage blitted = paintedCanvas(glyph, fill, color, side, at, ratio, ground, true);
                const auto [count, most] = pixelDifference(painted, blitted);
                EXPECT_EQ(count, 0) << "ratio " << ratio << " at " << at.x() << "," << at.y() << " fill " << fill
                                    << " alpha " << color.alpha << " ground " << ground.alpha() << " pass " << pass
                                    << " most " << most;
                ++compared;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 3 * 7 * 5 * 2 * 3 * 2);
  // Equal pixels alone would also come from a cache that never hit.
  EXPECT_GT(GlyphRasterCache::instance().stats().hits, 0);
}

TEST(GlyphRasterCache, AChangedInputMisses) {
  const Color ink = Color::fromArgb(0xFF202020);
  struct Paint {
    GlyphPtr glyph = Glyphs::search();
    double fill = 0;
    Color color = Color::fromArgb(0xFF202020);
    double side = 24;
    QPointF at{4, 4};
    double ratio = 1;
    std::function<void(QPainter&)> state;
  };
  const auto paintOnce = [](const Paint& c) {
    paintedCanvas(c.glyph, c.fill, c.color, c.side, c.at, c.ratio, Qt::transparent, true, c.state);
  };
  struct Case {
    const char* what;
    std::function<void(Paint&)> change;
    bool misses;
  };
  // Moving by (3, 1) keeps the same place within a pixel and so the same antialiasing, while half
  // or a quarter of a pixel changes the edge coverage and needs a raster of its own.
  const std::vector<Case> cases{
      {"nothing", [](Paint&) {}, false},
      {"a whole pixel further", [](Paint& c) { c.at += QPointF(3, 1); }, false},
      {"the glyph", [](Paint& c) { c.glyph = Glyphs::check(); }, true},
      {"the fill", [](Paint& c) { c.fill = 0.25; }, true},
      {"the colour", [&](Paint& c) { c.color = Color::fromArgb(0xFF202021); }, true},
      {"the size", [](Paint& c) { c.side = 20; }, true},
      {"the device ratio", [](Paint& c) { c.ratio = 2; }, true},
      {"half a pixel across", [](Paint& c) { c.at += QPointF(0.5, 0); }, true},
      {"a quarter pixel down", [](Paint& c) { c.at += QPointF(0, 0.25); }, true},
      {"a scaled painter", [](Paint& c) { c.state = [](QPainter& p) { p.scale(1.1, 1.1); }; }, true},
      {"translucent (a layer)", [&](Paint& c) { c.color = ink.withAlpha(0.5); }, true},
  };
  for (const Case& k : cases) {
    // Clearing also resets the counters, so each case starts from an empty cache: the baseline is
    // the first miss, and the changed paint adds either a second miss or one hit.
    GlyphRasterCache::instance().clear();
    paintOnce(Paint{});
    Paint changed;
    k.change(changed);
    paintOnce(changed);
    const GlyphRasterCache::Stats st = GlyphRasterCache::instance().stats();
    EXPECT_EQ(st.misses, k.misses ? 2 : 1) << k.what;
    EXPECT_EQ(st.hits, k.misses ? 0 : 1) << k.what;
  }
  // A layer's alpha is applied as it is composited: one raster for any alpha.
  GlyphRasterCache::instance().clear();
  const QImage half = paintedCanvas(Glyphs::search(), 0, ink.withAlpha(0.5), 24, {}, 1, Qt::transparent, true);
  const QImage most = paintedCanvas(Glyphs::search(), 0, ink.withAlpha(0.9), 24, {}, 1, Qt::transparent, true);
  EXPECT_EQ(GlyphRasterCache::instance().stats().hits, 1);
  EXPECT_GT(pixelDifference(half, most).first, 0);
}

TEST(GlyphRasterCache, PaintsItselfWhereABlitWouldDiffer) {
  // Mirrored, rotated and translucent painters: the strokes themselves,
  // nothing kept, the same pixels as without the cache.
  const std::vector<std::function<void(QPainter&)>> states{
      [](QPainter& p) {
        // Together these map x to 24 - x, which flips the glyph within its own square.
        p.translate(24, 0);
        p.scale(-1, 1);
      },
      [](QPainter& p) { p.rotate(30); },
      [](QPainter& p) { p.setOpacity(0.5); },
      [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); },
  };
  const Color ink = Color::fromArgb(0xFF204080);
  for (std::size_t i = 0; i < states.size(); ++i) {
    GlyphRasterCache::instance().clear();
    const QImage painted =
        paintedCanvas(Glyphs::cut(), 0, ink, 24, {6, 6}, 2, QColor(200, 220, 240), false, states[i]);
    const QImage cached = paintedCanvas(Glyphs::cut(), 0, ink, 24, {6, 6}, 2, QColor(200, 220, 240), true, states[i]);
    EXPECT_EQ(pixelDifference(painted, cached).first, 0) << i;
    EXPECT_EQ(GlyphRasterCache::instance().stats().entries, 0) << i;
  }
}

TEST(GlyphRasterCache, StaysWithinItsBudget) {
  GlyphRasterCache::instance().clear();
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  // Every size from 60 to 159 px in three colours: far more than the budget.
  for (int side = 60; side < 160; ++side) {
    // 100 sizes times 3 colours are 300 distinct inputs, hence 300 misses. At four bytes a pixel
    // the squares alone would take about 15.4 million bytes.
    for (Argb c : {0xFF000000u, 0xFF00FF00u, 0xFF0000FFu}) {
      GlyphPainter(Glyphs::edit(), 0, Color::fromArgb(c)).paint(p, QSizeF(side, side));
    }
  }
  const GlyphRasterCache::Stats st = GlyphRasterCache::instance().stats();
  EXPECT_EQ(st.misses, 300);
  EXPECT_LE(st.bytes, GlyphRasterCache::kByteBudget);
  EXPECT_LT(st.entries, 300);
  EXPECT_GT(st.entries, 10);
}

}  // namespace
}  // namespace quorvex::ui
