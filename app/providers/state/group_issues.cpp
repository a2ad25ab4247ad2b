/*
 * Finds what is wrong with a proxy group or a rule by looking its names up in the profile's name
 * sets and following groups and dialers round to loops. A group that sits in the profile under a
 * unique name is answered from an analysis kept with the data object; one under edit, or sharing
 * its name, gets a fresh graph in which it replaces its stored version. The checker class weighs
 * the profile with groupWorkOf, then either answers during the call or hands copies to a worker,
 * whose result is dropped once a newer check or a cancel arrives.
 */
#include "app/providers/state/group_issues.h"

#include "app/common/task.h"
#include "app/models/custom_profile.h"
#include "app/models/dirar_config.h"
#include "app/models/name_refs.h"
#include "app/models/rules.h"
#include "app/providers/state/latest_compute.h"
#include "app/providers/state/dialer_loops.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quorvex::state {

namespace {

// Group names may be any of "GLOBAL" but not the built-in policies.
bool isReservedGroupName(const std::string& name) { return isBaseTarget(name); }

// The analysis of a data object's own groups, shared by all stored groups.
struct StoredGroups {
  std::unordered_map<std::string, int> nameCounts;
  // Keyed by name, so groups that share a name have one entry between them; proxyGroupIssues
  // therefore uses this map only where nameCounts is 1.
  MemberMap members;
  TextSet looping;
  // Points into the DialLoops kept with the same data object, not to a copy.
  const OrderedMap<std::string, IssueList>* dialerLoops = nullptr;

  explicit StoredGroups(const CustomProfileData& data) {
    for (const auto& g : data.proxyGroups) {
      ++nameCounts[g.name];
      members.set(g.name, g.proxies.value_or(TextList{}));
    }
    looping = namesOnLoops(members);
    dialerLoops = &dialLoopsIn(data).issues;
  }
};

const StoredGroups& storedGroupsOf(const CustomProfileData& data) {
  return data.analysis<StoredGroups>(CustomProfileData::Analysis::storedGroups, [&] { return StoredGroups(data); });
}

// Decides by address, not by id: an edited copy has the id of its stored group but may differ in
// content, so the shared analysis would not fit it.
bool isStoredGroup(const ProxyGroup& group, const CustomProfileData& data) {
  const auto& list = data.proxyGroups;
  return !list.empty() && &group >= list.data() && &group < list.data() + list.size();
}

// Owns copies, so a worker reads nothing that the loop may change. The group copy lies outside
// data.proxyGroups, hence isStoredGroup is false for it and the check builds its own graph.
struct GroupCheckInput {
  CustomProfileData data;
  ProxyGroup group;
};

IssueList groupIssuesOf(GroupCheckInput input) { return proxyGroupIssues(input.group, input.data); }

}  // namespace

std::optional<TextList> loopFrom(const std::string& start, const MemberMap& members) {
  std::unordered_map<std::string, const TextList*> index;
  for (const auto& [name, list] : members) index.emplace(name, &list);
  auto startIt = index.find(start);
  if (startIt == index.end()) return std::nullopt;
  // Names stay here after their frame is popped: a group that did not lead to start is not
  // searched again, which also ends the search on loops that bypass start.
  std::unordered_set<std::string> visited;
  TextList path{start};
  // One frame per group on the path: its members and the next to look at.
  std::vector<std::pair<const TextList*, std::size_t>> frames{{startIt->second, 0}};
  while (!frames.empty()) {
    auto& [list, next] = frames.back();
    if (next >= list->size()) {
      frames.pop_back();
      path.pop_back();
      continue;
    }
    // The position advances before a frame is pushed, because growing the vector can invalidate
    // the references list and next.
    const std::string& m = (*list)[next++];
    // Tested before the visited set, so reaching start closes the loop. With A: [X, B], B: [A] and
    // no group X, start A skips X, goes to B and returns [A, B, A].
    if (m == start) {
      path.push_back(m);
      return path;
    }
    auto it = index.find(m);
    if (it == index.end()) continue;
    if (visited.insert(m).second) {
      path.push_back(m);
      frames.emplace_back(it->second, 0);
    }
  }
  return std::nullopt;
}

