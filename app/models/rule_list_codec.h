// Rules as an editable text list, one "- <rule text>" a line, and back.
#pragma once

#include "app/models/rules.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex {

// The first line whose first field is not a rule type (1-based).
class RuleLineException : public std::runtime_error {
 public:
  explicit RuleLineException(int line)
      : std::runtime_error("line " + std::to_string(line) + ": a rule must start with a supported type"), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

struct RuleLine {
  int line = 0;
  Rule rule;
  bool operator==(const RuleLine&) const = default;
};

std::string encodeRuleList(const std::vector<Rule>& rules);
// Rules whose text is unchanged get their old ids back, in the old order.
std::vector<RuleLine> decodeRuleList(const std::string& text, const std::vector<Rule>& previous);

}  // namespace quorvex
