/*
 * Finds dialers that lead back to their own proxy, over a graph in which groups point at members
 * and dialed proxies at targets. DialLoops examines all dialers of a profile at once, by
 * condensing cycles into components and passing bit sets between them. DialerGraph::loopsOf
 * instead answers for one proxy and any candidate target. appProxiesPayload uses the first to
 * leave looping dialers out of what it builds.
 */
#include "app/providers/state/dialer_graph.h"

#include "app/common/common_print.h"
#include "app/models/custom_profile.h"
#include "app/models/custom_proxy.h"
#include "app/models/dirar_config.h"
#include "app/models/enums.h"
#include "app/providers/state/dialer_loops.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quorvex::state {

namespace {

// An empty filter counts as no filter; any non-empty one means the group may not take in every
// proxy, so it is not treated as doing so.
bool takesInEveryProxy(const ProxyGroup& g) {
  auto empty = [](const std::optional<std::string>& s) { return !s || s->empty(); };
  return g.includeAllProxies.value_or(false) && empty(g.filter) && empty(g.excludeFilter) && empty(g.excludeType);
}

// Insertion-ordered name -> list, with a hash index beside it.
struct NameLists {
  // Entries are never removed, so the positions held in index stay valid.
  std::vector<std::pair<std::string, std::vector<std::string>>> entries;
  std::unordered_map<std::string, std::size_t> index;

  // Replaces an entry of the same name in its place.
  void set(const std::string& name, std::vector<std::string> list) {
    auto [it, added] = index.emplace(name, entries.size());
    if (added) {
      entries.emplace_back(name, std::move(list));
    } else {
      entries[it->second].second = std::move(list);
    }
  }
  // Creates an empty list for an unknown name. The reference holds only until another entry is
  // added, which may move the entries.
  std::vector<std::string>& at(const std::string& name) {
    auto [it, added] = index.emplace(name, entries.size());
    if (added) entries.emplace_back(name, std::vector<std::string>{});
    return entries[it->second].second;
  }
  const std::vector<std::string>* find(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &entries[it->second].second;
  }
};

// The graph of one profile: groups point at their members, a dialed proxy
// at its dialer target.
struct DialerGraph {
  // Names that some group lists explicitly; only these can have a dialer in the graph.
  std::unordered_set<std::string> members;
  std::vector<std::pair<std::string, std::string>> dialers;
  std::unordered_set<std::string> dialed;
  NameLists edges;
  std::unordered_set<std::string> groups;
  // Each group name once, by first appearance; the order in which DialLoops reports.
  std::vector<std::string> groupOrder;
  std::vector<std::string> takeAllGroups;
  NameLists reverse;

  DialerGraph(const std::vector<ProxyGroup>& groupList, const TextMap& dialerMap) {
    for (const auto& g : groupList) {
      if (g.proxies)
        for (const auto& m : *g.proxies) members.insert(m);
    }
    for (const auto& [proxy, target] : dialerMap) {
      if (!members.count(proxy)) continue;
      dialers.emplace_back(proxy, target);
      dialed.insert(proxy);
    }
    // Proxies are entered before groups, so a group with the same name as a dialed proxy replaces
    // that proxy's edge.
    for (const auto& [proxy, target] : dialers) edges.set(proxy, {target});
    std::vector<std::string> takeAllOrder;
    std::unordered_set<std::string> takeAll;
    for (const auto& g : groupList) {
      std::vector<std::string> list = g.proxies ? *g.proxies : std::vector<std::string>{};
      const bool all = takesInEveryProxy(g);
      // Only dialed proxies are added: they are the ones with a dialer edge to follow. They go
      // after the listed members.
      if (all)
        for (const auto& d : dialers) list.push_back(d.first);
      edges.set(g.name, std::move(list));
      if (groups.insert(g.name).second) groupOrder.push_back(g.name);
      // The last group of a name decides.
      if (all) {
        if (takeAll.insert(g.name).second) takeAllOrder.push_back(g.name);
      } else if (takeAll.erase(g.name)) {
        takeAllOrder.erase(std::find(takeAllOrder.begin(), takeAllOrder.end(), g.name));
      }
    }
    takeAllGroups = std::move(takeAllOrder);
    // Built last, once the edges are final, since replaced lists must not leave reverse edges
    // behind.
    for (const auto& [name, targets] : edges.entries)
      for (const auto& t : targets) reverse.at(t).push_back(name);
  }

