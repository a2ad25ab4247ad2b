/*
 * Checks that message patterns compile and format as expected, and that a catalogue finds its
 * entries by message id. A pattern is compiled against a list of parameter names, then formatted
 * with arguments and a locale that steers the plural choice. Most cases run through one helper
 * that does both steps, so expected strings cover parsing and formatting together.
 */
#include "app/l10n/message_lookup.h"
#include "app/l10n/message_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex::l10n {
namespace {

// Arguments pair with names by position, so both lists must keep the same order. The text is read
// as UTF-8, which the Cyrillic and accented cases depend on.
QString fmt(const char* text, const QStringList& names, std::vector<MessageArg> args,
            const char* locale = "en") {
  return MessagePattern::compile(QString::fromUtf8(text), names).format(args, QString::fromLatin1(locale));
}

// Apostrophes are ordinary characters here, not ICU-style quotes: in "'{name}'" the placeholder is
// still filled and both marks stay. Leading, trailing and no-break spaces survive too.
TEST(L10nMessagePatternTest, PlainTextKeepsApostrophesAndSpaces) {
  EXPECT_EQ(fmt("Can't save", {}, {}), QStringLiteral("Can't save"));
  EXPECT_EQ(fmt("'{name}' isn't here", {QStringLiteral("name")}, {QStringLiteral("x")}),
            QStringLiteral("'x' isn't here"));
  EXPECT_EQ(fmt(" a\u00a0b ", {}, {}), QString::fromUtf8(" a\u00a0b "));
  EXPECT_TRUE(MessagePattern::compile(u"About", {}).isPlain());
}

// Digits are not grouped and the decimal point stays a point even for "fr". A whole double loses
// its fraction, so 2.0 prints "2", and a bool prints as a word.
TEST(L10nMessagePatternTest, NumbersAreNotLocalised) {
  const QStringList n = {QStringLiteral("n")};
  EXPECT_EQ(fmt("{n}", n, {1000000}), QStringLiteral("1000000"));
  EXPECT_EQ(fmt("{n}", n, {-42}, "fr"), QStringLiteral("-42"));
  EXPECT_EQ(fmt("{n}", n, {1.5}, "fr"), QStringLiteral("1.5"));
  EXPECT_EQ(fmt("{n}", n, {2.0}), QStringLiteral("2"));
  EXPECT_EQ(fmt("{n}", n, {0.1}), QStringLiteral("0.1"));
  EXPECT_EQ(fmt("{n}", n, {true}), QStringLiteral("true"));
}

// Russian exercises four categories: 1 and 21 take "one", 3 takes "few", 5 takes "many", and the
// fraction 1.5 takes "other".
TEST(L10nMessagePatternTest, PluralsChooseByTheGivenLanguage) {
  const char* ru = "{n, plural, one {{n} файл} few {{n} файла} many {{n} файлов} other {{n} файла}}";
  const QStringList n = {QStringLiteral("n")};
  EXPECT_EQ(fmt(ru, n, {1}, "ru"), QString::fromUtf8("1 файл"));
  EXPECT_EQ(fmt(ru, n, {21}, "ru"), QString::fromUtf8("21 файл"));
  EXPECT_EQ(fmt(ru, n, {3}, "ru"), QString::fromUtf8("3 файла"));
  EXPECT_EQ(fmt(ru, n, {5}, "ru"), QString::fromUtf8("5 файлов"));
  EXPECT_EQ(fmt(ru, n, {1.5}, "ru"), QString::fromUtf8("1.5 файла"));
  // A category without a form of its own takes the other form.
  EXPECT_EQ(fmt("{n, plural, one {one} other {other}}", n, {5}, "ru"), QStringLiteral("other"));
  // Exactly 1 takes the one form even where the rules say otherwise.
  EXPECT_EQ(fmt("{n, plural, one {one} other {other}}", n, {1}, "ja"), QStringLiteral("one"));
  // The reverse case: 1 is "one" in English, but with no such form the text comes from "other".
  EXPECT_EQ(fmt("{n, plural, other {{n} x}}", n, {1}, "en"), QStringLiteral("1 x"));
}

TEST(L10nMessagePatternTest, AFormWithoutItsNumberServesOnlyACountOfOne) {
  // French puts 0 and 1.5 in "one" and Russian 21; a form that spells "1"
  // must not say "1" for them.
  const QStringList n = {QStringLiteral("n"), QStringLiteral("nText")};
  // The count is a double so that fractions fit the same table; whole values still print without a
  // decimal point.
  struct Row {
    const char* text;
    const char* locale;
    double count;
    const char* expected;
  };
  // Trace for "fr" and 0: the category is "one", but "1 jour" inserts no number, so "other" gives
  // "0 jours". A form holding {nText} counts as inserting its number, so "T règle" stays. In the
  // nested row the outer "one" is kept, giving "x", while the inner one falls to "other", giving
  // "0 j".
  const Row rows[] = {
      {"{n, plural, one {1 jour} other {{n} jours}}", "fr", 0, "0 jours"},
      {"{n, plural, one {1 jour} other {{n} jours}}", "fr", 1, "1 jour"},
      {"{n, plural, one {1 jour} other {{n} jours}}", "fr", 1.0, "1 jour"},
      {"{n, plural, one {1 jour} other {{n} jours}}", "fr", 1.5, "1.5 jours"},
      {"{n, plural, one {1 jour} other {{n} jours}}", "fr", 2, "2 jours"},
      // A one form that inserts its number keeps every count of its category.
      {"{n, plural, one {{n} sélectionnée} other {{n} sélectionnées}}", "fr", 0, "0 sélectionnée"},
      {"{n, plural, one {{nText} règle} other {{nText} règles}}", "fr", 0, "T règle"},
      {"{n, plural, one {1 règle} other {{nText} règles}}", "fr", 0, "T règles"},
      {"{n, plural, one {1 règle} other {{nText} règles}}", "fr", 1, "1 règle"},
      {"{n, plural, one {1 файл} few {{n} файла} many {{n} файлов} other {{n} файла}}", "ru", 21, "21 файла"},
      // Inside another form, the nearest selection's number counts.
      {"{n, plural, one {x {n, plural, one {1 j} other {{n} j}}} other {{n}}}", "fr", 0, "x 0 j"},
      // English: only 1 is "one", so nothing changes.
      {"{n, plural, one {1 day} other {{n} days}}", "en", 1, "1 day"},
      {"{n, plural, one {1 day} other {{n} days}}", "en", 0, "0 days"},
      {"{n, plural, one {1 day} other {{n} days}}", "en", 1.5, "1.5 days"},
  };
  for (const Row& r : rows) {
    // The fixed "T" fills nText, which makes it visible in the result whether the number came from
    // {n} or from its text companion.
    EXPECT_EQ(fmt(r.text, n, {r.count, QStringLiteral("T")}, r.locale), QString::fromUtf8(r.expected))
        << r.text << " " << r.count;
  }
}

// Each entry breaks the syntax differently: an unclosed or stray brace, an unsupported keyword, a
// plural without "other", an unknown name, an unknown category. The whole text comes back
// untouched, with no exception and no partial substitution.
TEST(L10nMessagePatternTest, MalformedTextIsShownAsWritten) {
  for (const char* bad : {"{", "a}", "{n, select, a {x}}", "{n, plural, one {x}}", "{unknown}", "{n, plural, lots {x} other {y}}"}) {
    EXPECT_EQ(fmt(bad, {QStringLiteral("n")}, {1}), QString::fromUtf8(bad)) << bad;
  }
}

// A key the catalogue lacks yields null, so the caller can tell a missing translation from a
// present one.
TEST(L10nMessageLookupTest, ATranslationAnswersOnlyForItsKeys) {
  const auto about = messageIdOf(u"about");
  const auto items = messageIdOf(u"itemsCount");
  // ASSERT, not EXPECT, because both optionals are dereferenced below.
  ASSERT_TRUE(about && items);
  const data::TranslatedMessage entries[] = {
      {static_cast<std::uint16_t>(*items), "{count, plural, one {{count} Element} other {{count} Elemente}}"},
  };
  // The last value is the entry count and must agree with the array above.
  const data::CatalogueSpec spec{"de", entries, 1};
  const MessageLookup de(spec);
  EXPECT_EQ(de.localeName(), QStringLiteral("de"));
  EXPECT_EQ(de.size(), 1u);
  EXPECT_EQ(de.find(*about), nullptr);
  ASSERT_NE(de.find(*items), nullptr);
  // No name list is passed here, so {count} has to be a name the lookup knows for this key. German
  // puts 3 in "other", hence "Elemente".
  const std::vector<MessageArg> args{3};
  EXPECT_EQ(de.find(*items)->format(args, QStringLiteral("de")), QStringLiteral("3 Elemente"));
}

}  // namespace
}  // namespace quorvex::l10n
