/*
 * Asks ICU for the plural category of a count and converts between ICU's keywords and
 * PluralCategory. Both public queries get their rules from rulesFor(), which keeps them per locale
 * name, and both answer other when there are none.
 */
#include "app/l10n/plural_rules.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>
#include <unicode/unistr.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace quorvex::l10n {
namespace {

// The order must match the PluralCategory enumeration, because positions in this table are cast to
// categories and back.
constexpr std::array<const char*, 6> kCategoryNames = {"zero", "one", "two", "few", "many", "other"};

// Rules are built once per locale name; the app uses at most a handful.
// UI thread only, like the rest of the localisation state.
const icu::PluralRules* rulesFor(const QString& localeName) {
  static std::map<QString, std::unique_ptr<icu::PluralRules>> cache;
  auto it = cache.find(localeName);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const std::string name = localeName.toStdString();
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(icu::Locale(name.c_str()), status));
  // A failure is stored as null as well, so the same name is not tried again; callers must check
  // for null.
  if (U_FAILURE(status)) rules.reset();
  return cache.emplace(localeName, std::move(rules)).first->second.get();
}

}  // namespace

QString pluralCategoryName(PluralCategory category) {
  return QString::fromLatin1(kCategoryNames[static_cast<std::size_t>(category)]);
}

bool pluralCategoryFromName(QStringView name, PluralCategory* out) {
  for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
    if (name == QLatin1String(kCategoryNames[i])) {
      *out = static_cast<PluralCategory>(i);
      return true;
    }
  }
  return false;
}

PluralCategory pluralCategory(const QString& localeName, double count) {
  const icu::PluralRules* rules = rulesFor(localeName);
  if (rules == nullptr) return PluralCategory::other;
  const icu::UnicodeString keyword = rules->select(count);
  std::string utf8;
  keyword.toUTF8String(utf8);
  // Set beforehand because pluralCategoryFromName() leaves its output untouched for an unknown
  // keyword. For "ru" and 21 the keyword is "one", which replaces this value.
  PluralCategory category = PluralCategory::other;
  pluralCategoryFromName(QString::fromStdString(utf8), &category);
  return category;
}

QStringList pluralCategoriesOf(const QString& localeName) {
  QStringList result;
  const icu::PluralRules* rules = rulesFor(localeName);
  if (rules == nullptr) return {QStringLiteral("other")};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
  if (U_FAILURE(status) || !keywords) return {QStringLiteral("other")};
  // Keywords are first marked by category, so the result does not depend on the order in which ICU
  // lists them. English marks positions 1 and 5, which gives "one", "other".
  bool present[kCategoryNames.size()] = {};
  while (const char* k = keywords->next(nullptr, status)) {
    if (U_FAILURE(status)) break;
    PluralCategory c;
    if (pluralCategoryFromName(QString::fromLatin1(k), &c)) present[static_cast<std::size_t>(c)] = true;
  }
  for (std::size_t i = 0; i < kCategoryNames.size(); ++i) {
    if (present[i]) result << QString::fromLatin1(kCategoryNames[i]);
  }
  return result;
}

}  // namespace quorvex::l10n
