// What the custom profile editor decides without a window: whether a new
// profile may be dropped again, the overview's figures and texts, the free
// name of a duplicated group and the dialer picker's choices.
#pragma once

#include "app/models/custom_profile.h"
#include "app/models/profile.h"
#include "app/models/rules.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
class AppLocalizations;
struct CustomProxy;
}  // namespace quorvex

namespace quorvex::state {
struct ReferencedProviders;
}

namespace quorvex::custom_profiles {

// ---- the life of a new profile ----

// What the editor compares when it leaves: the record, the custom data and
// the rules (none while loading), read at one moment.
struct EditorInputs {
  std::optional<Profile> profile;
  std::optional<CustomProfileData> data;
  std::optional<std::vector<Rule>> rules;
  bool operator==(const EditorInputs&) const = default;
};

struct TouchState {
  bool ready = false;
  // A running import writes groups, rules and providers for the profile.
  bool importing = false;
  const Profile* profile = nullptr;
  std::string initialLabel;
  std::optional<std::size_t> groupCount;  // none while loading
  std::optional<std::size_t> ruleCount;
};
bool isUntouched(const TouchState& state);

struct EmptyState {
  const Profile* profile = nullptr;
  std::optional<std::size_t> groupCount;
  std::optional<std::size_t> ruleCount;
  std::optional<std::size_t> dialerCount;
};
bool isEmpty(const EmptyState& state);

// ---- overview ----

struct SectionStatus {
  bool dns = true;
  bool ntp = false;
  bool sniffer = false;
  Int tunSettings = 0;
  bool operator==(const SectionStatus&) const = default;
};
SectionStatus sectionStatusOf(const ProfileOverrides& overrides);

struct IssueCounts {
  Int groups = 0;
  Int rules = 0;
  Int dialers = 0;
  Int dns = 0;
  Int ntp = 0;
  Int total() const { return groups + rules + dialers + dns + ntp; }
  bool operator==(const IssueCounts&) const = default;
};
IssueCounts issueCountsOf(const CustomProfileIssues& issues);

// Assignments whose proxy some group lists; 0 while the data is absent.
Int dialerCountOf(const CustomProfileData* data);
// Referenced names the data does not know; 0 while the data is absent.
Int missingProvidersOf(const state::ReferencedProviders& referenced, const CustomProfileData* data);
// How many of dialers, NTP, sniffer and TUN differ from their defaults.
Int sectionsInEffectOf(const SectionStatus& status, Int dialerCount);

// "10", "2 / 10" with issues, "" for an absent count.
QString countText(std::optional<Int> count, Int issues);
QString enabledText(const AppLocalizations& t, bool on);
QString moreText(const AppLocalizations& t, Int inEffect);
QString dialerCountText(const AppLocalizations& t, Int count);
QString tunText(const AppLocalizations& t, Int settings);

// ---- import ----

// The note after an import; none when nothing was dropped.
std::optional<QString> importNote(const AppLocalizations& t, Int droppedSubRules);

// ---- groups ----

// The names a policy already means.
const std::vector<std::string>& reservedPolicyNames();
// The name without a trailing "-NN" (two digits or more).
std::string duplicateBaseName(const std::string& name);
// base + "-NN" with the first free n (two digits at least); taken by it.
std::string freeDuplicateName(const std::string& name, std::set<std::string>& taken);
// For each group whose id is given, in list order: its copy under a free
// name and a new id, keyed by the source id.
std::map<Int, ProxyGroup> duplicateGroups(const std::vector<ProxyGroup>& groups, const std::set<Int>& ids,
                                          const TextSet* customProxyNames, const std::function<Int()>& newId);
// The delete question: `inUse` names it when the profile still uses any.
QString deleteGroupsMessage(const AppLocalizations& t, const std::vector<std::string>& inUse, const QString& otherwise);
// The visible selection: selected ids still listed.
std::set<Int> visibleSelection(const std::set<Int>& selected, const std::vector<ProxyGroup>& groups);

// ---- dialers ----

struct DialerChoices {
  std::vector<const CustomProxy*> proxies;
  std::vector<const ProxyGroup*> groups;
};
// What proxy `proxyName` may dial through without closing a loop: the
// named custom proxies and the groups, in their orders.
DialerChoices dialerChoicesOf(const std::vector<CustomProxy>& customProxies, const CustomProfileData* data,
                              const std::string& proxyName);
// The custom proxies the page lists: those some group names.
std::vector<const CustomProxy*> dialedProxiesOf(const std::vector<CustomProxy>& customProxies,
                                                const CustomProfileData& data);

}  // namespace quorvex::custom_profiles
