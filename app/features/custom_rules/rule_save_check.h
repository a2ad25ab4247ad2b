// Whether one rule of a custom profile may be stored: the first problem's
// text, or none. It neither trims nor asks whether the target or rule set
// exists in the profile; those are marks, not refusals.
#pragma once

#include "app/models/rules.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::rules {

QString payloadErrorText(RulePayloadError error, const AppLocalizations& t);
std::optional<QString> ruleSaveError(const AppLocalizations& t, const Rule& rule);

}  // namespace quorvex::rules

namespace quorvex::rules {

// The rules of a quick-edit text, checked: the whole text is decoded before
// any rule is checked, SUB-RULE lines are dropped, and the first failing
// line stops it with "Line N: …" (a MessageException). Nothing is written.
std::vector<Rule> quickEditRules(const AppLocalizations& t, const std::string& text, const std::vector<Rule>& current);

}  // namespace quorvex::rules
