/*
 * Checks the row layout as plain geometry: the layout tests feed it fake children and compare the
 * rectangles it returns with sums worked out by hand. FakeRow supplies the size and baseline
 * callbacks from a map of slots, so a slot left out of the map counts as absent. Effective
 * padding, intrinsic sizes and the row's baseline have functions of their own, which are called
 * directly. The last test builds a real widget to see which points it accepts as hits.
 */
#include "app/ui_toolkit/rows/list_row.h"

#include <gtest/gtest.h>

#include <map>

namespace quorvex::ui {
namespace {

// Children of fixed sizes; the title and subtitle take the width they are
// given and have a baseline at 3/4 of their height.
struct FakeRow {
  std::map<ListRowSlot, QSizeF> sizes;
  ListRowChildren fns() const {
    ListRowChildren c;
    // The callbacks keep a pointer to this FakeRow and read the map on each call, so the row must
    // outlive them.
    c.size = [this](ListRowSlot s, const BoxConstraints& bc) -> std::optional<QSizeF> {
      auto it = sizes.find(s);
      if (it == sizes.end()) return std::nullopt;
      // The stored width is ignored for text: the line fills the width on offer, so its final
      // width shows how much room the layout left.
      if (s == ListRowSlot::title || s == ListRowSlot::subtitle)
        return bc.constrain({bc.maxWidth, it->second.height()});
      return bc.constrain(it->second);
    };
    c.baseline = [this](ListRowSlot s, const BoxConstraints&) -> std::optional<double> {
      auto it = sizes.find(s);
      if (it == sizes.end()) return std::nullopt;
      return it->second.height() * 0.75;
    };
    return c;
  }
};

// A leading view 16 wide counts as 24, so the title starts at 24 + 16 = 40. A trailing view 8 wide
// keeps 32 free although 8 + 16 is just 24. In the last case 150 - 116 - 116 is negative, so the
// title's width stops at 0 while its start stays at 116.
TEST(ListRowLayout, TitleStartAndReserves) {
  const BoxConstraints c = BoxConstraints::tightFor(300, 56).loosen();
  ListRowParams p;  // gap 16, no padding
  struct Case {
    const char* name;
    std::optional<QSizeF> leading, trailing;
    double width;
    double titleX, titleW;
  } cases[] = {
      {"no side slots", std::nullopt, std::nullopt, 300, 0, 300},
      {"narrow leading reserves 24+G", QSizeF(16, 16), std::nullopt, 300, 40, 260},
      {"wide leading", QSizeF(40, 40), std::nullopt, 300, 56, 244},
      {"small trailing reserves 32", std::nullopt, QSizeF(8, 8), 300, 0, 268},
      {"wide trailing reserves G+w", std::nullopt, QSizeF(48, 48), 300, 0, 236},
      {"reserves exceed W", QSizeF(100, 20), QSizeF(100, 20), 150, 116, 0},
  };
  for (const Case& k : cases) {
    FakeRow r;
    r.sizes[ListRowSlot::title] = {10, 20};
    if (k.leading) r.sizes[ListRowSlot::leading] = *k.leading;
    if (k.trailing) r.sizes[ListRowSlot::trailing] = *k.trailing;
    const ListRowGeometry g =
        listRowLayout(p, BoxConstraints::tightFor(k.width, 56).loosen(), r.fns());
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(g.slot(ListRowSlot::title)) << k.name;
    EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::title)->x(), k.titleX) << k.name;
    EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::title)->width(), k.titleW) << k.name;
  }
  (void)c;
}

TEST(ListRowLayout, RightToLeftMirrors) {
  FakeRow r;
  r.sizes = {{ListRowSlot::leading, {16, 16}}, {ListRowSlot::title, {10, 20}}, {ListRowSlot::trailing, {48, 48}}};
  ListRowParams p;
  // The unequal sides show that rtl does not swap the padding: content still begins at 10, and
  // positions mirror inside the remaining 300, as in 10 + (300 - 16) = 294.
  p.padding = QMarginsF(10, 0, 20, 0);
  p.minHeight = 56;
  const BoxConstraints c = BoxConstraints::tightFor(330, 56);
  const ListRowGeometry ltr = listRowLayout(p, c, r.fns());
  p.rtl = true;
  const ListRowGeometry rtl = listRowLayout(p, c, r.fns());
  // W = 300: leading at 0 (ltr) / 284 (rtl); trailing at 252 / 0; title at 40 / 64.
  EXPECT_EQ(*ltr.slot(ListRowSlot::leading), QRectF(10, 20, 16, 16));
  EXPECT_EQ(*rtl.slot(ListRowSlot::leading), QRectF(294, 20, 16, 16));
  EXPECT_EQ(*ltr.slot(ListRowSlot::trailing), QRectF(262, 4, 48, 48));
  EXPECT_EQ(*rtl.slot(ListRowSlot::trailing), QRectF(10, 4, 48, 48));
  EXPECT_DOUBLE_EQ(ltr.slot(ListRowSlot::title)->x(), 50);
  EXPECT_DOUBLE_EQ(rtl.slot(ListRowSlot::title)->x(), 74);
  EXPECT_DOUBLE_EQ(ltr.slot(ListRowSlot::title)->width(), rtl.slot(ListRowSlot::title)->width());
}

