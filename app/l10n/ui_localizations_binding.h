// Places the toolkit's texts of a localisation scope on the application
// root and follows the scope's language: each change puts the newly loaded
// AppUiLocalizations there, so every control re-reads its texts.
#pragma once

#include "app/l10n/app_ui_localizations.h"
#include "app/l10n/localization_scope.h"
#include "app/ui_toolkit/ormell_app.h"

#include <memory>

namespace quorvex {

inline void bindUiLocalizations(ui::OrmellApp& root, LocalizationScope& scope) {
  auto place = [&root, &scope] {
    root.setUiLocalizations(std::make_shared<const AppUiLocalizations>(scope.uiLocalizations()));
  };
  place();
  QObject::connect(&scope, &LocalizationScope::localeChanged, &root, place);
}

}  // namespace quorvex
