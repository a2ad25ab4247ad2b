// What the member picker offers: the members a value does not hold yet, in
// titled categories, from what the value held when the picker opened and
// the names the profile and the app know. Pure.
#pragma once

#include "app/common/text_helpers.h"
#include "app/features/custom_groups/group_members.h"
#include "app/models/app_settings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::groups {

enum class PickerCategoryKind { basicStrategy, autoInclude, localProxies, proxyGroup, proxyProviders, filters, excludeFilter };

struct PickerEntry {
  MemberKind kind = MemberKind::proxy;
  std::string name;
  std::optional<std::string> subtitle;
  std::string title;
  Member member() const { return {kind, name}; }
  bool operator==(const PickerEntry&) const = default;
};

struct PickerCategory {
  PickerCategoryKind kind;
  std::vector<PickerEntry> entries;
  bool operator==(const PickerCategory&) const = default;
};

using NamedTypes = std::vector<std::pair<std::string, std::string>>;

struct PickerInputs {
  bool groupHost = true;
  // The group under edit, never offered as its own member.
  std::string ownName;
  // Of the value when the picker opened.
  TextList takenProxies, takenProviders;
  bool allProxiesOn = false, allProvidersOn = false;
  TextList includeParts, excludeParts;
  // Custom proxies (name, type) in list order; the profile's groups (name,
  // core type); the provider names the app offers with their kind text.
  NamedTypes customProxies, groups;
  TextList providerNames;
  std::vector<std::pair<std::string, std::string>> providerTypes;
  std::vector<Filter> presets;
  // The titles of the two include switches.
  std::string allProxiesTitle, allProvidersTitle;
};

// name -> type, first place kept, a later duplicate's type winning.
NamedTypes nodeTypesOf(const NamedTypes& proxies);
// The basic targets in picker order.
const TextList& basicTargets();

// Every category in display order, empty ones included.
std::vector<PickerCategory> pickerCategories(const PickerInputs& in);
// The presets not yet wholly in a filter (`current` its parts).
std::vector<PickerEntry> presetsMissingFrom(MemberKind kind, const TextList& current, const std::vector<Filter>& presets);
// Entries whose title and subtitle match the query; empty categories go.
std::vector<PickerCategory> matchingCategories(const std::vector<PickerCategory>& categories, const SearchQuery& query);
std::size_t entryCount(const std::vector<PickerCategory>& categories);
// The search is offered from ten entries, and always while searching.
inline constexpr std::size_t kPickerSearchFrom = 10;

// The selection after a tick: removed when it was in, else appended.
MemberList toggledSelection(MemberList selection, const Member& member);

}  // namespace quorvex::groups
