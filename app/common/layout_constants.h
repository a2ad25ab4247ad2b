// Layout numbers and switches shared by several screens and the core-call
// layer. Pure functions; the view-mode and layout enumerations come from the
// models, so the functions take them as template arguments.
#pragma once

#include <QSize>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

namespace quorvex {

// Height of the app's header bar, logical pixels.
constexpr double kHeaderHeight = 32;
// Each caption button of the custom title bar, logical pixels.
constexpr QSize getCaptionButtonSize() { return QSize(46, 32); }
// The MITM features are not part of this build.
constexpr bool mitmFeature = false;

// Width up to 600 is the first view mode (mobile), up to 840 the second
// (laptop), wider the third (desktop).
constexpr int viewModeIndexForWidth(double width) { return width <= 600 ? 0 : width <= 840 ? 1 : 2; }

// Columns of the profile grid, 1 to 3.
int getProfilesColumns(double width, double itemWidth, double spacing);

// Columns of the proxy grid: ceil(width / 250), at least 2, one less for
// the loose layout and one more for the tight one.
int proxiesColumnsFor(int layoutOffset, double width);
template <typename ProxiesLayout>
int getProxiesColumns(ProxiesLayout layout, double width) {
  const int offset = layout == ProxiesLayout::loose ? -1 : layout == ProxiesLayout::tight ? 1 : 0;
  return proxiesColumnsFor(offset, width);
}

// (textScale - 1) * 0.5 + 1: larger text never widens, smaller narrows at half strength.
double adaptiveScale(double textScale);
// `size` multiplied by min(1, adaptiveScale(textScale)).
double adaptiveSize(double size, double textScale);

// Card spacing of the n-th view mode (8, 12, 16), scaled down with small text.
double cardSpacingForIndex(std::size_t viewModeIndex, double textScale);
template <typename ViewMode>
double cardSpacingOf(ViewMode mode, double textScale) {
  return cardSpacingForIndex(static_cast<std::size_t>(mode), textScale);
}

// Reply time-out of a core call that carries its own time-out `timeout`:
// timeout * budgetFactor + 5 s.
std::chrono::milliseconds coreGuardFor(std::chrono::milliseconds timeout, int budgetFactor = 2);

}  // namespace quorvex
