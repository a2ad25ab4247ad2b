/*
 * Turns rule problems into localized text, for a single rule or for a whole edited list.
 * quickEditRules passes each decoded rule to ruleSaveError, which words payload errors through
 * payloadErrorText. Decoding failures and refused rules both leave as a MessageException built
 * from the line number and the problem's text. No state is kept between calls.
 */
#include "app/features/custom_rules/rule_save_check.h"

#include "app/common/app_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/models/rule_list_codec.h"

namespace quorvex::rules {

namespace {

// An absent value and an empty string count alike; a text of spaces passes as filled.
bool emptyText(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

QString payloadErrorText(RulePayloadError error, const AppLocalizations& t) {
  switch (error) {
    case RulePayloadError::network: return t.invalidNetworkContent();
    case RulePayloadError::numberRange: return t.invalidRangeContent();
    case RulePayloadError::dscpRange: return t.invalidDscpContent();
  }
  // The size is passed along, so the conversion does not rely on a terminating null.
  return QString::fromUtf8(payloadErrorMessage(error).data(), static_cast<int>(payloadErrorMessage(error).size()));
}

std::optional<QString> ruleSaveError(const AppLocalizations& t, const Rule& rule) {
  if (rule.ruleAction == RuleAction::SUB_RULE)
    return t.invalidSubRule(QString::fromStdString(rule.subRule.value_or("")));
  if (const auto error = rule.payloadError()) return payloadErrorText(*error, t);
  if (rule.ruleAction == RuleAction::RULE_SET) {
    if (emptyText(rule.ruleProvider)) return t.emptyTip(t.ruleSet());
  } else if (rule.ruleAction != RuleAction::MATCH && emptyText(rule.content)) {
    return t.contentNotEmpty();
  }
  // Checked last: a rule lacking both content and target reports its content first.
  if (emptyText(rule.ruleTarget)) return t.splitStrategyNotEmpty();
  return std::nullopt;
}

std::vector<Rule> quickEditRules(const AppLocalizations& t, const std::string& text, const std::vector<Rule>& current) {
  std::vector<RuleLine> lines;
  try {
    lines = decodeRuleList(text, current);
  } catch (const RuleLineException& e) {
    const QString problem =
        e.problem() == RuleLineException::Problem::unsupportedType ? t.ruleTextInvalid() : t.contentNotEmpty();
    throw MessageException(t.lineIssueTip(e.line(), problem).toStdString());
  }
  std::vector<Rule> kept;
  kept.reserve(lines.size());
  for (const RuleLine& l : lines) {
    // Skipped before the check because ruleSaveError refuses every SUB_RULE; one such line would
    // otherwise reject the whole text.
    if (l.rule.ruleAction == RuleAction::SUB_RULE) continue;
    if (const auto error = ruleSaveError(t, l.rule))
      throw MessageException(t.lineIssueTip(l.line, *error).toStdString());
    kept.push_back(l.rule);
  }
  return kept;
}

}  // namespace quorvex::rules
