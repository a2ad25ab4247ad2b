// The theme screens' maths without widgets: the miniature's geometry and
// transitions, the swatch rows, the palette edits and the hex input.
#include "app/features/theme/mini_geometry.h"
#include "app/features/theme/theme_choices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::theme {
namespace {

// All measures follow from a unit of one twentieth of the width: 168 / 20 = 8.4, so the margin of
// 12.6 is 1.5 units. The flag selects the floating bar, inset by that margin; without it the bar
// spans the full width and the page ends at its top edge, 3.6 units up.
TEST(MiniGeometry, PreviewAndThumbnailUnits) {
  const MiniGeometry preview = miniGeometry(QSizeF(168, 317.33), true);
  EXPECT_DOUBLE_EQ(preview.unit, 8.4);
  EXPECT_DOUBLE_EQ(preview.margin, 12.6);
  EXPECT_NEAR(preview.bar.height(), 26.88, 1e-9);
  EXPECT_DOUBLE_EQ(preview.pageBottom, preview.margin);  // the page stops inside the frame
  EXPECT_NEAR(preview.bar.bottom(), 317.33 - 12.6, 1e-9);
  EXPECT_NEAR(preview.bar.left(), 12.6, 1e-9);

  const MiniGeometry docked = miniGeometry(QSizeF(96, 128), false);
  EXPECT_DOUBLE_EQ(docked.unit, 4.8);
  EXPECT_NEAR(docked.pageBottom, 3.6 * 4.8, 1e-9);
  EXPECT_EQ(docked.bar, QRectF(QPointF(0, 128 - 3.6 * 4.8), QPointF(96, 128)));
  EXPECT_NEAR(kThumbWidth, 43.63636363636363, 1e-9);
  EXPECT_NEAR(kPreviewHeight, 317.3333333, 1e-6);
}

// A radius goes down to the nearest step it reaches, not to the closest one: 14 gives 8 although
// 16 is nearer. Values outside the range end at 0 or 28.
TEST(MiniGeometry, SketchRadiusSnapsDown) {
  struct Case {
    double radius, snapped;
  };
  for (const Case& c : {Case{3.9, 0}, {4, 4}, {12, 8}, {14, 8}, {16, 16}, {27.9, 24}, {28, 28}, {90, 28}, {-1, 0}})
    EXPECT_EQ(snapSketchRadius(c.radius), c.snapped) << c.radius;
  EXPECT_EQ(sketchRadius(8.4, 5), 8);  // 14 has no step of its own
}

// The old page comes first in the list and the new one last. While sliding, the two stay one width
// apart: at 0.55 of 100 the old page is at -55 and the new one at 45.
TEST(MiniGeometry, TransitionLayers) {
  const double w = 100;
  // Slide to a higher page: the old one leaves to the left.
  auto up = pageLayers(1, 0, 0.55, TabAnimation::slide, w);
  ASSERT_EQ(up.size(), 2u);
  EXPECT_NEAR(up[0].dx, -55, 1e-9);
  EXPECT_NEAR(up[1].dx, 45, 1e-9);
  // To a lower page: the other way.
  auto down = pageLayers(1, 2, 0.55, TabAnimation::slide, w);
  ASSERT_EQ(down.size(), 2u);
  EXPECT_NEAR(down[0].dx, 55, 1e-9);
  EXPECT_NEAR(down[1].dx, -45, 1e-9);
  // Fade: opacities by progress; at 1 the old page is not drawn at all.
  auto fade = pageLayers(1, 0, 0.55, TabAnimation::fade, w);
  ASSERT_EQ(fade.size(), 2u);
  EXPECT_NEAR(fade[0].opacity, 0.45, 1e-9);
  EXPECT_NEAR(fade[1].opacity, 0.55, 1e-9);
  // 0.45 * 255 is 114.75, rounded to 115.
  EXPECT_EQ(layerAlpha(0.45), 115);
  auto done = pageLayers(1, 0, 1, TabAnimation::fade, w);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].page, 1);
  // Without an old page there is no transition, so a single layer is drawn in place and fully
  // opaque whatever the progress.
  EXPECT_EQ(pageLayers(3, std::nullopt, 0.2, TabAnimation::fade, w), (std::vector<PageLayer>{{3, 0, 1}}));
  // Indexes wrap around four pages. The remainder of -1 is negative in C++, so it needs a
  // correction to reach 3.
  EXPECT_EQ(miniPageIndex(-1), 3);
  EXPECT_EQ(miniPageIndex(5), 1);
}

TEST(MiniGeometry, DiagonalAndBarCells) {
  const QPolygonF d = diagonalClip(QSizeF(100, 200));
  EXPECT_EQ(d, QPolygonF({QPointF(70, 0), QPointF(100, 0), QPointF(100, 200), QPointF(30, 200)}));
  const MiniGeometry g = miniGeometry(QSizeF(168, 317.33), true);
  const double slot = g.bar.width() / 4;
  EXPECT_EQ(barCellAt(g, QPointF(g.bar.left() + 0.5 * slot, g.bar.top() + 1)), 0);
  EXPECT_EQ(barCellAt(g, QPointF(g.bar.left() + 2.5 * slot, g.bar.bottom() - 1)), 2);
  // Just inside the right edge must still be cell 3; a fourth index would point past the last
  // cell.
  EXPECT_EQ(barCellAt(g, QPointF(g.bar.right() - 0.01, g.bar.center().y())), 3);
  EXPECT_EQ(barCellAt(g, QPointF(g.bar.left() + 1, g.bar.top() - 1)), std::nullopt);
  // The floating bar starts at 12.6, so x = 2 misses it although the height fits.
  EXPECT_EQ(barCellAt(g, QPointF(2, g.bar.center().y())), std::nullopt);
}

TEST(TextScaleValue, ShownValueLabelAndReset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TextScale stored;
    std::optional<double> pending;
    double system, shown;
    const char* label;
  };
  // A pending value wins over the stored one, and the system's scale counts only while the stored
  // flag is off. The result is kept within 0.8 and 1.4, and a stored NaN is shown as 1.
  for (const Case& c : {Case{{false, 1.0}, std::nullopt, 2.0, 1.4, "140%"},
                        {{false, 1.0}, std::nullopt, 0.5, 0.8, "80%"},
                        {{true, 1.15}, std::nullopt, 1.0, 1.15, "115%"},
                        {{true, 1.0}, 1.25, 1.0, 1.25, "125%"},
                        {{true, nan}, std::nullopt, 1.0, 1.0, "100%"},
                        {{true, 7.0}, std::nullopt, 1.0, 1.4, "140%"}}) {
    EXPECT_DOUBLE_EQ(shownTextScale(c.stored, c.pending, c.system), c.shown);
    EXPECT_EQ(percentLabel(shownTextScale(c.stored, c.pending, c.system)), QString::fromLatin1(c.label));
  }
  EXPECT_FALSE(textScaleResettable({true, 1.0}));
  EXPECT_TRUE(textScaleResettable({true, 1.05}));
  // NaN is displayed as 100% but is not a stored 1, so it can still be reset.
  EXPECT_TRUE(textScaleResettable({true, nan}));
  EXPECT_FALSE(textScaleResettable({false, 1.3}));
}

}  // namespace
}  // namespace quorvex::theme
