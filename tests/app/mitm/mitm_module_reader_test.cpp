// Reader behaviour beyond the dialect samples: dialect choice and its caps,
// derived values, rule checks, resource names and the substitution cap.
#include "app/mitm/mitm_module.h"
#include "app/mitm/module_parser.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

constexpr const char* kStored = "0123456789abcdef0123456789abcdef.js";

MitmModuleContent parse(const std::string& text, const TextMap& values = {}, const TextMap& resources = {}) {
  return parseMitmModule(text, values, resources);
}

TEST(MitmModuleReader, DialectChoice) {
  // A section line makes a text module even when the rest is YAML.
  EXPECT_FALSE(mitm::stashOverride("http:\n  mitm:\n    - a.com\n[MITM]\nhostname = b.com\n"));
  EXPECT_TRUE(mitm::stashOverride("rules:\n  - DOMAIN,a.com,REJECT\n"));
  EXPECT_TRUE(mitm::stashOverride("tiles: []\n"));
  EXPECT_FALSE(mitm::stashOverride("name: x\ndesc: y\n"));
  EXPECT_FALSE(mitm::stashOverride("- http\n- rules\n"));
  EXPECT_FALSE(mitm::stashOverride("http: [\n"));
  // A padded section name still names the section.
  EXPECT_EQ(parse("[  url rewrite ]\n^a reject\n").urlRewrite, TextList{"^a reject"});
}

TEST(MitmModuleReader, OversizedOrExplodingYamlIsReadAsTextModule) {
  // Nine levels of nine aliases expand to 9^9 nodes; past the node cap the
  // text is a format error, and as a text module it holds nothing.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    const std::string prev = "*a" + std::to_string(i - 1);
    bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + prev;
    for (int k = 0; k < 8; ++k) bomb += ", " + prev;
    bomb += "]\n";
  }
  bomb += "rules:\n  - DOMAIN,a.com,REJECT\n";
  // Read as an override it would hold the rule.
  EXPECT_TRUE(parse(bomb).isEmpty());

  std::string big = "rules:\n";
  while (big.size() <= mitm::kMaxModuleYamlBytes) big += "  - DOMAIN,a.example.com,REJECT\n";
  EXPECT_FALSE(mitm::stashOverride(big));
  EXPECT_TRUE(mitm::stashOverride("rules:\n  - DOMAIN,a.example.com,REJECT\n"));
}

TEST(MitmModuleReader, LinesOrderAndEmptiness) {
  const MitmModuleContent c = parse(
      "[Script]\nS = type=cron,cronexp=\"0 1 * * *\",script-path=https://a.com/s.js\n"
      "[Map Local]\n^m data-type=text data=x\n[Body Rewrite]\nhttp-response ^b a b\n"
      "[Header Rewrite]\nhttp-request ^h header-del X\n[URL Rewrite]\n^u reject\n"
      "[MITM]\nhostname = appended.com\nhostname = %INSERT% inserted.com\n",
      {}, {{"https://a.com/s.js", kStored}});
  EXPECT_EQ(c.lines(), (TextList{"inserted.com", "appended.com", "^u reject", "http-request ^h header-del X",
                                 "http-response ^b a b", "^m data-type=\"text\" data=\"x\"",
                                 std::string("S = type=cron,cronexp=\"0 1 * * *\",script-path=") + kStored}));
  EXPECT_FALSE(c.isEmpty());
  EXPECT_TRUE(parse("#!name=A\n#!name=B\n").isEmpty());
  EXPECT_EQ(parse("#!name=A\n#!name=B\n").name, "A");
  // A resource URL alone makes the content non-empty.
  EXPECT_FALSE(parse("[Script]\nS = type=cron,cronexp=\"0 1 * * *\",script-path=https://a.com/s.js\n").isEmpty());
}

