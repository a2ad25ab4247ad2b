/*
 * Computes which dashboard cards appear, in what order, and the sizes and offsets they are drawn
 * with. The list functions filter stored kinds by platform and merge the other platforms' kinds
 * back before saving. EditorCards tracks an edit in progress: add and remove only mark a card as
 * arriving or leaving, and settle later completes the change. The measuring functions depend on
 * their arguments alone.
 */
#include "app/features/dashboard/dashboard_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex::dashboard {

bool isSupportedHere(DashboardWidget kind) {
  const std::vector<SupportPlatform>& p = dashboardWidgetPlatforms(kind);
  return std::find(p.begin(), p.end(), currentPlatform()) != p.end();
}

Widgets supportedWidgets(const Widgets& stored) {
  Widgets out;
  for (DashboardWidget k : stored)
    if (isSupportedHere(k) && std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  return out;
}

Widgets addableWidgets(const Widgets& shown) {
  Widgets out;
  for (DashboardWidget k : enumValues<DashboardWidget>())
    if (isSupportedHere(k) && std::find(shown.begin(), shown.end(), k) == shown.end()) out.push_back(k);
  return out;
}

Widgets keepingOtherPlatforms(const Widgets& stored, const Widgets& shown, bool (*supported)(DashboardWidget)) {
  // `p` is the slot right after the last stored kind found in the result. With stored [A, X, B],
  // shown [B, A] and X unsupported, A is found at 1, so X goes in at 2, giving [B, A, X].
  // Advancing `p` after an insert keeps neighbouring unsupported kinds in stored order.
  Widgets result = shown;
  std::size_t p = 0;
  for (DashboardWidget k : stored) {
    if (!supported(k)) {
      result.insert(result.begin() + static_cast<std::ptrdiff_t>(p), k);
      ++p;
      continue;
    }
    auto it = std::find(result.begin(), result.end(), k);
    if (it != result.end()) p = static_cast<std::size_t>(it - result.begin()) + 1;
  }
  return result;
}

// ---- editor ---------------------------------------------------------------------------

Widgets EditorCards::shown() const {
  Widgets out;
  for (DashboardWidget k : cards_)
    if (!leaving_.count(k)) out.push_back(k);
  return out;
}

bool EditorCards::add(DashboardWidget kind) {
  // Adding back a card that is still leaving cancels the removal; it keeps its old position and is
  // not marked as arriving.
  if (leaving_.erase(kind)) return true;
  if (std::find(cards_.begin(), cards_.end(), kind) != cards_.end()) return false;
  arriving_.insert(kind);
  cards_.push_back(kind);
  return true;
}

bool EditorCards::remove(DashboardWidget kind) {
  // The status card holds the start button: it never leaves.
  if (kind == DashboardWidget::currentOutbound) return false;
  if (std::find(cards_.begin(), cards_.end(), kind) == cards_.end()) return false;
  // False when the card is already leaving, so a repeated removal reports no change.
  return leaving_.insert(kind).second;
}

// Both indexes count leaving cards too, and `to` is the position after the card was taken out:
// moving 0 to 2 in [a, b, c] gives [b, c, a].
bool EditorCards::reorder(std::size_t from, std::size_t to) {
  if (from >= cards_.size() || to >= cards_.size() || from == to) return false;
  const DashboardWidget k = cards_[from];
  cards_.erase(cards_.begin() + static_cast<std::ptrdiff_t>(from));
  cards_.insert(cards_.begin() + static_cast<std::ptrdiff_t>(to), k);
  return true;
}

void EditorCards::settle(DashboardWidget kind) {
  arriving_.erase(kind);
  // Erases only a card still marked as leaving, so one added back in the meantime stays.
  if (leaving_.erase(kind)) std::erase(cards_, kind);
}

bool EditorCards::incoming(const Widgets& cards) {
  if (cards == shown()) return false;
  cards_ = cards;
  leaving_.clear();
  arriving_.clear();
  return true;
}

SwayOffset swayOffset(double v, int phase) {
  static constexpr int kCycles[] = {6, 7, 5};
  // Whole numbers of cycles make v = 0 and v = 1 meet without a jump. `phase` must not be
  // negative, as it picks the array element.
  const double angle = v * 2 * std::numbers::pi * kCycles[phase % 3] + phase * 1.7;
  return {std::cos(angle) * 1.25, std::sin(angle) * 0.7 * std::numbers::pi / 180};
}

// ---- desktop grid -------------------------------------------------------------------

int desktopColumnsFor(double scaledWidth) { return scaledWidth >= 860 ? 4 : 2; }

GridCells desktopGridCells(double maxWidth, int columns, double spacing, double scale) {
  const double available = std::max(0.0, maxWidth - 40 - spacing * (columns - 1));
  // At width 2000 with 4 columns, spacing 16 and scale 1, 1912 is available; the cell is capped at
  // 440 instead of 478, and the remaining 152 gives 76 on each side.
  const double cell = std::min(available / columns, 440 * scale);
  return {cell, (available - columns * cell) / 2};
}

GridRowHeights desktopRowHeights(bool compact, double scale) {
  if (compact) return {176 * scale, 56 * scale, 152 * scale, 112 * scale};
  return {208 * scale, 64 * scale, 176 * scale, 120 * scale};
}

FourthRow fourthRowFor(double height, double fixed, double tableMinHeight, double summaryHeight) {
  if (height >= fixed + tableMinHeight) return FourthRow::table;
  if (height >= fixed + summaryHeight) return FourthRow::stretchedSummary;
  return FourthRow::fixedSummary;
}

int groupTileColumns(double width, double scale, bool compact) {
  const double spacing = compact ? 6 : 8;
  return width >= 172 * scale * 2 + spacing ? 2 : 1;
}

double columnInset(double width) { return std::max(16.0, (width - 560) / 2); }

IconStackLayout iconStackLayout(int groups, double size) {
  IconStackLayout l;
  l.shown = std::clamp(groups, 0, 4);
  l.rest = std::max(0, groups - l.shown);
  const int items = l.shown + (l.rest >= 1 ? 1 : 0);
  for (int i = 0; i < items; ++i) l.offsets.push_back(i * (size - 8));
  // Neighbours overlap by 8. Six groups at size 24 show 4 icons plus the badge: offsets 0 to 64 in
  // steps of 16, width 5 * 24 - 4 * 8 = 88.
  l.width = items == 0 ? 0 : items * size - (items - 1) * 8;
  return l;
}

}  // namespace quorvex::dashboard
