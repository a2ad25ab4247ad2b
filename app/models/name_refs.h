// Where rules, groups, overrides and profiles refer to rule sets and
// proxies by name, and the rewrites that follow a rename. Pure functions.
#pragma once

#include "app/models/dirar_config.h"
#include "app/models/profile.h"
#include "app/models/profile_overrides.h"
#include "app/models/rules.h"

#include <string>

namespace quorvex {

// Old name -> new name; exact, case-sensitive.
using Renames = TextMap;
using NameSet = OrderedSet<std::string>;

// Rule sets of a RULE-SET rule, or nested "(RULE-SET,name," references.
TextList ruleSetsOf(const Rule& rule);
Rule renamedRuleSets(const Rule& rule, const Renames& renames);

// "rule-set:a,b" keys. The policy form (DNS policy keys) runs to the end
// when no "," follows the prefix; otherwise names stop at the next ":".
TextList ruleSetKeyNames(const std::string& text, bool policyForm);
std::string renamedRuleSetKey(const std::string& text, const Renames& renames, bool policyForm);

// A DNS server address "scheme://host/...#proxy&opt=1": the host of ts,
// tailscale, et and easytier addresses, then the fragment's last bare part.
TextList dnsServerProxies(const std::string& address);
std::string renamedDnsServer(const std::string& address, const Renames& renames);
// A policy value listing addresses; unchanged text when nothing was renamed.
std::string renamedDnsServerList(const std::string& value, const Renames& renames);

NameSet overridesRuleSets(const ProfileOverrides& overrides);
NameSet overridesDnsProxies(const ProfileOverrides& overrides);
std::optional<std::string> overridesNtpProxy(const ProfileOverrides& overrides);
ProfileOverrides renamedOverridesRuleSets(const ProfileOverrides& overrides, const Renames& renames);
ProfileOverrides renamedOverridesProxies(const ProfileOverrides& overrides, const Renames& renames);
ProfileOverrides renamedProxyProviders(const ProfileOverrides& overrides, const Renames& renames);

ProxyGroup renamedGroupProxies(const ProxyGroup& group, const Renames& renames);

// members: each group's member names as they were before the rename.
Profile renamedPicks(const Profile& profile, const Renames& renames, bool groupsRenamed,
                     const OrderedMap<std::string, TextList>& members);

// The candidates still used by groups (members, default selection), rules,
// dialers or the overrides; an empty fallback does not count.
TextList proxyNamesInUse(const TextList& candidates, const NameSet& dialerTargets,
                         const std::vector<ProxyGroup>& groups, const ProfileOverrides& overrides,
                         const NameSet& ruleTargets);

}  // namespace quorvex
