// A locale as the app's root is given it: language, optional script and
// optional country, and the resolution of the stored language setting.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvex::l10n {

struct Locale {
  QString languageCode;
  QString scriptCode;                 // empty: none
  std::optional<QString> countryCode;  // none, or present (possibly empty)

  bool operator==(const Locale&) const = default;
  // "en", "zh_CN", "zh_Hans_CN".
  QString toString() const;
};

// The locale name that a load registers and looks up: the country with
// deprecated region codes replaced (BU->MM, DD->DE, FX->FR, TP->TL,
// YD->YE, ZR->CD); a present but empty country gives the language alone;
// otherwise language, script and country joined by "_".
QString localeNameOf(const Locale& locale);

// The stored language setting to a locale: none (or an empty setting)
// follows the system; "ja", "zh_CN", "zh_Hans_CN" give a locale of one,
// two or three parts; any other number of parts gives none.
std::optional<Locale> getLocaleForString(const std::optional<QString>& setting);
// The setting that stores `locale` (the inverse of the above).
QString localeSettingOf(const Locale& locale);

// English, Spanish, French, Japanese, Korean, Russian, Simplified Chinese,
// in the order the language picker offers them.
const QList<Locale>& supportedLocales();

// A language code with deprecated subtags replaced ("iw" -> "he").
QString normalizedLanguage(const QString& languageCode);
// True when the language (normalised) is that of a supported locale; the
// country is not compared.
bool isSupportedLocale(const Locale& locale);

// The supported locale that the platform's matching picks for a list of
// preferred locales: a full match, else language and country, else
// language and script, else the first language match, else English.
Locale resolveLocale(const QList<Locale>& preferred);

// The system's preferred locales, most preferred first.
QList<Locale> systemLocales();

}  // namespace quorvex::l10n
