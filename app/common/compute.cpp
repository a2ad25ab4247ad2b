#include "app/common/compute.h"

#include "app/common/text_helpers.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quorvex {

namespace {

const std::string& storedSelection(const TextMap& selectedMap, const std::string& group) {
  static const std::string empty;
  const std::string* s = selectedMap.find(group);
  return s ? *s : empty;
}

int delayClass(std::int64_t delay) {
  if (delay > 0) return 0;
  if (delay == 0) return 1;
  if (delay == -1) return 2;
  return 3;
}

std::vector<Proxy> sortOfName(const std::vector<Proxy>& proxies) {
  std::vector<std::pair<QString, std::size_t>> keys;
  keys.reserve(proxies.size());
  for (std::size_t i = 0; i < proxies.size(); ++i) keys.emplace_back(QString::fromStdString(proxies[i].name), i);
  // QString orders by UTF-16 code unit, case-sensitively.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Proxy> out;
  out.reserve(proxies.size());
  for (const auto& k : keys) out.push_back(proxies[k.second]);
  return out;
}

std::vector<Proxy> sortOfDelay(const GroupList& groups, const std::vector<Proxy>& proxies, const DelayMap& delayMap,
                               const TextMap& selectedMap, const std::string& testUrl) {
  std::vector<std::pair<DelayState, std::size_t>> keys;
  keys.reserve(proxies.size());
  for (std::size_t i = 0; i < proxies.size(); ++i)
    keys.emplace_back(computeProxyDelayState(delayMap, groups, proxies[i].name, selectedMap, testUrl), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) {
    const DelayState& a = x.first;
    const DelayState& b = y.first;
    const int ca = delayClass(a.delay), cb = delayClass(b.delay);
    if (ca != cb) return ca < cb;
    if (a.delay != b.delay) return a.delay < b.delay;
    return a.group && !b.group;
  });
  std::vector<Proxy> out;
  out.reserve(proxies.size());
  for (const auto& k : keys) out.push_back(proxies[k.second]);
  return out;
}

bool alwaysKeptType(const std::string& type) {
  static const std::unordered_set<std::string> kept = {"Reject", "RejectDrop", "Pass",   "PassRule",
                                                       "Rematch", "Compatible", "Dns"};
  return kept.count(type) != 0;
}

}  // namespace

std::optional<std::int64_t> delayOf(const DelayMap& delayMap, const std::string& url, const std::string& name) {
  const auto byUrl = delayMap.find(url);
  if (byUrl == delayMap.end()) return std::nullopt;
  const auto entry = byUrl->second.find(name);
  if (entry == byUrl->second.end()) return std::nullopt;
  return entry->second;
}

std::vector<Group> buildGroups(const ComputeGroupsState& state) {
  if (state.proxiesData.proxies.empty()) return {};
  const GroupList groups(buildGroups(state.proxiesData));
  return computeSort(state.defaultTestUrl, state.delayMap, groups, state.selectedMap, state.sortType);
}

Task<std::vector<Group>> toGroupsTask(ComputeGroupsState state) {
  auto shared = std::make_shared<const ComputeGroupsState>(std::move(state));
  auto work = [shared] { return buildGroups(*shared); };
  return runInWorker(std::move(work));
}

std::vector<Group> computeSort(const std::string& defaultTestUrl, const DelayMap& delayMap, const GroupList& groups,
                               const TextMap& selectedMap, ProxiesSortType sortType) {
  std::vector<Group> out;
  out.reserve(groups.items().size());
  for (const Group& group : groups.items()) {
    switch (sortType) {
      case ProxiesSortType::none:
        out.push_back(group);
        break;
      case ProxiesSortType::name: {
        Group sorted = group;
        sorted.all = sortOfName(group.all);
        out.push_back(std::move(sorted));
        break;
      }
      case ProxiesSortType::delay: {
        const std::string testUrl = takeFirstValid(group.testUrl, {defaultTestUrl});
        Group sorted = group;
        sorted.all = sortOfDelay(groups, group.all, delayMap, selectedMap, testUrl);
        out.push_back(std::move(sorted));
        break;
      }
    }
  }
  return out;
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const GroupList& groups, const std::string& proxyName,
                                  const TextMap& selectedMap, const std::string& testUrl) {
  const SelectedProxyState walk = computeRealSelectedProxyState(proxyName, groups, selectedMap);
  const std::string url = takeFirstValid(walk.testUrl, {testUrl});
  return DelayState{delayOf(delayMap, url, walk.proxyName).value_or(0), walk.group};
}

SelectedProxyState computeRealSelectedProxyState(const std::string& name, const GroupList& groups,
                                                 const TextMap& selectedMap) {
  return getRealSelectedProxyState(SelectedProxyState{name, false, std::nullopt}, groups, selectedMap);
}

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& from, const GroupList& groups,
                                             const TextMap& selectedMap) {
  SelectedProxyState state = from;
  std::unordered_set<std::string> seen;
  while (true) {
    if (state.proxyName.empty()) return state;
    state.group = true;
    const Group* group = groups.getGroup(state.proxyName);
    if (!group) return state;
    // A group met twice closes a cycle of selections: the walk ends there.
    if (!seen.insert(group->name).second) return state;
    const std::string next = group->getCurrentSelectedName(storedSelection(selectedMap, state.proxyName));
    if (next.empty()) return state;
    state = SelectedProxyState{next, true, group->testUrl};
  }
}

std::vector<Group> computeHideTimeout(const GroupList& allGroups, const std::string& testUrl,
                                      const DelayMap& delayMap, const std::vector<Group>& groupsToShow,
                                      const TextMap& selectedMap) {
  std::unordered_map<std::string, std::string> typeOf;
  for (const Group& g : allGroups.items())
    for (const Proxy& p : g.all) typeOf[p.name] = p.type;

  std::unordered_map<std::string, SelectedProxyState> walks;
  auto walkOf = [&](const std::string& name) -> const SelectedProxyState& {
    auto it = walks.find(name);
    if (it == walks.end()) it = walks.emplace(name, computeRealSelectedProxyState(name, allGroups, selectedMap)).first;
    return it->second;
  };

  std::vector<Group> out;
  out.reserve(groupsToShow.size());
  for (const Group& group : groupsToShow) {
    const std::string groupUrl = takeFirstValid(group.testUrl, {testUrl});
    const Group* source = allGroups.getGroup(group.name);
    const std::string selection =
        (source ? *source : group).getCurrentSelectedName(storedSelection(selectedMap, group.name));
    std::vector<Proxy> kept;
    for (const Proxy& member : group.all) {
      bool keep = member.name == selection || allGroups.getGroup(member.name) != nullptr;
      if (!keep) {
        const SelectedProxyState& walk = walkOf(member.name);
        const auto type = typeOf.find(walk.proxyName);
        if (type != typeOf.end() && alwaysKeptType(type->second)) {
          keep = true;
        } else {
          const auto value = delayOf(delayMap, takeFirstValid(walk.testUrl, {groupUrl}), walk.proxyName);
          keep = !value || *value > 0;
        }
      }
      if (keep) kept.push_back(member);
    }
    if (kept.empty()) {
      out.push_back(group);
    } else {
      Group shown = group;
      shown.all = std::move(kept);
      out.push_back(std::move(shown));
    }
  }
  return out;
}

std::string delayTestKey(const std::string& testUrl, const std::string& proxyName) {
  std::string key;
  key.reserve(testUrl.size() + 1 + proxyName.size());
  key += testUrl;
  key += '\0';
  key += proxyName;
  return key;
}

}  // namespace quorvex
