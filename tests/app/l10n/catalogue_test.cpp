/*
 * Checks the message catalogues from the raw tables up to the texts the app shows. A test loads a
 * locale, which sets the one catalogue used process-wide, and then calls accessors on a single
 * AppLocalizations object, whose answers change with the load. Before a load, built-in English
 * text answers. Completeness is checked on the catalogue itself, since a text read through an
 * accessor may come from the English fallback. For counted messages, rows of numbers walk through
 * the plural categories of a language and compare whole strings, so a changed translation has to
 * be changed here as well.
 */
#include "app/l10n/app_localizations.h"
#include "app/l10n/catalogue_data.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/message_lookup.h"
#include "app/l10n/messages_all.h"
#include "app/l10n/plural_rules.h"

#include <gtest/gtest.h>

#include <map>

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

namespace quorvex {
namespace {

using l10n::MessageId;

// The loaded catalogue is shared state that outlives a test, since load() is static. Resetting
// before a test gives the state before any load, which the tests that read English without loading
// rely on; resetting after it keeps the last language from leaking into other tests of the same
// program.
class L10nCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { l10n::resetForTesting(); }
  void TearDown() override { l10n::resetForTesting(); }
  // The loaded catalogue is `language`'s own and answers every key itself.
  static void expectEveryKeyAnswered(const char* language) {
    // A failed ASSERT leaves just this helper, not the calling test, so the caller still goes on
    // to its own text checks. The lookup goes to the catalogue directly because reading through
    // l10n_ could hide a missing entry behind the English fallback.
    const l10n::MessageLookup* catalogue = l10n::currentCatalogue();
    ASSERT_NE(catalogue, nullptr);
    EXPECT_EQ(catalogue->localeName(), QString::fromLatin1(language));
    EXPECT_EQ(catalogue->size(), l10n::messageCount());
    // Ids run without gaps from 0 to messageCount() - 1, so counting up reaches each message. They
    // are cast to 16 bits, so a count above 65536 would wrap.
    for (std::size_t i = 0; i < l10n::messageCount(); ++i) {
      EXPECT_NE(catalogue->find(MessageId{static_cast<std::uint16_t>(i)}), nullptr)
          << l10n::messageKey(MessageId{static_cast<std::uint16_t>(i)}).toStdString();
    }
  }
  // One object serves the whole test: it exists before the first load, and its accessors answer in
  // whichever language was loaded last.
  AppLocalizations l10n_;
};

TEST_F(L10nCatalogueTest, KeySetIsCompleteOrderedAndCounted) {
  // The counts in this test are literals, so adding or removing a message, a placeholder or a
  // plural form means updating them. The total stands again in the English load test.
  ASSERT_EQ(l10n::messageCount(), 1122u);
  std::size_t withArgs = 0;
  for (std::size_t i = 0; i < l10n::messageCount(); ++i) {
    const MessageId id{static_cast<std::uint16_t>(i)};
    if (!l10n::placeholderTypes(id).isEmpty()) ++withArgs;
    // The guard keeps i - 1 from wrapping at index 0. Strict order also rules out duplicate keys,
    // without which the round trip through messageIdOf could not give back the same id each time.
    if (i > 0) {
      // Strictly ascending in code-point order (QString compares UTF-16 units; keys are ASCII).
      EXPECT_LT(l10n::messageKey(MessageId{static_cast<std::uint16_t>(i - 1)}), l10n::messageKey(id));
    }
    EXPECT_EQ(l10n::messageIdOf(l10n::messageKey(id)), id);
  }
  EXPECT_EQ(withArgs, 119u);
  std::size_t plural = 0, withOneForm = 0;
  for (std::size_t i = 0; i < l10n::data::kMessageCount; ++i) {
    // Reads the raw pattern, since the plural syntax is gone from a formatted text. A message
    // counts once however many plural parts it has. With 28 plural messages and 22 holding a one
    // form, at least six do without it.
    const QString text = QString::fromUtf8(l10n::data::kMessages[i].text);
    if (text.contains(QLatin1String(", plural,"))) ++plural;
    if (text.contains(QLatin1String(" one {"))) ++withOneForm;
  }
  // 21 plural messages, the count words groupCountUnit and hours, the
  // labels beside a count (proxyCountLabel, proxyGroupCountLabel,
  // ruleCountLabel), profileExpiresIn and profileKeepOnlyProxies.
  EXPECT_EQ(plural, 28u);
  EXPECT_EQ(withOneForm, 22u);
  // Id 0 is a real message, so an unknown or empty key must give an empty result and not a zero
  // id.
  EXPECT_FALSE(l10n::messageIdOf(u"noSuchKey"));
  EXPECT_FALSE(l10n::messageIdOf(u""));
}

TEST_F(L10nCatalogueTest, KeywordKeysGetATrailingUnderscoreOnly) {
  // auto and delete are C++ keywords and import has a special role in modules, so none of them
  // serves as a method name as it stands. The key keeps its spelling for lookups; the underscore
  // belongs to the accessor name alone.
  for (const char* key : {"auto", "delete", "import"}) {
    const auto id = l10n::messageIdOf(QString::fromLatin1(key));
    ASSERT_TRUE(id) << key;
    EXPECT_EQ(l10n::accessorName(*id), QString::fromLatin1(key) + u'_');
  }
  EXPECT_EQ(l10n::accessorName(*l10n::messageIdOf(u"about")), QStringLiteral("about"));
  EXPECT_EQ(l10n_.delete_(), QStringLiteral("Delete"));
  EXPECT_EQ(l10n_.import_(), QStringLiteral("Import"));
  EXPECT_EQ(l10n_.auto_(), QStringLiteral("Auto"));
}

TEST_F(L10nCatalogueTest, EveryKeyAnswersWithTheEnglishCatalogueTextBeforeAndAfterLoad) {
  // Before any load the accessor's own text answers; after loading English the
  // catalogue does. Both must agree for every key.
  std::vector<QString> before;
  for (std::size_t i = 0; i < l10n::messageCount(); ++i) {
    // Messages with placeholders are read without arguments here. That is enough to compare the
    // two sources but says nothing of their final text, so the non-empty check below covers just
    // the messages without placeholders.
    before.push_back(l10n_.message(MessageId{static_cast<std::uint16_t>(i)}));
  }
  // The locale's parts are language, script and region; the script is left out.
  AppLocalizations::load({QStringLiteral("en"), {}, QStringLiteral("US")});
  ASSERT_NE(l10n::currentCatalogue(), nullptr);
  EXPECT_EQ(l10n::currentCatalogue()->localeName(), QStringLiteral("en"));
  EXPECT_EQ(l10n::currentCatalogue()->size(), 1122u);
  for (std::size_t i = 0; i < l10n::messageCount(); ++i) {
    const MessageId id{static_cast<std::uint16_t>(i)};
    EXPECT_EQ(l10n_.message(id), before[i]) << l10n::messageKey(id).toStdString();
    if (l10n::placeholderTypes(id).isEmpty()) {
      EXPECT_FALSE(before[i].isEmpty()) << l10n::messageKey(id).toStdString();
    }
  }
}

TEST_F(L10nCatalogueTest, ExactEnglishTexts) {
  struct Case {
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"connectivity", "Connectivity: "},
      {"entries", " entries"},
      {"loading", "Loading\u2026"},
      {"connecting", "Connecting\u2026"},
      {"showLess", "Collapse"},
      {"showMore", "Expand"},
      {"noSearchResults", "No matching results"},
      {"networkRateLimitedError", "Too many requests (HTTP 429). Wait a moment and try again"},
      {"invalidDscpContent", "A DSCP mark cannot exceed 63"},
      {"ipv6Timeout", "IPv6 timeout (ms)"},
      {"ntpInterval", "Sync interval (minutes)"},
      {"ruleActionDomainWildcardDesc", "Wildcard match; only * and ? are supported"},
      {"cannotSave", "Can't save"},
      {"mitmScriptRiskTitle", "Run this module's scripts?"},
      {"iconSetsEmptyTip", "No icon sets yet. Add them in Custom profile resources \u2192 Icon sets"},
      {"unmaximize", "Restore down"},
      {"providers", "External resources"},
      {"usedShort", "used"},
      {"shareQrcodeTip", "Scan with Quorvex on another device to import this profile."},
      {"initFailed", "Startup failed"},
      {"zhCN", "Simplified Chinese"},
      {"congestionControllerDesc", "TCP congestion control works only with the mips stack."},
      {"actionStart", "Start/Stop"},
      {"locationPermissionDesc",
       "The system requires location permission to read the Wi-Fi name. On Android choose \"Allow all the "
       "time\", otherwise the Wi-Fi name cannot be read while the app is in the background."},
  };
  // The texts are narrow literals and need fromUtf8: the ellipsis takes three bytes in UTF-8, and
  // reading them as Latin-1 would give three wrong characters. Keys are ASCII, where both readings
  // agree.
  for (const Case& c : cases) {
    EXPECT_EQ(l10n_.text(QString::fromLatin1(c.key)), QString::fromUtf8(c.text)) << c.key;
  }
  EXPECT_EQ(l10n_.connectivity(), QStringLiteral("Connectivity: "));
}

