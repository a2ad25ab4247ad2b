/*
 * Collects the issues of a custom profile's groups, rules, dialers, DNS and NTP settings and
 * publishes them per profile id. The build step gathers everything into one IssueCheckInput, and
 * collectIssues works from that alone. Small inputs are checked within the build; larger ones go
 * to a LatestCompute whose callback publishes the result later. Both paths store their result in
 * last_, which is what a build returns while a deferred check is pending.
 */
#include "app/providers/state/custom_profile_issues_state.h"

#include "app/models/name_refs.h"
#include "app/models/profile.h"
#include "app/providers/state/latest_compute.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/custom_proxies.h"
#include "app/providers/state/dialer_loops.h"
#include "app/providers/state/group_issues.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/setup_values.h"

namespace quorvex::state {

IssueList proxyDialerIssues(const CustomProxy& proxy, const std::optional<std::string>& target,
                            const CustomProfileData& data) {
  if (!target) return {};
  const DataNames& names = namesIn(data);
  // An unknown target is reported alone; the loop search below runs just for targets that exist.
  if (!names.isRuleTarget(*target)) return {MissingDialerIssue{*target}};
  const std::string name = proxy.name();
  bool loop;
  // A target already stored for this proxy is answered by a lookup in the profile's looped set.
  // Any other target, such as C while B is stored, is not in that data as this proxy's dialer, so
  // the path from it is searched separately.
  if (const std::string* stored = names.dialerOf(name); stored && *stored == *target) {
    loop = dialLoopsIn(data).looped.count(name) != 0;
  } else {
    loop = !dialerLoop(*target, data.proxyGroups, data.dialers, name).empty();
  }
  if (loop) return {DialerLoopIssue{name, *target}};
  return {};
}

CustomProfileIssues collectIssues(IssueCheckInput input) {
  const CustomProfileData& data = input.data;
  const DataNames& names = namesIn(data);
  CustomProfileIssues out;
  // DNS misses share one issue: for a, b and c with b as the sole valid target, a single issue
  // names a and c.
  TextList misses;
  for (const auto& name : input.dnsProxies)
    if (!names.isRuleTarget(name)) misses.push_back(name);
  for (const auto& g : data.proxyGroups) {
    IssueList issues = proxyGroupIssues(g, data);
    if (!issues.empty()) out.proxyGroups.set(g.id, std::move(issues));
  }
  for (const auto& r : input.rules) {
    IssueList issues = customRuleIssues(r, data);
    if (!issues.empty()) out.rules.set(r.id, std::move(issues));
  }
  for (const auto& p : input.dialed) {
    const std::string* target = names.dialerOf(p.name());
    IssueList issues = proxyDialerIssues(p, target ? std::optional<std::string>(*target) : std::nullopt, data);
    if (!issues.empty()) out.dialers.set(p.id, std::move(issues));
  }
  if (!misses.empty()) out.dns.push_back(MissingProxiesIssue{misses});
  if (input.ntpProxy && !names.isRuleTarget(*input.ntpProxy)) out.ntp.push_back(MissingDialerIssue{*input.ntpProxy});
  return out;
}

struct CustomProfileIssuesState::Check {
  LatestCompute<IssueCheckInput, CustomProfileIssues> compute;
  explicit Check(std::function<void(CustomProfileIssues)> onResult) : compute(collectIssues, std::move(onResult)) {}
};

CustomProfileIssuesState::CustomProfileIssuesState(Int profileId)
    : profileId_(profileId), check_(std::make_unique<Check>([this](CustomProfileIssues issues) {
        // The copy must come first, because the next line moves issues away and later builds may
        // return last_.
        last_ = issues;
        setValue(std::move(issues));
      })) {}

// Defaulted here, after Check is defined, because destroying check_ needs the complete type.
CustomProfileIssuesState::~CustomProfileIssuesState() = default;

bool CustomProfileIssuesState::isChecking() const { return check_->compute.isDraining(); }

CustomProfileIssues CustomProfileIssuesState::build() {
  // A rebuild or disposal drops the result of a run still in flight.
  ref().onDispose([this] { check_->compute.cancel(); });
  const auto& data = ref().watch(customProfileDataProvider(profileId_));
  const auto& proxies = ref().watch(customProxiesProvider);
  const auto& rules = ref().watch(profileRulesProvider(profileId_));
  const ProfileOverrides overrides = ref().watchSelect(profileProvider(profileId_), [](const std::optional<Profile>& p) {
    return p ? p->overrides : ProfileOverrides{};
  });
  if (!data) {
    // Resetting last_ as well keeps a later deferred build from returning issues found before the
    // data went missing.
    last_ = CustomProfileIssues{};
    return last_;
  }
  IssueCheckInput input{*data, {}, {}, std::nullopt, rules.data ? *rules.data : std::vector<Rule>{}};
  if (proxies.data) {
    const DataNames& names = namesIn(*data);
    for (const auto& p : *proxies.data) {
      const std::string name = p.name();
      // A proxy is checked only if it has a dialer entry and its name is also in namedProxies.
      if (names.dialers.count(name) && names.namedProxies.count(name)) input.dialed.push_back(p);
    }
  }
  if (customDnsEnabled(overrides)) {
    for (const auto& name : overridesDnsProxies(overrides)) input.dnsProxies.push_back(name);
  }
  if (customNtpEnabled(overrides)) input.ntpProxy = overridesNtpProxy(overrides);
  // The rule count must be read before input is moved. A total equal to kBackgroundWork already
  // takes the deferred path.
  const Int work = groupWorkOf(*data) + static_cast<Int>(input.rules.size());
  if (work < kBackgroundWork) {
    last_ = collectIssues(std::move(input));
    return last_;
  }
  // The previous result stays visible until the callback set up in the constructor replaces it.
  check_->compute.run(std::move(input));
  return last_;
}

const Family<Int, NotifierProvider<CustomProfileIssuesState>> customProfileIssuesProvider(
    "customProfileIssuesProvider", [](std::string name, const Int& id) {
      return std::make_unique<NotifierProvider<CustomProfileIssuesState>>(
          std::move(name), /*keepAlive=*/false, [id] { return std::make_unique<CustomProfileIssuesState>(id); });
    });

}  // namespace quorvex::state
