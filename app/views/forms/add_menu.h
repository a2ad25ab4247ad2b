// The add button of the list and map edit views: "Add" opening a menu of
// "Add" and "Quick edit". The list editor page's own add action will take
// its place; until then this is the one spot that builds it.
#pragma once

#include "app/ui_toolkit/popups/popup_menu_item.h"

#include <functional>
#include <vector>

class QWidget;

namespace quorvex::views {

// The menu's entries, in order: "Add" (plus), "Quick edit" (edit box).
std::vector<ui::PopupMenuItem> editorAddMenuItems(std::function<void()> onAdd, std::function<void()> onQuickEdit);

// A bar button "Add" (plus in a circle) over the menu above.
QWidget* editorAddButton(std::function<void()> onAdd, std::function<void()> onQuickEdit);

}  // namespace quorvex::views
