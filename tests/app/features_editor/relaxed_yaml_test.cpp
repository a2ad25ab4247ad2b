/*
 * Checks how loosely typed YAML is rewritten to fit an editor schema, and when that rewrite is
 * used. relaxYaml turns text into strict YAML for schemas whose root is a map and gives nothing
 * for the others. readRelaxed hands the typed text to a parser first, tries the relaxed text only
 * if that throws, and reports the first error if both fail. readRelaxedPlain takes the same kind
 * of input and yields plain JSON data.
 */
#include "app/features/editor/relaxed_yaml.h"

#include "app/common/app_exception.h"
#include "app/models/json.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvex {
namespace {

struct RelaxCase {
  // Used as the suffix of the generated test name, so gtest needs it unique and free of spaces and
  // punctuation.
  const char* name;
  EditorSchema schema;
  const char* typed;
  const char* relaxed;
};

class RelaxYamlTest : public testing::TestWithParam<RelaxCase> {};

TEST_P(RelaxYamlTest, RewritesAgainstTheSchema) {
  const RelaxCase& c = GetParam();
  const auto out = relaxYaml(QString::fromUtf8(c.typed), c.schema);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->toStdString(), c.relaxed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelaxYamlTest,
    testing::Values(
        RelaxCase{"HeaderCaseColonAndBlank", EditorSchema::dns, "DNS:\n  Enable:true\n  enhanced-mode\uFF1Afake-ip\n",
                  "enable: true\nenhanced-mode: fake-ip\n"},
        RelaxCase{"WideColonBeforeValueWithColons", EditorSchema::dns, "dns:\n  Listen\uFF1A0.0.0.0:53\n",
                  "listen: 0.0.0.0:53\n"},
        RelaxCase{"AsciiColonValueWithColonsNotSplit", EditorSchema::dns, "listen:0.0.0.0:53\n",
                  "listen:0.0.0.0:53\n"},
        RelaxCase{"FlatListOnKeyLine", EditorSchema::dns, "nameserver: system, 10.0.0.1\uFF0C 8.8.8.8\n",
                  "nameserver:\n  - system\n  - 10.0.0.1\n  - 8.8.8.8\n"},
        RelaxCase{"ItemsWithoutDashes", EditorSchema::dns, "nameserver:\n  tls://a\n  quic://b\n",
                  "nameserver:\n  - tls://a\n  - quic://b\n"},
        RelaxCase{"LooseItemQuoted", EditorSchema::dns, "fake-ip-filter:\n  -*.lan\n  --x\n",
                  "fake-ip-filter:\n  - '*.lan'\n  - '--x'\n"},
        RelaxCase{"FreeKeyTakesTheMapsItemNode", EditorSchema::dns, "nameserver-policy:\n  'geosite:cn': a\n",
                  "nameserver-policy:\n  'geosite:cn':\n    - a\n"},
        RelaxCase{"KeyValuesStayItemsAreQuoted", EditorSchema::dns, "listen: a:\nfake-ip-filter:\n  - a:\n  - it's: x\n",
                  "listen: a:\nfake-ip-filter:\n  - 'a:'\n  - 'it''s: x'\n"},
        RelaxCase{"CommentsAndBlankLines", EditorSchema::dns, "# top\n\nenable: true # note\n   \n  # inner\n",
                  "enable: true # note\n"},
        RelaxCase{"TabsAndIdeographicSpaces", EditorSchema::dns, "fallback-filter:\n\tgeoip: true\n\u3000Geosite: a, b\n",
                  "fallback-filter:\n  geoip: true\n  geosite:\n    - a\n    - b\n"},
        RelaxCase{"PastedItemBecomesKeys", EditorSchema::proxyGroup, "- name: a\n  Type: select\n  proxies: x, y\n",
                  "name: a\ntype: select\nproxies:\n  - x\n  - y\n"},
        RelaxCase{"DeeperKeyClosesFrames", EditorSchema::config, "dns:\n  enable: true\nMode: rule\n",
                  "dns:\n  enable: true\nmode: rule\n"},
        RelaxCase{"ListOfMappingsKeptAsTyped", EditorSchema::config,
                  "Mode\uFF1Arule\nproxies:\n  - name: a\n    type: ss\n  - {name: b}\nport: 1\n",
                  "mode: rule\nproxies:\n  - name: a\n    type: ss\n  - {name: b}\nport: 1\n"},
        RelaxCase{"BlockScalarReindented", EditorSchema::sniffer, "sniff:\n    HTTP:\n        ports: [80, 8080]\n",
                  "sniff:\n  HTTP:\n    ports: [80, 8080]\n"}),
    [](const testing::TestParamInfo<RelaxCase>& info) { return std::string(info.param.name); });

// An empty result is how readRelaxed learns that there is nothing to try a second time.
TEST(RelaxYamlTest, NonMapRootsAreNeverRelaxed) {
  EXPECT_FALSE(relaxYaml("- MATCH,DIRECT", EditorSchema::rules));
  EXPECT_FALSE(relaxYaml("ss://x", EditorSchema::shareLinks));
}

struct CountingParse {
  // Pointers let the const call operator count, and let copies of the functor report to the same
  // locals in the test.
  int* calls;
  std::vector<QString>* seen;
  QString operator()(const QString& text) const {
    ++*calls;
    seen->push_back(text);
    // Rejects what relaxing can repair, a wide colon or a capital Enable, so the typed text fails
    // and its relaxed form passes.
    if (text.contains(u'\uFF1A') || text.contains(QStringLiteral("Enable"))) throw FormatException("bad: " + text.toStdString());
    return text;
  }
};

TEST(ReadRelaxedTest, ParsesTypedTextFirstAndRelaxedOnlyOnFailure) {
  int calls = 0;
  std::vector<QString> seen;
  EXPECT_EQ(readRelaxed("enable: true\n", EditorSchema::dns, CountingParse{&calls, &seen}), "enable: true\n");
  EXPECT_EQ(calls, 1);

  calls = 0;
  // The first attempt throws on the typed text; the second receives the relaxed text, which also
  // gains a final newline.
  EXPECT_EQ(readRelaxed("Enable\uFF1Atrue", EditorSchema::dns, CountingParse{&calls, &seen}), "enable: true\n");
  EXPECT_EQ(calls, 2);
}

TEST(ReadRelaxedTest, ReportsTheFirstErrorAndParsesAtMostTwice) {
  struct Case {
    const char* text;
    EditorSchema schema;
    int calls;
  };
  // A second parse happens only if relaxing gives a different text; parsing the same text again
  // would just fail again.
  const Case cases[] = {
      {"Enable: x\uFF1A", EditorSchema::dns, 2},   // the relaxed text fails too
      {"Enable\uFF1A", EditorSchema::rules, 1},    // never relaxed
      {"zzz: \uFF1A\n", EditorSchema::dns, 1},     // relaxes to itself
  };
  for (const Case& c : cases) {
    int calls = 0;
    std::vector<QString> seen;
    try {
      readRelaxed(QString::fromUtf8(c.text), c.schema, CountingParse{&calls, &seen});
      ADD_FAILURE() << c.text;
    } catch (const FormatException& e) {
      // The message carries the typed text, which shows that the first error is reported and not
      // the one from the relaxed attempt.
      EXPECT_EQ(std::string(e.what()), "bad: " + std::string(c.text));
    }
    EXPECT_EQ(calls, c.calls) << c.text;
  }
}

TEST(ReadRelaxedTest, FirstFailureKeepsItsType) {
  // Not a FormatException on purpose: the parser's own exception type must reach the caller
  // without being wrapped or replaced.
  auto parse = [](const QString&) -> int { throw std::out_of_range("first"); };
  EXPECT_THROW(readRelaxed("Enable:true", EditorSchema::dns, parse), std::out_of_range);
}

TEST(ReadRelaxedPlainTest, ReadsRelaxedTextIntoPlainData) {
  const Json value = readRelaxedPlain("DNS:\n  Enable:true\n  nameserver: system, 1.1.1.1\n", EditorSchema::dns);
  EXPECT_EQ(value, Json::parse(R"({"enable":true,"nameserver":["system","1.1.1.1"]})"));
}

TEST(ReadRelaxedPlainTest, AliasExpansionPastTheCapIsAFormatError) {
  std::string text = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
  char prev = 'a';
  // Each level lists the one before it ten times: a holds 10 scalars, b expands to 100, and h, the
  // eighth, to 100 million. A few hundred bytes of text would fill memory if the expansion were
  // not capped.
  for (char name = 'b'; name <= 'h'; ++name) {
    text += std::string(1, name) + ": &" + name + " [";
    // Builds ten aliases separated by commas, so the first round gives b: &b [*a, *a, ...].
    for (int i = 0; i < 10; ++i) text += std::string(i ? ", *" : "*") + prev;
    text += "]\n";
    prev = name;
  }
  EXPECT_THROW(readRelaxedPlain(QString::fromStdString(text), EditorSchema::config), FormatException);
}

}  // namespace
}  // namespace quorvex
