/*
 * Checks how pasted text becomes lists of values, key-value pairs or URLs, and how typed text is
 * cut to its limits. Each parser returns the accepted values in input order together with issues
 * that carry a line number, the offending text and a kind. Repeats are dropped without an issue,
 * so a result can be valid and still hold fewer values than the text had parts. The input filters
 * work differently: they shorten or strip the text and report nothing.
 */
#include "app/common/input_parsing.h"

#include "app/common/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

using Strings = std::vector<std::string>;

TEST(ParseListInputTest, StripsPastedMarkupAndDropsRepeats) {
  // The literal is split before d.com because d is a hex digit and would otherwise be read as part
  // of the \x8C escape.
  const auto parsed = parseListInput("- a.com,\n'b.com'\r\nc.com\xEF\xBC\x8C" "d.com\n a.com ");
  EXPECT_EQ(parsed.values, (Strings{"a.com", "b.com", "c.com", "d.com"}));
  EXPECT_TRUE(parsed.isValid());
  // Dropping the second a.com does not count as skipped.
  EXPECT_EQ(parsed.skipped, 0);

  // A comma normally separates values, but a line that starts with a rule type stays whole. The
  // type is recognised in lower case and with a blank before the comma too.
  EXPECT_EQ(parseListInput("DOMAIN-SUFFIX,example.com,DIRECT").values, (Strings{"DOMAIN-SUFFIX,example.com,DIRECT"}));
  EXPECT_EQ(parseListInput("- \"ip-cidr , 10.0.0.0/8,no-resolve\"").values,
            (Strings{"ip-cidr , 10.0.0.0/8,no-resolve"}));
  EXPECT_EQ(parseListInput("example.com,example.org").values, (Strings{"example.com", "example.org"}));
  EXPECT_EQ(parseListInput("\"a\", 'b' ,,").values, (Strings{"a", "b"}));

  for (const char* empty : {"", "\n  \n\t\r\n"}) {
    const auto none = parseListInput(empty);
    EXPECT_TRUE(none.values.empty());
    // Blank input is valid and simply yields nothing.
    EXPECT_TRUE(none.isValid());
  }
}

TEST(ParseListInputTest, ReportsTooLongAndInvalidParts) {
  // Six characters against a limit of 5: the value is reported and left out, not cut to fit.
  const auto tooLong = parseListInput("abcdef", 5);
  EXPECT_TRUE(tooLong.values.empty());
  ASSERT_EQ(tooLong.issues.size(), 1u);
  EXPECT_EQ(tooLong.issues[0], (InputIssue{1, "abcdef", InputIssueKind::valueTooLong}));
  EXPECT_EQ(tooLong.issues[0].toString(), "InputIssue(line: 1, raw: abcdef, kind: InputIssueKind.valueTooLong)");

  // Lengths are UTF-16 units: five CJK characters fit a limit of 5.
  EXPECT_TRUE(parseListInput("中文中文中", 5).isValid());

  const auto checked = parseListInput("ok\n\nbad,ok2", std::nullopt, [](const std::string& v) { return v != "bad"; });
  EXPECT_EQ(checked.values, (Strings{"ok", "ok2"}));
  ASSERT_EQ(checked.issues.size(), 1u);
  EXPECT_EQ(checked.issues[0], (InputIssue{3, "bad", InputIssueKind::invalidValue}));
}

TEST(ParseMapInputTest, AcceptsEveryPairForm) {
  // The split falls on the first separator found, so "host ::1" keeps the colons in its value, and
  // in "key=a b" the blank wins over the equals sign, giving the key "key=a".
  const auto parsed = parseMapInput(
      "a 1\nb: 2\nc = 3\nd=4\n\"e\" '5'\nhost ::1\nhost2 : value\n- f: 6,\nkey=a b\n", false, 64, 64);
  const std::vector<MapInputEntry> expected = {{"a", "1"},     {"b", "2"},         {"c", "3"},
                                               {"d", "4"},     {"e", "5"},         {"host", "::1"},
                                               {"host2", "value"}, {"f", "6"},     {"key=a", "b"}};
  EXPECT_EQ(parsed.values, expected);
  EXPECT_TRUE(parsed.isValid());
}

TEST(ParseMapInputTest, ReportsIssuesAndKeepsTheFirstOfAKey) {
  // With both limits at 6, "longkey" (7) and "longvalue" (9) are refused, and the issue names just
  // the half that is too long. "key b" repeats "Key" when case is ignored and vanishes without an
  // issue. A pair with an empty key, "=x", is reported as missingValue.
  const auto parsed = parseMapInput("word\nKey a\nkey b\nlongkey v\nk longvalue\n=x\n", true, 6, 6);
  EXPECT_EQ(parsed.values, (std::vector<MapInputEntry>{{"Key", "a"}}));
  const std::vector<InputIssue> issues = {{1, "word", InputIssueKind::missingValue},
                                          {4, "longkey", InputIssueKind::keyTooLong},
                                          {5, "longvalue", InputIssueKind::valueTooLong},
                                          {6, "=x", InputIssueKind::missingValue}};
  EXPECT_EQ(parsed.issues, issues);

  // Without ignoreKeyCase both spellings are kept.
  EXPECT_EQ(parseMapInput("Key a\nkey b", false, 10, 10).values.size(), 2u);
}

TEST(ParseUrlInputTest, SplitsUrlsButKeepsShareLinksWhole) {
  // The caller decides what is valid; this check accepts plain URLs as well as share links.
  auto valid = [](const std::string& v) { return isUrl(v) || isShareLink(v); };
  const auto parsed = parseUrlInput(
      "https://a.com/sub https://b.com/sub\n"
      "vmess://abc def#name with blanks\n"
      "\"https://c.com\"\n"
      "https://a.com/sub\n"
      "https://known.com\n"
      "not-a-url not-a-url\n",
      {"https://known.com"}, valid);
  EXPECT_EQ(parsed.values,
            (Strings{"https://a.com/sub", "https://b.com/sub", "vmess://abc def#name with blanks", "https://c.com"}));
  EXPECT_EQ(parsed.skipped, 1);
  // An invalid part is reported each time it appears.
  const std::vector<InputIssue> issues = {{6, "not-a-url", InputIssueKind::invalidUrl},
                                          {6, "not-a-url", InputIssueKind::invalidUrl}};
  EXPECT_EQ(parsed.issues, issues);
}

TEST(TextInputLimitsTest, FiltersApplyInOrder) {
  EXPECT_EQ(applyInputFilters(TextInputLimits::limit(3), "abcdef"), "abc");
  EXPECT_EQ(applyInputFilters(TextInputLimits::limit(3), "中文字符"), "中文字");
  // Letters go first, then the cut: "12345" becomes "1234". Cutting to 4 first would leave "12".
  EXPECT_EQ(applyInputFilters(TextInputLimits::digitsOnly(4), "a1b2c3d4e5"), "1234");
  EXPECT_EQ(applyInputFilters(TextInputLimits::policyName(10), "a,b"), "ab");
  // The commas must be removed before the cut, or the limit of 2 would be used up by them and
  // leave nothing.
  EXPECT_EQ(applyInputFilters(TextInputLimits::policyName(2), ",,abc"), "ab");
}

}  // namespace
}  // namespace quorvex
