/*
 * Builds the add button and the two-entry menu it opens, handing the caller's callbacks on to the
 * entries.
 */
#include "app/views/forms/add_menu.h"

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/views/forms/form_glyphs.h"

namespace quorvex::views {

// The labels are read from the current language now, so a menu built earlier keeps its old words.
std::vector<ui::PopupMenuItem> editorAddMenuItems(std::function<void()> onAdd, std::function<void()> onQuickEdit) {
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<ui::PopupMenuItem> items;
  items.push_back({.label = t.add(), .glyph = FormPageGlyphs::plus(), .action = std::move(onAdd)});
  items.push_back({.label = t.quickEdit(), .glyph = FormPageGlyphs::editBox(), .action = std::move(onQuickEdit)});
  return items;
}

QWidget* editorAddButton(std::function<void()> onAdd, std::function<void()> onQuickEdit) {
  const QString tooltip = currentAppLocalizations().add();
  auto items = editorAddMenuItems(std::move(onAdd), std::move(onQuickEdit));
  // The entries are made once and captured by value. Each opening builds a new PopupMenu from that
  // copy, so the callbacks must bear being called more than once.
  return new ui::PopupAnchor(
      [tooltip](std::function<void()> open) -> QWidget* {
        return new ui::AppBarActionButton(
            ui::IconButtonData{.glyph = FormPageGlyphs::addCircle(), .onPressed = std::move(open), .tooltip = tooltip});
      },
      [items](QWidget*) -> QWidget* { return new ui::PopupMenu(items); }, ui::PopupPlacement::overAnchorEnd);
}

}  // namespace quorvex::views
