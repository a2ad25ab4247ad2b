/*
 * Converts between the separate member fields of a stored value and one ordered list. GroupMembers
 * and ProviderFilters supply the field access, and the templates readMembers, writeMembers,
 * layoutFor and takenNames do the shared work on top of it. Reading builds one run per entry of
 * runs() and interleaves the runs by memberLayout; writing stores the names by kind and then
 * derives the layout again. For a ProxyGroup, providers are also merged into the proxies' run by
 * usePosition, which withMembers recomputes after the shared steps.
 */
#include "app/features/custom_groups/group_members.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quorvex::groups {

// These strings are what memberLayout stores, and readMembers matches entries against them, so
// renaming one makes layouts already stored lose those entries.
std::string_view kindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::proxy: return "proxy";
    case MemberKind::provider: return "provider";
    case MemberKind::allProxies: return "allProxies";
    case MemberKind::allProviders: return "allProviders";
    case MemberKind::filter: return "filter";
    case MemberKind::excludeFilter: return "excludeFilter";
  }
  return "";
}

MemberKind runKindOf(MemberKind kind) { return kind == MemberKind::provider ? MemberKind::proxy : kind; }

namespace {

MemberList plainRun(MemberKind kind, const TextList& names) {
  MemberList out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back({kind, n});
  return out;
}

// The list read through the layout: the head as the layout places it, then
// what is left of each run, in run order.
template <class Host>
MemberList readMembers(const typename Host::Value& value) {
  const auto& runs = Host::runs();
  std::vector<MemberList> lists;
  // One cursor per run remembers how much of it the layout has used. With proxies A and B, filter
  // f and the layout ["filter"], the result is f, A, B.
  std::vector<std::size_t> cursors(runs.size(), 0);
  for (MemberKind r : runs) lists.push_back(Host::runOf(value, r));
  std::size_t total = 0;
  for (const auto& l : lists) total += l.size();
  MemberList out;
  out.reserve(total);
  if (value.memberLayout) {
    for (const std::string& entry : *value.memberLayout) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        // An entry that names no run, such as "provider", matches nothing and is skipped.
        if (kindName(runs[i]) != entry) continue;
        // A layout may ask for more members than a run still has, for instance after names were
        // removed from the field; the surplus entries place nothing.
        if (cursors[i] < lists[i].size()) out.push_back(lists[i][cursors[i]++]);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < runs.size(); ++i)
    for (std::size_t k = cursors[i]; k < lists[i].size(); ++k) out.push_back(std::move(lists[i][k]));
  return out;
}

// Stores only as much order as reading cannot restore by itself. Behind the last place where the
// run index falls, members are already in run order, and readMembers appends them so without help.
// For proxy, filter, proxy, allProxies, filter the indexes are 0, 3, 0, 1, 3; the last fall is at
// position 2, so the layout is ["proxy", "filter"].
template <class Host>
std::optional<TextList> layoutFor(const MemberList& members) {
  const auto& runs = Host::runs();
  auto runIndex = [&runs](MemberKind kind) {
    const MemberKind r = runKindOf(kind);
    return static_cast<std::size_t>(std::find(runs.begin(), runs.end(), r) - runs.begin());
  };
  std::size_t descent = 0;
  // Runs i from the last index down to 1, and not at all for an empty list, so a descent of 0 can
  // only mean that no fall was found.
  for (std::size_t i = members.size(); i-- > 1;) {
    if (runIndex(members[i].kind) < runIndex(members[i - 1].kind)) {
      descent = i;
      break;
    }
  }
  if (descent == 0) return std::nullopt;
  TextList layout;
  layout.reserve(descent);
  for (std::size_t i = 0; i < descent; ++i) layout.emplace_back(kindName(runKindOf(members[i].kind)));
  return layout;
}

// Steps shared by both hosts: changed fields by kind, then the layout.
template <class Host>
typename Host::Value writeMembers(typename Host::Value value, const MemberList& members) {
  // The comparison below needs the value as it came in, since `value` is moved and replaced field
  // by field.
  const typename Host::Value given = value;
  for (MemberKind kind : Host::kinds()) {
    TextList names;
    for (const Member& m : members)
      if (m.kind == kind) names.push_back(m.name);
    // An unchanged field stays as stored (an empty list stays empty).
    if (names != Host::namesOf(given, kind)) value = Host::withNames(std::move(value), kind, names);
  }
  std::optional<TextList> layout = Host::layoutOf(members);
  // Written after the fields, and only when it differs; members in plain run order leave no layout
  // at all.
  if (layout != value.memberLayout) value.memberLayout = std::move(layout);
  return value;
}

template <class Host>
TextList takenNames(const typename Host::Value& value, MemberKind kind) {
  TextList out;
  // Keeps the first of repeated names, in stored order.
  for (auto& n : Host::namesOf(value, kind))
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
  return out;
}

}  // namespace

