#include "app/providers/state/proxies_view.h"

#include "app/common/compute.h"
#include "app/common/text_helpers.h"
#include "app/models/view_states.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

#include <unordered_map>

namespace quorvex::state {

namespace {

template <class T, class F>
std::unique_ptr<Provider<T>> viewCell(std::string name, F build) {
  return std::make_unique<Provider<T>>(std::move(name), std::move(build), /*keepAlive=*/false);
}

std::string optionalText(const std::optional<std::string>& s) { return s ? *s : "null"; }
std::string delayKeyText(const DelayKey& k) { return "(" + k.proxyName + ", " + optionalText(k.testUrl) + ")"; }

// A group as the lists show it: its selection (and its members') blanked.
Group withoutSelection(const Group& g) {
  Group out = g;
  out.now = "";
  const bool anySelected =
      std::any_of(g.all.begin(), g.all.end(), [](const Proxy& p) { return p.now && !p.now->empty(); });
  if (anySelected) {
    for (auto& p : out.all) {
      if (p.now && !p.now->empty()) {
        Proxy blank;
        blank.name = p.name;
        blank.type = p.type;
        blank.providerName = p.providerName;
        blank.now = "";
        p = std::move(blank);
      }
    }
  }
  return out;
}

// Runs inside the caller's build, so its watches belong to the caller.
GroupsState hideTimeoutProxies(Ref& ref, GroupsState shown) {
  const bool hide = ref.watchSelect(proxiesStyleSettingProvider, [](const ProxiesStyleProps& s) { return s.hideTimeoutProxies; });
  if (!hide) return shown;
  const GroupListValue& all = ref.watch(groupsProvider);
  const FrozenDelays& delays = ref.watch(delaysAtLastTestBatchProvider);
  const TextMap& selected = ref.watch(selectedMapProvider);
  const std::string& testUrl = ref.watch(realTestUrlProvider(std::nullopt));
  GroupsState out;
  out.value = computeHideTimeout(GroupList(*all), testUrl, *delays, shown.value, selected);
  return out;
}

// The end of the selection chain and the test URL a delay is kept under.
std::pair<std::string, std::string> effectiveDelayKey(Ref& ref, const DelayKey& key) {
  const std::string url = ref.watch(realTestUrlProvider(key.testUrl));
  const SelectedProxyState s = ref.watch(realSelectedProxyStateProvider(key.proxyName));
  const std::string effective = s.testUrl && !s.testUrl->empty() ? *s.testUrl : url;
  return {effective, s.proxyName};
}

}  // namespace

const Provider<GroupsState> currentGroupsStateProvider(
    "currentGroupsStateProvider",
    [](Ref& ref) {
      const Mode mode = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) { return p.mode; });
      const GroupListValue& groups = ref.watch(groupsProvider);
      GroupsState out;
      if (mode == Mode::direct || !groups) return out;
      for (const auto& g : *groups) {
        if (mode == Mode::rule && g.hidden != false) continue;
        out.value.push_back(withoutSelection(g));
      }
      return out;
    },
    false);

const Provider<GroupsState> visibleGroupsStateProvider(
    "visibleGroupsStateProvider",
    [](Ref& ref) { return hideTimeoutProxies(ref, ref.watch(currentGroupsStateProvider)); }, false);

const Family<std::string, Provider<GroupsState>> filterGroupsStateProvider(
    "filterGroupsStateProvider", [](std::string name, const std::string& text) {
      return viewCell<GroupsState>(std::move(name), [text](Ref& ref) {
        const SearchQuery query(text);
        if (!query.isNotEmpty()) return ref.watch(visibleGroupsStateProvider);
        const GroupsState& current = ref.watch(currentGroupsStateProvider);
        // Each distinct member is matched once per computation.
        std::unordered_map<std::string, bool> matched;
        GroupsState filtered;
        for (const auto& g : current.value) {
          Group kept = g;
          kept.all.clear();
          for (const auto& p : g.all) {
            const std::string key = p.name + '\0' + p.type + '\0' + p.providerName.value_or("") + '\0' + p.now.value_or("");
            auto it = matched.find(key);
            if (it == matched.end()) {
              OptionalTexts fields;
              for (auto& f : p.searchFields()) fields.push_back(std::move(f));
              it = matched.emplace(key, query.matchesText(SearchQuery::textOf(fields))).first;
            }
            if (it->second) kept.all.push_back(p);
          }
          if (!kept.all.empty()) filtered.value.push_back(std::move(kept));
        }
        return hideTimeoutProxies(ref, std::move(filtered));
      });
    });