TEST_F(L10nCatalogueTest, MessagesWithArguments) {
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QStringLiteral("A dials through B, which leads back to A, so the dial loops"));
  // Seven digits go in ungrouped: numbers are inserted plainly, with no thousands separator.
  EXPECT_EQ(l10n_.batchPreviewTip(1000000, 0), QStringLiteral("1000000 to add, 0 skipped as existing"));
  EXPECT_EQ(l10n_.hotkeyConflictWith(QStringLiteral("Exit")),
            QString::fromUtf8("Already used by \u201cExit\u201d. Saving moves it here."));
  EXPECT_EQ(l10n_.mitmSkipSection(QStringLiteral("Script")), QStringLiteral("The [Script] section is not supported"));
  // A whole number shows no fraction even when passed as a double: 2.0 gives "Port 2", while 1.5
  // keeps its decimal.
  EXPECT_EQ(l10n_.portValue(7890), QStringLiteral("Port 7890"));
  EXPECT_EQ(l10n_.portValue(1.5), QStringLiteral("Port 1.5"));
  EXPECT_EQ(l10n_.portValue(2.0), QStringLiteral("Port 2"));
  EXPECT_EQ(l10n_.emptyTip("Name"), QStringLiteral("Name cannot be empty"));
  EXPECT_EQ(l10n_.safeModeAppTitle(QStringLiteral("Quorvex_Vimo")), QStringLiteral("Quorvex_Vimo (Safe mode)"));
  // Four line breaks mean five lines. The Chinese, Russian and Korean tests hold their
  // translations to the same count, and the Japanese one splits the text into five.
  EXPECT_EQ(l10n_.locationPermissionGuide("Quorvex").count(u'\n'), 4);
  // Looks the message up by its key text, with arguments of mixed types matched by position: the
  // number 3 fills the line number and "bad" the text after the colon.
  EXPECT_EQ(l10n_.text(u"lineIssueTip", std::vector<MessageArg>{3, QStringLiteral("bad")}),
            QStringLiteral("Line 3: bad"));
}

TEST_F(L10nCatalogueTest, PluralForms) {
  EXPECT_EQ(l10n_.minutesAgo(1), QStringLiteral("1 minute ago"));
  EXPECT_EQ(l10n_.minutesAgo(2), QStringLiteral("2 minutes ago"));
  // In English, 0 takes the plural just as 2 does. The value decides and not the C++ type, so 1.0
  // reads "1 minute", while 1.5 is plural.
  EXPECT_EQ(l10n_.minutesAgo(0), QStringLiteral("0 minutes ago"));
  EXPECT_EQ(l10n_.minutesAgo(1.0), QStringLiteral("1 minute ago"));
  EXPECT_EQ(l10n_.minutesAgo(1.5), QStringLiteral("1.5 minutes ago"));
  EXPECT_EQ(l10n_.minutesAgoShort(1), QStringLiteral("1m ago"));
  EXPECT_EQ(l10n_.yearsAgoShort(0), QStringLiteral("0y ago"));
  EXPECT_EQ(l10n_.itemsCount(0), QStringLiteral("0 items"));
  EXPECT_EQ(l10n_.itemsCount(1), QStringLiteral("1 item"));
  EXPECT_EQ(l10n_.itemsCount(21), QStringLiteral("21 items"));
  // The first argument picks the form and the second is the count to show. The singular has its
  // own 1 written in, so the passed "one" disappears; the plural inserts the text, so 1500 with
  // "1.5K" reads "1.5K proxies".
  EXPECT_EQ(l10n_.proxiesCount(1, QStringLiteral("one")), QStringLiteral("1 proxy"));
  EXPECT_EQ(l10n_.proxiesCount(1500, QStringLiteral("1.5K")), QStringLiteral("1.5K proxies"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("2026-01-01"), 1), QStringLiteral("Expires 2026-01-01, 1 day left"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("2026-01-01"), 3), QStringLiteral("Expires 2026-01-01, 3 days left"));
  EXPECT_EQ(l10n_.customImportDroppedSubRules(1, QStringLiteral("1")),
            QStringLiteral("1 SUB-RULE rule was dropped, since custom profiles do not support sub-rules"));
  EXPECT_EQ(l10n_.accessControlSelectedCount(1), QStringLiteral("1 selected"));
}

