/*
 * Exercises rule text in both directions: one line through Rule::parse and rawValue, a whole list
 * through decodeRuleList and encodeRuleList, plus the payload check that runs on an already parsed
 * rule. Most tests are tables of inputs and expected results, with the input streamed into the
 * failure message so a broken row can be found. Rule::parse is tolerant and falls back to a usable
 * rule, while decodeRuleList throws RuleLineException carrying the line number. The list decoder
 * also takes the previous rules, from which unchanged lines get their ids back.
 */
#include "app/models/rule_list_codec.h"
#include "app/models/rules.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Rules, ParseAndWriteBack) {
  struct Case {
    const char* text;
    RuleAction action;
    OptText content, target, provider, subRule;
    bool src, noResolve;
    const char* raw;
  };
  // Commas inside parentheses or a regex such as {1,3} stay in the content. With a single part
  // after the type, as in "AND,Proxy", that part is the target. The unknown type FOO becomes
  // DOMAIN. MATCH discards no-resolve, whereas DOMAIN keeps the flag in the rule but leaves it out
  // of the text.
  const Case cases[] = {
      {"IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", {}, {}, false, true,
       "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      {"ip-cidr , 10.0.0.0/8 , DIRECT", RuleAction::IP_CIDR, "10.0.0.0/8", "DIRECT", {}, {}, false, false,
       "IP-CIDR,10.0.0.0/8,DIRECT"},
      {"RULE-SET,ads,REJECT,no-resolve,src", RuleAction::RULE_SET, {}, "REJECT", "ads", {}, true, true,
       "RULE-SET,ads,REJECT,src,no-resolve"},
      {"AND,((DOMAIN,example.com),(NETWORK,UDP)),Proxy", RuleAction::AND, "((DOMAIN,example.com),(NETWORK,UDP))",
       "Proxy", {}, {}, false, false, "AND,((DOMAIN,example.com),(NETWORK,UDP)),Proxy"},
      {"SUB-RULE,(NETWORK,tcp),sub1", RuleAction::SUB_RULE, "(NETWORK,tcp)", {}, {}, "sub1", false, false,
       "SUB-RULE,(NETWORK,tcp),sub1"},
      {"AND,Proxy", RuleAction::AND, {}, "Proxy", {}, {}, false, false, "AND,Proxy"},
      {"DOMAIN-REGEX,^a{1,3}\\.com$,DIRECT", RuleAction::DOMAIN_REGEX, "^a{1,3}\\.com$", "DIRECT", {}, {}, false,
       false, "DOMAIN-REGEX,^a{1,3}\\.com$,DIRECT"},
      {"MATCH,DIRECT,no-resolve", RuleAction::MATCH, {}, "DIRECT", {}, {}, false, false, "MATCH,DIRECT"},
      {"FOO,bar,DIRECT", RuleAction::DOMAIN, "bar", "DIRECT", {}, {}, false, false, "DOMAIN,bar,DIRECT"},
      {"DOMAIN,example.com,DIRECT,no-resolve", RuleAction::DOMAIN, "example.com", "DIRECT", {}, {}, false, true,
       "DOMAIN,example.com,DIRECT"},
      {"DOMAIN,,DIRECT", RuleAction::DOMAIN, {}, "DIRECT", {}, {}, false, false, "DOMAIN,DIRECT"},
      {"domain,Example.COM,Proxy", RuleAction::DOMAIN, "Example.COM", "Proxy", {}, {}, false, false,
       "DOMAIN,Example.COM,Proxy"},
  };
  for (const auto& c : cases) {
    const Rule r = Rule::parse(c.text, 7);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.ruleAction, c.action) << c.text;
    EXPECT_EQ(r.content, c.content) << c.text;
    EXPECT_EQ(r.ruleTarget, c.target) << c.text;
    EXPECT_EQ(r.ruleProvider, c.provider) << c.text;
    EXPECT_EQ(r.subRule, c.subRule) << c.text;
    EXPECT_EQ(r.src, c.src) << c.text;
    EXPECT_EQ(r.noResolve, c.noResolve) << c.text;
    EXPECT_EQ(r.rawValue(), c.raw) << c.text;
    EXPECT_FALSE(r.profileId);
    EXPECT_FALSE(r.order);
  }
  // Same text form, different flag: not equal.
  EXPECT_NE(Rule::parse("DOMAIN,example.com,DIRECT,no-resolve", 1), Rule::parse("DOMAIN,example.com,DIRECT", 1));
  // A blank type discards the whole line, even with later fields as in " ,x,y"; just the given id
  // survives on an otherwise initial rule.
  for (const char* blank : {"", " ,x,y"}) EXPECT_EQ(Rule::parse(blank, 3), Rule::init().copyWith([](Rule& r) { r.id = 3; }));
  // Without an explicit id, parsing the same text twice must give two different ids.
  EXPECT_NE(Rule::parse("MATCH,DIRECT").id, Rule::parse("MATCH,DIRECT").id);
}

