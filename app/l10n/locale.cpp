#include "app/l10n/locale.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

namespace quorvex::l10n {

QString Locale::toString() const {
  QString s = languageCode;
  if (!scriptCode.isEmpty()) s += u'_' + scriptCode;
  if (countryCode && !countryCode->isEmpty()) s += u'_' + *countryCode;
  return s;
}

QString localeNameOf(const Locale& locale) {
  static const QHash<QString, QString> regions = {
      {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
      {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
      {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
  };
  std::optional<QString> country = locale.countryCode;
  if (country) country = regions.value(*country, *country);
  if (country && country->isEmpty()) return locale.languageCode;
  QString name = locale.languageCode;
  if (!locale.scriptCode.isEmpty()) name += u'_' + locale.scriptCode;
  if (country) name += u'_' + *country;
  return name;
}

std::optional<Locale> getLocaleForString(const std::optional<QString>& setting) {
  // An empty setting means none was chosen: follow the system.
  if (!setting || setting->isEmpty()) return std::nullopt;
  const QStringList parts = setting->split(u'_');
  switch (parts.size()) {
    case 1:
      return Locale{parts[0], {}, std::nullopt};
    case 2:
      return Locale{parts[0], {}, parts[1]};
    case 3:
      return Locale{parts[0], parts[1], parts[2]};
    default:
      return std::nullopt;
  }
}

QString localeSettingOf(const Locale& locale) { return locale.toString(); }

const QList<Locale>& supportedLocales() {
  static const QList<Locale> locales = {
      {QStringLiteral("en"), {}, std::nullopt}, {QStringLiteral("es"), {}, std::nullopt},
      {QStringLiteral("fr"), {}, std::nullopt}, {QStringLiteral("ja"), {}, std::nullopt},
      {QStringLiteral("ko"), {}, std::nullopt}, {QStringLiteral("ru"), {}, std::nullopt},
      {QStringLiteral("zh"), {}, QStringLiteral("CN")},
  };
  return locales;
}

QString normalizedLanguage(const QString& languageCode) {
  static const QHash<QString, QString> deprecated = {
      {QStringLiteral("in"), QStringLiteral("id")},  {QStringLiteral("iw"), QStringLiteral("he")},
      {QStringLiteral("ji"), QStringLiteral("yi")},  {QStringLiteral("jw"), QStringLiteral("jv")},
      {QStringLiteral("mo"), QStringLiteral("ro")},  {QStringLiteral("aam"), QStringLiteral("aas")}, {QStringLiteral("adp"), QStringLiteral("dz")},
      {QStringLiteral("drh"), QStringLiteral("khk")}, {QStringLiteral("drw"), QStringLiteral("prs")},
      {QStringLiteral("gav"), QStringLiteral("dev")}, {QStringLiteral("kzj"), QStringLiteral("dtp")},
      {QStringLiteral("kzt"), QStringLiteral("dtp")}, {QStringLiteral("tie"), QStringLiteral("ras")},
  };
  return deprecated.value(languageCode, languageCode);
}

bool isSupportedLocale(const Locale& locale) {
  const QString language = normalizedLanguage(locale.languageCode);
  for (const Locale& s : supportedLocales()) {
    if (normalizedLanguage(s.languageCode) == language) return true;
  }
  return false;
}

Locale resolveLocale(const QList<Locale>& preferred) {
  const QList<Locale>& supported = supportedLocales();
  std::optional<Locale> languageMatch;
  for (const Locale& p : preferred) {
    const QString language = normalizedLanguage(p.languageCode);
    const QString country = p.countryCode.value_or(QString());
    for (const Locale& s : supported) {
      if (s.languageCode == language && s.scriptCode == p.scriptCode && s.countryCode.value_or(QString()) == country) {
        return s;
      }
    }
    for (const Locale& s : supported) {
      if (s.languageCode == language && !country.isEmpty() && s.countryCode.value_or(QString()) == country) return s;
    }
    for (const Locale& s : supported) {
      if (s.languageCode == language && !p.scriptCode.isEmpty() && s.scriptCode == p.scriptCode) return s;
    }
    if (!languageMatch) {
      for (const Locale& s : supported) {
        if (s.languageCode == language) {
          languageMatch = s;
          break;
        }
      }
    }
  }
  return languageMatch ? *languageMatch : supported.first();
}

QList<Locale> systemLocales() {
  QList<Locale> result;
  for (const QString& tag : QLocale::system().uiLanguages()) {
    const QLocale l(tag);
    if (l.language() == QLocale::C) continue;
    const QString name = l.name();  // "en_US"
    Locale locale{name.section(u'_', 0, 0), {}, std::nullopt};
    if (l.territory() != QLocale::AnyTerritory) locale.countryCode = name.section(u'_', 1, 1);
    if (tag.contains(QLatin1String("Hans"))) locale.scriptCode = QStringLiteral("Hans");
    if (tag.contains(QLatin1String("Hant"))) locale.scriptCode = QStringLiteral("Hant");
    result << locale;
  }
  return result;
}

}  // namespace quorvex::l10n