TEST_F(L10nCatalogueTest, EnglishFallbackFormsFollowEnglishRules) {
  // A draft catalogue falls back to English key by key; Japanese, Korean and
  // Chinese have only "other", yet the English text must still say "1 day ago".
  const MessageId daysAgo = *l10n::messageIdOf(u"daysAgo");
  // Counts the catalogues that were really exercised. Without it, a run in which none lacks the
  // message would pass without having checked a thing.
  int drafts = 0;
  for (std::size_t i = 0; i < l10n::data::kCatalogueCount; ++i) {
    const l10n::data::CatalogueSpec& spec = l10n::data::kCatalogues[i];
    const QString name = QString::fromLatin1(spec.localeName);
    if (name != u"ja" && name != u"ko" && name != u"zh_CN") continue;
    bool lacksKey = true;
    // A catalogue's table may be shorter than the full key set, so the entry is searched by id and
    // not taken by index.
    for (std::size_t m = 0; m < spec.count; ++m) {
      if (MessageId{spec.messages[m].id} == daysAgo) lacksKey = false;
    }
    if (!lacksKey) continue;
    ++drafts;
    AppLocalizations::load(*l10n::getLocaleForString(name));
    EXPECT_EQ(l10n_.daysAgo(1), QStringLiteral("1 day ago")) << spec.localeName;
    EXPECT_EQ(l10n_.daysAgo(2), QStringLiteral("2 days ago")) << spec.localeName;
  }
  if (drafts == 0) GTEST_SKIP() << "the Japanese, Korean and Chinese catalogues all hold daysAgo";
}

// The congestion controller works with the mips stack in every language;
// the stack names stay in Latin script.
// A plain text read in one language said in the one loaded now; data and
// texts with arguments are not messages and stay as they are.
TEST_F(L10nCatalogueTest, RetranslatesPlainMessageTextsOnly) {
  // localeName() is static and follows the latest load, so the cases further down run under
  // Russian.
  AppLocalizations::load({QStringLiteral("en"), {}, QStringLiteral("US")});
  EXPECT_EQ(AppLocalizations::localeName(), QStringLiteral("en"));
  AppLocalizations::load({QStringLiteral("ru"), {}, QStringLiteral("RU")});
  EXPECT_EQ(AppLocalizations::localeName(), QStringLiteral("ru"));
  // from is the language the text was read in; out is the same message in the loaded language, or
  // nothing when the text is no plain message of that language.
  struct Case {
    QString text;
    const char* from;
    std::optional<QString> out;
  };
  // Matching is on the exact text, so one lowercase letter is enough to miss. A null text gives
  // nothing as well, and going from Russian to Russian gives the text back unchanged.
  const Case cases[] = {
      {QStringLiteral("Dashboard"), "en", QString::fromUtf8("Панель")},
      {QStringLiteral("Just now"), "en", QString::fromUtf8("Только что")},
      {QStringLiteral("Local file"), "en", std::nullopt},     // a profile's name
      {QStringLiteral("dashboard"), "en", std::nullopt},      // case matters
      {QString::fromUtf8("Панель"), "ru", QString::fromUtf8("Панель")},
      {QString(), "en", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(l10n_.retranslated(c.text, QString::fromLatin1(c.from)), c.out) << c.text.toStdString();
  // A text joined from arguments is no message's text.
  AppLocalizations::load({QStringLiteral("en"), {}, QStringLiteral("US")});
  // Has to be built while English is loaded. nullTip already has the request text filled in, so
  // the result equals no stored message and finds no match even when the right source language is
  // named.
  const QString joined = l10n_.nullTip(l10n_.request());
  AppLocalizations::load({QStringLiteral("fr"), {}, QStringLiteral("FR")});
  EXPECT_EQ(l10n_.retranslated(joined, QStringLiteral("en")), std::nullopt);
  // The source language need not be the loaded one: a Russian text is recognised while French is
  // loaded, and the French wording comes back.
  EXPECT_EQ(l10n_.retranslated(QString::fromUtf8("Только что"), QStringLiteral("ru")), l10n_.justNow());
}

// Qt's own dialogs (the file dialog) speak the app's language where the
// system has Qt's catalogue for it, and English again after English.
TEST_F(L10nCatalogueTest, QtsOwnTextsFollowTheLoadedLanguage) {
  // Qt installs its translators on the application object, so the test needs one. It also needs
  // Qt's Russian file, which a system may lack. Both cases skip instead of failing.
  if (!QCoreApplication::instance()) GTEST_SKIP() << "no application object";
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ru.qm")))
    GTEST_SKIP() << "Qt's Russian catalogue is not installed (qt6-translations-l10n)";
  // Asks again on each call, because translate() answers from the translators installed at that
  // moment; a stored string would keep the old language.
  const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
  AppLocalizations::load({QStringLiteral("ru"), {}, QStringLiteral("RU")});
  EXPECT_NE(lookIn(), QStringLiteral("Look in:"));
  // A second context, so the result doesn't rest on the file dialog's texts alone.
  EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  // translate() returns its source text when no translator has an entry, so getting English back
  // shows that the Russian texts no longer answer.
  AppLocalizations::load({QStringLiteral("en"), {}, QStringLiteral("US")});
  EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
}

TEST_F(L10nCatalogueTest, CongestionControlNamesTheMipsStackInEveryCatalogue) {
  // In each language the text has to name the one stack that works and must not mention the other.
  // A text taken from the English fallback would pass here too, so completeness is left to the
  // tests that ask the catalogue itself.
  for (const char* name : {"en", "ja", "ko", "zh_CN", "fr", "ru", "es"}) {
    AppLocalizations::load(*l10n::getLocaleForString(QString::fromLatin1(name)));
    const QString text = l10n_.congestionControllerDesc();
    EXPECT_TRUE(text.contains(QStringLiteral("mips"))) << name << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("gvisor"))) << name << ": " << text.toStdString();
  }
  AppLocalizations::load({QStringLiteral("ja"), {}, QStringLiteral("JP")});
  EXPECT_EQ(l10n_.congestionControllerDesc(), QString::fromUtf8("TCP 輻輳制御は mips スタックでのみ有効です。"));
  AppLocalizations::load({QStringLiteral("ru"), {}, QStringLiteral("RU")});
  EXPECT_EQ(l10n_.congestionControllerDesc(),
            QString::fromUtf8("Управление перегрузкой TCP действует только со стеком mips."));
}

