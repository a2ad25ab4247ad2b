/*
 * Checks what two completion sources offer, one for the YAML configuration and one for scripts,
 * given a text and a caret. Each derived fixture owns its source and connects it to the controller
 * with use(); at() then loads the marked text and takes the answer straight from complete(),
 * without the typing delay. Most cases are table rows that name labels which must, or must not, be
 * offered. Since a source lives for a whole test, the configuration tests can also check when it
 * rebuilds the names it has collected from the document.
 */
#include "tests/app/editor_completion/completion_support.h"

#include "app/features/editor/completion_ranking.h"
#include "app/models/enums.h"

#include <algorithm>

namespace quorvex::completion_test {
namespace {

// The names the cases expect come from here: hk, jp, Auto, pp1, rp1 and sr1. The proxies cover a
// block entry, a flow entry and one with no name. Cases find their place by whole lines,
// indentation included, so changing a line here can move where they insert.
const char* const kConfig =
    "mixed-port: 7890\n"
    "mode: rule\n"
    "proxies:\n"
    "  - name: hk\n"
    "    type: ss\n"
    "    cipher: aes-128-gcm\n"
    "  - {name: jp, type: vmess}\n"
    "  - type: trojan\n"
    "proxy-groups:\n"
    "  - name: Auto\n"
    "    type: url-test\n"
    "    proxies:\n"
    "      - hk\n"
    "proxy-providers:\n"
    "  pp1:\n"
    "    type: http\n"
    "rule-providers:\n"
    "  rp1:\n"
    "    type: http\n"
    "sub-rules:\n"
    "  sr1:\n"
    "    - MATCH,DIRECT\n"
    "rules:\n"
    "  - MATCH,DIRECT\n";

// The configuration with `line` put after the first line equal to `after`
// (at the end when `after` is empty).
QString withLine(const QString& after, const QString& line) {
  QStringList lines = QString::fromUtf8(kConfig).split(u'\n');
  // The text ends in a newline, so the split leaves an empty last element; inserting before it
  // keeps that newline at the end. `after` has to equal a whole line, indentation included, as
  // indexOf() gives -1 for one it does not find and the new line would then go to the top.
  const qsizetype at = after.isEmpty() ? lines.size() - 1 : lines.indexOf(after) + 1;
  lines.insert(at, line);
  return lines.join(u'\n');
}

// No completion and an empty one both give an empty list.
std::vector<QString> labelsOf(const std::optional<CodeForgeCompletion>& c) {
  std::vector<QString> out;
  if (c)
    for (const auto& s : c->suggestions) out.push_back(s.label);
  return out;
}

bool has(const std::vector<QString>& v, const char* label) { return std::find(v.begin(), v.end(), label) != v.end(); }

class SourceTest : public ControllerTest {
 protected:
  std::optional<CodeForgeCompletion> at(const QString& marked) {
    load(marked);
    return c.complete();
  }
  void use(CompletionSource& s) {
    // Only a reference is captured, so the source has to stay alive for as long as the controller
    // may ask it; the derived fixtures keep it as a member.
    c.completionSource = [&s](const CodeForgeCompletionRequest& r) { return s.call(r); };
  }
};

class ConfigurationCompletion : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    use(source);
  }
  // Built anew with the fixture for each test, so names collected in one test are not there in the
  // next.
  DirarCompletionSource source{root(EditorSchema::config)};
};