const Provider<FrozenDelays> delaysAtLastTestBatchProvider(
    "delaysAtLastTestBatchProvider",
    [](Ref& ref) {
      ref.watch(sortNumProvider);
      Container* container = &ref.container();
      // Clearing the delays shows everything again at once.
      auto sub = std::make_shared<Subscription>(container->listen(
          delayDataSourceProvider, [container](const DelayData* previous, const DelayData& next) {
            const bool wasEmpty = previous && (!*previous || (*previous)->empty());
            if ((!next || next->empty()) && !wasEmpty) container->invalidate(delaysAtLastTestBatchProvider);
          }));
      ref.onDispose([sub] { sub->reset(); });
      const DelayData& now = ref.read(delayDataSourceProvider);
      return std::make_shared<const DelayMap>(now ? *now : DelayMap{});
    },
    false);

const Provider<ProxiesListState> proxiesListStateProvider(
    "proxiesListStateProvider",
    [](Ref& ref) {
      const std::string text = ref.watch(queryProvider(QueryTag::proxies));
      ProxiesListState s;
      s.groups = ref.watch(filterGroupsStateProvider(text)).value;
      s.currentUnfoldSet = ref.watch(unfoldSetProvider);
      s.proxyCardType = ref.watchSelect(proxiesStyleSettingProvider, [](const ProxiesStyleProps& p) { return p.cardType; });
      return s;
    },
    false);

const Provider<ProxiesTabState> proxiesTabStateProvider(
    "proxiesTabStateProvider",
    [](Ref& ref) {
      const std::string text = ref.watch(queryProvider(QueryTag::proxies));
      ProxiesTabState s;
      s.groups = ref.watch(filterGroupsStateProvider(text)).value;
      s.currentGroupName = ref.watchSelect(currentProfileProvider, [](const std::optional<Profile>& p) {
        return p ? p->currentGroupName : std::nullopt;
      });
      s.proxyCardType = ref.watchSelect(proxiesStyleSettingProvider, [](const ProxiesStyleProps& p) { return p.cardType; });
      return s;
    },
    false);

const Provider<ProxiesTabControllerState> proxiesTabControllerStateProvider(
    "proxiesTabControllerStateProvider",
    [](Ref& ref) {
      return ref.watchSelect(proxiesTabStateProvider, [](const ProxiesTabState& t) {
        ProxiesTabControllerState s;
        for (const auto& g : t.groups) s.groupNames.push_back(g.name);
        s.currentGroupName = t.currentGroupName;
        return s;
      });
    },
    false);

const Provider<TextMap> selectedMapProvider(
    "selectedMapProvider",
    [](Ref& ref) {
      return ref.watchSelect(currentProfileProvider, [](const std::optional<Profile>& p) { return p ? p->selectedMap : TextMap{}; });
    },
    false);

const Provider<TextSet> unfoldSetProvider(
    "unfoldSetProvider",
    [](Ref& ref) {
      return ref.watchSelect(currentProfileProvider, [](const std::optional<Profile>& p) { return p ? p->unfoldSet : TextSet{}; });
    },
    false);

const Family<std::string, Provider<std::optional<std::string>>> proxyNameProvider(
    "proxyNameProvider", [](std::string name, const std::string& group) {
      return viewCell<std::optional<std::string>>(std::move(name), [group](Ref& ref) {
        return ref.watchSelect(selectedMapProvider, [group](const TextMap& m) -> std::optional<std::string> {
          const std::string* v = m.find(group);
          return v ? std::optional<std::string>(*v) : std::nullopt;
        });
      });
    });

const Family<std::string, Provider<std::optional<std::string>>> selectedProxyNameProvider(
    "selectedProxyNameProvider", [](std::string name, const std::string& groupName) {
      return viewCell<std::optional<std::string>>(std::move(name), [groupName](Ref& ref) -> std::optional<std::string> {
        const std::optional<std::string> stored = ref.watch(proxyNameProvider(groupName));
        const std::optional<Group> group = ref.watchSelect(groupsProvider, [groupName](const GroupListValue& list) {
          std::optional<Group> last;
          if (list)
            for (const auto& g : *list)
              if (g.name == groupName) last = g;
          return last;
        });
        if (!group) return std::nullopt;
        return group->getCurrentSelectedName(stored.value_or(""));
      });
    });

