// Routing rules: the record, its core text form in both directions, the
// payload check and the enumerations around rules.
#pragma once

#include "app/models/record.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Wire names are the core texts; names keep their underscores.
#define QV_RULE_ACTION_VALUES(V, W)                                                                          \
  V(DOMAIN) W(DOMAIN_SUFFIX, "DOMAIN-SUFFIX") W(DOMAIN_KEYWORD, "DOMAIN-KEYWORD") W(DOMAIN_REGEX, "DOMAIN-REGEX") \
  W(DOMAIN_WILDCARD, "DOMAIN-WILDCARD") V(GEOSITE) W(IP_CIDR, "IP-CIDR") W(IP_CIDR6, "IP-CIDR6")                  \
  W(IP_SUFFIX, "IP-SUFFIX") W(IP_ASN, "IP-ASN") V(GEOIP) W(SRC_GEOIP, "SRC-GEOIP") W(SRC_IP_ASN, "SRC-IP-ASN")     \
  W(SRC_IP_CIDR, "SRC-IP-CIDR") W(SRC_IP_SUFFIX, "SRC-IP-SUFFIX") W(DST_PORT, "DST-PORT") W(SRC_PORT, "SRC-PORT") \
  W(IN_PORT, "IN-PORT") W(IN_TYPE, "IN-TYPE") W(IN_USER, "IN-USER") W(IN_NAME, "IN-NAME")                         \
  W(REMATCH_NAME, "REMATCH-NAME") W(PROCESS_PATH, "PROCESS-PATH") W(PROCESS_PATH_REGEX, "PROCESS-PATH-REGEX")     \
  W(PROCESS_PATH_WILDCARD, "PROCESS-PATH-WILDCARD") W(PROCESS_NAME, "PROCESS-NAME")                               \
  W(PROCESS_NAME_REGEX, "PROCESS-NAME-REGEX") W(PROCESS_NAME_WILDCARD, "PROCESS-NAME-WILDCARD") V(UID) V(NETWORK)  \
  V(DSCP) W(RULE_SET, "RULE-SET") V(AND) V(OR) V(NOT) W(SUB_RULE, "SUB-RULE") V(MATCH)
QV_ENUM(RuleAction, QV_RULE_ACTION_VALUES)

#define QV_RULE_TARGET_VALUES(V, W) \
  V(DIRECT) V(REJECT) W(REJECT_DROP, "REJECT-DROP") V(PASS) W(PASS_RULE, "PASS-RULE") V(COMPATIBLE)
QV_ENUM(RuleTarget, QV_RULE_TARGET_VALUES)

#define QV_RULE_PAYLOAD_ERROR_VALUES(V, W) V(network) V(numberRange) V(dscpRange)
QV_ENUM(RulePayloadError, QV_RULE_PAYLOAD_ERROR_VALUES)

// Takes "src" and "no-resolve".
bool hasParams(RuleAction action);
// The payload may hold commas: the last field is the target.
bool hasCommaPayload(RuleAction action);
bool nestsRules(RuleAction action);
// Every type but MATCH, RULE-SET and SUB-RULE, in order.
std::vector<RuleAction> addedRuleActions();
// English description of a rule type.
std::string_view ruleActionDescription(RuleAction action);
std::string_view payloadErrorMessage(RulePayloadError error);

// The six built-in targets; with "GLOBAL" for ruleTargetNames.
const std::vector<std::string>& baseTargetNames();
const std::vector<std::string>& ruleTargetNames();
bool isBaseTarget(std::string_view name);
bool isRuleTarget(std::string_view name);

namespace record {
// Rules are written with the type's name ("DOMAIN_SUFFIX"), not its core text.
struct RuleActionName : Std {
  static void encode(Json& object, std::string_view key, RuleAction v) {
    object[std::string(key)] = std::string(enumName(v));
  }
};
// Fields that are not written.
struct NotWritten : Std {
  template <class T>
  static void encode(Json&, std::string_view, const T&) {}
};
}  // namespace record

using OptText = std::optional<std::string>;
using OptInt = std::optional<Int>;

#define QV_RULE_FIELDS(F)                                                       \
  F(Int, id, "id", -1, record::Std)                                             \
  F(OptInt, profileId, "profileId", std::nullopt, record::NotWritten)           \
  F(RuleAction, ruleAction, "ruleAction", RuleAction::DOMAIN, record::RuleActionName) \
  F(OptText, content, "content", std::nullopt, record::Std)                     \
  F(OptText, ruleTarget, "ruleTarget", std::nullopt, record::Std)               \
  F(OptText, ruleProvider, "ruleProvider", std::nullopt, record::Std)           \
  F(OptText, subRule, "subRule", std::nullopt, record::Std)                     \
  F(bool, noResolve, "noResolve", false, record::Std)                           \
  F(bool, src, "src", false, record::Std)                                       \
  F(OptText, order, "order", std::nullopt, record::Std)

struct Rule {
  QV_RECORD(Rule, QV_RULE_FIELDS)

  // The blank rule of the rule form: DOMAIN to DIRECT, id -1.
  static Rule init();
  // The core text form; never fails. Without an id a new one is taken.
  static Rule parse(std::string_view text, std::optional<Int> id = std::nullopt);
  std::string rawValue() const;
  std::optional<RulePayloadError> payloadError() const;
  // The rule with an order key before `first` (the list's first key). The
  // key maker is the app's order-key source: (lower, upper) -> key.
  using KeyBetween = std::function<std::string(std::optional<std::string_view>, std::optional<std::string_view>)>;
  Rule autoOrder(const std::optional<std::string>& first, const KeyBetween& keyBetween) const;
  // The type's name and the text form.
  TextList searchFields() const { return {std::string(enumName(ruleAction)), rawValue()}; }
};

// Every number of a port or id range text ("80/443,8000-9000"), or nullopt
// when the text is no such list.
std::optional<std::vector<std::uint64_t>> parseRuleRanges(std::string_view text);

}  // namespace quorvex
