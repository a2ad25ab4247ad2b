/*
 * Checks small text helpers by handing them literals and comparing the results: search matching,
 * label and secret generation, hashing, URL and link recognition, Base64 and flag emoji. Two tests
 * observe more than a return value. The filter test counts runs of its field callback to tell
 * cached text from rebuilt text, and the Base64 test swaps the shared log sink and has to put the
 * former one back. The label test keeps one set that a predicate reads by reference, so
 * reassigning the set changes which labels count as taken.
 */
#include "app/common/text_helpers.h"

#include "app/common/common_log.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace quorvex {
namespace {

TEST(SearchQueryTest, TermsMatchAcrossFieldsButNeverSpanThem) {
  // White space alone yields no terms, and a query without terms matches whatever it is given.
  EXPECT_FALSE(SearchQuery("   \t ").isNotEmpty());
  EXPECT_TRUE(SearchQuery("  ").matches({std::string("anything")}));

  const SearchQuery query("Foo  bar");
  EXPECT_EQ(query.terms(), (std::vector<std::string>{"foo", "bar"}));
  // Each term may be found in a different field, and an absent field is passed over. All terms are
  // needed: in the next case "bar" is found, but the blank breaks up "foo", so the match fails.
  EXPECT_TRUE(query.matches({std::string("foo-proxy"), std::nullopt, std::string("Bar-group")}));
  EXPECT_FALSE(query.matches({std::string("fo obar")}));
  // A term never spans the line feed that joins two fields.
  EXPECT_FALSE(SearchQuery("ab").matches({std::string("a"), std::string("b")}));
  // Case folding reaches beyond ASCII, and the absent middle field adds no line feed, so three
  // fields give just one separator.
  EXPECT_EQ(SearchQuery::textOf({std::string("ÄB"), std::nullopt, std::string("c")}), "äb\nc");
  EXPECT_TRUE(SearchQuery("ÄRGER").matches({std::string("ärger")}));
}

struct Proxy {
  std::string name;
  std::string type;
};

TEST(SearchQueryTest, WhereMatchesFiltersAndCachesByIdentity) {
  using Ptr = std::shared_ptr<const Proxy>;
  std::vector<Ptr> items = {std::make_shared<const Proxy>(Proxy{"Tokyo", "vmess"}),
                            std::make_shared<const Proxy>(Proxy{"Osaka", "trojan"})};
  int computed = 0;
  // The count makes the cache visible: a lookup that finds stored text leaves it unchanged.
  auto fields = [&computed](const Ptr& p) {
    ++computed;
    return OptionalTexts{p->name, p->type};
  };
  SearchTextCache cache;
  // An empty query returns the items without asking for their fields, so nothing is computed or
  // cached yet.
  EXPECT_EQ(whereMatches(items, SearchQuery(""), fields, &cache).size(), 2u);
  EXPECT_EQ(computed, 0);
  // "tok" is in the name and "vm" in the type of the same item. Both items have to be examined,
  // which raises the count to 2; the "trojan" query then reuses the stored texts.
  const auto tokyo = whereMatches(items, SearchQuery("tok vm"), fields, &cache);
  ASSERT_EQ(tokyo.size(), 1u);
  EXPECT_EQ(tokyo[0]->name, "Tokyo");
  EXPECT_EQ(whereMatches(items, SearchQuery("trojan"), fields, &cache).size(), 1u);
  EXPECT_EQ(computed, 2);  // each item's text built once

  // Plain values are matched from their fields every time.
  const std::vector<std::string> names = {"alpha", "beta"};
  const auto matched = whereMatches(names, SearchQuery("ET"), [](const std::string& s) { return OptionalTexts{s}; });
  EXPECT_EQ(matched, (std::vector<std::string>{"beta"}));
}

TEST(TextHelpersTest, TakeFirstValidAndTake) {
  EXPECT_EQ(takeFirstValid(std::string("  x "), {std::string("y")}), "x");
  // Absent and blank candidates are skipped in order, and the winner comes back trimmed. With no
  // candidate left the result is an empty string, not an error.
  EXPECT_EQ(takeFirstValid(std::string(" \t"), {std::nullopt, std::string("  "), std::string(" y ")}), "y");
  EXPECT_EQ(takeFirstValid(std::nullopt, {}), "");
  EXPECT_EQ(takeText("abcdef", 3), "abc");
  EXPECT_EQ(takeText("ab", 3), "ab");
  // A surrogate pair is never split.
  EXPECT_EQ(takeText("a\U0001F600b", 2), "a");
  // Length is counted in UTF-16 units: the letter takes one and the emoji two. A limit of 3 ends
  // just behind the emoji, while 2 would fall inside it and keeps only the letter.
  EXPECT_EQ(takeText("a\U0001F600b", 3), "a\U0001F600");
}

TEST(TextHelpersTest, UniqueLabelFor) {
  std::set<std::string> used;
  // Captured by reference, so the assignments to the set below take effect without building a new
  // predicate.
  auto taken = [&used](const std::string& label) { return used.contains(label); };
  EXPECT_EQ(uniqueLabelFor(std::string("  Profile "), "Fallback", taken), "Profile");
  used = {"Profile"};
  EXPECT_EQ(uniqueLabelFor(std::string("Profile"), "", taken), "Profile(1)");
  used = {"Profile(1)"};
  // A counter already at the end is raised, not followed by a second one: the result is
  // "Profile(2)", not "Profile(1)(1)".
  EXPECT_EQ(uniqueLabelFor(std::string("Profile(1)"), "", taken), "Profile(2)");
  used = {"Profile", "Profile(1)", "Profile(2)"};
  // Counting goes on until a free label turns up; 1 and 2 are taken here, so 3 is used.
  EXPECT_EQ(uniqueLabelFor(std::string("Profile"), "", taken), "Profile(3)");
  // What stays before the counter is not trimmed.
  used = {"A (4)"};
  EXPECT_EQ(uniqueLabelFor(std::string("A (4)"), "", taken), "A (5)");

  used = {};
  EXPECT_EQ(uniqueLabelFor(std::string(""), "New", taken), "New");
  // An empty label is a valid result as long as it is free. Once "" is taken, it gets a counter
  // like any other base and becomes "(1)".
  EXPECT_EQ(uniqueLabelFor(std::nullopt, "", taken), "");
  used = {""};
  EXPECT_EQ(uniqueLabelFor(std::string(" "), "", taken), "(1)");

  // A base that fills 64 characters loses its end to the suffix.
  const std::string longLabel(70, 'x');
  used = {std::string(64, 'x')};
  // The 70 characters are first cut to 64, and that label is taken. "(1)" needs 3 places, so 61
  // characters of the base remain and the total is 64 again.
  const std::string unique = uniqueLabelFor(longLabel, "", taken);
  EXPECT_EQ(unique, std::string(61, 'x') + "(1)");
  EXPECT_EQ(unique.size(), 64u);
}

TEST(TextHelpersTest, RandomSecretsUseTheAlphabetAndDiffer) {
  const std::string secret = generateRandomSecret(16);
  EXPECT_EQ(secret.size(), 16u);
  EXPECT_EQ(secret.find_first_not_of(kSecretAlphabet), std::string::npos);
  // Two draws of 16 characters could be equal in theory, but with 62 possible characters the
  // chance is negligible.
  EXPECT_NE(generateRandomSecret(16), secret);
  EXPECT_TRUE(generateRandomSecret(0).empty());

  // Every letter shows up in a long draw, each near its fair share.
  const std::string many = generateRandomSecret(62 * 400);
  std::map<char, int> counts;
  for (char c : many) ++counts[c];
  EXPECT_EQ(counts.size(), 62u);
  // 24800 draws over 62 characters give 400 each on average, with a standard deviation of about
  // 20. The limits lie 150 away on either side, so an even generator practically cannot fail by
  // chance, while a clearly biased one does.
  for (const auto& [c, n] : counts) {
    EXPECT_GT(n, 250) << c;
    EXPECT_LT(n, 550) << c;
  }

  // Converted so that the length is counted in UTF-16 units; in UTF-8 each ideograph would count
  // as three bytes.
  const QString filler = QString::fromStdString(generateRandomString());
  EXPECT_GE(filler.size(), 20);
  EXPECT_LE(filler.size(), 200);
  for (QChar c : filler) {
    const bool ideograph = c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5;
    EXPECT_TRUE(ideograph || kSecretAlphabet.find(static_cast<char>(c.unicode())) != std::string_view::npos);
  }
}

TEST(TextHelpersTest, Md5AndSmallStringOperations) {
  EXPECT_EQ(toMd5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(toMd5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  // The digest is taken over the UTF-8 bytes of the text.
  EXPECT_EQ(toMd5("中文"), "a7bac2239fcdcb3a067903d8077c4a07");

  using Split = std::variant<std::vector<std::string>, std::string>;
  // The result is a list only when at least two parts are left. " a ;" has one, so the input comes
  // back as a string with its blanks and separator intact.
  EXPECT_EQ(splitByMultipleSeparators("a, b;c"), Split(std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(splitByMultipleSeparators("a"), Split(std::string("a")));
  EXPECT_EQ(splitByMultipleSeparators(" a ;"), Split(std::string(" a ;")));

  // A leading dot does not start an extension, and only the last extension is removed.
  EXPECT_EQ(fileStem(".env"), ".env");
  EXPECT_EQ(fileStem("rules.list.yaml"), "rules.list");
  EXPECT_EQ(fileStem("README"), "README");

  // The query is dropped and percent escapes are decoded. A trailing slash is ignored, so the last
  // named segment counts, and a URL without a path has no file name.
  EXPECT_EQ(urlFileName("https://example.com/a/rules%20set.yaml?x=1"), "rules set.yaml");
  EXPECT_EQ(urlFileName("https://example.com/a/b/"), "b");
  EXPECT_EQ(urlFileName("https://example.com"), std::nullopt);
  EXPECT_EQ(urlFileName("http://exa mple.com/x"), std::nullopt);
}

TEST(TextHelpersTest, WebUriAcceptsOnlyWebSchemesWithAHost) {
  EXPECT_TRUE(isUrl("ftp://files.example.com/list.txt"));
  // A bar or blank in the query is tolerated, whereas a blank in the host makes the URL invalid.
  EXPECT_TRUE(isUrl("https://example.com/sub?token=a|b c"));
  EXPECT_FALSE(isUrl("mailto:someone@example.com"));
  EXPECT_FALSE(isUrl("http://"));
  EXPECT_FALSE(isUrl("/home/user/config.yaml"));
  EXPECT_FALSE(isUrl("vmess://abc"));
  EXPECT_FALSE(isUrl("http://exa mple.com"));

  // A password with "@" in a subscription URL still parses.
  const auto uri = webUri("https://user:p@ss@host.example.com/sub?x=1");
  ASSERT_TRUE(uri);
  // The last "@" ends the user information, so the earlier one stays part of the password.
  EXPECT_EQ(uri->host(), "host.example.com");
  EXPECT_EQ(uri->password(), "p@ss");
  EXPECT_EQ(uri->userName(), "user");
  EXPECT_EQ(uri->path(), "/sub");
}

TEST(TextHelpersTest, ShareLinksAndSvg) {
  EXPECT_TRUE(isShareLink("vmess://eyJhZGQiOiAiMSJ9"));
  // The scheme is compared without regard to case, and blanks are allowed in the query and the
  // fragment. A line feed is not: a link has to be a single line.
  EXPECT_TRUE(isShareLink("Hy2://pass@host:443?sni=a b#name with blanks"));
  EXPECT_TRUE(isShareLink("hysteria2+realm://x"));
  EXPECT_FALSE(isShareLink("vmess://abc\nvless://def"));
  EXPECT_FALSE(isShareLink("://abc"));
  EXPECT_FALSE(isShareLink("vmess://"));
  EXPECT_FALSE(isShareLink("https://example.com"));
  // Pins the size of the list, so adding or removing a scheme means changing this number too.
  EXPECT_EQ(shareLinkSchemes().size(), 16u);

  EXPECT_TRUE(isSvg("https://cdn.example.com/icons/Flag.SVG?v=2"));
  EXPECT_TRUE(isSvg("data:image/svg+xml;base64,PHN2Zz4="));
  // A data URI is judged by its media type; the ".svg" at its end does not count.
  EXPECT_FALSE(isSvg("data:image/png;base64,abc.svg"));
  EXPECT_TRUE(isSvg("local/icon.svg"));
  EXPECT_FALSE(isSvg("https://example.com/icon.png"));
}

TEST(TextHelpersTest, Base64AndFlags) {
  EXPECT_EQ(getBase64("data:image/png;base64,aGVsbG8="), QByteArray("hello"));
  // The payload ends at the line break, so text on later lines does not spoil the decoding.
  EXPECT_EQ(getBase64("data:image/png;base64,aGVsbG8=\r\nnext line"), QByteArray("hello"));
  EXPECT_EQ(getBase64("data:image/png;base64,"), std::nullopt);
  EXPECT_EQ(getBase64("no marker"), std::nullopt);

  std::vector<std::pair<std::string, CommonLogLevel>> lines;
  // The sink refers to a local vector and therefore has to be replaced before that vector goes out
  // of scope.
  const CommonLogSink previous =
      setCommonLogSink([&lines](const std::string& text, CommonLogLevel level) { lines.emplace_back(text, level); });
  EXPECT_EQ(getBase64("data:image/png;base64,a$$b"), std::nullopt);
  setCommonLogSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first.rfind("invalid base64 data ", 0), 0u);
  EXPECT_EQ(lines[0].second, CommonLogLevel::debug);

  // Each letter becomes the regional indicator at its place in the alphabet: "u" is 20 after "a",
  // and U+1F1E6 plus 20 is U+1F1FA. Input other than two letters is returned unchanged.
  EXPECT_EQ(countryFlagEmoji("us"), "\U0001F1FA\U0001F1F8");
  EXPECT_EQ(countryFlagEmoji("JP"), "\U0001F1EF\U0001F1F5");
  EXPECT_EQ(countryFlagEmoji("USA"), "USA");
  EXPECT_EQ(countryFlagEmoji("u1"), "u1");
  EXPECT_EQ(countryFlagEmoji(""), "");
}

}  // namespace
}  // namespace quorvex
