/*
 * Checks the plain arithmetic and decision functions behind the tonal buttons, hover mark and
 * chips without building a widget. Inputs go straight into the functions, most of them from small
 * tables, and the results are compared with fixed numbers. The table loops stream the row's name
 * or inputs into the failure message, since one test covers several rows.
 */
#include "app/ui_toolkit/tonal/tonal_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvex::ui {
namespace {

TEST(TonalMetrics, SizesCarrySideAndIcon) {
  struct Case {
    TonalButtonSize size;
    double side, icon;
  };
  const Case cases[] = {{TonalButtonSize::bar, 44, 24},
                        {TonalButtonSize::docked, 48, 24},
                        {TonalButtonSize::section, 36, 20},
                        {TonalButtonSize::compact, 32, 20}};
  for (const Case& c : cases) {
    EXPECT_EQ(sideOf(c.size), c.side) << int(c.size);
    EXPECT_EQ(iconSizeOf(c.size), c.icon) << int(c.size);
  }
}

// Order of precedence: embedded beats goo, and goo beats glass. The expected look lists goo, glass
// and embedded-or-clear style flags in the order the struct declares them.
TEST(TonalMetrics, LookFollowsEmbeddingAndGoo) {
  struct Case {
    bool embedded, glass, goo;
    TonalLook look;
  };
  const Case cases[] = {
      {false, false, false, {false, false, false}},  // plain: raised fill
      {false, true, false, {false, true, true}},     // glass
      {true, true, false, {false, false, true}},     // embedded beats glass
      {false, true, true, {true, false, true}},      // goo beats glass
      {true, false, true, {false, false, true}},     // embedded ignores goo
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tonalLookOf(c.embedded, c.glass, c.goo), c.look) << c.embedded << c.glass << c.goo;
  }
}

TEST(HoverMarkMaths, SpringsAreTheFadeAndTheSlide) {
  const SpringDescription& fade = markFadeSpring();
  EXPECT_DOUBLE_EQ(fade.mass, 1);
  // With mass 1 and a period of 0.38 s, stiffness is (2π / 0.38)², about 273.4. Critical damping
  // is twice its square root, about 33.07, which gives the ratio of 1 checked below.
  EXPECT_NEAR(fade.stiffness, 4 * M_PI * M_PI / (0.38 * 0.38), 1e-9);
  EXPECT_NEAR(fade.stiffness, 273.4, 0.05);
  EXPECT_NEAR(fade.damping, 33.07, 0.01);
  EXPECT_NEAR(fade.dampingRatio(), 1.0, 1e-9);
  const SpringDescription& slide = markSlideSpring();
  EXPECT_DOUBLE_EQ(slide.stiffness, 2350);
  EXPECT_NEAR(slide.dampingRatio(), 0.95, 1e-12);
}

// Alpha is 0.08 times the fade value, held at 0.08 above 1: a spring value of 1.2 would otherwise
// give 0.096.
TEST(HoverMarkMaths, AlphaCapsTheOvershoot) {
  const double cases[][2] = {{0, 0}, {0.5, 0.04}, {1, 0.08}, {1.2, 0.08}};
  for (const auto& c : cases) EXPECT_NEAR(markAlpha(c[0]), c[1], 1e-12) << c[0];
}

TEST(HoverMarkMaths, RectanglesShrinkClipAndGlide) {
  // The mark is inset by 2 at the left and right and by 4 at the top and bottom, so a 44 square
  // becomes 40 by 36.
  EXPECT_EQ(markRectOf(QRectF(0, 0, 44, 44)), QRectF(2, 4, 40, 36));
  // A clip cuts the far side only.
  EXPECT_EQ(clipMarkRect(QRectF(80, 0, 44, 44), QRectF(0, 0, 100, 44)), QRectF(80, 0, 20, 44));
  // Entirely outside: not positive, so nothing paints.
  EXPECT_LE(clipMarkRect(QRectF(120, 0, 44, 44), QRectF(0, 0, 100, 44)).width(), 0);

  const QRectF a(0, 0, 40, 36), b(44, 0, 40, 36);
  struct Case {
    const char* name;
    bool hidden;
    std::optional<QRectF> slot, from;
    double slide;
    std::optional<QRectF> expected;
  };
  // Hidden wins over everything. Without a start rectangle the slide value is ignored, and without
  // a slot the mark stays at its start. Halfway from left 0 to left 44 is 22.
  const Case cases[] = {
      {"hidden", true, b, a, 0.5, std::nullopt},
      {"in place", false, b, std::nullopt, 0.3, b},
      {"gliding", false, b, a, 0.5, QRectF(22, 0, 40, 36)},
      {"fading where it was", false, std::nullopt, a, 0.5, a},
      {"nothing", false, std::nullopt, std::nullopt, 1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(markPaintRect(c.hidden, c.slot, c.from, c.slide), c.expected) << c.name;
}

TEST(ChipMaths, LookAndTapByCallbacks) {
  using Tap = ChipLook::Tap;
  struct Case {
    const char* name;
    bool deleted, pressed, selected;
    bool selectedLook, isStatic;
    Tap tap;
    double right;
  };
  // A delete callback takes the tap, suppresses the selected look and narrows the right padding to
  // 12. Static means neither callback is set, and such a chip can still look selected.
  const Case cases[] = {
      {"deletable and selected", true, true, true, false, false, Tap::deleted, 12},
      {"selected", false, true, true, true, false, Tap::pressed, 16},
      {"static", false, false, false, false, true, Tap::none, 16},
      {"static selected", false, false, true, true, true, Tap::none, 16},
  };
  for (const Case& c : cases) {
    const ChipLook look = chipLookOf(c.deleted, c.pressed, c.selected);
    EXPECT_EQ(look.selectedLook, c.selectedLook) << c.name;
    EXPECT_EQ(look.isStatic, c.isStatic) << c.name;
    EXPECT_EQ(look.tap, c.tap) << c.name;
    EXPECT_EQ(look.leftPadding, 16) << c.name;
    EXPECT_EQ(look.rightPadding, c.right) << c.name;
  }
}

TEST(ChipMaths, WidthAndCapHeight) {
  EXPECT_EQ(tonalChipWidthFor(0), 12);
  EXPECT_EQ(tonalChipWidthFor(30.5), 42.5);
  // Cap height is 0.7 × font size × text scale. For the last check, centred capitals start at (16
  // − 8.4) / 2 = 3.8 in the box and at 12 − 8.4 = 3.6 in the child, so the child moves down by
  // 0.2.
  EXPECT_NEAR(capHeightOf(12, 1), 8.4, 1e-12);
  EXPECT_NEAR(capHeightOf(12, 1.5), 12.6, 1e-12);
  // A 16 high box, cap 8.4, baseline 12: the child's top sits at 0.2.
  EXPECT_NEAR(capCenteredTop(16, 8.4, 12), 0.2, 1e-12);
}

}  // namespace
}  // namespace quorvex::ui
