// What the custom-profile editors and checks see of a custom profile: the
// names it can refer to, its dialer links, and the problems found in it.
#pragma once

#include "app/models/custom_proxy.h"
#include "app/models/dirar_config.h"
#include "app/models/lazy_cache.h"
#include "app/models/record.h"
#include "app/models/rules.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvex {

using TextSet = OrderedSet<std::string>;

#define QV_CUSTOM_PROFILE_DATA_FIELDS(F)                                          \
  F(std::vector<ProxyGroup>, proxyGroups, "proxyGroups", {}, record::Std)         \
  F(TextSet, proxyProviders, "proxyProviders", {}, record::Std)                   \
  F(TextSet, ruleProviders, "ruleProviders", {}, record::Std)                     \
  F(TextSet, ruleTargets, "ruleTargets", {}, record::Std)                         \
  F(TextSet, proxies, "proxies", {}, record::Std)                                 \
  F(TextMap, dialers, "dialers", {}, record::Std)

// The names and groups a custom profile can refer to, taken at one moment.
struct CustomProfileData {
  QV_RECORD(CustomProfileData, QV_CUSTOM_PROFILE_DATA_FIELDS)

  // ruleTargets are the built-in targets followed by the group names;
  // dialerTargets (custom proxy id to target, this profile's links) become
  // dialers by proxy name.
  static CustomProfileData make(std::vector<ProxyGroup> groups, TextSet proxyProviders, TextSet ruleProviders,
                                const std::vector<CustomProxy>& customProxies,
                                const OrderedMap<Int, std::string>& dialerTargets);

  // Custom proxy names that some group lists as a member, in order of first
  // occurrence over the groups; computed once per value.
  const TextSet& namedProxies() const;
  // A custom proxy that no group names is no rule target.
  bool isRuleTarget(const std::string& name) const;

  // Analyses that the checks of a profile compute from this value, kept
  // with it (once per object; a copy starts without them).
  enum class Analysis { dialLoops, storedGroups, groupWork, names, count };
  template <class T, class Make>
  const T& analysis(Analysis which, Make&& make) const {
    const auto& slot = analyses_[static_cast<std::size_t>(which)].get(
        [&] { return std::shared_ptr<const void>(std::make_shared<const T>(std::forward<Make>(make)())); });
    return *static_cast<const T*>(slot.get());
  }

 private:
  LazyCache<TextSet> namedProxiesCache_;
  std::array<LazyCache<std::shared_ptr<const void>>, static_cast<std::size_t>(Analysis::count)> analyses_;
};

// ---- issues ------------------------------------------------------------------

#define QV_ISSUE_NAME_FIELDS(F) F(std::string, name, "name", "", record::Std)
#define QV_ISSUE_NAMES_FIELDS(F) F(TextList, names, "names", {}, record::Std)
#define QV_ISSUE_NO_FIELDS(F)

#define QV_CUSTOM_ISSUE_CASE(Class, Case, FIELDS) \
  struct Class {                                  \
    QV_RECORD(Class, FIELDS)                      \
    static constexpr std::string_view caseName = #Case; \
  };

QV_CUSTOM_ISSUE_CASE(EmptyNameIssue, emptyName, QV_ISSUE_NO_FIELDS)
QV_CUSTOM_ISSUE_CASE(ReservedNameIssue, reservedName, QV_ISSUE_NAME_FIELDS)
QV_CUSTOM_ISSUE_CASE(DuplicateNameIssue, duplicateName, QV_ISSUE_NAME_FIELDS)
#define QV_ISSUE_MESSAGE_FIELDS(F) F(std::string, message, "message", "", record::Std)
QV_CUSTOM_ISSUE_CASE(CoreRejectedIssue, coreRejected, QV_ISSUE_MESSAGE_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingProxiesIssue, missingProxies, QV_ISSUE_NAMES_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingProvidersIssue, missingProviders, QV_ISSUE_NAMES_FIELDS)
QV_CUSTOM_ISSUE_CASE(NoProxySourceIssue, noProxySource, QV_ISSUE_NO_FIELDS)
QV_CUSTOM_ISSUE_CASE(GroupLoopIssue, groupLoop, QV_ISSUE_NAMES_FIELDS)
QV_CUSTOM_ISSUE_CASE(InvalidEmptyFallbackIssue, invalidEmptyFallback, QV_ISSUE_NAME_FIELDS)
#define QV_ISSUE_FILTER_FIELDS(F)                \
  F(std::string, name, "name", "", record::Std)  \
  F(std::string, message, "message", "", record::Std)
