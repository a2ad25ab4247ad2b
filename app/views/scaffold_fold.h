// Which bar actions stay in the bar and which go into "More". The bar has
// three slots; the search button, the confirm action, selection buttons and
// trailing views take slots of their own and never fold.
#pragma once

#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"

#include <optional>
#include <vector>

namespace quorvex::views {

inline constexpr int kBarSlots = 3;

struct FoldedBarActions {
  std::vector<ui::PopupMenuItem> overflow;
  std::vector<ui::IconButtonData> kept;  // ends with the confirm action when there is one
};

// `hasSearch`: a search button takes a slot; `reserved`: slots already taken
// (selection buttons, trailing views, a compact bar's cancel button).
FoldedBarActions foldBarActions(bool hasSearch, const std::vector<ui::IconButtonData>& actions, int reserved,
                                const std::optional<ui::IconButtonData>& primary = std::nullopt,
                                const std::optional<ui::IconButtonData>& confirm = std::nullopt,
                                const std::vector<ui::PopupMenuItem>& menuItems = {});

// The menu entry of a folded action: a loading action is shown but cannot
// be picked.
ui::PopupMenuItem menuItemOf(const ui::IconButtonData& action);

}  // namespace quorvex::views