  bool isTakeAll(const std::string& name) const {
    return std::find(takeAllGroups.begin(), takeAllGroups.end(), name) != takeAllGroups.end();
  }

  // What would lie on a loop if `name` dialed through a target.
  static LoopCheck loopsOf(std::shared_ptr<const DialerGraph> graph, const std::string& name) {
    if (!graph->members.count(name)) return [](const std::string&) { return TextSet{}; };
    const bool isGroup = graph->groups.count(name) != 0;
    const bool undialed = !graph->dialed.count(name);
    // Names from which the proxy can be reached; an undialed proxy would be
    // taken in by the take-all groups once it has a dialer.
    auto ancestors = std::make_shared<std::unordered_set<std::string>>();
    std::vector<std::string> work;
    if (const auto* r = graph->reverse.find(name)) work = *r;
    if (undialed) work.insert(work.end(), graph->takeAllGroups.begin(), graph->takeAllGroups.end());
    while (!work.empty()) {
      std::string item = std::move(work.back());
      work.pop_back();
      // The proxy is not its own ancestor, so the forward walk stops there instead of following
      // its present dialer, which the candidate target would replace. A group of that name is kept
      // because its members still count.
      if (item == name && !isGroup) continue;
      if (!ancestors->insert(item).second) continue;
      if (const auto* r = graph->reverse.find(item)) work.insert(work.end(), r->begin(), r->end());
    }
    return [graph, name, undialed, ancestors](const std::string& target) {
      if (target == name) return TextSet{name};
      TextSet out;
      std::unordered_set<std::string> seen;
      // Depth first in the order a recursive walk would take: children are
      // pushed in reverse and checked when popped.
      std::vector<std::string> stack{target};
      while (!stack.empty()) {
        std::string n = std::move(stack.back());
        stack.pop_back();
        // A name that cannot reach the proxy lies on no loop through it, so its whole branch is
        // cut; seen keeps cycles from running forever.
        if (!ancestors->count(n) || seen.count(n)) continue;
        seen.insert(n);
        out.insert(n);
        // Pushed before the listed members and so popped after them, which is where the graph
        // would place the proxy once it had a dialer.
        if (undialed && graph->isTakeAll(n)) stack.push_back(name);
        if (const auto* e = graph->edges.find(n))
          for (auto it = e->rbegin(); it != e->rend(); ++it) stack.push_back(*it);
      }
      return out;
    };
  }
};

using PairBits = std::vector<std::uint32_t>;

// Bit j stands for the dialer pair at index j: pair 37 is bit 5 of word 1. Callers must keep j
// within the size chosen for the words.
bool hasBit(const PairBits& bits, std::size_t j) { return (bits[j / 32] >> (j % 32)) & 1u; }
void setBit(PairBits& bits, std::size_t j) { bits[j / 32] |= 1u << (j % 32); }
void orInto(PairBits& into, const PairBits& from) {
  for (std::size_t i = 0; i < into.size(); ++i) into[i] |= from[i];
}

}  // namespace

// Tarjan's strongly connected components, with an explicit stack so that long chains do not deepen
// the call stack. Successors must be valid node indexes. A component is numbered only after all
// those it leads to, so an edge between components goes from a higher number to a lower one, and
// DialLoops depends on that. For edges 0→1, 1→2, 2→1, nodes 1 and 2 get component 0 and node 0
// gets component 1.
std::vector<int> componentsOf(const std::vector<std::vector<int>>& adjacency) {
  const std::size_t n = adjacency.size();
  std::vector<int> visit(n, -1), low(n, 0), component(n, -1);
  std::vector<int> stack;
  int visitCounter = 0, componentCounter = 0;
  // One frame per node being connected: the node and its next successor.
  std::vector<std::pair<int, std::size_t>> frames;
  for (std::size_t start = 0; start < n; ++start) {
    if (visit[start] != -1) continue;
    auto enter = [&](int v) {
      visit[v] = low[v] = visitCounter++;
      stack.push_back(v);
      frames.emplace_back(v, 0);
    };
    enter(static_cast<int>(start));
    while (!frames.empty()) {
      auto& [v, next] = frames.back();
      const auto& successors = adjacency[v];
      if (next < successors.size()) {
        const int w = successors[next++];
        if (visit[w] == -1) {
          // Visited but without a component means w is still on the stack, so v can belong to the
          // same component.
          enter(w);  // `v` and `next` may dangle now; the frame is re-read next round
        } else if (component[w] == -1) {
          low[v] = std::min(low[v], visit[w]);
        }
        continue;
      }
      // Copied because v refers into the frame that is popped below.
      const int done = v;
      // No node under this one reaches anything earlier, so everything above it on the stack forms
      // one component.
      if (low[done] == visit[done]) {
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = componentCounter;
        } while (w != done);
        ++componentCounter;
      }
      frames.pop_back();
      if (!frames.empty()) {
        // The step a recursive version would take on return: the parent learns how far back its
        // child could reach.
        const int parent = frames.back().first;
        low[parent] = std::min(low[parent], low[done]);
      }
    }
  }
  return component;
}