const Family<std::string, Provider<SelectedProxyState>> realSelectedProxyStateProvider(
    "realSelectedProxyStateProvider", [](std::string name, const std::string& proxyName) {
      return viewCell<SelectedProxyState>(std::move(name), [proxyName](Ref& ref) {
        const GroupListValue& groups = ref.watch(groupsProvider);
        const TextMap& selected = ref.watch(selectedMapProvider);
        return computeRealSelectedProxyState(proxyName, GroupList(groups ? *groups : std::vector<Group>{}), selected);
      });
    });

const Family<std::optional<std::string>, Provider<std::string>> realTestUrlProvider(
    "realTestUrlProvider",
    [](std::string name, const std::optional<std::string>& url) {
      return viewCell<std::string>(std::move(name), [url](Ref& ref) {
        const std::string appUrl = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) { return p.testUrl; });
        return takeFirstValid(url, {appUrl});
      });
    },
    optionalText);

const Family<DelayKey, Provider<std::optional<Int>>> delayProvider(
    "delayProvider",
    [](std::string name, const DelayKey& key) {
      return viewCell<std::optional<Int>>(std::move(name), [key](Ref& ref) {
        const auto [url, proxy] = effectiveDelayKey(ref, key);
        return ref.watchSelect(delayDataSourceProvider, [url = url, proxy = proxy](const DelayData& d) {
          return d ? delayOf(*d, url, proxy) : std::nullopt;
        });
      });
    },
    delayKeyText);

const Family<DelayKey, Provider<std::optional<DelayTestPhase>>> delayTestPhaseProvider(
    "delayTestPhaseProvider",
    [](std::string name, const DelayKey& key) {
      return viewCell<std::optional<DelayTestPhase>>(std::move(name), [key](Ref& ref) {
        const auto [url, proxy] = effectiveDelayKey(ref, key);
        const std::string testKey = delayTestKey(url, proxy);
        return ref.watchSelect(pendingDelayTestsProvider, [testKey](const DelayPhaseMap& m) -> std::optional<DelayTestPhase> {
          if (!m) return std::nullopt;
          auto it = m->find(testKey);
          return it == m->end() ? std::nullopt : std::optional<DelayTestPhase>(it->second);
        });
      });
    },
    delayKeyText);

const Provider<bool> currentGroupDelayTestingProvider(
    "currentGroupDelayTestingProvider",
    [](Ref& ref) {
      const auto current = ref.watchSelect(proxiesTabControllerStateProvider,
                                           [](const ProxiesTabControllerState& s) { return s.currentGroupName; });
      return ref.watchSelect(delayTestingGroupsProvider, [current](const GroupNameSet& set) {
        return current && set && set->count(*current) != 0;
      });
    },
    false);

const Provider<GroupsResort> needUpdateGroupsProvider(
    "needUpdateGroupsProvider",
    [](Ref& ref) {
      GroupsResort r;
      r.isProxies = ref.watchSelect(currentPageLabelProvider, [](PageLabel l) { return l == PageLabel::proxies; });
      r.sortNum = ref.watch(sortNumProvider);
      r.sortType = ref.watchSelect(proxiesStyleSettingProvider, [](const ProxiesStyleProps& p) { return p.sortType; });
      return r;
    },
    false);

const Provider<ProxyState> proxyStateProvider(
    "proxyStateProvider",
    [](Ref& ref) {
      const bool suspended = ref.watch(suspendProvider);
      const bool running = ref.watchSelect(runTimeProvider, [](const std::optional<Int>& t) { return t.has_value(); });
      const SystemProxySelectorState sel = ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) {
        SystemProxySelectorState s;
        s.systemProxy = n.systemProxy;
        s.bypassDomain = n.bypassDomain;
        return s;
      });
      ProxyState s;
      s.isStart = ProxyState::runningFor(running, suspended);
      s.systemProxy = sel.systemProxy;
      s.bassDomain = sel.bypassDomain;
      // The port the core listens on, once it does: a setting it refused
      // never reaches the system proxy.
      const Int setting = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) { return p.mixedPort; });
      const std::optional<Int> listening = ref.watchSelect(
          runningVpnOptionsProvider, [](const std::optional<VpnOptions>& o) { return o ? std::optional<Int>(o->port) : std::nullopt; });
      s.port = listening.value_or(setting);
      return s;
    },
    false);

}  // namespace quorvex::state
