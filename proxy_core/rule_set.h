#pragma once

#include <string>
#include <vector>

namespace quorvex::core {

// Rule-set contents: domain and ipcidr sets hold bare entries, classical
// sets hold rule lines without a target ("DOMAIN-SUFFIX,example.com").
struct RuleSet {
  std::string behavior;  // "domain", "ipcidr" or "classical"
  std::string format;    // format of the source: "yaml", "text" or "mrs"
  std::vector<std::string> entries;
};

// Reads a rule-set source in any of the three formats and classifies it.
// Fails with CoreError "rule_set_empty", "rule_set_mixed" or "rule_set_invalid".
RuleSet readRuleSet(const std::string& content);

// The binary form: "QVRS", version 1, behaviour byte, u32 LE count, then
// each entry as u32 LE length and bytes.
std::string encodeRuleSetBinary(const RuleSet& set);
bool isRuleSetBinary(const std::string& content);

}  // namespace quorvex::core