// Several rows differ only in whether something has been typed at the caret. An empty line, a bare
// dash, an empty value and the place right after a comma offer nothing, while one letter is enough
// to get a list: "GEOSITE,c" offers "cn".
TEST_F(ConfigurationCompletion, WhereTheCaretStands) {
  struct Case {
    const char* name;
    QString doc;
    std::vector<const char*> offered;      // among the labels
    std::vector<const char*> notOffered;
    std::optional<const char*> first;
    // Also met by a completion with an empty list; the row's other expectations are then skipped.
    bool none = false;                     // no completion at all
    std::vector<const char*> leading = {};  // the first labels, in order
  };
  // A small document with one proxy of the given type, for rows that depend on a type the shared
  // configuration does not have in the right place.
  const auto entry = [](const char* type, const char* line) {
    return QString("proxies:\n  - name: v\n    type: %1\n%2").arg(type, line);
  };
  // What is offered depends on more than the prefix. A root key already present is left out, a
  // cipher has to suit the entry's type, and "no-resolve" is offered for IP-CIDR but not for
  // DOMAIN. SUB-RULE is offered at the top level of a rule but not inside a condition, and neither
  // is MATCH there. A "#" starts a comment after a space, but in "a#b" it is part of the value.
  const std::vector<Case> cases = {
      {"comment", withLine("mixed-port: 7890", "  port: 78 # x|"), {}, {}, {}, true},
      {"comment line", withLine("mixed-port: 7890", "# dn|"), {}, {}, {}, true},
      {"empty line", withLine("mixed-port: 7890", "|"), {}, {}, {}, true},
      {"dash only", withLine("rules:", "  - |"), {}, {}, {}, true},
      {"root key", withLine("mixed-port: 7890", "dn|"), {"dns"}, {}, "dns"},
      {"present root key", withLine("mixed-port: 7890", "mod|"), {}, {"mode"}, {}},
      {"entry keys of its type", withLine("    type: ss", "    ud|"), {"udp"}, {"type", "name"}, {}},
      {"entry value", withLine("    type: ss", "    cipher: aes|"), {"aes-128-gcm"}, {}, {}},
      {"root value", withLine("mixed-port: 7890", "log-level: de|"), {"debug"}, {}, "debug"},
      {"empty value", withLine("mixed-port: 7890", "log-level: |"), {}, {}, {}, true},
      {"group proxies", withLine("      - hk", "      - |"), {}, {}, {}, true},
      {"group proxies item", withLine("      - hk", "      - D|"), {"DIRECT"}, {"GLOBAL"}, {}},
      {"group proxies names", withLine("      - hk", "      - j|"), {"jp"}, {}, "jp"},
      {"dialer proxy", withLine("    type: ss", "    dialer-proxy: G|"), {"GLOBAL"}, {}, {}},
      {"group use", withLine("    type: url-test", "    use: [p|"), {"pp1"}, {}, {}},
      {"rule type", withLine("rules:", "  - DOMAIN-SU|"), {"DOMAIN-SUFFIX"}, {}, "DOMAIN-SUFFIX"},
      {"rule type in a condition", withLine("rules:", "  - AND,((S|"), {"SRC-PORT"}, {"SUB-RULE"}, {}},
      {"top-level sub-rule type", withLine("rules:", "  - SUB|"), {"SUB-RULE"}, {}, {}},
      {"after a comma", withLine("rules:", "  - DOMAIN-SUFFIX,|"), {}, {}, {}, true},
      {"payload values", withLine("rules:", "  - GEOSITE,c|"), {"cn"}, {}, "cn"},
      {"rule set payload", withLine("rules:", "  - RULE-SET,r|"), {"rp1"}, {}, {}},
      {"target", withLine("rules:", "  - DOMAIN-SUFFIX,a,G|"), {"GLOBAL"}, {}, {}},
      {"target names", withLine("rules:", "  - DOMAIN-SUFFIX,a,A|"), {"Auto"}, {}, "Auto"},
      {"option", withLine("rules:", "  - IP-CIDR,10.0.0.0/8,DIRECT,n|"), {"no-resolve"}, {}, "no-resolve"},
      {"no option", withLine("rules:", "  - DOMAIN,a.com,DIRECT,n|"), {}, {}, {}, true},
      {"sub-rule target", withLine("rules:", "  - SUB-RULE,(NETWORK,tcp),s|"), {"sr1"}, {}, "sr1"},
      {"hash without a space", withLine("rules:", "  - DOMAIN-SUFFIX,a#b,G|"), {"GLOBAL"}, {}, {}},
      {"root mode value", withLine("mixed-port: 7890", "mode: g|"), {"global"}, {}, "global"},
      {"flow list after a comma", entry("vless", "    alpn: [h2, h|"), {}, {}, {}, false, {"h2", "h3", "http/1.1"}},
      {"ciphers of the entry's type", entry("vmess", "    cipher: a|"), {"auto", "aes-128-gcm"},
       {"aes-256-ctr"}, {}},
      {"rule set names of a list", QString("rule-providers:\n  rp1:\n    type: http\ntun:\n  route-address-set: [r|"),
       {"rp1"}, {}, {}},
      {"nested rule type", withLine("rules:", "  - OR,((MA|"), {}, {"MATCH"}, {}},
  };
  for (const Case& k : cases) {
    const std::optional<CodeForgeCompletion> got = at(k.doc);
    if (k.none) {
      EXPECT_FALSE(got && !got->suggestions.empty()) << k.name;
      continue;
    }
    ASSERT_TRUE(got) << k.name;
    const std::vector<QString> labels = labelsOf(got);
    // Membership only: further labels in the list do not fail a row.
    for (const char* l : k.offered) EXPECT_TRUE(has(labels, l)) << k.name << ": " << l;
    for (const char* l : k.notOffered) EXPECT_FALSE(has(labels, l)) << k.name << ": " << l;
    if (k.first) {
      ASSERT_FALSE(labels.empty()) << k.name;
      EXPECT_EQ(labels.front(), *k.first) << k.name;
    }
    // Stops the test before the loop below could index past the end of a short list.
    ASSERT_GE(labels.size(), k.leading.size()) << k.name;
    for (std::size_t i = 0; i < k.leading.size(); ++i) EXPECT_EQ(labels[i], k.leading[i]) << k.name;
  }
}

