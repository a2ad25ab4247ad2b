// The rule-list text codec: rules decoded from a text, encoded and decoded
// again keep their type, value, target, flags and ids.
#include "app/models/rule_list_codec.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

using namespace quorvex;

namespace {

std::string shownRule(const Rule& r) { return fuzz::shown(r.toJson()); }

// The flags are read for every type but written only for the types that take
// them; elsewhere they mean nothing and need not survive.
bool sameRule(const Rule& a, const Rule& b) {
  const bool flags = !hasParams(a.ruleAction) || (a.noResolve == b.noResolve && a.src == b.src);
  return a.id == b.id && a.ruleAction == b.ruleAction && a.content == b.content && a.ruleTarget == b.ruleTarget &&
         a.ruleProvider == b.ruleProvider && a.subRule == b.subRule && flags;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::text(data, size));
  std::vector<RuleLine> first;
  try {
    first = decodeRuleList(text, {});
  } catch (const RuleLineException& e) {
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    fuzz::check(e.line() >= 1 && e.line() <= lines, "refused line number out of range: " + std::to_string(e.line()));
    return 0;
  }
  std::vector<Rule> rules;
  for (const auto& line : first) rules.push_back(line.rule);
  const std::string encoded = encodeRuleList(rules);
  std::vector<RuleLine> again;
  try {
    again = decodeRuleList(encoded, rules);
  } catch (const RuleLineException& e) {
    fuzz::fail("the encoded list is refused at line " + std::to_string(e.line()) + ":\n" + encoded);
  }
  fuzz::check(again.size() == rules.size(), "the encoded list has another number of rules:\n" + encoded);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    fuzz::check(again[i].line == static_cast<int>(i) + 1, "rule " + std::to_string(i) + " is not on its own line");
    fuzz::check(sameRule(rules[i], again[i].rule), "a rule changes when written back:\n" + shownRule(rules[i]) + "\n" +
                                                       shownRule(again[i].rule) + "\n" + encoded);
  }
  return 0;
}
