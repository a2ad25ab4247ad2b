#include "app/l10n/intl.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace quorvex::l10n {
namespace {

struct State {
  std::optional<QString> defaultLocale;
  bool composite = false;
  QHash<QString, const MessageLookup*> catalogues;
  std::optional<QString> cachedName;
  const MessageLookup* cachedCatalogue = nullptr;
};

State& state() {
  static State s;
  return s;
}

qsizetype separatorIndex(const QString& name) {
  if (name.size() < 3) return -1;
  if (name[2] == u'-' || name[2] == u'_') return 2;
  if (name.size() < 4) return -1;
  if (name[3] == u'-' || name[3] == u'_') return 3;
  return -1;
}

}  // namespace

QString canonicalizedLocale(const QString& name) {
  if (name == QLatin1String("C")) return QStringLiteral("en_ISO");
  if (name.size() < 5) return name;
  const qsizetype sep = separatorIndex(name);
  if (sep < 0) return name;
  QString region = name.mid(sep + 1);
  if (region.size() < 4) region = region.toUpper();
  return name.left(sep) + u'_' + region;
}

QString languageAndRegionLocale(const QString& name) {
  if (name.size() <= 9) return name;
  const QStringList parts = name.split(QRegularExpression(QStringLiteral("[-_]")));
  if (parts.size() < 3 || parts[1].size() != 4) return name;
  QString region = parts[2];
  if (region.size() < 4) region = region.toUpper();
  return parts[0] + u'_' + region;
}

QString shortLocale(const QString& name) {
  if (name == QLatin1String("invalid")) return QStringLiteral("in");
  if (name.size() < 2) return name;
  const qsizetype sep = separatorIndex(name);
  if (sep < 0) return name.size() <= 3 ? name.toLower() : name;
  return name.left(sep).toLower();
}

QString deprecatedLocale(const QString& name) {
  static const QHash<QString, QString> swaps = {
      {QStringLiteral("iw"), QStringLiteral("he")},  {QStringLiteral("he"), QStringLiteral("iw")},
      {QStringLiteral("fil"), QStringLiteral("tl")}, {QStringLiteral("tl"), QStringLiteral("fil")},
      {QStringLiteral("id"), QStringLiteral("in")},  {QStringLiteral("in"), QStringLiteral("id")},
      {QStringLiteral("no"), QStringLiteral("nb")},  {QStringLiteral("nb"), QStringLiteral("no")},
  };
  return swaps.value(name, name);
}

std::optional<QString> verifiedLocale(const std::optional<QString>& name, const LocaleTest& exists,
                                      const LocaleFailure& onFailure) {
  const QString n = name ? *name : defaultLocale();
  if (exists(n)) return n;
  const QString canonical = canonicalizedLocale(n);
  const QString candidates[] = {
      canonical,
      languageAndRegionLocale(n),
      shortLocale(n),
      deprecatedLocale(n),
      deprecatedLocale(shortLocale(n)),
      deprecatedLocale(canonical),
      QStringLiteral("fallback"),
  };
  for (const QString& c : candidates) {
    if (exists(c)) return c;
  }
  return onFailure ? onFailure(n) : std::nullopt;
}

QString defaultLocale() {
  State& s = state();
  if (!s.defaultLocale) s.defaultLocale = QStringLiteral("en_US");
  return *s.defaultLocale;
}

void setDefaultLocale(const QString& name) { state().defaultLocale = name; }

bool hasCompositeLookup() { return state().composite; }

void installCompositeLookup() { state().composite = true; }

bool compositeLookupHas(const QString& name) { return state().catalogues.contains(name); }

void addLocale(const QString& name, const CatalogueFinder& finder) {
  State& s = state();
  if (s.catalogues.contains(name)) return;
  const QString canonical = canonicalizedLocale(name);
  const MessageLookup* catalogue = finder(canonical);
  if (catalogue == nullptr) return;
  s.catalogues.insert(name, catalogue);
  s.catalogues.insert(canonical, catalogue);
  if (s.cachedName == name) {
    s.cachedName.reset();
    s.cachedCatalogue = nullptr;
  }
}

const MessageLookup* currentCatalogue() {
  State& s = state();
  if (!s.composite) return nullptr;
  const QString locale = defaultLocale();
  if (s.cachedName != locale) {
    const std::optional<QString> verified = verifiedLocale(
        locale, [&s](const QString& n) { return s.catalogues.contains(n); },
        [](const QString& n) { return std::optional<QString>(n); });
    s.cachedName = locale;
    s.cachedCatalogue = verified ? s.catalogues.value(*verified, nullptr) : nullptr;
  }
  return s.cachedCatalogue;
}

void resetForTesting() { state() = State(); }

}  // namespace quorvex::l10n
