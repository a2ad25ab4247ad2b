// Sheets live on the sheet navigator, which may lie above the app's view and
// text scopes: a page built there takes the opener's.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/sheets/sheet_parts.h"

#include <QVariant>

#include <memory>
#include <optional>

class QWidget;

namespace quorvex::ui {
class UiLocalizations;
}

namespace quorvex::views {

// The view and text scopes around an opener, read when the sheet is asked
// for (the page may be built a while later, when the opener is gone).
class OpenerScopes {
 public:
  explicit OpenerScopes(QWidget* context);
  // Puts the scopes on `page` and lets it read them; answers it.
  QWidget* carry(QWidget* page) const;

 private:
  std::optional<ui::ViewData> view_;
  std::shared_ptr<const ui::UiLocalizations> texts_;
};

// `ui::showSheet` whose built page takes the opener's scopes.
Task<QVariant> showSheet(QWidget* context, ui::SheetBuilder builder, ui::SheetProps props = {});

}  // namespace quorvex::views
