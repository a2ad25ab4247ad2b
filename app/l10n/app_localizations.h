// Every text the app shows, one accessor per message key. An accessor asks
// the catalogue of the language loaded last and falls back, key by key, to
// the English text of the reference catalogue, which is also its answer
// before any language is loaded.
//
// Accessors are named as their keys; a key that is a C++ keyword gets a
// trailing underscore (auto_, delete_, import_) while the key stays as is.
//
// The object holds no data: every instance answers in the language loaded
// last. UI thread only.
#pragma once

#include "app/l10n/catalogue_data.h"
#include "app/l10n/locale.h"
#include "app/l10n/message_arg.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

class QObject;

namespace quorvex {

class AppLocalizations {
 public:
  // Registers the catalogue of `locale` (when one matches), makes it the
  // language of every lookup and stores a new instance as the current one.
  // Complete when it returns.
  static AppLocalizations load(const l10n::Locale& locale);

  // The instance loaded by the localisation scope of `context` (or of an
  // ancestor); null when there is none.
  static const AppLocalizations* maybeOf(const QObject* context);
  // As maybeOf; throws std::logic_error when there is no scope.
  static const AppLocalizations& of(const QObject* context);

#include "app/l10n/generated_accessors.inc"

  // Lookup by key for tools and tests; none for an unknown key. Arguments
  // are in the message's argument order; missing ones read as empty.
  std::optional<QString> text(QStringView key, std::span<const MessageArg> args = {}) const;

  QString message(l10n::MessageId id, std::span<const MessageArg> args = {}) const;

  // A text read earlier in the language `fromLocale` (a catalogue name, as
  // localeName answers) said again in the language loaded now: found when it
  // is exactly the text of a message without arguments. Where several
  // messages have that text, the first key's answer. None for anything else
  // (data, joined texts): those stay as they are.
  std::optional<QString> retranslated(const QString& text, const QString& fromLocale) const;
  // The name of the catalogue lookups answer from ("en" before any load).
  static QString localeName();
  QString message(l10n::MessageId id, std::initializer_list<MessageArg> args) const {
    return message(id, std::span<const MessageArg>(args.begin(), args.size()));
  }
};

// The current instance for code without a view context: the one created by
// the latest load, or an English-answering instance before the first load
// (start-up error paths need their texts too).
const AppLocalizations& currentAppLocalizations();

// The delegate that the localisation scope asks for its AppLocalizations.
struct AppLocalizationDelegate {
  bool isSupported(const l10n::Locale& locale) const { return l10n::isSupportedLocale(locale); }
  AppLocalizations load(const l10n::Locale& locale) const { return AppLocalizations::load(locale); }
  bool shouldReload(const AppLocalizationDelegate&) const { return false; }
};

}  // namespace quorvex
