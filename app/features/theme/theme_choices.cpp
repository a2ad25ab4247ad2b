/*
 * Turns raw input from the theme controls into values that can be shown or stored. Numeric helpers
 * clamp or replace input that is out of range or not finite before it is used as a scale, cell or
 * hue. The palette functions take the settings by value and return the changed copy, so the
 * caller's object stays as it was and storing the result is up to the caller. Hex text is filtered
 * first and parsed on the same rule, which keeps the two in agreement about what a digit is.
 */
#include "app/features/theme/theme_choices.h"

#include <algorithm>
#include <cmath>

namespace quorvex::theme {

double clampTextScale(double scale) {
  // This test comes first because std::clamp would pass NaN through. Infinity also gives 1.0 here,
  // not the maximum.
  if (!std::isfinite(scale)) return 1.0;
  return std::clamp(scale, kMinTextScale, kMaxTextScale);
}

double shownTextScale(const TextScale& stored, std::optional<double> pending, double systemFactor) {
  if (pending) return clampTextScale(*pending);
  if (stored.enable) return clampTextScale(stored.scale);
  return clampTextScale(systemFactor);
}

QString percentLabel(double value) {
  // Rounding matters: 1.15 * 100 can land just under 115 in binary floating point, and truncation
  // would show 114%.
  return QString::number(static_cast<long long>(std::llround(value * 100.0))) + QLatin1Char('%');
}

bool textScaleResettable(const TextScale& stored) { return stored.enable && !(stored.scale == 1.0); }

SwatchLayout swatchLayout(double width) {
  if (!std::isfinite(width) || width < 0) width = 0;
  // n swatches of 44 with gaps of at least 6 need 50n - 6, hence the + 6. A width of 300 gives n =
  // 6 and a gap of 36 / 5, floored to 7.
  const int n = std::max(1, static_cast<int>(std::floor((width + 6) / 50)));
  // A single swatch has no gap, and the division by n - 1 below needs n of at least 2.
  if (n < 2) return {1, 0};
  return {n, static_cast<int>(std::floor((width - kSwatchSize * n) / (n - 1)))};
}

ThemeProps withColorAdded(ThemeProps props, Int color) {
  // A colour already in the list is selected without being added twice.
  if (std::find(props.primaryColors.begin(), props.primaryColors.end(), color) == props.primaryColors.end())
    props.primaryColors.push_back(color);
  props.primaryColor = color;
  return props;
}

ThemeProps withColorEdited(ThemeProps props, Int from, Int to) {
  auto& list = props.primaryColors;
  const auto at = std::find(list.begin(), list.end(), from);
  // When `from` is not in the list nothing changes, even if it is the selected colour.
  if (to == from || at == list.end()) return props;
  if (std::find(list.begin(), list.end(), to) != list.end()) {
    list.erase(at);  // merges into the entry already there
  } else {
    *at = to;
  }
  // The selection follows the edit in both cases, replaced or merged.
  if (props.primaryColor == from) props.primaryColor = to;
  return props;
}

ThemeProps withColorDeleted(ThemeProps props, Int color) {
  auto& list = props.primaryColors;
  const auto at = std::find(list.begin(), list.end(), color);
  if (at == list.end()) return props;
  list.erase(at);
  if (props.primaryColor == color) {
    // The search runs after the erase, so deleting the default colour itself does not select it
    // again unless another entry still holds it. With no default left, the selection becomes
    // empty.
    const bool defaultLeft = std::find(list.begin(), list.end(), kDefaultPrimaryColor) != list.end();
    props.primaryColor = defaultLeft ? std::optional<Int>(kDefaultPrimaryColor) : std::nullopt;
  }
  return props;
}

ThemeProps withColorsReset(ThemeProps props) {
  props.primaryColor = kDefaultPrimaryColor;
  props.primaryColors = defaultPrimaryColors();
  props.colorStyle = ColorStyle::vivid;
  return props;
}

bool colorsAreDefault(const ThemeProps& props) {
  return props.primaryColor == kDefaultPrimaryColor && props.primaryColors == defaultPrimaryColors() &&
         props.colorStyle == ColorStyle::vivid;
}

QString filterHexInput(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (out.size() == 6) break;
    const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    if (hex) out.append(c.toUpper());
  }
  return out;
}

std::optional<std::uint32_t> parseHexColor(const QString& text) {
  // The length test alone would let "0x1234" through to the number parser; filtering leaves five
  // digits, so it is refused.
  if (text.size() != 6 || filterHexInput(text).size() != 6) return std::nullopt;
  bool ok = false;
  const std::uint32_t rgb = text.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return 0xFF000000u | rgb;
}

QString hexDigits(std::uint32_t argb) {
  // The mask drops the alpha and the padding keeps leading zeros: 0xFF00000A gives "00000A".
  return QStringLiteral("%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

GridCell gridCellAt(double x, double y, double width, double height, int columns, int rows) {
  auto index = [](double v, double extent, int count) {
    // Written as !(extent > 0) so that a NaN extent is caught along with zero and negative ones.
    if (!(extent > 0) || !std::isfinite(v)) return 0;
    // v = 50 in an extent of 200 with 12 cells gives 3; v = 200 gives 12, clamped to 11. `count`
    // must be at least 1 for the clamp bounds to be in order.
    return std::clamp(static_cast<int>(std::floor(v / extent * count)), 0, count - 1);
  };
  return {index(x, width, columns), index(y, height, rows)};
}

double spectrumHue(double nx) {
  if (!std::isfinite(nx)) return 0;
  return std::clamp(nx * 360.0, 0.0, 359.99);
}

}  // namespace quorvex::theme
