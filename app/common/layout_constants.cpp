/*
 * Works out column counts, scaled sizes and a time-out by plain arithmetic, with no state, and
 * clamps results that could leave their range.
 */
#include "app/common/layout_constants.h"

#include <array>

namespace quorvex {

// Columns have one gap fewer than items, so a spacing is added to the width: 620 with items of 200
// and gaps of 10 gives 630 / 210 = 3.
int getProfilesColumns(double width, double itemWidth, double spacing) {
  const double columns = std::floor((width + spacing) / (itemWidth + spacing));
  // Also catches a NaN from a zero-sized item.
  if (!(columns >= 1)) return 1;
  return static_cast<int>(std::min(columns, 3.0));
}

int proxiesColumnsFor(int layoutOffset, double width) {
  const double n = std::ceil(width / 250);
  // The cap keeps the cast within int.
  const int columns = n >= 2 ? static_cast<int>(std::min(n, 1e6)) : 2;
  return columns + layoutOffset;
}

double adaptiveScale(double textScale) { return (textScale - 1) * 0.5 + 1; }

double adaptiveSize(double size, double textScale) { return size * std::min(1.0, adaptiveScale(textScale)); }

double cardSpacingForIndex(std::size_t viewModeIndex, double textScale) {
  static constexpr std::array<double, 3> kBase = {8, 12, 16};
  return adaptiveSize(kBase[std::min(viewModeIndex, kBase.size() - 1)], textScale);
}

std::chrono::milliseconds coreGuardFor(std::chrono::milliseconds timeout, int budgetFactor) {
  return timeout * budgetFactor + std::chrono::seconds(5);
}

}  // namespace quorvex