TEST_F(L10nCatalogueTest, ChineseCatalogueAnswersEveryKeyFromAScriptLocale) {
  // Script and region are both given, yet the catalogue found is zh_CN, whose name holds no
  // script.
  AppLocalizations::load({QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")});
  expectEveryKeyAnswered("zh_CN");
  EXPECT_EQ(l10n_.about(), QString::fromUtf8("关于"));
  EXPECT_EQ(l10n_.zhCN(), QString::fromUtf8("中文简体"));
  // Kept in English, and an edge space that belongs to the text.
  EXPECT_EQ(l10n_.fakeipTtl(), QStringLiteral("Fake-IP TTL"));
  // The translation ends in a full-width colon and an ordinary space, so trimming the text would
  // break this.
  EXPECT_EQ(l10n_.connectivity(), QString::fromUtf8("连通性： "));
}

TEST_F(L10nCatalogueTest, ChineseArgumentsArePlacedAsGiven) {
  AppLocalizations::load({QStringLiteral("zh"), {}, QStringLiteral("CN")});
  // Chinese names the total first: invalidOfCount(3, 10) puts 10 ahead of 3. A placeholder is
  // therefore tied to its argument and not to the place where it stands in the sentence.
  EXPECT_EQ(l10n_.invalidOfCount(3, 10), QString::fromUtf8("10 条中 3 条无效"));
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("A 经 B 拨号，而 B 又会回到 A，形成环路"));
  EXPECT_EQ(l10n_.failedItem(QStringLiteral("I"), QStringLiteral("E")), QString::fromUtf8("I：E"));
  EXPECT_EQ(l10n_.safeModeAppTitle(QStringLiteral("Quorvex_Vimo")), QString::fromUtf8("Quorvex_Vimo（安全模式）"));
  EXPECT_EQ(l10n_.portTip(QStringLiteral("P")), QString::fromUtf8("P 必须在 1024 到 49151 之间"));
  EXPECT_EQ(l10n_.numberRangeTip(QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("9")),
            QString::fromUtf8("X必须在 1 到 9 之间"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 1), QString::fromUtf8("D 到期，剩余 1 天"));
  EXPECT_EQ(l10n_.locationPermissionGuide(QStringLiteral("Q")).count(u'\n'), 4);
}

TEST_F(L10nCatalogueTest, ChineseTextsDoNotDependOnTheCount) {
  AppLocalizations::load({QStringLiteral("zh"), {}, QStringLiteral("CN")});
  // 1 and 21 are singular in some other languages and 1.5 is a fraction, so a form wrongly chosen
  // by number would show up here. QString::number writes 1.0 as "1", the same way the messages
  // show it.
  for (const double n : {0.0, 1.0, 1.5, 2.0, 21.0}) {
    const QString count = QString::number(n);
    EXPECT_EQ(l10n_.daysAgo(n), count + QString::fromUtf8(" 天前")) << n;
    // The short forms have no wording of their own in Chinese, so they are held to the long ones.
    EXPECT_EQ(l10n_.daysAgoShort(n), l10n_.daysAgo(n)) << n;
    EXPECT_EQ(l10n_.hoursAgoShort(n), l10n_.hoursAgo(n)) << n;
    EXPECT_EQ(l10n_.minutesAgoShort(n), l10n_.minutesAgo(n)) << n;
    EXPECT_EQ(l10n_.monthsAgoShort(n), l10n_.monthsAgo(n)) << n;
    EXPECT_EQ(l10n_.yearsAgoShort(n), count + QString::fromUtf8(" 年前")) << n;
  }
  // The count chooses, the shown count is inserted as passed.
  EXPECT_EQ(l10n_.rulesCount(1, QStringLiteral("1")), QString::fromUtf8("1 条规则"));
  EXPECT_EQ(l10n_.proxiesCount(1500, QStringLiteral("1.5K")), QString::fromUtf8("1.5K 个代理"));
  EXPECT_EQ(l10n_.itemsCount(1), QString::fromUtf8("1 项"));
}

TEST_F(L10nCatalogueTest, FrenchPluralFormsByCount) {
  AppLocalizations::load({QStringLiteral("fr"), {}, QStringLiteral("FR")});
  // The messages choose differently. The day texts take the singular for exactly 1, so 0 and 1.5
  // read "jours" although their category is one. The selection text follows the category, so 0 and
  // 1.5 read "sélectionnée". A million takes the plural wording in both.
  struct Row {
    double count;
    const char* daysAgo;
    const char* daysAgoShort;
    const char* daysLeft;  // whole days only
    const char* selected;
  };
  // 0 and 1.5 are "one" in French and 1000000 "many", which no message gives.
  const Row rows[] = {
      {0, "il y a 0 jours", "il y a 0 j", "0 jours restants", "0 sélectionnée"},
      {1, "il y a 1 jour", "il y a 1 j", "1 jour restant", "1 sélectionnée"},
      {1.5, "il y a 1.5 jours", "il y a 1.5 j", nullptr, "1.5 sélectionnée"},
      {2, "il y a 2 jours", "il y a 2 j", "2 jours restants", "2 sélectionnées"},
      {21, "il y a 21 jours", "il y a 21 j", "21 jours restants", "21 sélectionnées"},
      {101, "il y a 101 jours", "il y a 101 j", "101 jours restants", "101 sélectionnées"},
      {1000000, "il y a 1000000 jours", "il y a 1000000 j", "1000000 jours restants", "1000000 sélectionnées"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(l10n_.daysAgo(r.count), QString::fromUtf8(r.daysAgo)) << r.count;
    EXPECT_EQ(l10n_.daysAgoShort(r.count), QString::fromUtf8(r.daysAgoShort)) << r.count;
    // profileDaysLeft takes a whole number, and the cast would turn 1.5 into 1, so that row has no
    // expected text and this check is left out for it.
    if (r.daysLeft) {
      EXPECT_EQ(l10n_.profileDaysLeft(static_cast<qint64>(r.count)), QString::fromUtf8(r.daysLeft)) << r.count;
    }
    EXPECT_EQ(l10n_.accessControlSelectedCount(r.count), QString::fromUtf8(r.selected)) << r.count;
  }
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 1), QString::fromUtf8("Expire le D, 1 jour restant"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 0), QString::fromUtf8("Expire le D, 0 jours restants"));
  // The count chooses, countText is inserted as passed.
  EXPECT_EQ(l10n_.proxiesCount(1, QStringLiteral("x")), QString::fromUtf8("1 proxy"));
  // The passed "T" appears with 12, while the "x" passed with 1 does not: the singular has its
  // digit written in.
  EXPECT_EQ(l10n_.proxiesCount(12, QStringLiteral("T")), QString::fromUtf8("T proxys"));
  EXPECT_EQ(l10n_.rulesCount(0, QStringLiteral("0")), QString::fromUtf8("0 règles"));
  // One wording for every count.
  EXPECT_EQ(l10n_.customIssuesSummary(1),
            QString::fromUtf8("1 éléments posent problème, et l’application de ce profil peut échouer"));
}