TextSet namesOnLoops(const MemberMap& members) {
  std::unordered_map<std::string, int> number;
  // Numbers follow the map's order, and the loops below count i in that same order, so i is the
  // number of the current name.
  for (const auto& [name, list] : members) number.emplace(name, static_cast<int>(number.size()));
  std::vector<std::vector<int>> adjacency(members.size());
  std::vector<bool> selfLoop(members.size(), false);
  std::size_t i = 0;
  for (const auto& [name, list] : members) {
    for (const auto& m : list) {
      auto it = number.find(m);
      if (it == number.end()) continue;
      adjacency[i].push_back(it->second);
      if (m == name) selfLoop[i] = true;
    }
    ++i;
  }
  const std::vector<int> component = componentsOf(adjacency);
  std::unordered_map<int, int> sizes;
  for (int c : component) ++sizes[c];
  TextSet out;
  i = 0;
  for (const auto& [name, list] : members) {
    // A component of one node is a loop only if the group lists itself. With A: [B], B: [A], C:
    // [C], D: [A] the result is A, B and C; D merely leads into a loop.
    if (sizes[component[i]] > 1 || selfLoop[i]) out.insert(name);
    ++i;
  }
  return out;
}

bool isRuleLineTarget(const CustomProfileData& data, const std::optional<std::string>& target) {
  return target && namesIn(data).isRuleTarget(*target) && target->find(',') == std::string::npos;
}

std::optional<TextList> proxyGroupLoop(const ProxyGroup& group, const std::vector<ProxyGroup>& groups) {
  MemberMap members;
  for (const auto& g : groups) {
    if (g.id != group.id) members.set(g.name, g.proxies.value_or(TextList{}));
  }
  // Entered after the others, so that the list being checked stands for the name even if another
  // group has the same one.
  members.set(group.name, group.proxies.value_or(TextList{}));
  return loopFrom(group.name, members);
}

Int groupWorkOf(const CustomProfileData& data) {
  return data.analysis<Int>(CustomProfileData::Analysis::groupWork, [&] {
    Int work = static_cast<Int>(data.proxyGroups.size());
    // Provider entries in use do not count. Two groups with 10 members and none give 12.
    for (const auto& g : data.proxyGroups) work += g.proxies ? static_cast<Int>(g.proxies->size()) : 0;
    return work;
  });
}

IssueList proxyGroupIssues(const ProxyGroup& group, const CustomProfileData& data) {
  const DataNames& names = namesIn(data);
  const TextList members = group.proxies.value_or(TextList{});
  const TextList providers = group.use.value_or(TextList{});

  bool hasSource = !members.empty() || !providers.empty() || group.includeAllProxies.value_or(false);
  // Including all providers is a source only if some other group uses a provider that exists. The
  // group's own list needs no look here: had it entries, hasSource would already be true, and
  // unknown ones are reported as missing providers.
  if (!hasSource && group.includeAllProviders.value_or(false)) {
    for (const auto& other : data.proxyGroups) {
      if (other.id == group.id || !other.use) continue;
      if (std::any_of(other.use->begin(), other.use->end(),
                      [&](const std::string& p) { return names.proxyProviders.count(p) != 0; })) {
        hasSource = true;
        break;
      }
    }
  }

  TextList missingMembers;
  for (const auto& m : members) {
    if (!names.ruleTargets.count(m) && !names.proxies.count(m)) missingMembers.push_back(m);
  }
  const std::string fallback = group.emptyFallback.value_or("");
  const bool badFallback =
      !fallback.empty() && !isReservedGroupName(fallback) && !names.namedProxies.count(fallback);
  TextList missingProviders;
  for (const auto& p : providers) {
    if (!names.proxyProviders.count(p)) missingProviders.push_back(p);
  }

  const StoredGroups& stored = storedGroupsOf(data);
  std::optional<TextList> loop;
  bool duplicate = false;
  IssueList dialerIssues;
  auto count = stored.nameCounts.find(group.name);
  // With one group of this name, the shared results are surely about this group, and only proxies
  // can still clash with its name. Otherwise loops and duplicates are worked out against the
  // groups with other ids.
  if (isStoredGroup(group, data) && count != stored.nameCounts.end() && count->second == 1) {
    // The set lookup spares a path search for groups that lie on no loop.
    if (stored.looping.contains(group.name)) loop = loopFrom(group.name, stored.members);
    duplicate = names.proxies.count(group.name) != 0;
    if (const IssueList* d = stored.dialerLoops->find(group.name)) dialerIssues = *d;
  } else {
    loop = proxyGroupLoop(group, data.proxyGroups);
    duplicate = names.proxies.count(group.name) ||
                std::any_of(data.proxyGroups.begin(), data.proxyGroups.end(),
                            [&](const ProxyGroup& g) { return g.id != group.id && g.name == group.name; });
    std::vector<ProxyGroup> withThis;
    for (const auto& g : data.proxyGroups)
      if (g.id != group.id) withThis.push_back(g);
    withThis.push_back(group);
    const DialLoops loops(withThis, data.dialers);
    // Copied out, since loops ends with this block.
    if (const IssueList* d = loops.issues.find(group.name)) dialerIssues = *d;
  }

  IssueList out;
  // At most one issue concerns the name: empty comes before reserved, reserved before duplicate.
  if (group.name.empty()) {
    out.push_back(EmptyNameIssue{});
  } else if (isReservedGroupName(group.name)) {
    out.push_back(ReservedNameIssue{group.name});
  } else if (duplicate) {
    out.push_back(DuplicateNameIssue{group.name});
  }
  if (!hasSource) out.push_back(NoProxySourceIssue{});
  if (!missingMembers.empty()) out.push_back(MissingProxiesIssue{missingMembers});
  if (!missingProviders.empty()) out.push_back(MissingProvidersIssue{missingProviders});
  if (loop) out.push_back(GroupLoopIssue{*loop});
  out.insert(out.end(), dialerIssues.begin(), dialerIssues.end());
  if (badFallback) out.push_back(InvalidEmptyFallbackIssue{fallback});
  return out;
}