TEST(MitmModuleReader, RuleTable) {
  struct Case {
    std::string rule;
    std::string expected;  // the rule written, or the skip reason
  };
  const std::vector<Case> cases = {
      {"DOMAIN-SUFFIX,a.com,reject-no-drop", "DOMAIN-SUFFIX,a.com,REJECT"},
      {"DOMAIN-WILDCARD,*.a.com,REJECT-200", "DOMAIN-WILDCARD,*.a.com,REJECT"},
      {"IP-CIDR6,::1,DIRECT", "IP-CIDR6,::1/128,DIRECT"},
      {"IP-CIDR,1.2.3.4/,DIRECT", "rule"},
      {"IP-CIDR,01.2.3.4/8,DIRECT", "rule"},
      {"IP-CIDR,\"10.0.0.0/8\",DIRECT,no-resolve", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      {"SRC-IP-CIDR,10.0.0.1,DIRECT,no-resolve", "SRC-IP-CIDR,10.0.0.1/32,DIRECT"},
      {"DOMAIN,a b.com,REJECT", "rule"},
      {"DOMAIN,,REJECT", "rule"},
      {"IN-PORT,0/65535,REJECT", "IN-PORT,0/65535,REJECT"},
      {"DST-PORT,65536,REJECT", "rule"},
      {"DST-PORT,123456,REJECT", "rule"},
      {"PROCESS-NAME,\"a,b\",REJECT", "rule"},
      {"USER-AGENT,x*,REJECT", "rule"},
      {"DOMAIN,a.com", "policy"},
      {"OR,((DOMAIN,a.com),(PROTOCOL,QUIC)),REJECT-DROP", "OR,((DOMAIN,a.com),(NETWORK,UDP)),REJECT-DROP"},
      {"AND,((DOMAIN,a.com),DOMAIN,b.com),REJECT", "rule"},
      {"AND,(),REJECT", "rule"},
      {"NOT,((PROTOCOL,ICMP)),REJECT", "rule"},
  };
  for (const Case& c : cases) {
    const MitmModuleContent content = parse("[Rule]\n" + c.rule + "\n");
    if (content.rules.size() == 1) {
      EXPECT_EQ(content.rules[0], c.expected) << c.rule;
    } else {
      ASSERT_EQ(content.skipped.size(), 1u) << c.rule;
      EXPECT_EQ(enumWire(content.skipped[0].reason), c.expected) << c.rule;
    }
  }
}

TEST(MitmModuleReader, DeeplyNestedLogicRuleIsRefusedNotRecursed) {
  std::string value = "(DOMAIN,a.com)";
  for (int i = 0; i < 5000; ++i) value = "(AND,(" + value + "))";
  const MitmModuleContent c = parse("[Rule]\nAND,(" + value + "),REJECT\n");
  ASSERT_EQ(c.skipped.size(), 1u);
  EXPECT_EQ(c.skipped[0].reason, MitmModuleSkipReason::rule);
  std::string ok = "(DOMAIN,a.com)";
  for (int i = 0; i < 10; ++i) ok = "(AND,(" + ok + "))";
  EXPECT_EQ(parse("[Rule]\nAND,(" + ok + "),REJECT\n").rules.size(), 1u);
}

TEST(MitmModuleReader, OnlyHashNamedResourcesReachTheCore) {
  for (const std::string name : {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef.js",
                                 "0123456789abcdef0123456789abcdef.abcdefgh"})
    EXPECT_TRUE(isMitmStoredResourceName(name)) << name;
  for (const std::string name :
       {"", "../0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789abcdef.js",
        "0123456789abcdef0123456789abcdef.", "0123456789abcdef0123456789abcdef.abcdefghi",
        "0123456789abcdef0123456789abcdef.j/s", "0123456789abcdef0123456789abcde.js", "/etc/passwd"})
    EXPECT_FALSE(isMitmStoredResourceName(name)) << name;
  EXPECT_TRUE(isMitmResourceUrl("HTTPS://a.com/x"));
  EXPECT_FALSE(isMitmResourceUrl("ftp://a.com/x"));

  const std::string text = "[Map Local]\n^a data=\"local.json\"\n^b data=\"https://a.com/b.json\"\n";
  const MitmModuleContent bad = parse(text, {}, {{"local.json", "/etc/passwd"}, {"https://a.com/b.json", "x/../y"}});
  EXPECT_TRUE(bad.mapLocal.empty());
  ASSERT_EQ(bad.skipped.size(), 2u);
  EXPECT_EQ(bad.skipped[0].reason, MitmModuleSkipReason::relativeData);
  EXPECT_EQ(bad.skipped[1].reason, MitmModuleSkipReason::notDownloaded);
  const MitmModuleContent good = parse(text, {}, {{"local.json", kStored}, {"https://a.com/b.json", kStored}});
  EXPECT_EQ(good.mapLocal.size(), 2u);
}

TEST(MitmModuleReader, SubstitutionThatGrowsWithoutBoundIsSkipped) {
  // Each inline argument's value holds the next placeholder twice.
  std::string arguments = "#!arguments=";
  for (int i = 0; i < 40; ++i)
    arguments += "a" + std::to_string(i) + ":{{{a" + std::to_string(i + 1) + "}}}{{{a" + std::to_string(i + 1) + "}}},";
  const MitmModuleContent c = parse(arguments + "\n[URL Rewrite]\n^{{{a0}}} reject\n^{{{a39}}} reject\n");
  ASSERT_EQ(c.skipped.size(), 1u);
  EXPECT_EQ(c.skipped[0].reason, MitmModuleSkipReason::unreadable);
  EXPECT_EQ(c.urlRewrite, TextList{"^{{{a40}}}{{{a40}}} reject"});
}

TEST(MitmModuleReader, ArgumentsAndPlaceholders) {
  const MitmModuleContent c = parse(
      "#!arguments=host:h,b:\"x,y\",c:true\n#!select=mode,fast,slow\n[Argument]\np = input,1\n"
      "[URL Rewrite]\n{{{host}}}/a ${p}{p} {mode} {{{b}}} {{{c}}}\n",
      {{"mode", ""}});
  ASSERT_EQ(c.arguments.size(), 5u);
  EXPECT_EQ(c.arguments[2].type, MitmModuleArgumentType::toggle);
  // An empty user value counts as a value.
  EXPECT_EQ(c.urlRewrite, TextList{"h/a 11  x,y true"});

  const std::string stash =
      "arguments:\n  n: {value-type: integer, default: 5x}\n  t: {type: switch}\n"
      "http:\n  header-rewrite:\n    - ^h request-add X ${args.n|json} ${args.t|json} $${args.n} ${args.n}\n";
  // A numeric argument whose value is no number goes in as a JSON string.
  EXPECT_EQ(parse(stash).headerRewrite, TextList{"http-request ^h header-add X \"5x\" false ${args.n} 5x"});
  EXPECT_EQ(parse(stash, {{"n", "7"}, {"t", "true"}}).headerRewrite,
            TextList{"http-request ^h header-add X 7 true ${args.n} 7"});
}

TEST(MitmModuleReader, StashTextsOverSeveralLinesAreSkipped) {
  // A lone carriage return between bytes that are not UTF-8 stays inside the YAML text.
  const auto c = parse("http:\n mitm:\n - \xff\r\xb1\n - \"a.example\"\n header-rewrite:\n"
                       "  - \"^h request-del A\\nhttp-request ^x header-del B\"\n");
  EXPECT_EQ(c.appendedHostnames, TextList{"a.example"});
  EXPECT_TRUE(c.headerRewrite.empty());
  ASSERT_EQ(c.skipped.size(), 2u);
  EXPECT_EQ(c.skipped[0].reason, MitmModuleSkipReason::unreadable);
}

TEST(MitmModuleReader, ScriptScopeListsDeclarationsThenScripts) {
  const std::string text =
      "[Script]\nA = type=http-request,pattern=^a,script-path=https://a.com/a.js\n"
      "B = type=dns,script-path=https://a.com/b.js\nC = type=cron,cronexp=\"{x}\",script-path=https://a.com/c.js\n";
  const TextSet scope = mitmScriptScope(text, {{"https://a.com/a.js", kStored}}, {});
  EXPECT_EQ(scope.items(),
            (TextList{"A = type=http-request,pattern=^a,script-path=https://a.com/a.js",
                      "C = type=cron,cronexp=\"{x}\",script-path=https://a.com/c.js",
                      std::string("A = type=http-request,pattern=^a,script-path=") + kStored}));
}

}  // namespace
}  // namespace quorvex

TEST(MitmModuleReader, HostileYamlKeysReadAsATextModule) {
  // Complex keys of text that is not UTF-8, the Stash way and inside a Loon header.
  for (const std::string& text :
       {std::string("name: x\n? [a\xff]\n: 1\n"),
        std::string("name: &Stash overri s#!name=Loon plugin\n#!desc\xbd\x0coon style\n[  header-re\x80\x8dite:\n s:/ulee/ re]")}) {
    MitmModuleContent content;
    EXPECT_NO_THROW(content = parseMitmModule(text, {}));
    EXPECT_EQ(MitmModuleContent::fromJson(content.toJson()), content);
  }
}
