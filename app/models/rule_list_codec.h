// Rules as an editable text list, one "- <rule text>" a line, and back.
#pragma once

#include "app/models/rules.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex {

// The first line (1-based) that is no rule: its first field is not a rule
// type, or an empty field would shift its parts once the list is written
// back ("DOMAIN,,REJECT" would come back as the domain "REJECT").
class RuleLineException : public std::runtime_error {
 public:
  enum class Problem { unsupportedType, emptyField };
  explicit RuleLineException(int line, Problem problem = Problem::unsupportedType)
      : std::runtime_error("line " + std::to_string(line) +
                           (problem == Problem::unsupportedType ? ": a rule must start with a supported type"
                                                                : ": a rule field is empty")),
        line_(line),
        problem_(problem) {}
  int line() const { return line_; }
  Problem problem() const { return problem_; }

 private:
  int line_;
  Problem problem_;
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