// For each component, reach holds the dialers whose proxy it can get to, and back holds those
// whose target leads to it. A group with both bits for a dialer lies between that target and that
// proxy, hence on the loop. Sets per component let all dialers be followed in two passes instead
// of one walk each.
DialLoops::DialLoops(const std::vector<ProxyGroup>& groups, const TextMap& dialerMap) {
  if (dialerMap.empty()) return;
  const DialerGraph graph(groups, dialerMap);
  const auto& pairs = graph.dialers;
  if (pairs.empty()) return;

  std::unordered_map<std::string, int> number;
  auto numberOf = [&](const std::string& name) {
    auto [it, added] = number.emplace(name, static_cast<int>(number.size()));
    return it->second;
  };
  std::vector<std::vector<int>> adjacency;
  for (const auto& [name, targets] : graph.edges.entries) {
    const int from = numberOf(name);
    std::vector<int> out;
    out.reserve(targets.size());
    for (const auto& t : targets) out.push_back(numberOf(t));
    // Numbering the targets may have added names, so the table grows before the list is stored;
    // names without edges keep an empty list.
    if (adjacency.size() < number.size()) adjacency.resize(number.size());
    adjacency[from] = std::move(out);
  }
  adjacency.resize(number.size());

  const std::vector<int> component = componentsOf(adjacency);
  int count = 0;
  for (int c : component) count = std::max(count, c + 1);
  std::vector<std::vector<int>> nodesOf(count);
  for (std::size_t v = 0; v < component.size(); ++v) nodesOf[component[v]].push_back(static_cast<int>(v));

  // Rounded up to whole words: 33 pairs need 2.
  const std::size_t words = (pairs.size() + 31) / 32;
  std::vector<PairBits> reach(count, PairBits(words, 0)), back(count, PairBits(words, 0));
  auto numbered = [&](const std::string& name) -> int {
    auto it = number.find(name);
    return it == number.end() ? -1 : it->second;
  };
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const auto& [proxy, target] = pairs[j];
    setBit(reach[component[numbered(proxy)]], j);
    // This is -1 when a group of the proxy's name replaced its edge and nothing else in the graph
    // names the target.
    const int t = numbered(target);
    // A proxy that dials itself is left out of back and handled separately in the loops below.
    if (target != proxy && t >= 0) setBit(back[component[t]], j);
  }
  // Ascending order, so the components this one leads to are already complete when merged.
  for (int c = 0; c < count; ++c) {
    for (int v : nodesOf[c])
      for (int w : adjacency[v])
        if (component[w] != c) orInto(reach[c], reach[component[w]]);
  }
  // Descending order, because back flows along the edges: every predecessor has a higher number
  // and is finished first.
  for (int c = count - 1; c >= 0; --c) {
    for (int v : nodesOf[c])
      for (int w : adjacency[v])
        if (component[w] != c) orInto(back[component[w]], back[c]);
  }
  for (std::size_t j = 0; j < pairs.size(); ++j) {
    const auto& [proxy, target] = pairs[j];
    const int t = numbered(target);
    // With A dialing G and G listing A, the component of G reaches A, so A is looped.
    if (target == proxy || (t >= 0 && hasBit(reach[component[t]], j))) looped.insert(proxy);
  }
  for (const auto& g : graph.groupOrder) {
    const int node = numbered(g);
    const int m = component[node];
    const auto& own = adjacency[node];
    // Several nodes in one component form a cycle; a single node does so only if it lists itself.
    const bool onCycle = nodesOf[m].size() > 1 || std::find(own.begin(), own.end(), node) != own.end();
    IssueList list;
    for (std::size_t j = 0; j < pairs.size(); ++j) {
      const auto& [proxy, target] = pairs[j];
      bool lies;
      if (target == proxy) {
        lies = g == proxy;
      } else {
        // A group sharing the proxy's name has the reach bit from its own seed, which proves no
        // path back, so it must lie on a real cycle instead.
        lies = hasBit(back[m], j) && ((g != proxy && hasBit(reach[m], j)) || (g == proxy && onCycle));
      }
      if (!lies) continue;
      list.push_back(DialerLoopIssue{proxy, target});
    }
    if (!list.empty()) issues.appendNew(g, std::move(list));
  }
}

