/*
 * Reduces a custom profile's data to yes/no decisions, counts and display texts, and works out
 * names and choices for its groups and dialers. The counts flow from CustomProfileData through
 * SectionStatus into sectionsInEffectOf, whose result moreText words. Group duplication runs every
 * copy through one growing set of taken names. The dialer functions return pointers into the
 * caller's containers, so those must outlive the result and stay unmodified meanwhile.
 */
#include "app/features/custom_profiles/custom_profile_rules.h"

#include "app/common/number_format.h"
#include "app/l10n/app_localizations.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/custom_profile_cells.h"
#include "app/providers/state/dialer_graph.h"

#include <regex>

namespace quorvex::custom_profiles {

// The order of the tests matters: a state that is not ready counts as untouched whatever else is
// set, and a running import counts as touched before any figures are read.
bool isUntouched(const TouchState& s) {
  if (!s.ready) return true;
  if (s.importing) return false;
  if (!s.profile) return false;
  if (s.profile->label != s.initialLabel) return false;
  if (!(s.profile->overrides == ProfileOverrides{})) return false;
  // A count still loading is treated as touched, so unknown data never passes for an empty
  // profile.
  if (!s.groupCount || *s.groupCount > 0) return false;
  return s.ruleCount && *s.ruleCount == 0;
}

// Unlike isUntouched, this ignores the label and also needs zero dialers. An absent count differs
// from an optional holding 0, so loading data is not empty.
bool isEmpty(const EmptyState& s) {
  return s.profile && s.profile->overrides == ProfileOverrides{} && s.groupCount == std::optional<std::size_t>(0) &&
         s.ruleCount == std::optional<std::size_t>(0) && s.dialerCount == std::optional<std::size_t>(0);
}

SectionStatus sectionStatusOf(const ProfileOverrides& o) {
  // The values fill SectionStatus by position; swapping two of the bools would still compile.
  return {customDnsEnabled(o), customNtpEnabled(o), customSnifferEnabled(o), static_cast<Int>(o.tunOverrideKeys.size())};
}

IssueCounts issueCountsOf(const CustomProfileIssues& i) {
  return {static_cast<Int>(i.proxyGroups.size()), static_cast<Int>(i.rules.size()), static_cast<Int>(i.dialers.size()),
          static_cast<Int>(i.dns.size()), static_cast<Int>(i.ntp.size())};
}

Int dialerCountOf(const CustomProfileData* data) {
  if (!data) return 0;
  // An assignment for a proxy that no group lists is left out: with a and b assigned but only a
  // named, the count is 1.
  const TextSet& named = data->namedProxies();
  Int n = 0;
  for (const auto& [proxy, dialer] : data->dialers)
    if (named.contains(proxy)) ++n;
  return n;
}

// Proxy and rule providers are checked against separate tables, so a name missing from both counts
// twice.
Int missingProvidersOf(const state::ReferencedProviders& referenced, const CustomProfileData* data) {
  if (!data) return 0;
  Int n = 0;
  for (const std::string& name : referenced.proxy)
    if (!data->proxyProviders.contains(name)) ++n;
  for (const std::string& name : referenced.rule)
    if (!data->ruleProviders.contains(name)) ++n;
  return n;
}

// Each area adds one at most, however much it holds: 3 dialers, NTP on and 2 TUN settings give 3.
// DNS is in SectionStatus but not counted here.
Int sectionsInEffectOf(const SectionStatus& s, Int dialerCount) {
  return (dialerCount > 0 ? 1 : 0) + (s.ntp ? 1 : 0) + (s.sniffer ? 1 : 0) + (s.tunSettings > 0 ? 1 : 0);
}

QString countText(std::optional<Int> count, Int issues) {
  const QString shown = count ? QString::number(*count) : QString();
  if (issues > 0) return QString::number(issues) + QStringLiteral(" / ") + shown;
  return shown;
}

QString enabledText(const AppLocalizations& t, bool on) { return on ? t.enabled() : t.disabled(); }

QString moreText(const AppLocalizations& t, Int inEffect) {
  return inEffect == 0 ? t.defaultText() : t.sectionsInEffect(inEffect);
}

QString dialerCountText(const AppLocalizations& t, Int count) {
  return count == 0 ? t.none() : t.proxiesCount(count, QString::fromStdString(compact(count)));
}

QString tunText(const AppLocalizations& t, Int settings) {
  return settings == 0 ? t.defaultText() : t.settingsCount(settings);
}

std::optional<QString> importNote(const AppLocalizations& t, Int droppedSubRules) {
  if (droppedSubRules <= 0) return std::nullopt;
  return t.customImportDroppedSubRules(droppedSubRules, QString::fromStdString(compact(droppedSubRules)));
}

const std::vector<std::string>& reservedPolicyNames() {
  static const std::vector<std::string> names{"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE"};
  return names;
}

std::string duplicateBaseName(const std::string& name) {
  // Two digits are the minimum, so "HK-01" becomes "HK" while "HK-1" stays. Only the final suffix
  // goes: "HK-01-02" becomes "HK-01". A longer number goes too, as in "HK-2024".
  static const std::regex suffix("-\\d{2,}$");
  return std::regex_replace(name, suffix, "", std::regex_constants::format_first_only);
}

// The search starts at 1 on the stripped base: "HK-01" with HK and HK-01 taken gives "HK-02".
// Padding stops at two digits, so 9 is "09" and 100 stays "100".
std::string freeDuplicateName(const std::string& name, std::set<std::string>& taken) {
  const std::string base = duplicateBaseName(name);
  for (std::uint64_t n = 1;; ++n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    std::string candidate = base + "-" + digits;
    // The insert both tests and reserves the name, so the next call with the same set cannot
    // return it.
    if (taken.insert(candidate).second) return candidate;
  }
}

std::map<Int, ProxyGroup> duplicateGroups(const std::vector<ProxyGroup>& groups, const std::set<Int>& ids,
                                          const TextSet* customProxyNames, const std::function<Int()>& newId) {
  // A copy must not share a name with a reserved policy, a custom proxy or any group, selected or
  // not, so all are collected before the first copy is named. A null proxy set adds nothing.
  std::set<std::string> taken(reservedPolicyNames().begin(), reservedPolicyNames().end());
  if (customProxyNames)
    for (const std::string& n : *customProxyNames) taken.insert(n);
  for (const ProxyGroup& g : groups) taken.insert(g.name);
  std::map<Int, ProxyGroup> out;
  for (const ProxyGroup& g : groups) {
    if (!ids.count(g.id)) continue;
    // Everything but name and id is carried over. With HK and HK-01 both selected, in that order
    // and nothing else in the way, the copies become HK-02 and HK-03, since both strip to HK.
    ProxyGroup copy = g;
    copy.name = freeDuplicateName(g.name, taken);
    copy.id = newId();
    out.emplace(g.id, std::move(copy));
  }
  return out;
}

QString deleteGroupsMessage(const AppLocalizations& t, const std::vector<std::string>& inUse, const QString& otherwise) {
  if (inUse.empty()) return otherwise;
  QStringList names;
  for (const std::string& n : inUse) names << QString::fromStdString(n);
  return t.proxyGroupInUse(names.join(QStringLiteral(", ")));
}

// Going through the groups rather than the selection drops ids whose group is no longer listed.
std::set<Int> visibleSelection(const std::set<Int>& selected, const std::vector<ProxyGroup>& groups) {
  std::set<Int> out;
  for (const ProxyGroup& g : groups)
    if (selected.count(g.id)) out.insert(g.id);
  return out;
}

std::vector<const CustomProxy*> dialedProxiesOf(const std::vector<CustomProxy>& customProxies,
                                                const CustomProfileData& data) {
  std::vector<const CustomProxy*> out;
  const TextSet& named = data.namedProxies();
  for (const CustomProxy& p : customProxies)
    if (named.contains(p.name())) out.push_back(&p);
  return out;
}

DialerChoices dialerChoicesOf(const std::vector<CustomProxy>& customProxies, const CustomProfileData* data,
                              const std::string& proxyName) {
  // With null data the choices come out empty, as there are neither named proxies nor groups to
  // offer.
  static const std::vector<ProxyGroup> noGroups;
  static const TextMap noDialers;
  const std::vector<ProxyGroup>& groups = data ? data->proxyGroups : noGroups;
  // The check is built once for `proxyName` and then asked about each candidate; an empty answer
  // means that dialing through it closes no loop.
  const state::LoopCheck loops = state::dialerLoopsOf(groups, data ? data->dialers : noDialers, proxyName);
  DialerChoices out;
  // The proxy itself is ruled out by name, apart from the loop check.
  if (data)
    for (const CustomProxy* p : dialedProxiesOf(customProxies, *data))
      if (p->name() != proxyName && loops(p->name()).empty()) out.proxies.push_back(p);
  for (const ProxyGroup& g : groups)
    if (loops(g.name).empty()) out.groups.push_back(&g);
  return out;
}

}  // namespace quorvex::custom_profiles
