// The tokenizer, its quoting and the script-parameter reader: tables for
// the grammar, random round trips for the writers.
#include "app/mitm/mitm_module.h"
#include "app/mitm/module_parser.h"
#include "app/mitm/module_text.h"

#include <gtest/gtest.h>

#include <random>

namespace quorvex {
namespace {

using mitm::Token;

std::optional<std::vector<std::string>> tokenTexts(std::string_view line) {
  const auto toks = mitm::tokens(line);
  if (!toks) return std::nullopt;
  std::vector<std::string> out;
  for (const Token& t : *toks) out.push_back(t.text);
  return out;
}

std::string randomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string out;
  for (std::size_t n = length(rng); n > 0; --n) out += alphabet[pick(rng)];
  return out;
}

TEST(MitmModuleText, TokensTable) {
  using Texts = std::vector<std::string>;
  const std::vector<std::pair<std::string, std::optional<Texts>>> cases = {
      {"a  b\tc", Texts{"a", "b", "c"}},
      {"\"a b\" c", Texts{"a b", "c"}},
      {"x\"a b\"y", Texts{"xa by"}},
      {"\"say \\\"hi\\\"\"", Texts{"say \"hi\""}},
      {"'a b' c", Texts{"a b", "c"}},
      {"k='a b'", Texts{"k=a b"}},
      {"it's fine", Texts{"it's", "fine"}},
      {"'a\\' b'", Texts{"a\\", "b'"}},
      {"\"open", std::nullopt},
      {"ok 'open", std::nullopt},
      {"", Texts{}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(tokenTexts(line), expected) << line;
  EXPECT_EQ(mitm::tokens("ab \"c d\" e")->at(1).end, 8u);
}

TEST(MitmModuleText, FieldAndQuotedReadBackThroughTokens) {
  EXPECT_EQ(mitm::field(""), "\"\"");
  EXPECT_EQ(mitm::field("plain"), "plain");
  EXPECT_EQ(mitm::field("a b"), "\"a b\"");
  EXPECT_EQ(mitm::quoted("a\"b"), "\"a\\\"b\"");
  // A trailing backslash stays outside the closing quote.
  EXPECT_EQ(mitm::quoted("a b\\"), "\"a b\"\\");
  std::mt19937 rng(1234);
  for (int i = 0; i < 10000; ++i) {
    const std::string text = randomText(rng, "ab \t\"'\\=", 8);
    EXPECT_EQ(tokenTexts(mitm::field(text)), std::vector<std::string>{text}) << text;
    // Map-local values: key="value".
    EXPECT_EQ(tokenTexts("k=" + mitm::quoted(text)), std::vector<std::string>{"k=" + text}) << text;
  }
}

TEST(MitmModuleText, ScriptParamsTable) {
  const auto p = mitm::scriptParams(
      R"(type=http-request, pattern=^https://a\.com\,b, argument=[{a},{b}], x={"k":1,"j":2}, q="say \"hi\", ok" ,bare, =v, TAG = T)");
  ASSERT_TRUE(p);
  // The backslash that hides the next character is kept.
  EXPECT_EQ(*p->find("pattern"), R"(^https://a\.com\,b)");
  EXPECT_EQ(*p->find("argument"), "[{a},{b}]");
  EXPECT_EQ(*p->find("x"), R"({"k":1,"j":2})");
  EXPECT_EQ(*p->find("q"), "say \"hi\", ok");
  EXPECT_EQ(*p->find("tag"), "T");
  EXPECT_EQ(p->size(), 6u);
  EXPECT_FALSE(mitm::scriptParams("a=\"open, b=1"));
  EXPECT_EQ(*mitm::scriptParams("a=1,a=2")->find("a"), "2");
}

// Script lines written by the reader read back to the same parameter values;
// a value ending in a backslash has no written form and is refused.
TEST(MitmModuleText, ScriptValuesRoundTripOrAreRefused) {
  std::mt19937 rng(99);
  const TextMap resources{{"https://cdn.example.com/s.js", "0123456789abcdef0123456789abcdef.js"}};
  for (int i = 0; i < 1000; ++i) {
    const std::string value = "v" + randomText(rng, "ab \\\",=[](){}'", 10);
    Json item = {{"match", "^https://a"}, {"type", "request"}, {"name", "S"}, {"argument", value}};
    const Json doc = {{"http", {{"script", Json::array({item})}}},
                      {"script-providers", {{"S", {{"url", "https://cdn.example.com/s.js"}}}}}};
    const MitmModuleContent c = parseMitmModule(doc.dump(), {}, resources);
    if (value.ends_with('\\')) {
      ASSERT_EQ(c.script.size(), 0u) << value;
      ASSERT_EQ(c.skipped.size(), 1u) << value;
      EXPECT_EQ(c.skipped[0].reason, MitmModuleSkipReason::unreadable);
      continue;
    }
    ASSERT_EQ(c.script.size(), 1u) << value;
    const auto read = mitm::scriptLine(c.script[0]);
    ASSERT_TRUE(read) << c.script[0];
    EXPECT_EQ(read->name, "S");
    ASSERT_TRUE(read->params.find("argument")) << c.script[0];
    EXPECT_EQ(*read->params.find("argument"), value) << c.script[0];
    EXPECT_EQ(*read->params.find("pattern"), "^https://a");
  }
}

TEST(MitmModuleText, RuleSplitting) {
  EXPECT_EQ(mitm::splitRule("a, \"b,c\" ,d,", false), (std::vector<std::string>{"a", "\"b,c\"", "d", ""}));
  EXPECT_EQ(mitm::ruleParts("and,((DOMAIN,a),(DOMAIN,b)),REJECT"),
            (std::vector<std::string>{"and", "((DOMAIN,a),(DOMAIN,b))", "REJECT"}));
  EXPECT_EQ(mitm::ruleParts("DOMAIN,(a),REJECT").size(), 3u);
  EXPECT_EQ(mitm::splitArguments(" a ,, \"b,c\" ,"), (std::vector<std::string>{"a", "\"b,c\""}));
}

}  // namespace
}  // namespace quorvex
