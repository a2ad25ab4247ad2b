/*
 * Builds the picker's categories from a snapshot of what the value holds, then narrows them by
 * search and tracks the ticks. pickerCategories makes the full list, matchingCategories filters a
 * copy of it and entryCount sizes either one. What is taken comes from PickerInputs alone, so
 * ticking an entry through toggledSelection does not remove it from the categories.
 */
#include "app/features/custom_groups/member_picker_model.h"

#include <algorithm>

namespace quorvex::groups {

namespace {

bool has(const TextList& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// A linear search keeps list order, which a map would lose: (a, ss), (b, vmess), (a, trojan) gives
// (a, trojan), (b, vmess).
NamedTypes nodeTypesOf(const NamedTypes& proxies) {
  NamedTypes out;
  for (const auto& [name, type] : proxies) {
    auto it = std::find_if(out.begin(), out.end(), [&name = name](const auto& e) { return e.first == name; });
    if (it == out.end()) out.emplace_back(name, type);
    else it->second = type;
  }
  return out;
}

const TextList& basicTargets() {
  static const TextList t{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"};
  return t;
}

// A preset is held back only when every part of its regex is in `current`. With HK and JP present,
// a preset of HK and JP is skipped, while one of HK and US is still offered with its whole regex.
std::vector<PickerEntry> presetsMissingFrom(MemberKind kind, const TextList& current, const std::vector<Filter>& presets) {
  std::vector<PickerEntry> out;
  for (const Filter& f : presets) {
    const TextList parts = filterParts(f.regex);
    // all_of is true for an empty range, so the emptiness test keeps a preset without parts on
    // offer.
    const bool all = !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](const auto& p) { return has(current, p); });
    if (all) continue;
    out.push_back({kind, f.regex, f.regex, f.label});
  }
  return out;
}

std::vector<PickerCategory> pickerCategories(const PickerInputs& in) {
  std::vector<PickerCategory> out;
  // Without a group host only the two filter categories are built.
  if (in.groupHost) {
    // The group's own name joins the taken ones, so the single `has` test below covers both in the
    // basic, local and group categories.
    TextList taken = in.takenProxies;
    taken.push_back(in.ownName);
    PickerCategory basic{PickerCategoryKind::basicStrategy, {}};
    for (const auto& t : basicTargets())
      if (!has(taken, t)) basic.entries.push_back({MemberKind::proxy, t, std::nullopt, t});
    out.push_back(std::move(basic));

    PickerCategory autoInclude{PickerCategoryKind::autoInclude, {}};
    // A switch is offered only while it is off and there is at least one member of its kind to
    // include.
    if (!in.customProxies.empty() && !in.allProxiesOn)
      autoInclude.entries.push_back({MemberKind::allProxies, kAllMembers, std::nullopt, in.allProxiesTitle});
    if (!in.providerNames.empty() && !in.allProvidersOn)
      autoInclude.entries.push_back({MemberKind::allProviders, kAllMembers, std::nullopt, in.allProvidersTitle});
    out.push_back(std::move(autoInclude));

    PickerCategory local{PickerCategoryKind::localProxies, {}};
    for (const auto& [name, type] : nodeTypesOf(in.customProxies))
      if (!has(taken, name)) local.entries.push_back({MemberKind::proxy, name, type, name});
    out.push_back(std::move(local));

    PickerCategory groupsCategory{PickerCategoryKind::proxyGroup, {}};
    for (const auto& [name, type] : in.groups)
      if (!has(taken, name)) groupsCategory.entries.push_back({MemberKind::proxy, name, type, name});
    out.push_back(std::move(groupsCategory));

    PickerCategory providers{PickerCategoryKind::proxyProviders, {}};
    for (const auto& name : in.providerNames) {
      if (has(in.takenProviders, name)) continue;
      // The kind stays unset when no label matches; with repeated labels the last one wins, as the
      // loop runs to its end.
      std::optional<std::string> kind;
      for (const auto& [label, text] : in.providerTypes)
        if (label == name) kind = text;
      providers.entries.push_back({MemberKind::provider, name, kind, name});
    }
    out.push_back(std::move(providers));
  }
  out.push_back({PickerCategoryKind::filters, presetsMissingFrom(MemberKind::filter, in.includeParts, in.presets)});
  // The same presets are tested against each filter's own parts, so one already included can still
  // be offered for exclusion.
  out.push_back(
      {PickerCategoryKind::excludeFilter, presetsMissingFrom(MemberKind::excludeFilter, in.excludeParts, in.presets)});
  return out;
}

std::vector<PickerCategory> matchingCategories(const std::vector<PickerCategory>& categories, const SearchQuery& query) {
  std::vector<PickerCategory> out;
  for (const PickerCategory& c : categories) {
    PickerCategory kept{c.kind, {}};
    // An empty query keeps every entry, but categories without entries are dropped even then.
    for (const PickerEntry& e : c.entries)
      if (!query.isNotEmpty() || query.matches({e.title, e.subtitle})) kept.entries.push_back(e);
    if (!kept.entries.empty()) out.push_back(std::move(kept));
  }
  return out;
}

std::size_t entryCount(const std::vector<PickerCategory>& categories) {
  std::size_t n = 0;
  for (const auto& c : categories) n += c.entries.size();
  return n;
}

MemberList toggledSelection(MemberList selection, const Member& member) {
  // Membership must be read before the erase, or a ticked member would be appended again. The
  // erase removes all equal copies, so one toggle clears a duplicated member.
  const bool was = std::find(selection.begin(), selection.end(), member) != selection.end();
  std::erase(selection, member);
  if (!was) selection.push_back(member);
  return selection;
}

}  // namespace quorvex::groups
