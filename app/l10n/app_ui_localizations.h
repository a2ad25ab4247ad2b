// The toolkit's twenty texts, each answered by the app's accessor of the
// same key, so that the toolkit follows the app's language and falls back to
// English like every other message.
#pragma once

#include "app/l10n/app_localizations.h"

namespace quorvex {

class AppUiLocalizations {
 public:
  explicit AppUiLocalizations(AppLocalizations localizations) : l10n_(localizations) {}

  QString back() const { return l10n_.back(); }
  QString cancel() const { return l10n_.cancel(); }
  QString clearSearch() const { return l10n_.clearSearch(); }
  QString close() const { return l10n_.close(); }
  QString copy() const { return l10n_.copy(); }
  QString cut() const { return l10n_.cut(); }
  QString dialog() const { return l10n_.dialog(); }
  QString hidePassword() const { return l10n_.hidePassword(); }
  QString more() const { return l10n_.more(); }
  QString noSearchResults() const { return l10n_.noSearchResults(); }
  QString paste() const { return l10n_.paste(); }
  QString reset() const { return l10n_.reset(); }
  QString search() const { return l10n_.search(); }
  QString select() const { return l10n_.select(); }
  QString selectAll() const { return l10n_.selectAll(); }
  QString showLess() const { return l10n_.showLess(); }
  QString showMore() const { return l10n_.showMore(); }
  QString showPassword() const { return l10n_.showPassword(); }
  QString sort() const { return l10n_.sort(); }
  QString submit() const { return l10n_.submit(); }

 private:
  AppLocalizations l10n_;
};

struct AppUiLocalizationsDelegate {
  bool isSupported(const l10n::Locale& locale) const { return AppLocalizationDelegate().isSupported(locale); }
  AppUiLocalizations load(const l10n::Locale& locale) const { return AppUiLocalizations(AppLocalizations::load(locale)); }
  bool shouldReload(const AppUiLocalizationsDelegate&) const { return false; }
};

}  // namespace quorvex
