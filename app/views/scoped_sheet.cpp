/*
 * Copies the view and text scopes around the opener into a value held by the sheet's builder
 * lambda, then attaches them to the page that the builder returns, so the opener itself is not
 * touched again at build time.
 */
#include "app/views/scoped_sheet.h"

#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/view.h"

namespace quorvex::views {

OpenerScopes::OpenerScopes(QWidget* context) {
  // The lookup comes before `of`, so an opener outside any view scope leaves `view_` empty and
  // carry() adds none.
  if (ui::ScopeBase::find(context, typeid(ui::ViewScope))) view_ = ui::ViewScope::of(context);
  if (auto* scope = ui::Scope<ui::UiLocalizations>::nearest(context)) texts_ = scope->value();
}

QWidget* OpenerScopes::carry(QWidget* page) const {
  if (!page) return page;
  if (view_) new ui::ViewScope(page, *view_);
  if (texts_) new ui::Scope<ui::UiLocalizations>(page, texts_);
  // Notified last, once both scopes hang on the page; a page that is a plain widget gets the
  // scopes without this call.
  if (auto* v = dynamic_cast<ui::View*>(page)) v->notifyDependencies();
  return page;
}

Task<QVariant> showSheet(QWidget* context, ui::SheetBuilder builder, ui::SheetProps props) {
  return ui::showSheet(
      context, [scopes = OpenerScopes(context), builder = std::move(builder)]() -> QWidget* {
        return scopes.carry(builder());
      },
      std::move(props));
}

}  // namespace quorvex::views