TEST_F(L10nCatalogueTest, FrenchCatalogueAnswersEveryKeyAndPlacesArguments) {
  // The Canadian region has no catalogue of its own among the seven, so the language decides and
  // fr answers.
  AppLocalizations::load({QStringLiteral("fr"), {}, QStringLiteral("CA")});
  const l10n::MessageLookup* catalogue = l10n::currentCatalogue();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_EQ(catalogue->localeName(), QStringLiteral("fr"));
  EXPECT_EQ(catalogue->size(), l10n::messageCount());
  // French sets a no-break space before the semicolon and the colon, written as an escape so that
  // it can be told from an ordinary space. The repeated P shows that one argument may fill several
  // places.
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("P"), QStringLiteral("X")),
            QString::fromUtf8("P se connecte via X, qui renvoie à P\u00a0; la connexion boucle"));
  EXPECT_EQ(l10n_.failedItem(QStringLiteral("I"), QStringLiteral("E")), QString::fromUtf8("I\u00a0: E"));
  EXPECT_EQ(l10n_.numberRangeTip(QStringLiteral("L"), QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("L doit être compris entre A et B"));
  // An empty argument leaves the words around it untouched, trailing space included.
  EXPECT_EQ(l10n_.details(QString()), QString::fromUtf8("Détails de "));
}

TEST_F(L10nCatalogueTest, RussianPluralFormsByCount) {
  AppLocalizations::load({QStringLiteral("ru"), {}, QStringLiteral("RU")});
  struct Row {
    double count;
    const char* years;
    const char* yearsShort;
  };
  // Every category and its edges: 11-14 are many, 21 and 101 one, 1.5 other.
  const Row rows[] = {
      {0, "0 лет назад", "0 л. назад"},          {1, "1 год назад", "1 г. назад"},
      {2, "2 года назад", "2 г. назад"},         {4, "4 года назад", "4 г. назад"},
      {5, "5 лет назад", "5 л. назад"},          {11, "11 лет назад", "11 л. назад"},
      {12, "12 лет назад", "12 л. назад"},       {14, "14 лет назад", "14 л. назад"},
      {21, "21 год назад", "21 г. назад"},       {22, "22 года назад", "22 г. назад"},
      {101, "101 год назад", "101 г. назад"},    {111, "111 лет назад", "111 л. назад"},
      {122, "122 года назад", "122 г. назад"},   {1001, "1001 год назад", "1001 г. назад"},
      {1.5, "1.5 года назад", "1.5 г. назад"},   {5.0, "5 лет назад", "5 л. назад"},
  };
  // For whole numbers the last two digits decide: 111 ends in 11 and takes "лет", 122 ends in 22
  // and takes "года" like 2, and 1001 ends in 01 and takes "год" like 1. The short texts have just
  // two spellings: "л." marks many, and "г." covers the other categories, 1.5 included.
  for (const Row& r : rows) {
    EXPECT_EQ(l10n_.yearsAgo(r.count), QString::fromUtf8(r.years)) << r.count;
    EXPECT_EQ(l10n_.yearsAgoShort(r.count), QString::fromUtf8(r.yearsShort)) << r.count;
  }
  // The count chooses, countText is inserted as passed.
  EXPECT_EQ(l10n_.rulesCount(21, QStringLiteral("21")), QString::fromUtf8("21 правило"));
  // 12 picks the many form while the word "twelve" is shown, so the form comes from the number and
  // not from the text.
  EXPECT_EQ(l10n_.rulesCount(12, QStringLiteral("twelve")), QString::fromUtf8("twelve правил"));
  // The Russian word for proxy does not decline, so 1 and 5 read alike; the rule counts above are
  // the ones that show the forms.
  EXPECT_EQ(l10n_.proxiesCount(1, QStringLiteral("1")), QString::fromUtf8("1 прокси"));
  EXPECT_EQ(l10n_.proxiesCount(5, QStringLiteral("5")), QString::fromUtf8("5 прокси"));
  // Single templates choose nothing.
  EXPECT_EQ(l10n_.groupCount(1), QString::fromUtf8("Групп: 1"));
  EXPECT_EQ(l10n_.groupCount(21), QString::fromUtf8("Групп: 21"));
}