// ---- GroupMembers ----

const std::vector<MemberKind>& GroupMembers::kinds() {
  static const std::vector<MemberKind> k{MemberKind::proxy,        MemberKind::provider, MemberKind::allProxies,
                                         MemberKind::allProviders, MemberKind::filter,   MemberKind::excludeFilter};
  return k;
}

// Providers have no run of their own, because runOf mixes them into the proxies' run. The order
// here is the default order of the list and also what layoutFor measures against, so changing it
// changes how stored groups read.
const std::vector<MemberKind>& GroupMembers::runs() {
  static const std::vector<MemberKind> r{MemberKind::proxy, MemberKind::allProxies, MemberKind::allProviders,
                                         MemberKind::filter, MemberKind::excludeFilter};
  return r;
}

TextList GroupMembers::namesOf(const ProxyGroup& value, MemberKind kind) {
  switch (kind) {
    case MemberKind::proxy: return value.proxies.value_or(TextList{});
    case MemberKind::provider: return value.use.value_or(TextList{});
    // A switch that is on reads as a single member named kAllMembers, and one that is off or
    // absent as none, which lets the switches stand in the list like names.
    case MemberKind::allProxies: return value.includeAllProxies.value_or(false) ? TextList{kAllMembers} : TextList{};
    case MemberKind::allProviders:
      return value.includeAllProviders.value_or(false) ? TextList{kAllMembers} : TextList{};
    case MemberKind::filter: return filterParts(value.filter);
    case MemberKind::excludeFilter: return filterParts(value.excludeFilter);
  }
  return {};
}

ProxyGroup GroupMembers::withNames(ProxyGroup value, MemberKind kind, const TextList& names) {
  auto listOrNone = [&names]() -> std::optional<TextList> {
    if (names.empty()) return std::nullopt;
    return names;
  };
  // The writer never stores false.
  const std::optional<bool> on = names.empty() ? std::nullopt : std::optional<bool>(true);
  switch (kind) {
    case MemberKind::proxy: value.proxies = listOrNone(); break;
    case MemberKind::provider: value.use = listOrNone(); break;
    case MemberKind::allProxies: value.includeAllProxies = on; break;
    case MemberKind::allProviders: value.includeAllProviders = on; break;
    case MemberKind::filter: value.filter = joinFilterParts(names); break;
    case MemberKind::excludeFilter: value.excludeFilter = joinFilterParts(names); break;
  }
  return value;
}

// Each provider goes into the bucket of the proxy it stands before, and bucket n holds those
// behind the last proxy. Proxies A and B, providers P and Q and the position P: 1 give A, P, B, Q.
MemberList GroupMembers::runOf(const ProxyGroup& value, MemberKind kind) {
  if (kind != MemberKind::proxy) return plainRun(kind, namesOf(value, kind));
  const TextList none;
  const TextList& proxies = value.proxies ? *value.proxies : none;
  const std::size_t n = proxies.size();
  // The effective positions (as ProxyGroup::effectiveUsePosition reads
  // them), hashed: a big group would make the ordered lookups quadratic.
  std::unordered_map<std::string_view, std::size_t> positions;
  if (n > 0 && value.use && value.usePosition) {
    std::unordered_map<std::string_view, Int> stored;
    for (const auto& [name, p] : *value.usePosition) stored.emplace(name, p);
    for (const auto& name : *value.use) {
      auto it = stored.find(name);
      // A position of n or more is dropped, which leaves the provider in the last bucket; a
      // negative one counts as 0.
      if (it != stored.end() && it->second < static_cast<Int>(n))
        positions.emplace(name, static_cast<std::size_t>(std::max<Int>(0, it->second)));
    }
  }
  std::vector<MemberList> buckets(n + 1);
  if (value.use) {
    for (const auto& name : *value.use) {
      auto it = positions.find(name);
      buckets[it != positions.end() ? it->second : n].push_back({MemberKind::provider, name});
    }
  }
  MemberList out;
  out.reserve(n + (value.use ? value.use->size() : 0));
  for (std::size_t i = 0; i <= n; ++i) {
    // Bucket i goes out before proxy i. The loop runs to n inclusive, so the last bucket is
    // emptied too.
    for (auto& m : buckets[i]) out.push_back(std::move(m));
    if (i < n) out.push_back({MemberKind::proxy, proxies[i]});
  }
  return out;
}