// Stops at the first finding, in the order payload, rule sets, sub-rule, target. Rule sets named
// inside a rule of another action are looked up as well.
IssueList customRuleIssues(const Rule& rule, const CustomProfileData& data) {
  if (auto error = rule.payloadError()) return {InvalidPayloadIssue{*error}};
  const TextList ruleSets =
      rule.ruleAction == RuleAction::RULE_SET ? TextList{rule.ruleProvider.value_or("")} : ruleSetsOf(rule);
  for (const auto& name : ruleSets) {
    if (!namesIn(data).ruleProviders.count(name)) return {MissingRuleSetIssue{name}};
  }
  if (rule.ruleAction == RuleAction::SUB_RULE) return {MissingSubRuleIssue{rule.subRule.value_or("")}};
  if (isRuleLineTarget(data, rule.ruleTarget)) return {};
  return {MissingTargetIssue{rule.ruleTarget.value_or("")}};
}

struct ProxyGroupIssueCheck::Impl {
  // Its callback captures this Impl and reads onResult only on delivery, so being initialized
  // before onResult does no harm, but the Impl must stay at one address; the owner's unique_ptr
  // sees to that.
  LatestCompute<GroupCheckInput, IssueList> check;
  std::function<void(IssueList)> onResult;
  explicit Impl(std::function<void(IssueList)> f)
      : check(groupIssuesOf, [this](IssueList issues) { onResult(std::move(issues)); }), onResult(std::move(f)) {}
};

ProxyGroupIssueCheck::ProxyGroupIssueCheck(std::function<void(IssueList)> onResult)
    : impl_(std::make_unique<Impl>(std::move(onResult))) {}

ProxyGroupIssueCheck::~ProxyGroupIssueCheck() = default;

void ProxyGroupIssueCheck::check(const CustomProfileData& data, const ProxyGroup& group) {
  // The limit itself counts as large: one group with 1999 members gives 2000 and goes to the
  // worker.
  if (groupWorkOf(data) >= kBackgroundWork) {
    impl_->check.run(GroupCheckInput{data, group});
    return;
  }
  // Without this, a background check begun while the profile was larger could deliver its older
  // issues after the ones handed over here.
  impl_->check.cancel();
  impl_->onResult(proxyGroupIssues(group, data));
}

void ProxyGroupIssueCheck::cancel() { impl_->check.cancel(); }

// Can stay true for a while after cancel(), until the computation already running ends.
bool ProxyGroupIssueCheck::isComputing() const { return impl_->check.isDraining(); }

// Independent of the checker's state: neither a later check nor cancel() drops this result. A
// small profile is checked before the call returns.
Task<IssueList> ProxyGroupIssueCheck::checkOnce(const CustomProfileData& data, const ProxyGroup& group) {
  if (groupWorkOf(data) < kBackgroundWork) return Task<IssueList>::fromValue(proxyGroupIssues(group, data));
  return runInWorker([input = GroupCheckInput{data, group}]() mutable { return groupIssuesOf(std::move(input)); });
}

}  // namespace quorvex::state