// The count words shown after a number agree with it where the language has
// plural forms; the others give one word for every count.
TEST_F(L10nCatalogueTest, CountWordsAgreeWithTheirNumber) {
  struct Row {
    const char* language;
    qint64 count;
    const char* groups;
    const char* hours;
  };
  // Zero separates the languages: English takes the plural "groups", French the singular "groupe".
  // In Russian the ending counts, so 21 gives "группа" like 1, 24 gives "группы" like 2, and 11
  // gives "групп" like 5.
  const Row rows[] = {
      {"ru", 1, "группа", "час"},     {"ru", 2, "группы", "часа"},   {"ru", 5, "групп", "часов"},
      {"ru", 11, "групп", "часов"},   {"ru", 21, "группа", "час"},   {"ru", 24, "группы", "часа"},
      {"en", 1, "group", "hour"},     {"en", 0, "groups", "hours"},  {"en", 24, "groups", "hours"},
      {"fr", 1, "groupe", "heure"},   {"fr", 0, "groupe", "heure"},  {"fr", 2, "groupes", "heures"},
      {"es", 1, "grupo", "hora"},     {"es", 3, "grupos", "horas"},  {"ja", 1, "個", "時間"},
      {"ja", 5, "個", "時間"},        {"ko", 5, "그룹", "시간"},     {"zh", 1, "组", "小时"},
  };
  for (const Row& r : rows) {
    const QString language = QString::fromLatin1(r.language);
    // at() throws for a language without an entry, so a row in a new language needs its region
    // here too. The map is static and is built once for the whole loop.
    static const std::map<QString, QString> regions = {{"ru", "RU"}, {"en", "US"}, {"fr", "FR"}, {"es", "ES"},
                                                       {"ja", "JP"}, {"ko", "KR"}, {"zh", "CN"}};
    // Loading for each row keeps the rows independent, so they may stand in any order.
    AppLocalizations::load({language, {}, regions.at(language)});
    EXPECT_EQ(l10n_.groupCountUnit(r.count), QString::fromUtf8(r.groups)) << r.language << " " << r.count;
    EXPECT_EQ(l10n_.hours(r.count), QString::fromUtf8(r.hours)) << r.language << " " << r.count;
  }
}

TEST_F(L10nCatalogueTest, RussianCatalogueAnswersEveryKeyFromARegionalLocale) {
  // The catalogue is named by language alone, so a locale with a region still has to lead to ru.
  AppLocalizations::load({QStringLiteral("ru"), {}, QStringLiteral("RU")});
  expectEveryKeyAnswered("ru");
  // Edge spaces belong to the text.
  EXPECT_EQ(l10n_.entries(), QString::fromUtf8(" записей"));
  EXPECT_EQ(l10n_.connectivity(), QString::fromUtf8("Подключение: "));
}

TEST_F(L10nCatalogueTest, RussianArgumentsArePlacedAsGiven) {
  // No region at all: the language alone has to be enough to find the catalogue.
  AppLocalizations::load({QStringLiteral("ru"), {}, std::nullopt});
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("A подключается через B, а B снова ведёт к A, поэтому подключение зацикливается"));
  EXPECT_EQ(l10n_.numberRangeTip(QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("10")),
            QString::fromUtf8("Значение «X» должно быть от 1 до 10"));
  // The quotation marks belong to the message, so an empty field name leaves them standing with
  // nothing between them.
  EXPECT_EQ(l10n_.emptyTip(QString()), QString::fromUtf8("Поле «» не может быть пустым"));
  // The wording puts the number after a colon, so no noun has to agree with it, unlike in the
  // Russian year texts.
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 1), QString::fromUtf8("Истекает D, осталось дней: 1"));
  EXPECT_EQ(l10n_.locationPermissionGuide(QStringLiteral("Quorvex")).count(u'\n'), 4);
}

TEST_F(L10nCatalogueTest, SpanishCatalogueAnswersEveryKey) {
  // Mexico has no catalogue of its own, so es answers, much as French does for Canada.
  AppLocalizations::load({QStringLiteral("es"), {}, QStringLiteral("MX")});
  // Texts equal to English are entries of the Spanish catalogue too.
  expectEveryKeyAnswered("es");
  EXPECT_EQ(l10n_.entries(), QString::fromUtf8(" entradas"));
  EXPECT_EQ(l10n_.connectivity(), QString::fromUtf8("Conectividad: "));
  // Two keys share one Spanish wording; changing either translation alone breaks this.
  EXPECT_EQ(l10n_.destination(), l10n_.target());
}

TEST_F(L10nCatalogueTest, SpanishPluralFormsByCount) {
  AppLocalizations::load({QStringLiteral("es"), {}, QStringLiteral("ES")});
  struct Row {
    double count;
    const char* days;
    const char* daysShort;
    const char* selected;
  };
  // Only exactly 1 is "one"; a million is "many", which no Spanish message
  // gives, so it falls to "other" like 0 and fractions.
  const Row rows[] = {
      {0, "hace 0 días", "hace 0 d", "0 seleccionadas"},
      {1, "hace 1 día", "hace 1 d", "1 seleccionada"},
      {2, "hace 2 días", "hace 2 d", "2 seleccionadas"},
      {5, "hace 5 días", "hace 5 d", "5 seleccionadas"},
      {21, "hace 21 días", "hace 21 d", "21 seleccionadas"},
      {1.5, "hace 1.5 días", "hace 1.5 d", "1.5 seleccionadas"},
      {1000000, "hace 1000000 días", "hace 1000000 d", "1000000 seleccionadas"},
  };
  // Unlike Russian, Spanish ignores the last digits: 21 is plural just as 2 is.
  for (const Row& r : rows) {
    EXPECT_EQ(l10n_.daysAgo(r.count), QString::fromUtf8(r.days)) << r.count;
    EXPECT_EQ(l10n_.daysAgoShort(r.count), QString::fromUtf8(r.daysShort)) << r.count;
    EXPECT_EQ(l10n_.accessControlSelectedCount(r.count), QString::fromUtf8(r.selected)) << r.count;
  }
  // The count chooses, countText is inserted as passed.
  EXPECT_EQ(l10n_.rulesCount(1, QStringLiteral("uno")), QString::fromUtf8("1 regla"));
  // "dos" is inserted but "uno" above is not, since the singular text carries its own digit.
  EXPECT_EQ(l10n_.rulesCount(2, QStringLiteral("dos")), QString::fromUtf8("dos reglas"));
  // The verb changes along with the noun, "queda 1 día" against "quedan 0 días", so a plural form
  // here holds more than the counted word.
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("1 de julio"), 1), QString::fromUtf8("Vence el 1 de julio, queda 1 día"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("1 de julio"), 0),
            QString::fromUtf8("Vence el 1 de julio, quedan 0 días"));
  // A number that chooses no form keeps the plural wording.
  EXPECT_EQ(l10n_.invalidOfCount(1, 1), QString::fromUtf8("1 de 1 no válidos"));
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("A marca a través de B, que lleva de vuelta a A, por lo que la marcación entra en bucle"));
  // Nothing is trimmed when the argument is empty, so the text begins with a space.
  EXPECT_EQ(l10n_.emptyTip(QString()), QString::fromUtf8(" no puede estar vacío"));
}