TEST(Rules, JsonFormUsesTypeNames) {
  Rule r = Rule::parse("DOMAIN-SUFFIX,a.com,DIRECT", 5);
  r.profileId = 9;
  const Json j = r.toJson();
  EXPECT_EQ(j.dump(),
            R"({"id":5,"ruleAction":"DOMAIN_SUFFIX","content":"a.com","ruleTarget":"DIRECT","ruleProvider":null,"subRule":null,"noResolve":false,"src":false,"order":null})");
  // profileId is not part of the JSON form, so it has to be cleared on the expected side before
  // comparing.
  EXPECT_EQ(Rule::fromJson(j), r.copyWith([](Rule& x) { x.profileId.reset(); }));
  // The search covers both spellings: the type name with an underscore and the rule text with a
  // hyphen.
  EXPECT_EQ(r.searchFields(), (TextList{"DOMAIN_SUFFIX", "DOMAIN-SUFFIX,a.com,DIRECT"}));
}

TEST(Rules, PayloadChecks) {
  struct Case {
    const char* text;
    std::optional<RulePayloadError> error;
  };
  // ports28 is "1/2/.../28", the longest number list that is accepted; ports29 has one entry more
  // and must be refused.
  std::string ports28, ports29;
  for (int i = 0; i < 28; ++i) ports28 += (i ? "/" : "") + std::to_string(i + 1);
  ports29 = ports28 + "/99";
  const std::string longList = "DST-PORT," + ports28 + ",DIRECT";
  const auto n = RulePayloadError::numberRange;
  // The table keeps raw pointers, so longList has to outlive it. Reversed ranges such as 9000-8000
  // and empty payloads pass, while open ranges, "*" and a number too long for an integer report
  // numberRange instead of throwing. DSCP ends at 63, and 0-70 fails because of its upper end.
  const std::vector<Case> cases = {
      {"DST-PORT,80/443,DIRECT", {}},     {"DST-PORT,80,443,DIRECT", {}},  // comma is not a payload comma here
      {"SRC-PORT,8000-9000,DIRECT", {}},  {"IN-PORT, [80] ,DIRECT", {}},
      {"DST-PORT,,DIRECT", {}},           {"DST-PORT,*,DIRECT", n},
      {"DST-PORT,80-,DIRECT", n},         {"DST-PORT,-80,DIRECT", n},
      {"DST-PORT,1-2-3,DIRECT", n},       {"UID,web,DIRECT", n},
      {"DST-PORT,/,DIRECT", n},           {"DST-PORT,9000-8000,DIRECT", {}},
      {"DST-PORT,99999999999999999999999,DIRECT", n},
      {longList.c_str(), {}},
      {"NETWORK,TCP,DIRECT", {}},         {"NETWORK,icmp,DIRECT", RulePayloadError::network},
      {"NETWORK,tcp/udp,DIRECT", RulePayloadError::network},
      {"DSCP,63,DIRECT", {}},             {"DSCP,64,DIRECT", RulePayloadError::dscpRange},
      {"DSCP,0-70,DIRECT", RulePayloadError::dscpRange}, {"DSCP,x,DIRECT", n},
      {"DOMAIN,*,DIRECT", {}},            {"MATCH,DIRECT", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rule::parse(c.text, 1).payloadError(), c.error) << c.text;
  // Assigning content directly goes around the parser, which shows that the limit of 28 entries is
  // enforced by payloadError itself.
  Rule many = Rule::parse("DST-PORT,1,DIRECT", 1);
  many.content = ports28;
  EXPECT_FALSE(many.payloadError());
  many.content = ports29;
  EXPECT_EQ(many.payloadError(), n);
}

TEST(Rules, EnumerationsAndOrder) {
  const auto added = addedRuleActions();
  EXPECT_EQ(added.size(), 34u);
  EXPECT_NE(std::find(added.begin(), added.end(), RuleAction::NOT), added.end());
  EXPECT_TRUE(isRuleTarget("GLOBAL"));
  EXPECT_TRUE(isRuleTarget("PASS-RULE"));
  // Target names are case-sensitive, unlike rule types, which parse in any case.
  EXPECT_FALSE(isRuleTarget("global"));
  EXPECT_EQ(baseTargetNames().size(), 6u);
  EXPECT_EQ(ruleActionDescription(RuleAction::MATCH), "Match all requests, no conditions needed");

  auto keyBefore = [](std::optional<std::string_view> lower, std::optional<std::string_view> upper) {
    EXPECT_FALSE(lower);
    return upper ? std::string(*upper) + "-before" : std::string("a0");
  };
  Rule r = Rule::parse("MATCH,DIRECT", 1);
  EXPECT_EQ(r.autoOrder(std::string("b"), keyBefore).order, "b-before");
  EXPECT_EQ(r.autoOrder(std::nullopt, keyBefore).order, "a0");
  r.order = "k";
  // An order that is already set wins, so the generator's result must not replace "k".
  EXPECT_EQ(r.autoOrder(std::string("b"), keyBefore).order, "k");
}

TEST(RuleList, Encode) {
  EXPECT_EQ(encodeRuleList({Rule::parse("DOMAIN,example.com,DIRECT", 1),
                            Rule::parse("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", 2)}),
            "- DOMAIN,example.com,DIRECT\n- IP-CIDR,10.0.0.0/8,DIRECT,no-resolve\n");
  EXPECT_EQ(encodeRuleList({}), "");
  Rule colon = Rule::parse("DOMAIN-KEYWORD,x,DIRECT", 1);
  // Colon plus space would turn a plain YAML item into a map, so the encoder must quote the line;
  // the apostrophe inside is then doubled.
  colon.content = "a: b's";
  const std::string text = encodeRuleList({colon});
  EXPECT_EQ(text, "- 'DOMAIN-KEYWORD,a: b''s,DIRECT'\n");
  const auto back = decodeRuleList(text, {});
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].rule.content, "a: b's");
  colon.content = "a:";
  // Without a target the text ends in the colon, which needs quotes as well. A colon with text
  // right after it, as in "a:b", stays plain.
  colon.ruleTarget.reset();
  EXPECT_EQ(encodeRuleList({colon}), "- 'DOMAIN-KEYWORD,a:'\n");
  colon.content = "a:b";
  EXPECT_EQ(encodeRuleList({colon}), "- DOMAIN-KEYWORD,a:b\n");
}

