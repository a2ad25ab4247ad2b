#include "app/views/scaffold.h"

#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/app_glyphs.h"
#include "app/views/scaffold_parts.h"

namespace quorvex::views {

using namespace scaffold_parts;

// ---- decisions --------------------------------------------------------------------

SheetForm sheetFormOf(const SheetPlace& place, bool hasConfirm, bool keepSearchInBar, bool hasSearch) {
  SheetForm form;
  form.inBottomOrFormSheet = place.inBottomOrFormSheet;
  if (hasSearch) {
    if (place.inBottomOrFormSheet) form.dockedSearch = true;
    else if (keepSearchInBar || place.inSideSheet) form.dockedSearch = false;
    else form.dockedSearch = place.mobile && place.canGoBack;
  }
  if (place.inSheet) {
    SheetPop pop;
    pop.closesSheet = !place.sheetHasNestedPages || !place.canGoBack;
    pop.showsFootActions = pop.closesSheet && place.inFormSheet && hasConfirm && !hasSearch;
    form.pop = pop;
  }
  return form;
}

LeadingKind leadingKindOf(const SheetPlace& place, const SheetForm& form) {
  if (!form.pop) return place.canGoBack ? LeadingKind::back : LeadingKind::none;
  if (form.pop->showsFootActions) return LeadingKind::none;
  return form.pop->closesSheet ? LeadingKind::close : LeadingKind::back;
}

int selectionSlots(std::size_t n) { return n == 0 ? 0 : 1 + static_cast<int>(n > 2 ? n - 2 : 0); }

ui::IconButtonData sortModeAction(QWidget* context, std::function<void()> onPressed, bool selected) {
  ui::IconButtonData d;
  d.glyph = AppGlyphs::sort();
  d.onPressed = std::move(onPressed);
  d.tooltip = context ? textsAt(context).sort() : ui::UiLocalizations::english().sort();
  d.isSelected = selected;
  return d;
}

}  // namespace quorvex::views