TEST_F(L10nCatalogueTest, KoreanCatalogueAnswersEveryKeyFromARegionalLocale) {
  AppLocalizations::load({QStringLiteral("ko"), {}, QStringLiteral("KR")});
  expectEveryKeyAnswered("ko");
  EXPECT_EQ(l10n_.ko(), QString::fromUtf8("한국어"));
  EXPECT_EQ(l10n_.about(), QString::fromUtf8("정보"));
  EXPECT_EQ(l10n_.tun(), QStringLiteral("TUN"));
  EXPECT_EQ(l10n_.connectivity(), QString::fromUtf8("연결 상태: "));
}

TEST_F(L10nCatalogueTest, KoreanPluralMessagesGiveOneTextForEveryCount) {
  AppLocalizations::load({QStringLiteral("ko"), {}, std::nullopt});
  for (const double n : {0.0, 1.0, 1.5, 5.0, 21.0}) {
    const QString count = QString::number(n);
    EXPECT_EQ(l10n_.daysAgo(n), count + QString::fromUtf8("일 전")) << n;
    EXPECT_EQ(l10n_.daysAgoShort(n), l10n_.daysAgo(n)) << n;
    EXPECT_EQ(l10n_.hoursAgoShort(n), l10n_.hoursAgo(n)) << n;
    EXPECT_EQ(l10n_.minutesAgoShort(n), l10n_.minutesAgo(n)) << n;
    EXPECT_EQ(l10n_.monthsAgoShort(n), l10n_.monthsAgo(n)) << n;
    EXPECT_EQ(l10n_.yearsAgoShort(n), l10n_.yearsAgo(n)) << n;
    // A plain message here, whatever the count.
    EXPECT_EQ(l10n_.accessControlSelectedCount(n), count + QString::fromUtf8("개 선택됨")) << n;
  }
  // The count chooses, the shown count is inserted as passed.
  EXPECT_EQ(l10n_.rulesCount(1, QStringLiteral("1")), QString::fromUtf8("규칙 1개"));
  // The shown count sits between the noun and the counter, so a separator or space added on
  // insertion would break the phrase.
  EXPECT_EQ(l10n_.proxiesCount(1500, QStringLiteral("1.5K")), QString::fromUtf8("프록시 1.5K개"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 1), QString::fromUtf8("D 만료, 1일 남음"));
  EXPECT_EQ(l10n_.serviceAbnormalCount(1), QString::fromUtf8("문제 1건"));
}

TEST_F(L10nCatalogueTest, KoreanArgumentsArePlacedAsGiven) {
  AppLocalizations::load({QStringLiteral("ko"), {}, QStringLiteral("KR")});
  // The total comes first, as in Chinese, although the arguments are passed the other way round.
  EXPECT_EQ(l10n_.invalidOfCount(3, 10), QString::fromUtf8("10개 중 3개 무효"));
  // A Korean particle depends on the final sound of the word before it, which the message cannot
  // know for an argument. Each name is therefore followed by both spellings, and A fills two
  // places with different particles.
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("A이(가) B을(를) 거쳐 다시 A(으)로 돌아오므로 다이얼이 순환합니다"));
  EXPECT_EQ(l10n_.customIssueInvalidFilter(QStringLiteral("F"), QStringLiteral("E")),
            QString::fromUtf8("올바른 정규식이 아닙니다(F): E"));
  EXPECT_EQ(l10n_.lineIssueTip(3, QStringLiteral("P")), QString::fromUtf8("3행: P"));
  EXPECT_EQ(l10n_.failedItem(QStringLiteral("I"), QStringLiteral("E")), QString::fromUtf8("I: E"));
  // The particle keeps both forms whatever the argument ends in.
  for (const char* field : {"URL", "이름", "포트"}) {
    // A Latin name, a word ending in a consonant and one ending in a vowel all get the same
    // ending.
    EXPECT_EQ(l10n_.emptyTip(QString::fromUtf8(field)), QString::fromUtf8(field) + QString::fromUtf8("을(를) 입력하세요"));
  }
  EXPECT_EQ(l10n_.safeModeAppTitle(QStringLiteral("Quorvex_Vimo")), QString::fromUtf8("Quorvex_Vimo (안전 모드)"));
  EXPECT_EQ(l10n_.portTip(QStringLiteral("P")), QString::fromUtf8("P은(는) 1024에서 49151 사이여야 합니다"));
  EXPECT_EQ(l10n_.numberRangeTip(QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("9")),
            QString::fromUtf8("X은(는) 1에서 9 사이여야 합니다"));
  EXPECT_EQ(l10n_.locationPermissionGuide(QStringLiteral("Q")).count(u'\n'), 4);
}

TEST_F(L10nCatalogueTest, JapaneseCatalogueAnswersEveryKey) {
  AppLocalizations::load({QStringLiteral("ja"), {}, QStringLiteral("JP")});
  expectEveryKeyAnswered("ja");
  EXPECT_EQ(l10n_.about(), QString::fromUtf8("アプリについて"));
  EXPECT_EQ(l10n_.zhCN(), QString::fromUtf8("簡体字中国語"));
  EXPECT_EQ(l10n_.confirm(), QStringLiteral("OK"));
  EXPECT_EQ(l10n_.tun(), QStringLiteral("TUN"));
  // Edge spaces belong to the text; the full-width colon takes none after it.
  EXPECT_EQ(l10n_.entries(), QString::fromUtf8(" 件"));
  EXPECT_EQ(l10n_.connectivity(), QString::fromUtf8("接続状態："));
  // Splitting at blank lines gives three parts, so the translation must keep its paragraphs.
  EXPECT_EQ(l10n_.disclaimerPrivacyContent().split(QStringLiteral("\n\n")).size(), 3);
  // Each of these two pairs is two keys with one Japanese wording; a new translation for one key
  // has to be given to its partner as well.
  EXPECT_EQ(l10n_.light(), l10n_.torch());
  EXPECT_EQ(l10n_.undo(), l10n_.unmaximize());
  EXPECT_FALSE(l10n_.nameserverDesc().endsWith(QString::fromUtf8("。")));
}

