// CLDR plural categories, from ICU. ICU only picks the category of a count;
// texts and numbers are joined by our own code (ICU's message formatter would
// localise numbers and treat apostrophes as quotes).
#pragma once

#include <QString>
#include <QStringList>

namespace quorvex::l10n {

enum class PluralCategory { zero, one, two, few, many, other };

// The category of `count` under the rules of `localeName` ("en", "zh_CN",
// "en_ISO" ...). A locale without rules of its own uses the root rules,
// which always answer other. A whole number stored as a real counts as an
// integer (1.0 is "one" in English).
PluralCategory pluralCategory(const QString& localeName, double count);

// The categories that the rules of `localeName` can give, in the order
// zero, one, two, few, many, other.
QStringList pluralCategoriesOf(const QString& localeName);

QString pluralCategoryName(PluralCategory category);
// False for a word that is not a category.
bool pluralCategoryFromName(QStringView name, PluralCategory* out);

}  // namespace quorvex::l10n
