/*
 * A constant table indexed by the style enum supplies size, line height and two weights, and
 * applyRamp writes them over a base style taken from the theme. Ramp styles and custom sizes share
 * that path, so both choose their base by size alone. The overloads that take a widget only look
 * up its theme first.
 */
#include "app/ui_toolkit/typography.h"

#include "app/ui_toolkit/theme.h"

namespace quorvex::ui {
namespace {

struct RampEntry {
  const char* name;
  TextRamp ramp;
};

// Rows must stand in the order of AppTextStyle, because the enum value is the index. The assertion
// below catches a missing or extra row but not two swapped ones.
constexpr RampEntry kRamp[] = {
    {"display", {40, 44, 400, 700}},     {"largeTitle", {34, 41, 400, 700}},
    {"title1", {28, 34, 400, 700}},      {"pageTitle", {24, 30, 600, 700}},
    {"title2", {22, 28, 400, 700}},      {"title3", {20, 25, 400, 600}},
    {"headline", {17, 22, 600, 600}},    {"body", {17, 22, 400, 600}},
    {"callout", {16, 21, 400, 600}},     {"subheadline", {15, 20, 400, 600}},
    {"footnote", {13, 18, 400, 600}},    {"caption1", {12, 16, 400, 600}},
    {"caption2", {11, 13, 400, 600}},
};
static_assert(std::size(kRamp) == static_cast<std::size_t>(AppTextStyle::caption2) + 1);

const TextStyle& baseFor(const ThemeData& theme, double size) {
  return size >= rampOf(AppTextStyle::title3).size ? theme.displayTextStyle() : theme.bodyTextStyle();
}

// The height is a multiple of the font size: 22 over 17 gives about 1.29. A size of zero or less
// takes 1.0, which avoids the division. Letter spacing from the base is dropped.
TextStyle applyRamp(const TextStyle& base, int weight, double lineHeight, double size) {
  TextStyle s = base;
  s.fontSize = size;
  s.height = size > 0 ? lineHeight / size : 1.0;
  s.fontWeight = weight;
  s.letterSpacing = 0.0;
  return s;
}

}  // namespace

std::string toString(AppTextStyle style) {
  return std::string("AppTextStyle.") + kRamp[static_cast<int>(style)].name;
}

TextRamp rampOf(AppTextStyle style) { return kRamp[static_cast<int>(style)].ramp; }

TextStyle textStyleOf(const ThemeData& theme, AppTextStyle style, bool emphasized) {
  const TextRamp r = rampOf(style);
  return applyRamp(baseFor(theme, r.size), emphasized ? r.emphasized : r.regular, r.lineHeight, r.size);
}

TextStyle textStyleOf(QWidget* context, AppTextStyle style, bool emphasized) {
  return textStyleOf(*Theme::of(context), style, emphasized);
}

TextStyle customTextStyle(const ThemeData& theme, int weight, double lineHeight, double size) {
  return applyRamp(baseFor(theme, size), weight, lineHeight, size);
}

TextStyle customTextStyle(QWidget* context, int weight, double lineHeight, double size) {
  return customTextStyle(*Theme::of(context), weight, lineHeight, size);
}

}  // namespace quorvex::ui