TEST_F(L10nCatalogueTest, JapaneseCountsNeverChangeTheWording) {
  AppLocalizations::load({QStringLiteral("ja"), {}, std::nullopt});
  struct Row {
    double count;
    const char* days;
  };
  const Row rows[] = {{0, "0 日前"}, {1, "1 日前"}, {2, "2 日前"}, {5, "5 日前"}, {11, "11 日前"},
                      {21, "21 日前"}, {101, "101 日前"}, {1.5, "1.5 日前"}};
  // 11, 21 and 101 are edges of the Russian rules; here they must leave the wording alone, and the
  // short forms must equal the long ones.
  for (const Row& r : rows) {
    EXPECT_EQ(l10n_.daysAgo(r.count), QString::fromUtf8(r.days)) << r.count;
    EXPECT_EQ(l10n_.daysAgoShort(r.count), l10n_.daysAgo(r.count)) << r.count;
    EXPECT_EQ(l10n_.yearsAgoShort(r.count), l10n_.yearsAgo(r.count)) << r.count;
  }
  // The selector messages insert countText as passed, for every count.
  EXPECT_EQ(l10n_.proxiesCount(1, QStringLiteral("1")), QString::fromUtf8("プロキシ 1 件"));
  EXPECT_EQ(l10n_.proxiesCount(0, QStringLiteral("0")), QString::fromUtf8("プロキシ 0 件"));
  EXPECT_EQ(l10n_.rulesCount(3000, QStringLiteral("3,000")), QString::fromUtf8("ルール 3,000 件"));
  // The passed "one" is shown even at count 1, whereas the English proxiesCount drops it for a
  // written-in 1.
  EXPECT_EQ(l10n_.proxyGroupsCount(1, QStringLiteral("one")), QString::fromUtf8("プロキシグループ one 件"));
  EXPECT_EQ(l10n_.profileExpiresIn(QStringLiteral("D"), 1), QString::fromUtf8("D に期限切れ、残り 1 日"));
  EXPECT_EQ(l10n_.profileDaysLeft(0), QString::fromUtf8("残り 0 日"));
}

TEST_F(L10nCatalogueTest, JapaneseArgumentsArePlacedAsGiven) {
  AppLocalizations::load({QStringLiteral("ja"), {}, std::nullopt});
  EXPECT_EQ(l10n_.invalidOfCount(3, 10), QString::fromUtf8("10 件中 3 件が無効"));
  EXPECT_EQ(l10n_.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
            QString::fromUtf8("A は B 経由で接続しますが、B から再び A に戻るため、ループになります"));
  // Text and numbers join without spaces here, while the message above keeps them, so the expected
  // strings fix the spacing as well as the words.
  EXPECT_EQ(l10n_.numberRangeTip(QStringLiteral("L"), QStringLiteral("1"), QStringLiteral("10")),
            QString::fromUtf8("Lは1から10の範囲で指定してください"));
  EXPECT_EQ(l10n_.failedItem(QStringLiteral("I"), QStringLiteral("E")), QString::fromUtf8("I：E"));
  // An empty argument leaves the corner brackets in place with nothing between them.
  EXPECT_EQ(l10n_.hotkeyConflictWith(QString()), QString::fromUtf8("「」で使用中です。保存するとこちらに移動します。"));
  EXPECT_EQ(l10n_.batchPreviewTip(2, 1), QString::fromUtf8("2件を追加、1件は既存のためスキップ"));
  const QStringList guide = l10n_.locationPermissionGuide(QStringLiteral("Quorvex")).split(u'\n');
  // Lines up to index 3 are read below, so a shorter text must stop the test here.
  ASSERT_EQ(guide.size(), 5);
  // The third line keeps its number and has the argument set off by a space on either side. Index
  // 3 is the blank line before the closing one.
  EXPECT_TRUE(guide[2].startsWith(QStringLiteral("3. ")) && guide[2].contains(QStringLiteral(" Quorvex ")));
  EXPECT_TRUE(guide[3].isEmpty());
}

TEST(L10nPluralRulesTest, GeneratorTableMatchesIcu) {
  ASSERT_EQ(l10n::data::kPluralCategoriesCount, 7u);
  for (std::size_t i = 0; i < l10n::data::kPluralCategoriesCount; ++i) {
    const auto& spec = l10n::data::kPluralCategories[i];
    // Both sides are compared as one string joined with spaces, so the order of the categories has
    // to match as well as the set.
    EXPECT_EQ(l10n::pluralCategoriesOf(QString::fromLatin1(spec.language)).join(u' '),
              QString::fromLatin1(spec.categories))
        << spec.language;
  }
}

TEST(L10nPluralRulesTest, Categories) {
  using l10n::PluralCategory;
  // The rules are asked for by language name, with no catalogue loaded. One number differs by
  // language: 1 is one in English but other in Chinese. In Russian, 21, 3 and 5 fall into three
  // categories.
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("en"), 1), PluralCategory::one);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("en"), 1.5), PluralCategory::other);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("fr"), 0), PluralCategory::one);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("ru"), 21), PluralCategory::one);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("ru"), 3), PluralCategory::few);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("ru"), 5), PluralCategory::many);
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("zh_CN"), 1), PluralCategory::other);
  // An unknown locale name must still give a usable category instead of failing.
  EXPECT_EQ(l10n::pluralCategory(QStringLiteral("xx_invalid"), 1), PluralCategory::other);
}

TEST(L10nCatalogueTablesTest, OneCatalogueEachForTheSevenLocales) {
  ASSERT_EQ(l10n::data::kCatalogueCount, 7u);
  QStringList names;
  for (std::size_t i = 0; i < l10n::data::kCatalogueCount; ++i) {
    names << QString::fromLatin1(l10n::data::kCatalogues[i].localeName);
  }
  // Compared as lists, so the order of the table and of catalogueLocaleNames() must agree, not
  // just the seven names.
  EXPECT_EQ(names, l10n::catalogueLocaleNames());
  for (const QString& n : names) {
    const l10n::MessageLookup* c = l10n::findExact(n);
    ASSERT_NE(c, nullptr) << n.toStdString();
    EXPECT_EQ(c->localeName(), n);
    // A repeated lookup has to hand back the same object, not a newly built one.
    EXPECT_EQ(c, l10n::findExact(n));
  }
  // The lookup does no matching by language or case: "zh" misses zh_CN and "EN" misses en. The
  // step from a locale such as zh with CN to the name zh_CN therefore lies outside it.
  EXPECT_EQ(l10n::findExact(QStringLiteral("zh")), nullptr);
  EXPECT_EQ(l10n::findExact(QStringLiteral("EN")), nullptr);
}

}  // namespace
}  // namespace quorvex