TEST(RuleList, DecodeLinesHeadersAndComments) {
  const auto rules = decodeRuleList("rules:\n  - DOMAIN,example.com,DIRECT # mine\n\n# note\n- 'MATCH,Proxy'", {});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].line, 2);
  EXPECT_EQ(rules[0].rule.rawValue(), "DOMAIN,example.com,DIRECT");
  EXPECT_EQ(rules[1].line, 5);
  EXPECT_EQ(rules[1].rule.rawValue(), "MATCH,Proxy");

  // Loose forms are accepted: headers in any case, a multi-byte character in place of the colon, a
  // space before it, CRLF endings, and a dash without a space. Both headers yield no rule, which
  // leaves two.
  EXPECT_EQ(decodeRuleList("Rules\xEF\xBC\x9A\nRULES :\r\n-DOMAIN,a#b,DIRECT\ndomain-suffix,e.com,Proxy", {}).size(), 2u);
  // A hash inside a word belongs to the content; the one cut off above follows a space.
  EXPECT_EQ(decodeRuleList("- DOMAIN,a#b,DIRECT", {})[0].rule.content, "a#b");
  EXPECT_TRUE(decodeRuleList("", {}).empty());

  struct Bad {
    const char* text;
    int line;
  };
  // An unknown type is an error here, although Rule::parse alone would turn FOO into DOMAIN. In
  // the second and fourth rows the reported line is 2, so preceding rules and comments must be
  // counted.
  for (const auto& b : {Bad{"rules: []", 1}, Bad{"- DOMAIN,a,DIRECT\n- FOO,bar,DIRECT", 2}, Bad{"-", 1},
                        Bad{"# c\n[DOMAIN,a,DIRECT]", 2}, Bad{"- 'DOMAIN,a", 1}, Bad{"- \"x\"", 1}}) {
    try {
      decodeRuleList(b.text, {});
      // Reached when the bad text was accepted. ADD_FAILURE lets the loop go on to the remaining
      // rows.
      ADD_FAILURE() << b.text;
    } catch (const quorvex::RuleLineException& e) {
      EXPECT_EQ(e.line(), b.line) << b.text;
    }
  }
}