QV_CUSTOM_ISSUE_CASE(InvalidFilterIssue, invalidFilter, QV_ISSUE_FILTER_FIELDS)
#define QV_ISSUE_PAYLOAD_FIELDS(F) F(RulePayloadError, error, "error", RulePayloadError::network, record::Std)
QV_CUSTOM_ISSUE_CASE(InvalidPayloadIssue, invalidPayload, QV_ISSUE_PAYLOAD_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingRuleSetIssue, missingRuleSet, QV_ISSUE_NAME_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingSubRuleIssue, missingSubRule, QV_ISSUE_NAME_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingTargetIssue, missingTarget, QV_ISSUE_NAME_FIELDS)
QV_CUSTOM_ISSUE_CASE(MissingDialerIssue, missingDialer, QV_ISSUE_NAME_FIELDS)
#define QV_ISSUE_DIALER_LOOP_FIELDS(F)            \
  F(std::string, proxy, "proxy", "", record::Std) \
  F(std::string, target, "target", "", record::Std)
QV_CUSTOM_ISSUE_CASE(DialerLoopIssue, dialerLoop, QV_ISSUE_DIALER_LOOP_FIELDS)
// A required row left empty; `key` is the row's key ("server", "cipher").
#define QV_ISSUE_KEY_FIELDS(F) F(std::string, key, "key", "", record::Std)
QV_CUSTOM_ISSUE_CASE(EmptyFieldIssue, emptyField, QV_ISSUE_KEY_FIELDS)

// One problem found in an item of a custom profile. JSON form: the case's
// fields plus "case" with the case name.
struct CustomIssue {
  using Value = std::variant<EmptyNameIssue, ReservedNameIssue, DuplicateNameIssue, CoreRejectedIssue,
                             MissingProxiesIssue, MissingProvidersIssue, NoProxySourceIssue, GroupLoopIssue,
                             InvalidEmptyFallbackIssue, InvalidFilterIssue, InvalidPayloadIssue, MissingRuleSetIssue,
                             MissingSubRuleIssue, MissingTargetIssue, MissingDialerIssue, DialerLoopIssue,
                             EmptyFieldIssue>;
  Value value;

  template <class Case, class = std::enable_if_t<!std::is_same_v<std::decay_t<Case>, CustomIssue>>>
  CustomIssue(Case c) : value(std::move(c)) {}  // NOLINT: every case is an issue
  CustomIssue() : value(EmptyNameIssue{}) {}

  bool operator==(const CustomIssue&) const = default;
  std::string_view caseName() const;
  // "CustomIssue.missingTarget(name: x)"
  std::string debugText() const;
  std::size_t hash() const;
  Json toJson() const;
  // Throws DecodeError for an unknown case.
  static CustomIssue fromJson(const Json& json);

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
};

using IssueList = std::vector<CustomIssue>;
using IssueMap = OrderedMap<Int, IssueList>;

namespace record {
template <>
struct Codec<CustomIssue> {
  static CustomIssue decode(const Json& j) { return CustomIssue::fromJson(json::readObject(j)); }
  static Json encode(const CustomIssue& v) { return v.toJson(); }
  static void debug(std::string& o, const CustomIssue& v) { o += v.debugText(); }
  static std::size_t hash(const CustomIssue& v) { return v.hash(); }
};
}  // namespace record

#define QV_CUSTOM_PROFILE_ISSUES_FIELDS(F)                         \
  F(IssueMap, proxyGroups, "proxyGroups", {}, record::Std)         \
  F(IssueMap, rules, "rules", {}, record::Std)                     \
  F(IssueMap, dialers, "dialers", {}, record::Std)                 \
  F(IssueList, dns, "dns", {}, record::Std)                        \
  F(IssueList, ntp, "ntp", {}, record::Std)

// All problems of one profile, by item: group id, rule id, custom proxy id
// (its dialer link). A map holds only items with at least one issue.
struct CustomProfileIssues {
  QV_RECORD(CustomProfileIssues, QV_CUSTOM_PROFILE_ISSUES_FIELDS)
  bool isEmpty() const {
    return proxyGroups.empty() && rules.empty() && dialers.empty() && dns.empty() && ntp.empty();
  }
};

}  // namespace quorvex