TEST(ListRowLayout, TwoLineBaselinesAndStacking) {
  FakeRow r;
  r.sizes = {{ListRowSlot::title, {10, 20}}, {ListRowSlot::subtitle, {10, 16}}};
  ListRowParams p;
  p.minHeight = 72;
  p.minVerticalPadding = 8;
  ListRowGeometry g = listRowLayout(p, BoxConstraints::tightFor(200, 72).loosen(), r.fns());
  // The baselines land at 32 and 52; the fake ones lie 15 and 12 below the tops, giving 17 and 40.
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::title)->y(), 32 - 15);
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::subtitle)->y(), 52 - 12);
  EXPECT_DOUBLE_EQ(g.size.height(), 72);
  // Minimum height and padding 0 always stack the two lines.
  p.minHeight = 0;
  p.minVerticalPadding = 0;
  g = listRowLayout(p, BoxConstraints::tightFor(200, 500).loosen(), r.fns());
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::title)->y(), 0);
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::subtitle)->y(), 20);
  EXPECT_DOUBLE_EQ(g.size.height(), 36);
  // Tall lines that would overlap are split evenly around their baselines.
  r.sizes = {{ListRowSlot::title, {10, 40}}, {ListRowSlot::subtitle, {10, 40}}};
  // minVerticalPadding is still 0 from the step above, so the title's corrected top is held
  // against 0.
  p.minHeight = 200;
  g = listRowLayout(p, BoxConstraints::tightFor(200, 500).loosen(), r.fns());
  // title y 2, subtitle y 22, overlap 20 → 10 each: -8 < 0 → stacked
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::title)->y(), 0);
  EXPECT_DOUBLE_EQ(g.slot(ListRowSlot::subtitle)->y(), 40);
}

TEST(ListRowLayout, SafeAreaWidensOnlyHorizontalPadding) {
  // Left takes the larger of 16 and 40; top and bottom keep 4 despite insets of 30.
  EXPECT_EQ(listRowEffectivePadding(QMarginsF(16, 4, 16, 4), QMarginsF(40, 30, 0, 30)), QMarginsF(40, 4, 16, 4));
  // Padding of 48 already covers the inset of 40, so nothing is added, and a negative bottom is
  // raised to 0.
  EXPECT_EQ(listRowEffectivePadding(QMarginsF(48, 0, 16, -3), QMarginsF(40, 0, 0, 0)), QMarginsF(48, 0, 16, 0));
}

TEST(ListRowLayout, IntrinsicsAndBaseline) {
  ListRowParams p;
  p.padding = QMarginsF(16, 4, 16, 4);
  p.minHeight = 56;
  p.minVerticalPadding = 10;
  ListRowIntrinsics in;
  in.width = [](ListRowSlot s, double, bool max) -> std::optional<double> {
    switch (s) {
      case ListRowSlot::leading: return 16.0;
      case ListRowSlot::title: return max ? 120.0 : 60.0;
      case ListRowSlot::subtitle: return 90.0;
      case ListRowSlot::trailing: return 20.0;
    }
    return std::nullopt;
  };
  in.height = [](ListRowSlot s, double) -> std::optional<double> {
    return s == ListRowSlot::title ? std::optional(30.0) : std::optional(24.0);
  };
  // The text counts with its wider line: the title's 120 here, the subtitle's 90 below, where the
  // title needs just 60.
  EXPECT_DOUBLE_EQ(listRowIntrinsicWidth(p, 60, true, in), 40 + 120 + 20 + 32);
  EXPECT_DOUBLE_EQ(listRowIntrinsicWidth(p, 60, false, in), 40 + 90 + 20 + 32);
  EXPECT_DOUBLE_EQ(listRowIntrinsicHeight(p, 300, in), 30 + 24 + 20 + 8);

  FakeRow r;
  r.sizes = {{ListRowSlot::title, {10, 20}}};
  // Padding leaves 64 - 8 = 56, where a title of 20 is centred at 18.
  EXPECT_EQ(listRowBaseline(p, BoxConstraints::tightFor(300, 64), r.fns()), std::optional(4 + 18 + 15.0));
}

TEST(ListRowWidget, PaddingBandMissesTheRow) {
  ListRow row({.leading = nullptr, .title = new View, .subtitle = nullptr, .trailing = nullptr,
               .padding = QMarginsF(16, 8, 16, 8), .horizontalGap = std::nullopt, .minVerticalPadding = 0,
               .minHeight = 56, .alignment = ListRowAlignment::center});
  row.resize(200, 56);
  row.show();
  // The paddings leave x from 16 to 184 and y from 8 to 48 as the area that takes hits.
  EXPECT_FALSE(row.hitTest({8, 28}));
  EXPECT_FALSE(row.hitTest({100, 4}));
  EXPECT_TRUE(row.hitTest({100, 28}));
}

}  // namespace
}  // namespace quorvex::ui
