/*
 * Checks the line-based reading of YAML that works on text still being typed. YamlLine::parse
 * splits a single line into indent, item mark, key and value, with unquoteYaml covering comments
 * and quotes. YamlDocumentLines then walks from the caret line to its owners and neighbours,
 * giving the path to the mapping around the caret and the keys already there. scopeAt joins the
 * two steps for the scope tests.
 */
#include "app/features/editor/yaml_lines.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "tests/support/qstring_print.h"

namespace quorvex {
namespace {

TEST(YamlLineTest, ParsesIndentItemKeyAndValue) {
  struct Case {
    const char* text;
    int indent;
    bool isItem;
    int column;
    std::optional<QString> key;
    std::optional<QString> value;
  };
  const Case cases[] = {
      {"  - name: a # comment", 2, true, 4, "name", "a"},
      {"-", 0, true, 1, std::nullopt, std::nullopt},
      {"- # note", 0, true, 2, std::nullopt, std::nullopt},
      {"url:http://x", 0, false, 0, std::nullopt, std::nullopt},
      {"key:", 0, false, 0, "key", ""},
      {"key:   ", 0, false, 0, "key", ""},
      {"a:b: c", 0, false, 0, "a:b", "c"},
      {"'q: x': \"v\"", 0, false, 0, "q: x", "v"},
      {"-x: 1", 0, false, 0, "-x", "1"},
      {"    -   DOMAIN,a,DIRECT", 4, true, 8, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto line = YamlLine::parse(QString::fromUtf8(c.text));
    ASSERT_TRUE(line) << c.text;
    EXPECT_EQ(line->indent, c.indent) << c.text;
    EXPECT_EQ(line->isItem, c.isItem) << c.text;
    EXPECT_EQ(line->column, c.column) << c.text;
    EXPECT_EQ(line->key, c.key) << c.text;
    EXPECT_EQ(line->value, c.value) << c.text;
  }
  EXPECT_EQ(YamlLine::parse("- # note")->content, "# note");
  for (const char* blank : {"", "   ", "  # note"}) EXPECT_FALSE(YamlLine::parse(blank)) << blank;
}

TEST(YamlLineTest, UnquoteCutsCommentsBeforeQuotes) {
  EXPECT_EQ(unquoteYaml("'a'"), "a");
  EXPECT_EQ(unquoteYaml("'"), "'");
  EXPECT_EQ(unquoteYaml("  \"b\"  "), "b");
  // The comment is cut before quotes are looked at, so the hash ends the value even here, and the
  // quote left without a partner stays.
  EXPECT_EQ(unquoteYaml("\"a #b\""), "\"a");
  EXPECT_EQ(unquoteYaml("# all"), "");
  EXPECT_EQ(unquoteYaml("a#b"), "a#b");
}

std::optional<YamlMappingScope> scopeAt(const QStringList& lines, int caret) {
  const YamlDocumentLines doc(static_cast<int>(lines.size()), [&](int i) { return lines.at(i); });
  const auto line = YamlLine::parse(lines.at(caret));
  // A line without content has no parsed indent, so its length stands in, as if the caret stood
  // after its spaces.
  const int indent = line ? line->indent : static_cast<int>(lines.at(caret).size());
  return doc.mappingScope(caret, line ? line->column : indent, indent, line && line->isItem);
}

YamlStep key(const char* k) { return YamlKeyStep{k}; }
const YamlStep item = kYamlItemStep;

TEST(YamlScopeTest, PathsThroughMappingsAndItems) {
  struct Case {
    const char* name;
    QStringList lines;
    int caret;
    std::vector<YamlStep> path;
    std::vector<std::pair<QString, QString>> siblings;
  };
  // Siblings are collected downwards from the caret and then upwards, and the first of a repeated
  // key wins. In the top-level case port and mode: x come from below, then dns from above, and
  // mode: rule is left out because mode is already there. Lines deeper than the mapping are
  // skipped.
  const std::vector<Case> cases = {
      {"ItemOfTopList", {"proxies:", "  - name: a", "    typ"}, 2, {key("proxies"), item}, {{"name", "a"}}},
      {"ListInSection", {"dns:", "  enable: true", "  nameserver:", "    - "}, 3, {key("dns"), key("nameserver"), item}, {}},
      {"DashesAtOwnersColumn", {"rules:", "- DOMAIN,a,DIRECT", "- MATCH"}, 2, {key("rules"), item}, {}},
      {"ItemInsideNestedMapping",
       {"proxy-groups:", "  - name: g", "    type: select", "    proxies:", "      - a", "      - b", "  - name: h"},
       5,
       {key("proxy-groups"), item, key("proxies"), item},
       {}},
      {"KeyInsideItemOfNestedMapping",
       {"listeners:", "  - name: in", "    users:", "      - username: u", "        pass", "        other: 1",
        "      - username: v"},
       4,
       {key("listeners"), item, key("users"), item},
       {{"other", "1"}, {"username", "u"}}},  // those below first
      {"ItemWhoseKeyOpensABlock", {"proxies:", "  - ws-opts:", "      path: /", "      hea"}, 3,
       {key("proxies"), item, key("ws-opts")}, {{"path", "/"}}},
      {"TopLevelCaretSeesAllTopKeys", {"mode: rule", "dns:", "  enable: true", "mod", "port: 7890", "mode: x"}, 3, {},
       {{"port", "7890"}, {"mode", "x"}, {"dns", ""}}},
      {"DeeperLinesAndCommentsSkipped", {"tun:", "  # c", "  stack: mixed", "  dns-hijack:", "    - any:53", "  ena"}, 5,
       {key("tun")}, {{"dns-hijack", ""}, {"stack", "mixed"}}},
  };
  for (const Case& c : cases) {
    const auto scope = scopeAt(c.lines, c.caret);
    ASSERT_TRUE(scope) << c.name;
    EXPECT_EQ(scope->path, c.path) << c.name;
    EXPECT_EQ(scope->siblings, c.siblings) << c.name;
  }
}

// No scope differs from an empty path: the top level of a readable document gives a scope whose
// path is empty, while these lines give nothing.
TEST(YamlScopeTest, UnreadableStructureGivesNoScope) {
  EXPECT_FALSE(scopeAt({"a: b", "  c"}, 1));                     // a parent holding a value
  EXPECT_FALSE(scopeAt({"mode: rule", "  - x"}, 1));             // a list under a scalar
  EXPECT_FALSE(scopeAt({"- a: 1", "  - b: x", "    c"}, 2));     // item owner holds a value
}

}  // namespace
}  // namespace quorvex
