// The toolkit's twenty texts, each answered by the app's accessor of the
// same key, so that the toolkit follows the app's language and falls back to
// English like every other message.
#pragma once

#include "app/l10n/app_localizations.h"
#include "app/ui_toolkit/ui_localizations.h"

namespace quorvex {

class AppUiLocalizations final : public ui::UiLocalizations {
 public:
  explicit AppUiLocalizations(AppLocalizations localizations) : l10n_(localizations) {}

  QString back() const override { return l10n_.back(); }
  QString cancel() const override { return l10n_.cancel(); }
  QString clearSearch() const override { return l10n_.clearSearch(); }
  QString close() const override { return l10n_.close(); }
  QString copy() const override { return l10n_.copy(); }
  QString cut() const override { return l10n_.cut(); }
  QString dialog() const override { return l10n_.dialog(); }
  QString hidePassword() const override { return l10n_.hidePassword(); }
  QString more() const override { return l10n_.more(); }
  QString noSearchResults() const override { return l10n_.noSearchResults(); }
  QString paste() const override { return l10n_.paste(); }
  QString reset() const override { return l10n_.reset(); }
  QString search() const override { return l10n_.search(); }
  QString select() const override { return l10n_.select(); }
  QString selectAll() const override { return l10n_.selectAll(); }
  QString showLess() const override { return l10n_.showLess(); }
  QString showMore() const override { return l10n_.showMore(); }
  QString showPassword() const override { return l10n_.showPassword(); }
  QString sort() const override { return l10n_.sort(); }
  QString submit() const override { return l10n_.submit(); }

 private:
  AppLocalizations l10n_;
};

struct AppUiLocalizationsDelegate {
  bool isSupported(const l10n::Locale& locale) const { return AppLocalizationDelegate().isSupported(locale); }
  AppUiLocalizations load(const l10n::Locale& locale) const { return AppUiLocalizations(AppLocalizations::load(locale)); }
  bool shouldReload(const AppUiLocalizationsDelegate&) const { return false; }
};

}  // namespace quorvex
