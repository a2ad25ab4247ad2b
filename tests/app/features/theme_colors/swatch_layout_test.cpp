// Swatch rows by width, palette edits over start palettes and the hex
// field's input.
#include "app/features/theme/theme_choices.h"

#include <gtest/gtest.h>

namespace quorvex::theme {
namespace {

// ARGB values with a full alpha byte. The palette tests need blue at index 0 of
// defaultPrimaryColors(), pink at index 2 and green after it, because the expected lists are cut
// by position.
constexpr Int kBlue = 0xFF007AFF, kPink = 0xFFFF2D55, kGreen = 0xFF34C759, kOwn = 0xFF123456;

TEST(SwatchLayout, PerRowAndGap) {
  struct Case {
    double width;
    SwatchLayout layout;
  };
  // The rows agree with swatches 44 wide and a gap of at least 6, the remainder shared out and
  // rounded down: 300 leaves 36 after six swatches, and 36 / 5 gives 7. At 90 a second swatch
  // would leave a gap of 2, so one stands alone with gap 0, as it does for zero and negative
  // widths.
  for (const Case& c : {Case{300, {6, 7}}, {100, {2, 12}}, {90, {1, 0}}, {0, {1, 0}}, {94, {2, 6}}, {343, {6, 15}},
                        {-5, {1, 0}}})
    EXPECT_EQ(swatchLayout(c.width), c.layout) << c.width;
}

ThemeProps start(std::optional<Int> primary, IntList palette) {
  ThemeProps p = ThemeProps::defaultTheme();
  p.primaryColor = primary;
  p.primaryColors = std::move(palette);
  return p;
}

TEST(SwatchLayout, PaletteEdits) {
  struct Case {
    const char* name;
    ThemeProps props;
    std::function<ThemeProps(ThemeProps)> edit;
    std::optional<Int> primary;
    IntList palette;
  };
  const IntList defaults = defaultPrimaryColors();
  IntList merged = defaults;
  merged.erase(merged.begin() + 2);  // pink merged into the green further on
  IntList noBlue = defaults;
  noBlue.erase(noBlue.begin());
  // The selection follows the edit: changing the selected pink to green selects green, while
  // changing an unselected colour leaves blue selected. Deleting the selected colour falls back to
  // blue if the palette still holds it, otherwise to no selection.
  const std::vector<Case> cases{
      {"add present", start(kBlue, defaults), [](ThemeProps p) { return withColorAdded(p, kGreen); }, kGreen, defaults},
      {"add new", start(std::nullopt, {kBlue}), [](ThemeProps p) { return withColorAdded(p, kOwn); }, kOwn, {kBlue, kOwn}},
      {"edit into present", start(kPink, defaults), [](ThemeProps p) { return withColorEdited(p, kPink, kGreen); }, kGreen,
       merged},
      {"edit in place", start(kBlue, {kBlue, kPink}), [](ThemeProps p) { return withColorEdited(p, kPink, kOwn); }, kBlue,
       {kBlue, kOwn}},
      {"edit removed", start(kBlue, {kBlue}), [](ThemeProps p) { return withColorEdited(p, kPink, kOwn); }, kBlue, {kBlue}},
      {"delete selected, blue left", start(kPink, defaults), [](ThemeProps p) { return withColorDeleted(p, kPink); },
       kBlue, [&] {
         IntList l = defaults;
         l.erase(l.begin() + 2);
         return l;
       }()},
      {"delete selected blue", start(kBlue, defaults), [](ThemeProps p) { return withColorDeleted(p, kBlue); },
       std::nullopt, noBlue},
      {"delete last", start(kGreen, {kGreen}), [](ThemeProps p) { return withColorDeleted(p, kGreen); }, std::nullopt,
       {}},
      {"delete other", start(kGreen, {kGreen, kPink}), [](ThemeProps p) { return withColorDeleted(p, kPink); }, kGreen,
       {kGreen}},
      {"reset", start(kOwn, {kOwn}),
       [](ThemeProps p) {
         p.colorStyle = ColorStyle::soft;
         return withColorsReset(withColorEdited(withColorAdded(p, kPink), kOwn, kGreen));
       },
       kBlue, defaults},
  };
  for (const Case& c : cases) {
    const ThemeProps out = c.edit(c.props);
    EXPECT_EQ(out.primaryColor, c.primary) << c.name;
    EXPECT_EQ(out.primaryColors, c.palette) << c.name;
    // The style is read from the result because the table has no column for it; blue selected, the
    // default palette in order and the vivid style must hold together.
    EXPECT_EQ(colorsAreDefault(out), c.primary == kBlue && c.palette == defaults && out.colorStyle == ColorStyle::vivid)
        << c.name;
  }
  EXPECT_TRUE(colorsAreDefault(start(kBlue, defaults)));
  EXPECT_FALSE(colorsAreDefault(start(std::nullopt, defaults)));
}

TEST(SwatchLayout, HexInput) {
  EXPECT_EQ(filterHexInput("#a1b2c3"), "A1B2C3");
  // The g, z and x are dropped before the limit of six applies, so 12456789 becomes 124567.
  EXPECT_EQ(filterHexInput("12g4z5x6789"), "124567");
  EXPECT_EQ(filterHexInput("ghij"), "");
  EXPECT_EQ(parseHexColor("A1B2C"), std::nullopt);
  EXPECT_EQ(parseHexColor("A1B2C3"), std::optional<std::uint32_t>(0xFFA1B2C3u));
  EXPECT_EQ(parseHexColor("A1B2C#"), std::nullopt);
  EXPECT_EQ(hexDigits(0x80FF2D55u), "FF2D55");
  // Picker edges stay inside the grid; the spectrum never reaches 360.
  EXPECT_EQ(gridCellAt(120, 100, 120, 100, 12, 10), (GridCell{11, 9}));
  EXPECT_EQ(gridCellAt(0, 0, 120, 100, 12, 10), (GridCell{0, 0}));
  EXPECT_EQ(gridCellAt(-3, 55, 120, 100, 12, 10), (GridCell{0, 5}));
  // A full 360 would be the same hue as 0, so the far edge stops just short of it.
  EXPECT_DOUBLE_EQ(spectrumHue(1.0), 359.99);
  EXPECT_DOUBLE_EQ(spectrumHue(0.5), 180);
}

}  // namespace
}  // namespace quorvex::theme
