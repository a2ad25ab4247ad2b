#include "app/views/scaffold_fold.h"

#include <algorithm>

namespace quorvex::views {

ui::PopupMenuItem menuItemOf(const ui::IconButtonData& action) {
  ui::PopupMenuItem item;
  item.label = action.tooltip.value_or(QString());
  item.glyph = action.glyph;
  if (!action.isLoading) item.action = action.onPressed;
  // Only a selected action carries a check; the rest show none.
  if (action.isSelected) item.checked = true;
  return item;
}

FoldedBarActions foldBarActions(bool hasSearch, const std::vector<ui::IconButtonData>& actions, int reserved,
                                const std::optional<ui::IconButtonData>& primary,
                                const std::optional<ui::IconButtonData>& confirm,
                                const std::vector<ui::PopupMenuItem>& menuItems) {
  std::vector<ui::IconButtonData> all;
  if (primary) all.push_back(*primary);
  all.insert(all.end(), actions.begin(), actions.end());
  const int taken = reserved + (hasSearch ? 1 : 0) + (confirm ? 1 : 0);

  FoldedBarActions out;
  const int wanted = static_cast<int>(all.size()) + taken + (menuItems.empty() ? 0 : 1);
  if (wanted <= kBarSlots) {
    out.kept = std::move(all);
  } else {
    // One slot goes to "More".
    const std::size_t keep = static_cast<std::size_t>(std::max(0, kBarSlots - 1 - taken));
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (i < keep) out.kept.push_back(all[i]);
      else out.overflow.push_back(menuItemOf(all[i]));
    }
  }
  if (confirm) out.kept.push_back(*confirm);
  out.overflow.insert(out.overflow.end(), menuItems.begin(), menuItems.end());
  return out;
}

}  // namespace quorvex::views