TEST_F(ConfigurationCompletion, KeySnippetsOpenTheirBlock) {
  auto got = at(withLine("mixed-port: 7890", "dn|"));
  ASSERT_TRUE(got && !got->suggestions.empty());
  const CodeForgeSuggestion& dns = got->suggestions.front();
  EXPECT_EQ(dns.detail, QString::fromUtf8("{\u2026}"));
  ASSERT_TRUE(dns.snippet);
  EXPECT_EQ(dns.snippet->body, "dns:\n\t");
  EXPECT_EQ(got->prefix, "dn");
  // Something after the caret: the label alone.
  got = at(withLine("mixed-port: 7890", "dn|s"));
  ASSERT_TRUE(got && !got->suggestions.empty());
  EXPECT_FALSE(got->suggestions.front().snippet);
  // A list key in an entry lines up under the entry's content.
  got = at(withLine("    type: url-test", "    us|"));
  ASSERT_TRUE(got && !got->suggestions.empty());
  EXPECT_EQ(got->suggestions.front().label, "use");
  // The caret's line is already indented to the entry's keys, so a single tab places the dash one
  // unit deeper.
  EXPECT_EQ(got->suggestions.front().snippet->body, "use:\n\t- ");
  got = at(withLine("proxy-groups:", "  - prox|"));
  ASSERT_TRUE(got && !got->suggestions.empty());
  // This line is indented by 2, but after its "- " the entry's keys stand at column 4. The two
  // spaces make up that difference and the tab adds one unit, so the dash ends up behind 2 + 2 + 2
  // = 6 spaces.
  EXPECT_EQ(got->suggestions.front().snippet->body, "proxies:\n  \t- ");
  // The accepted snippet opens an indented block under the key.
  c.showCompletion(got);
  // The controller still holds the text this completion was made for, so the prefix "prox" is in
  // front of the caret to be replaced.
  c.acceptSuggestion(0);
  EXPECT_EQ(c.getLineText(c.getLineAtOffset(c.selection().extentOffset)), "      - ");
}

