// The localisation scope of a window tree: the locale its root was given
// (none follows the system), resolved against the supported locales, and
// the objects the app's delegates loaded for it. Views find it through
// their ancestors (AppLocalizations::of).
#pragma once

#include "app/l10n/app_localizations.h"
#include "app/l10n/app_ui_localizations.h"
#include "app/l10n/locale.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

namespace quorvex {

class LocalizationScope : public QObject {
  Q_OBJECT

 public:
  explicit LocalizationScope(QObject* parent = nullptr);
  ~LocalizationScope() override;

  // Makes the scope reachable from `root` and everything below it.
  void attachTo(QObject* root);
  // The scope attached to `context` or to its nearest ancestor; null if none.
  static LocalizationScope* find(const QObject* context);

  // The wanted locale (none: the system's preferred locales). Loads the
  // resolved locale through both delegates and emits localeChanged when the
  // resolution differs from the one loaded, then sends LanguageChange to
  // the widgets below the roots.
  void setLocale(const std::optional<l10n::Locale>& wanted);
  const l10n::Locale& resolvedLocale() const { return resolved_; }

  const AppLocalizations& localizations() const { return localizations_; }
  const AppUiLocalizations& uiLocalizations() const { return uiLocalizations_; }

 signals:
  void localeChanged();

 private:
  QList<QPointer<QObject>> roots_;
  l10n::Locale resolved_;
  bool loaded_ = false;
  AppLocalizations localizations_;
  AppUiLocalizations uiLocalizations_{AppLocalizations()};
};

}  // namespace quorvex