MemberList GroupMembers::membersOf(const ProxyGroup& value) { return readMembers<GroupMembers>(value); }

ProxyGroup GroupMembers::withMembers(ProxyGroup value, const MemberList& members) {
  value = writeMembers<GroupMembers>(std::move(value), members);
  // The proxies are counted in advance so that the loop below can tell when the last one has
  // passed. A provider behind it gets no position, as runOf puts it at the end anyway.
  std::size_t count = 0;
  for (const Member& m : members)
    if (m.kind == MemberKind::proxy) ++count;
  IntMap positions;
  std::unordered_map<std::string_view, std::size_t> at;  // name -> entry index
  std::vector<std::pair<std::string, Int>> entries;
  std::size_t seen = 0;
  for (const Member& m : members) {
    if (m.kind == MemberKind::proxy) {
      // A provider's position is the number of proxies before it: A, P, B, Q stores only P: 1.
      ++seen;
    } else if (m.kind == MemberKind::provider && seen < count) {
      // A later copy of a name moves its one position.
      auto [it, fresh] = at.emplace(m.name, entries.size());
      if (fresh) entries.emplace_back(m.name, static_cast<Int>(seen));
      else entries[it->second].second = static_cast<Int>(seen);
    }
  }
  // The entries hold each name once by now, in order of first appearance.
  for (auto& [name, p] : entries) positions.appendNew(name, p);
  std::optional<IntMap> next;
  // No positions means an absent field, not an empty map.
  if (!positions.empty()) next = std::move(positions);
  if (next != value.usePosition) value.usePosition = std::move(next);
  return value;
}

TextList GroupMembers::takenIn(const ProxyGroup& value, MemberKind kind) { return takenNames<GroupMembers>(value, kind); }

std::optional<TextList> GroupMembers::layoutOf(const MemberList& members) { return layoutFor<GroupMembers>(members); }

// ---- ProviderFilters ----

const std::vector<MemberKind>& ProviderFilters::kinds() {
  static const std::vector<MemberKind> k{MemberKind::filter, MemberKind::excludeFilter};
  return k;
}

// Every kind is its own run here, as there are no providers to fold in.
const std::vector<MemberKind>& ProviderFilters::runs() { return kinds(); }

TextList ProviderFilters::namesOf(const ProxyProviderOptions& value, MemberKind kind) {
  // Any kind but excludeFilter reads the include filter; withNames writes by the same rule.
  return filterParts(kind == MemberKind::excludeFilter ? value.excludeFilter : value.filter);
}

ProxyProviderOptions ProviderFilters::withNames(ProxyProviderOptions value, MemberKind kind, const TextList& names) {
  if (kind == MemberKind::excludeFilter) value.excludeFilter = joinFilterParts(names);
  else value.filter = joinFilterParts(names);
  return value;
}

MemberList ProviderFilters::runOf(const ProxyProviderOptions& value, MemberKind kind) {
  return plainRun(kind, namesOf(value, kind));
}

MemberList ProviderFilters::membersOf(const ProxyProviderOptions& value) {
  return readMembers<ProviderFilters>(value);
}

ProxyProviderOptions ProviderFilters::withMembers(ProxyProviderOptions value, const MemberList& members) {
  // The shared steps are enough, since these options have no positions to work out.
  return writeMembers<ProviderFilters>(std::move(value), members);
}

TextList ProviderFilters::takenIn(const ProxyProviderOptions& value, MemberKind kind) {
  return takenNames<ProviderFilters>(value, kind);
}

std::optional<TextList> ProviderFilters::layoutOf(const MemberList& members) {
  return layoutFor<ProviderFilters>(members);
}

}  // namespace quorvex::groups
