#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/glyphs/glyph_painter.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/glyphs/svg_path.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/scope.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

struct PathElement {
  QPainterPath::ElementType type;
  QPointF at;
};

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
  EXPECT_TRUE(p.contains(QPointF(5, 5)) || p.boundingRect().contains(QPointF(5, 5)));
  // An open two-vertex polyline is a straight line whatever its radii.
  const auto line = elementsOf(roundedPolylinePath({{0, 0, 3}, {10, 0, 3}}, false));
  ASSERT_EQ(line.size(), 2u);
  expectNear(line[1].at, {10, 0}, "end");
  EXPECT_TRUE(roundedPolylinePath({{1, 1}}, false).isEmpty());
}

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
      EXPECT_TRUE(r.path.isEmpty()) << c.data;
    }
  }
  // A half circle by arc passes through its top (y grows downward).
  const SvgPathResult half = parseSvgPath("M0 0 A5 5 0 0 1 10 0");
  EXPECT_NEAR(half.path.pointAtPercent(0.5).y(), -5, 0.05);
  EXPECT_NEAR(half.path.pointAtPercent(0.5).x(), 5, 0.05);
}

TEST(GlyphPath, ParsesOncePerPartAndBadDataIsEmpty) {
  GlyphPath good(GlyphRole::body, "M0 0L4 4");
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
  const QImage half = glyphImage(Glyphs::clear(), 0.5, ink, 4, &layer);
  EXPECT_FALSE(layer);
  EXPECT_EQ(alphaAt(half, 12, 12), 0);          // no detail at 0.5
  EXPECT_EQ(alphaAt(half, 12, 19), 255);        // the flood band near the edge
  const QImage solid = glyphImage(Glyphs::clear(), 1, ink, 4, &layer);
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
  const int crossing = alphaAt(image, 12, 10.36, 8);
  const int single = alphaAt(image, 15, 6.07, 8);
  EXPECT_NEAR(single, 128, 3);
  EXPECT_LE(crossing, single + 1);
}

TEST(GlyphPainter, StrokeWidthsAndLayerNeed) {
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(0), 1.8);
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(1), 2.2);
  EXPECT_DOUBLE_EQ(GlyphStrokes::lineWidth(3), 2.2);
  EXPECT_DOUBLE_EQ(GlyphStrokes::floodWidth(10, 0.25), ((5 - 0.9) * 0.25 + 0.9) * 2);
  EXPECT_DOUBLE_EQ(GlyphStrokes::detailAmount(0.25), 0.5);
  EXPECT_DOUBLE_EQ(GlyphStrokes::detailAmount(0.5), 0);
  EXPECT_GT(GlyphStrokes::detailAmount(1.2), 1);
  const Color opaque = Color::fromArgb(0xFF000000);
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
  for (int x = 0; x < 10; ++x) EXPECT_EQ(qAlpha(image.pixel(x, 5)), 255) << x;
  EXPECT_EQ(qAlpha(image.pixel(5, 4)), 0);
  EXPECT_EQ(qAlpha(image.pixel(5, 6)), 0);
}

TEST(Glyphs, SidebarFollowsItsOpenness) {
  auto edgeX = [](const GlyphPtr& g) { return g->parts[1]->path().elementAt(0).x; };
  EXPECT_DOUBLE_EQ(edgeX(Glyphs::sidebar(0)), 8.5);
  EXPECT_DOUBLE_EQ(edgeX(Glyphs::sidebar(1)), 11.5);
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

}  // namespace
}  // namespace quorvex::ui
