// The theme screen's decisions: the text-scale value and its label, the
// swatch rows, the palette edits and the hex field's input.
#pragma once

#include "app/models/theme_window.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quorvex::theme {

// ---- text scale ----
inline constexpr double kMinTextScale = 0.8;
inline constexpr double kMaxTextScale = 1.4;
inline constexpr int kTextScaleDivisions = 12;

// Into 0.8..1.4; a value that is not a number reads as 1.0.
double clampTextScale(double scale);
// What the item shows: the drag's value, else the custom scale, else the
// system's factor (each clamped).
double shownTextScale(const TextScale& stored, std::optional<double> pending, double systemFactor);
// "115%": the nearest whole percentage, halves away from zero.
QString percentLabel(double value);
// The reset button shows for a custom scale other than exactly 1.
bool textScaleResettable(const TextScale& stored);

// ---- swatches ----
struct SwatchLayout {
  int perRow = 1;
  int gap = 0;
  bool operator==(const SwatchLayout&) const = default;
};
inline constexpr double kSwatchSize = 44;
SwatchLayout swatchLayout(double width);

// ---- palette edits; each is one theme-settings update ----
ThemeProps withColorAdded(ThemeProps props, Int color);
ThemeProps withColorEdited(ThemeProps props, Int from, Int to);
ThemeProps withColorDeleted(ThemeProps props, Int color);
ThemeProps withColorsReset(ThemeProps props);
bool colorsAreDefault(const ThemeProps& props);

// ---- hex field ----
// Only hex digits, at most six, upper-cased.
QString filterHexInput(const QString& text);
// Six hex digits as an opaque ARGB colour; anything else none.
std::optional<std::uint32_t> parseHexColor(const QString& text);
// "RRGGBB" of an ARGB colour.
QString hexDigits(std::uint32_t argb);

// ---- pickers ----
// The grid cell under a point of a grid of `columns` x `rows` (edges clamp).
struct GridCell {
  int column = 0;
  int row = 0;
  bool operator==(const GridCell&) const = default;
};
GridCell gridCellAt(double x, double y, double width, double height, int columns, int rows);
// The spectrum's hue for a normalised x, at most 359.99.
double spectrumHue(double nx);

}  // namespace quorvex::theme