// An empty field would move the later parts once the list is written back
// ("DOMAIN,,REJECT" would return as the domain "REJECT"): such a line is
// refused, and every accepted list reads back unchanged.
TEST(RuleList, EmptyFieldsAreRefusedAndAcceptedListsRoundTrip) {
  // std::pair deduces const char* from the literals, so rows of different text lengths still share
  // one type in the braced list.
  for (const auto& [text, line] : {std::pair{"- DOMAIN,,REJECT", 1}, std::pair{"- MATCH,DIRECT\n- IP-CIDR,1.0.0.0/8,,no-resolve", 2},
                                   std::pair{"- RULE-SET,,Proxy", 1}}) {
    try {
      decodeRuleList(text, {});
      ADD_FAILURE() << text;
    } catch (const quorvex::RuleLineException& e) {
      EXPECT_EQ(e.line(), line) << text;
      EXPECT_EQ(e.problem(), RuleLineException::Problem::emptyField) << text;
      EXPECT_EQ(std::string(e.what()), "line " + std::to_string(line) + ": a rule field is empty");
    }
  }
  // A trailing comma and a missing target are accepted, as neither shifts a later field.
  const auto first = decodeRuleList(
      "- DOMAIN,a.com\n- DOMAIN,a.com,DIRECT,\n- IP-CIDR,1.0.0.0/8,DIRECT,no-resolve\n- MATCH,\n"
      "- AND,((DOMAIN,a),(NETWORK,udp)),REJECT\n- 'DOMAIN-KEYWORD,a: b,DIRECT'\n",
      {});
  std::vector<Rule> rules;
  for (const auto& r : first) rules.push_back(r.rule);
  // The first result is passed as the previous list so that unchanged rules get their ids back and
  // can be compared as whole rules.
  const auto again = decodeRuleList(encodeRuleList(rules), rules);
  ASSERT_EQ(again.size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) EXPECT_EQ(again[i].rule, rules[i]) << rules[i].rawValue();
}

TEST(RuleList, ReusesIdsOfUnchangedRules) {
  // Two identical rules with different ids show that an old id is handed out once: the first two
  // copies below take 1 and 2, and the third needs a new one.
  const std::vector<Rule> previous = {Rule::parse("DOMAIN,a,DIRECT", 1), Rule::parse("DOMAIN,a,DIRECT", 2),
                                      Rule::parse("IP-CIDR,1.0.0.0/8,DIRECT", 3), Rule::parse("DOMAIN,b,DIRECT", 4)};
  const auto rules = decodeRuleList(
      "- DOMAIN,a,DIRECT\n- DOMAIN,a,DIRECT\n- DOMAIN,a,DIRECT\n- IP-CIDR,1.0.0.0/8,DIRECT,no-resolve\n"
      "- DOMAIN,b,DIRECT,no-resolve\n",
      previous);
  ASSERT_EQ(rules.size(), 5u);
  EXPECT_EQ(rules[0].rule.id, 1);
  EXPECT_EQ(rules[1].rule.id, 2);
  // The third copy has no old rule left to match, and the IP-CIDR line now carries no-resolve,
  // which changes its text; neither may take an old id.
  for (Int old : {1, 2, 3, 4}) {
    EXPECT_NE(rules[2].rule.id, old);
    EXPECT_NE(rules[3].rule.id, old);
  }
  EXPECT_EQ(rules[4].rule.id, 4);  // no-resolve is not part of a DOMAIN rule's text
}

}  // namespace
}  // namespace quorvex

TEST(RuleList, AQuotedLineWithAKeyTheReaderRefusesIsTakenAsWritten) {
  try {
    const auto rules = quorvex::decodeRuleList("- \"a\": {[b\xff]: 1}\n", {});
    ADD_FAILURE() << "read as " << rules.size() << " rules";
  } catch (const quorvex::RuleLineException& e) {
    EXPECT_EQ(e.line(), 1);
  }
}