TEST_F(ConfigurationCompletion, NamesFollowEditsThatCannotChangeThem) {
  // A flow-style entry names a proxy with its type; one without a name none.
  auto got = at(withLine("      - hk", "      - |"));
  c.setSelection(TextSelection::collapsed(c.selection().extentOffset));
  c.handleInsertion(c.selection().extentOffset, "j", TextSelection::collapsed(c.selection().extentOffset + 1));
  got = c.complete();
  ASSERT_TRUE(got && !got->suggestions.empty());
  EXPECT_EQ(got->suggestions.front().label, "jp");
  EXPECT_EQ(got->suggestions.front().detail, "vmess");
  // A baseline: the later counts are compared with this one, so it does not matter how often the
  // names were built up to here.
  const int built = source.namesBuilt();

  // Typing in "rules:" keeps the names.
  const auto append = [this](const QString& text) {
    const std::int64_t e = c.length();
    // The caret is counted in scalars and size() in UTF-16 units; the two agree as long as the
    // text has no surrogate pairs, as is the case for the strings appended below.
    c.edit(e, e, text, TextSelection::collapsed(e + text.size()));
  };
  append("\n  - DOMAIN-SUFFIX,a,A");
  append("u");
  got = c.complete();
  EXPECT_TRUE(has(labelsOf(got), "Auto"));
  EXPECT_EQ(source.namesBuilt(), built);
  // The names were kept but are now marked with the current version, so the edits under "rules:"
  // have been taken into account without a rebuild.
  EXPECT_EQ(source.namesVersion(), c.version());

  // Editing inside "proxies:" rebuilds them, and sees the new name.
  const std::int64_t inProxies = c.getLineStartOffset(6);
  c.edit(inProxies, inProxies, "  - name: kr\n", TextSelection::collapsed(c.length()));
  // The length passed to edit() was read before the insertion, which leaves that caret 13 short of
  // the new end.
  c.setSelection(TextSelection::collapsed(c.length()));
  append("\n  - DOMAIN-SUFFIX,b,k");
  got = c.complete();
  // Two edits lie between the requests, one in "proxies:" and one in "rules:", but they cost a
  // single rebuild.
  EXPECT_EQ(source.namesBuilt(), built + 1);
  EXPECT_TRUE(has(labelsOf(got), "kr"));

  // A new top-level key rebuilds them too.
  c.edit(0, 0, "ipv6: true\n", TextSelection::collapsed(c.length()));
  c.setSelection(TextSelection::collapsed(c.length()));
  got = c.complete();
  // Counted from the same baseline, so this edit adds one rebuild to the one before.
  EXPECT_EQ(source.namesBuilt(), built + 2);
}

// --- Scripts --------------------------------------------------------------

class ScriptCompletion : public SourceTest {
 protected:
  void SetUp() override {
    SourceTest::SetUp();
    use(source);
  }
  ScriptCompletionSource source;
};

