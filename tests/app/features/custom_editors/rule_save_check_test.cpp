/*
 * Checks which rules may be saved and what message the user gets otherwise. ruleSaveError() looks
 * at one rule and returns its first problem or nothing; quickEditRules() decodes a whole text,
 * then checks the rules and throws a message that starts with the line number.
 */
#include "app/features/custom_rules/rule_save_check.h"

#include "app/common/app_exception.h"
#include "app/l10n/app_localizations.h"

#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

namespace quorvex::rules {
namespace {

// The default target is filled in so that a case about content is not reported for its target.
Rule rule(RuleAction action, std::optional<std::string> content, std::optional<std::string> target = "DIRECT") {
  Rule r = Rule::init();
  r.ruleAction = action;
  r.content = std::move(content);
  r.ruleTarget = std::move(target);
  return r;
}

TEST(RuleSaveError, FirstProblemInOrder) {
  Rule ruleSet = rule(RuleAction::RULE_SET, "stale");
  // Copied before the provider is set, so ruleSet stays without one. The pair shows that a
  // RULE_SET is judged by ruleProvider and that its leftover content does not count.
  Rule ruleSetNamed = ruleSet;
  ruleSetNamed.ruleProvider = "not-in-library";
  Rule sub = rule(RuleAction::SUB_RULE, "x");
  sub.subRule = "inner";
  // With no sub-rule the name in the message is empty, which is why the expected text starts with
  // a space.
  Rule subBare = rule(RuleAction::SUB_RULE, "x");
  struct Case {
    const char* what;
    Rule rule;
    // No value means the rule can be saved. The order matters where two problems meet: a NETWORK
    // rule with bad content and no target reports the content.
    std::optional<QString> error;
  };
  const std::vector<Case> cases{
      {"empty content", rule(RuleAction::DOMAIN, ""), "Content cannot be empty"},
      {"absent content", rule(RuleAction::DOMAIN, std::nullopt), "Content cannot be empty"},
      {"blank content is not trimmed", rule(RuleAction::DOMAIN, " "), std::nullopt},
      {"MATCH with stale content", rule(RuleAction::MATCH, "80/x"), std::nullopt},
      {"MATCH without content", rule(RuleAction::MATCH, std::nullopt), std::nullopt},
      {"RULE_SET without a set", ruleSet, "Rule set cannot be empty"},
      {"RULE_SET not in the library still saves", ruleSetNamed, std::nullopt},
      {"DST_PORT port and range", rule(RuleAction::DST_PORT, "80/8000-9000"), std::nullopt},
      {"DST_PORT letters", rule(RuleAction::DST_PORT, "http"),
       "Enter numbers or ranges such as 80 or 8000-9000, separated by /"},
      {"DSCP 63", rule(RuleAction::DSCP, "63"), std::nullopt},
      {"DSCP 64", rule(RuleAction::DSCP, "64"), "A DSCP mark cannot exceed 63"},
      {"NETWORK in capitals", rule(RuleAction::NETWORK, "TCP"), std::nullopt},
      {"NETWORK another word", rule(RuleAction::NETWORK, "icmp"), "Only tcp or udp is supported"},
      {"payload before the target", rule(RuleAction::NETWORK, "icmp", std::nullopt), "Only tcp or udp is supported"},
      {"no target", rule(RuleAction::DOMAIN, "a.com", ""), "Split strategy cannot be empty"},
      {"SUB-RULE", sub, "inner is an invalid SUB_RULE"},
      {"SUB-RULE without a sub-rule", subBare, " is an invalid SUB_RULE"},
  };
  const AppLocalizations& t = currentAppLocalizations();
  for (const Case& c : cases) EXPECT_EQ(ruleSaveError(t, c.rule), c.error) << c.what;
}

// An empty result means the text was accepted. Exceptions of another type are not caught and fail
// the test.
std::string quickEditError(const std::string& text) {
  try {
    quickEditRules(currentAppLocalizations(), text, {});
  } catch (const MessageException& e) {
    return e.what();
  }
  return "";
}

TEST(RuleQuickEdit, DecodesEverythingFirstThenChecksLineByLine) {
  // Line 3 has no target, line 7 no known type: the decoding fails first.
  const std::string bad =
      "# rules\n"
      "- DOMAIN,a.com,DIRECT\n"
      "- DOMAIN,b.com\n"
      "\n"
      "- MATCH,DIRECT\n"
      "# more\n"
      "- NOPE,x,DIRECT\n";
  EXPECT_EQ(quickEditError(bad),
            "Line 7: The rule must start with a supported type, such as DOMAIN,example.com,DIRECT");
  std::string fixed = bad;
  fixed.replace(fixed.find("- NOPE,x,DIRECT"), 15, "- GEOIP,CN,DIRECT");
  EXPECT_EQ(quickEditError(fixed), "Line 3: Split strategy cannot be empty") << "blank and comment lines count";

  // The SUB-RULE line is well formed, including the comma inside its parentheses, so it is dropped
  // for its type and not for an error.
  const auto kept = quickEditRules(currentAppLocalizations(),
                                   "- DOMAIN,a.com,DIRECT\n- SUB-RULE,(NETWORK,tcp),sub\n- DST-PORT,80/8000-9000,DIRECT\n",
                                   {});
  ASSERT_EQ(kept.size(), 2u) << "SUB-RULE lines are dropped without a word";
  EXPECT_EQ(kept[0].ruleAction, RuleAction::DOMAIN);
  EXPECT_EQ(kept[1].ruleAction, RuleAction::DST_PORT);
  // The same DSCP limit as in ruleSaveError(), here with the line number in front.
  EXPECT_EQ(quickEditError("- DSCP,64,DIRECT\n"), "Line 1: A DSCP mark cannot exceed 63");
}

}  // namespace
}  // namespace quorvex::rules