const DialLoops& dialLoopsIn(const CustomProfileData& data) {
  return data.analysis<DialLoops>(CustomProfileData::Analysis::dialLoops,
                                  [&] { return DialLoops(data.proxyGroups, data.dialers); });
}

const DataNames& namesIn(const CustomProfileData& data) {
  return data.analysis<DataNames>(CustomProfileData::Analysis::names, [&] {
    DataNames n;
    n.ruleTargets.insert(data.ruleTargets.begin(), data.ruleTargets.end());
    // Must be filled before the groups are scanned, as namedProxies keeps only members found in
    // it.
    n.proxies.insert(data.proxies.begin(), data.proxies.end());
    for (const auto& g : data.proxyGroups) {
      if (!g.proxies) continue;
      for (const auto& m : *g.proxies)
        if (n.proxies.count(m)) n.namedProxies.insert(m);
    }
    n.proxyProviders.insert(data.proxyProviders.begin(), data.proxyProviders.end());
    n.ruleProviders.insert(data.ruleProviders.begin(), data.ruleProviders.end());
    for (const auto& [proxy, target] : data.dialers) n.dialers[proxy] = target;
    return n;
  });
}

// Keep the returned check when testing several targets for one proxy: the graph and the ancestor
// walk are then done once. dialerLoop repeats both on each call.
LoopCheck dialerLoopsOf(const std::vector<ProxyGroup>& groups, const TextMap& dialers, const std::string& proxy) {
  return DialerGraph::loopsOf(std::make_shared<const DialerGraph>(groups, dialers), proxy);
}

TextSet dialerLoop(const std::string& target, const std::vector<ProxyGroup>& groups, const TextMap& dialers,
                   const std::string& proxy) {
  return dialerLoopsOf(groups, dialers, proxy)(target);
}

Json appProxiesPayload(const std::vector<CustomProxy>& proxies, const std::map<Int, std::string>& dialers,
                       const std::vector<ProxyGroup>& groups) {
  std::unordered_set<std::string> members;
  for (const auto& g : groups)
    if (g.proxies) members.insert(g.proxies->begin(), g.proxies->end());
  // The dialers come keyed by proxy id, but groups and loops work with names, so they are
  // translated here.
  TextMap byName;
  for (const auto& p : proxies) {
    const std::string name = p.name();
    if (!members.count(name)) continue;
    if (auto it = dialers.find(p.id); it != dialers.end()) byName.set(name, it->second);
  }
  const DialLoops loops(groups, byName);
  Json list = Json::array();
  for (const auto& p : proxies) {
    const std::string name = p.name();
    if (!members.count(name)) continue;
    // A copy, so the proxy passed in keeps its definition; one that is not an object becomes an
    // empty object.
    Json copy = p.definition.is_object() ? p.definition : Json::object();
    const std::string* target = byName.find(name);
    if (target && !loops.looped.count(name)) {
      copy["dialer-proxy"] = *target;
    } else {
      // Also removes a dialer written in the definition itself, so the dialers argument alone
      // decides. The warning is logged only when an assigned target was dropped because of a loop.
      copy.erase("dialer-proxy");
      if (target) {
        commonPrint().log("Dropped the dialer of " + name + ": " + *target + " leads back to it", LogLevel::warning);
      }
    }
    list.push_back(std::move(copy));
  }
  return list;
}

}  // namespace quorvex::state