TEST_F(ScriptCompletion, FromTheTextBeforeTheCaret) {
  struct Case {
    const char* name;
    const char* doc;
    // An empty list here means that no label at all may be offered, and the row's other fields are
    // not looked at.
    std::vector<const char*> labels;  // the first labels, in order; empty: none offered
    std::optional<const char*> snippet = {};
    std::optional<const char*> prefix = {};
  };
  // After "config." the prefix includes the dot, so accepting can replace it: "mixed-port" is no
  // identifier and turns ".mi" into "['mixed-port']", while "ipv6" stays ".ipv6". Methods put the
  // final stop between their parentheses. A brace after "=" opens an object and offers fields;
  // after a parameter list, a condition or "=>" it opens code and offers words such as "return".
  // String values are offered after "===" or an object key, but not after a plain "=".
  const std::vector<Case> cases = {
      {"comment", "// config.mi|", {}},
      {"slashes in a string", "const a = 'a//b' + config.mi|", {"mixed-port"}, "['mixed-port']", ".mi"},
      {"identifier key", "config.ipv|", {"ipv6"}, ".ipv6", ".ipv"},
      {"bracket key", "config['pro|", {"profile", "proxies", "proxy-groups", "proxy-providers", "rule-providers"}},
      {"entry field in brackets", "p['ser|", {"server"}},
      {"compared value", "if (proxy.type === 'vl|", {"vless"}},
      {"object value", "const p = { flow: 'x|", {"xtls-rprx-vision"}},
      {"assignment", "x.flow = 'x|", {}},
      {"value without values", "x.network === 'w|", {}},
      {"inside a string", "const s = 'abc|", {}},
      {"inside a template", "const s = `a|", {}},
      {"static method", "Math.fl|", {"floor"}, "floor($0)"},
      {"instance method", "list.fil|", {"filter"}, "filter($0)"},
      {"length", "x.len|", {"length"}},
      {"empty member", "JSON.|", {}},
      {"number", "2|", {}},
      {"object literal", "const p = {\n  ser|", {"server"}, "server: "},
      {"function body", "function f() {\n  ser|", {}},
      {"if body", "if (a) {\n  con|", {"const", "config", "console", "continue"}},
      {"arrow body", "list.map(() => {\n  ret|", {"return"}},
      {"after a closed object", "const p = { a: 1 };\nret|", {"return"}},
  };
  for (const Case& k : cases) {
    const std::optional<CodeForgeCompletion> got = at(QString::fromUtf8(k.doc));
    const std::vector<QString> labels = labelsOf(got);
    if (k.labels.empty()) {
      EXPECT_TRUE(labels.empty()) << k.name << ": " << (labels.empty() ? "" : labels.front().toStdString());
      continue;
    }
    ASSERT_GE(labels.size(), k.labels.size()) << k.name;
    for (std::size_t i = 0; i < k.labels.size(); ++i) EXPECT_EQ(labels[i], k.labels[i]) << k.name;
    if (k.snippet) {
      // Stops the test before the snippet is read when there is none.
      ASSERT_TRUE(got->suggestions.front().snippet) << k.name;
      EXPECT_EQ(got->suggestions.front().snippet->body, *k.snippet) << k.name;
    }
    if (k.prefix) {
      EXPECT_EQ(got->prefix, *k.prefix) << k.name;
    }
  }
  EXPECT_TRUE(source.tablesBuilt());
}

TEST_F(ScriptCompletion, ObjectFieldsThatAreNoIdentifierAreQuoted) {
  const auto fields = at("const p = { a: 1, skip|");
  ASSERT_TRUE(fields && !fields->suggestions.empty());
  // Looked up by label instead of taken from the front, so the test does not depend on how the
  // fields are ranked.
  const auto it = std::find_if(fields->suggestions.begin(), fields->suggestions.end(),
                               [](const CodeForgeSuggestion& s) { return s.label == "skip-cert-verify"; });
  ASSERT_NE(it, fields->suggestions.end());
  // The hyphens rule out a bare key, so quotes are added; "server" in the table above goes in as
  // "server: ".
  EXPECT_EQ(it->snippet->body, "'skip-cert-verify': ");
}

TEST(ScriptTextTest, StringsAndComments) {
  // Both functions tell the state at the end of the text, which is where the caret would be: here
  // the quote is still open.
  EXPECT_TRUE(scriptInString("'a"));
  EXPECT_FALSE(scriptInString("'a' + \"b\""));
  // An escaped quote does not close the string.
  EXPECT_TRUE(scriptInString("'it\\'s"));
  // The brace closes the substitution only, so the template itself is still open.
  EXPECT_TRUE(scriptInString("`x ${y}"));
  EXPECT_TRUE(scriptInComment("a // b"));
  EXPECT_FALSE(scriptInComment("'a//b'"));
  EXPECT_FALSE(scriptInComment("a / b"));
}

}  // namespace
}  // namespace quorvex::completion_test
