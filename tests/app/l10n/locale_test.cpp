/*
 * Pins how locale names are canonicalised, verified, stored and resolved, and which message
 * catalogue is current after a load. The name checks compare inputs with expected strings. The
 * load checks watch state shared across the l10n namespace: the default locale, the current
 * catalogue and the catalogues registered in the composite lookup. That state outlives any
 * AppLocalizations object, so it has to be reset between tests, and in the load table between rows
 * too.
 */
#include "app/l10n/app_localizations.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/message_lookup.h"
#include "app/l10n/messages_all.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using l10n::Locale;

// Resetting on both sides keeps a test independent of whatever ran earlier in the process, and
// leaves no loaded language behind for suites that have their own fixtures.
class L10nLocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { l10n::resetForTesting(); }
  void TearDown() override { l10n::resetForTesting(); }

  static QString catalogueName() {
    const l10n::MessageLookup* c = l10n::currentCatalogue();
    return c ? c->localeName() : QStringLiteral("<none>");
  }
};

// A short region is upper-cased and joined with an underscore, so "fil-ph" gives "fil_PH". Names
// without a separator pass through unchanged, as does "zh_hant", whose second piece is a script
// and too long for a region. "C" is the special case that becomes "en_ISO".
TEST_F(L10nLocaleTest, CanonicalForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"C", "en_ISO"},           {"en", "en"},       {"en-us", "en_US"},        {"en_us", "en_US"},
      {"zh_Hans_CN", "zh_Hans_CN"}, {"fil-ph", "fil_PH"}, {"abcd", "abcd"},     {"english", "english"},
      {"zh_hant", "zh_hant"},    {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(l10n::canonicalizedLocale(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
  }
  // The script is dropped while separator and case are normalised: "zh-Hant-tw" loses "Hant" and
  // ends as "zh_TW".
  EXPECT_EQ(l10n::languageAndRegionLocale(QStringLiteral("zh_Hans_CN")), QStringLiteral("zh_CN"));
  EXPECT_EQ(l10n::languageAndRegionLocale(QStringLiteral("zh-Hant-tw")), QStringLiteral("zh_TW"));
  EXPECT_EQ(l10n::languageAndRegionLocale(QStringLiteral("en_US")), QStringLiteral("en_US"));
  // Three-letter languages survive whole ("FIL" gives "fil"), but a longer word without a
  // separator is cut to two letters, hence "in" from "invalid".
  EXPECT_EQ(l10n::shortLocale(QStringLiteral("EN_us")), QStringLiteral("en"));
  EXPECT_EQ(l10n::shortLocale(QStringLiteral("FIL")), QStringLiteral("fil"));
  EXPECT_EQ(l10n::shortLocale(QStringLiteral("invalid")), QStringLiteral("in"));
  EXPECT_EQ(l10n::deprecatedLocale(QStringLiteral("iw")), QStringLiteral("he"));
  EXPECT_EQ(l10n::deprecatedLocale(QStringLiteral("nb")), QStringLiteral("no"));
  EXPECT_EQ(l10n::deprecatedLocale(QStringLiteral("en")), QStringLiteral("en"));
}

// The known set holds neither "en_US" nor "zh", so each result shows which fallback matched: the
// canonical name, language plus region, the replacement for a deprecated code, or the bare
// language.
TEST_F(L10nLocaleTest, Verification) {
  const QStringList known = {QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("he")};
  auto exists = [&](const QString& n) { return known.contains(n); };
  // Stands in as the failure handler. Returning nullopt makes an exhausted search visible, instead
  // of substituting a name that could pass for a match.
  auto none = [](const QString&) { return std::optional<QString>(); };
  auto verify = [&](const char* n) { return l10n::verifiedLocale(QString::fromLatin1(n), exists, none); };
  EXPECT_EQ(verify("en"), QStringLiteral("en"));
  EXPECT_EQ(verify("en_US"), QStringLiteral("en"));
  EXPECT_EQ(verify("zh-cn"), QStringLiteral("zh_CN"));
  EXPECT_EQ(verify("zh_Hans_CN"), QStringLiteral("zh_CN"));
  // Neither "iw_IL" nor "iw" is known; the match comes from reducing to "iw" and swapping that for
  // "he".
  EXPECT_EQ(verify("iw_IL"), QStringLiteral("he"));
  EXPECT_EQ(verify("en_ISO"), QStringLiteral("en"));
  // "zh_CN" is known, yet neither name reaches it: the search does not move sideways to another
  // region or add one to a bare language.
  EXPECT_EQ(verify("zh_TW"), std::nullopt);
  EXPECT_EQ(verify("zh"), std::nullopt);
  // None verifies the default locale, "en_US" until something is written.
  EXPECT_EQ(l10n::verifiedLocale(std::nullopt, exists, none), QStringLiteral("en"));
  // With no match, the handler's return value becomes the result, even though "xx" is not in the
  // known set.
  EXPECT_EQ(l10n::verifiedLocale(QStringLiteral("xx"), exists, [](const QString& n) { return std::optional(n); }),
            QStringLiteral("xx"));
}

// An empty region and an absent one both leave no trailing underscore. Retired region codes are
// replaced on the way out, so "BU" is written as "MM" and "FX" as "FR".
TEST_F(L10nLocaleTest, LocaleNamesAndStoredSetting) {
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("en"), {}, QStringLiteral("US")}), QStringLiteral("en_US"));
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")}),
            QStringLiteral("zh_Hans_CN"));
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("en"), {}, QString()}), QStringLiteral("en"));
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("ja"), {}, std::nullopt}), QStringLiteral("ja"));
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("my"), {}, QStringLiteral("BU")}), QStringLiteral("my_MM"));
  EXPECT_EQ(l10n::localeNameOf({QStringLiteral("fr"), {}, QStringLiteral("FX")}), QStringLiteral("fr_FR"));

  // No stored setting and an empty one both mean "no locale chosen", not a locale with an empty
  // language.
  EXPECT_EQ(l10n::getLocaleForString(std::nullopt), std::nullopt);
  EXPECT_EQ(l10n::getLocaleForString(QString()), std::nullopt);
  EXPECT_EQ(l10n::getLocaleForString(QStringLiteral("ja")), (Locale{QStringLiteral("ja"), {}, std::nullopt}));
  EXPECT_EQ(l10n::getLocaleForString(QStringLiteral("zh_CN")), (Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")}));
  // The number of pieces decides their meaning: two are language and region, three are language,
  // script and region, and four are refused.
  EXPECT_EQ(l10n::getLocaleForString(QStringLiteral("zh_Hans_CN")),
            (Locale{QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")}));
  EXPECT_EQ(l10n::getLocaleForString(QStringLiteral("a_b_c_d")), std::nullopt);
  // Round trip over the whole supported list: a locale that did not survive being stored and read
  // back would lose the user's choice.
  for (const Locale& l : l10n::supportedLocales()) {
    EXPECT_EQ(l10n::getLocaleForString(l10n::localeSettingOf(l)), l);
  }
}

// Support does not promise a catalogue of that exact name: "zh_TW" is accepted here, while loading
// it directly finds none.
TEST_F(L10nLocaleTest, SupportedLanguages) {
  EXPECT_TRUE(l10n::isSupportedLocale({QStringLiteral("zh"), {}, QStringLiteral("TW")}));
  EXPECT_TRUE(l10n::isSupportedLocale({QStringLiteral("ru"), {}, QStringLiteral("UA")}));
  EXPECT_FALSE(l10n::isSupportedLocale({QStringLiteral("de"), {}, std::nullopt}));
  EXPECT_FALSE(l10n::isSupportedLocale({QStringLiteral("iw"), {}, std::nullopt}));
  EXPECT_EQ(l10n::normalizedLanguage(QStringLiteral("iw")), QStringLiteral("he"));
  EXPECT_EQ(l10n::normalizedLanguage(QStringLiteral("mo")), QStringLiteral("ro"));
}

TEST_F(L10nLocaleTest, LoadResolvesTheCatalogue) {
  // The default locale and the catalogue are separate columns because they can differ: the former
  // keeps the canonical requested name, the latter names what was actually found.
  struct Case {
    Locale locale;
    const char* defaultLocale;
    const char* catalogue;
    bool found;
    const char* cancel;  // UTF-8; the catalogue's own text, else English
    const char* twoItems;
  };
  // "C" canonicalises to "en_ISO" and lands on "en"; "zh_Hans_CN" drops its script and lands on
  // "zh_CN". The last three rows find no catalogue, so texts come out in English while the default
  // locale still reads as requested.
  const Case cases[] = {
      {{QStringLiteral("en"), {}, QStringLiteral("US")}, "en_US", "en", true, "Cancel", "2 items"},
      {{QStringLiteral("zh"), {}, QStringLiteral("CN")}, "zh_CN", "zh_CN", true, "取消", "2 项"},
      {{QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")}, "zh_Hans_CN", "zh_CN", true, "取消", "2 项"},
      {{QStringLiteral("ja"), {}, QString()}, "ja", "ja", true, "キャンセル", "2 件"},
      {{QStringLiteral("C"), {}, std::nullopt}, "en_ISO", "en", true, "Cancel", "2 items"},
      {{QStringLiteral("zh"), {}, std::nullopt}, "zh", "<none>", false, "Cancel", "2 items"},
      {{QStringLiteral("zh"), {}, QStringLiteral("TW")}, "zh_TW", "<none>", false, "Cancel", "2 items"},
      {{QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")}, "zh_Hant_TW", "<none>", false, "Cancel",
       "2 items"},
  };
  for (const Case& c : cases) {
    l10n::resetForTesting();
    const QString name = l10n::canonicalizedLocale(l10n::localeNameOf(c.locale));
    EXPECT_EQ(l10n::initializeMessages(name), c.found) << c.defaultLocale;
    // Drops what initializeMessages just registered, so the load below has to find and register
    // the catalogue itself.
    l10n::resetForTesting();
    const AppLocalizations l = AppLocalizations::load(c.locale);
    EXPECT_EQ(l10n::defaultLocale(), QString::fromLatin1(c.defaultLocale));
    EXPECT_EQ(catalogueName(), QString::fromLatin1(c.catalogue)) << c.defaultLocale;
    EXPECT_EQ(l.cancel(), QString::fromUtf8(c.cancel)) << c.defaultLocale;
    EXPECT_EQ(l.itemsCount(2), QString::fromUtf8(c.twoItems)) << c.defaultLocale;
  }
}

// Comparing pointers, not names, proves that returning to Japanese reuses the registered catalogue
// instead of building a second one. A failed initialisation must leave no entry behind either,
// which the "de" lines check.
TEST_F(L10nLocaleTest, RegistrationIsKeptAndSwitchingBackCostsNothing) {
  AppLocalizations::load({QStringLiteral("ja"), {}, std::nullopt});
  const l10n::MessageLookup* ja = l10n::currentCatalogue();
  AppLocalizations::load({QStringLiteral("en"), {}, std::nullopt});
  EXPECT_EQ(catalogueName(), QStringLiteral("en"));
  EXPECT_TRUE(l10n::compositeLookupHas(QStringLiteral("ja")));
  AppLocalizations::load({QStringLiteral("ja"), {}, std::nullopt});
  EXPECT_EQ(l10n::currentCatalogue(), ja);
  EXPECT_FALSE(l10n::initializeMessages(QStringLiteral("de")));
  EXPECT_FALSE(l10n::compositeLookupHas(QStringLiteral("de")));
}

// Before any load there is no composite lookup, and the accessor still answers in English, so
// startup errors can be shown. After the load the same accessor answers in French.
TEST_F(L10nLocaleTest, CurrentInstanceAnswersBeforeAnyLoad) {
  EXPECT_FALSE(l10n::hasCompositeLookup());
  EXPECT_EQ(currentAppLocalizations().initFailed(), QStringLiteral("Startup failed"));
  EXPECT_EQ(currentAppLocalizations().errorDetails(), QStringLiteral("Error details"));
  AppLocalizations::load({QStringLiteral("fr"), {}, std::nullopt});
  EXPECT_EQ(l10n::defaultLocale(), QStringLiteral("fr"));
  EXPECT_EQ(currentAppLocalizations().initFailed(), QString::fromUtf8("Échec du démarrage"));
}

// Preferences are tried in order, and a language match suffices: "fr_CA" gives "fr", "zh_TW" gives
// "zh_CN", and "de" is skipped in favour of "ko". With no match, or an empty list, the result is
// "en". This mapping is not done by AppLocalizations::load, so callers wanting it must resolve
// first.
TEST_F(L10nLocaleTest, ResolutionAgainstTheSupportedLocales) {
  auto resolve = [](QList<Locale> preferred) { return l10n::resolveLocale(preferred).toString(); };
  EXPECT_EQ(resolve({{QStringLiteral("ja"), {}, std::nullopt}}), QStringLiteral("ja"));
  EXPECT_EQ(resolve({{QStringLiteral("fr"), {}, QStringLiteral("CA")}}), QStringLiteral("fr"));
  EXPECT_EQ(resolve({{QStringLiteral("zh"), {}, QStringLiteral("TW")}}), QStringLiteral("zh_CN"));
  EXPECT_EQ(resolve({{QStringLiteral("de"), {}, std::nullopt}, {QStringLiteral("ko"), {}, std::nullopt}}),
            QStringLiteral("ko"));
  EXPECT_EQ(resolve({{QStringLiteral("de"), {}, std::nullopt}}), QStringLiteral("en"));
  EXPECT_EQ(resolve({}), QStringLiteral("en"));
}

}  // namespace
}  // namespace quorvex
