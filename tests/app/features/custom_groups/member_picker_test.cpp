/*
 * Checks how the member picker builds its categories from PickerInputs, filters them by a search
 * query and toggles a selection. pickerCategories leaves out what the edited value already has,
 * and matchingCategories then narrows the result. Several checks index categories by position, so
 * their order is part of what is tested.
 */
#include "app/features/custom_groups/member_picker_model.h"

#include <gtest/gtest.h>

namespace quorvex::groups {
namespace {

using K = MemberKind;
using C = PickerCategoryKind;

// Gives an empty list both for a category without entries and for one that is absent, so checks
// that care about the difference look at the categories directly.
std::vector<std::string> namesIn(const std::vector<PickerCategory>& cs, C kind) {
  std::vector<std::string> out;
  for (const auto& c : cs)
    if (c.kind == kind)
      for (const auto& e : c.entries) out.push_back(e.name);
  return out;
}

TEST(MemberPickerModel, OffersOnlyWhatTheValueLacks) {
  PickerInputs in;
  in.ownName = "Me";
  in.takenProxies = {"DIRECT", "hk"};
  in.takenProviders = {"Sub"};
  in.groups = {{"Me", "select"}, {"Other", "url-test"}};
  in.customProxies = {{"hk", "ss"}, {"jp", "vmess"}, {"jp", "trojan"}};
  in.providerNames = {"Sub", "Disk"};
  in.providerTypes = {{"Disk", "URL"}, {"Disk", "File"}};
  in.presets = {{"Both", "a`b"}, {"Empty", ""}, {"A", "a"}};
  in.includeParts = {"a"};
  in.excludeParts = {"a", "b"};
  in.allProvidersOn = true;
  const auto cs = pickerCategories(in);
  // DIRECT is missing because takenProxies already holds it.
  EXPECT_EQ(namesIn(cs, C::basicStrategy),
            (std::vector<std::string>{"REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE"}));
  EXPECT_EQ(namesIn(cs, C::autoInclude), std::vector<std::string>{"*"}) << "the providers switch is already on";
  EXPECT_EQ(cs[1].entries[0].kind, K::allProxies);
  EXPECT_EQ(namesIn(cs, C::localProxies), std::vector<std::string>{"jp"});
  EXPECT_EQ(cs[2].entries[0].subtitle, "trojan") << "a later duplicate's type wins";
  EXPECT_EQ(namesIn(cs, C::proxyGroup), std::vector<std::string>{"Other"}) << "never the group itself";
  ASSERT_EQ(namesIn(cs, C::proxyProviders), std::vector<std::string>{"Disk"});
  EXPECT_EQ(cs[4].entries[0].subtitle, "File");
  // A preset is left out only when every part is in; an empty one stays.
  EXPECT_EQ(namesIn(cs, C::filters), (std::vector<std::string>{"a`b", ""}));
  // "Both" splits at the backquote into a and b. The exclude side holds both parts and drops it,
  // while the include side holds only a and still offers it.
  EXPECT_EQ(namesIn(cs, C::excludeFilter), (std::vector<std::string>{""}));

  // Without custom proxies or provider names there are no switches; the
  // filters host has only its two categories.
  PickerInputs bare;
  bare.allProxiesTitle = "all";
  // The auto include category itself stays in the group host, only without entries.
  EXPECT_TRUE(pickerCategories(bare)[1].entries.empty());
  bare.groupHost = false;
  const auto filtersOnly = pickerCategories(bare);
  ASSERT_EQ(filtersOnly.size(), 2u);
  EXPECT_EQ(filtersOnly[0].kind, C::filters);
  EXPECT_EQ(filtersOnly[1].kind, C::excludeFilter);
}

TEST(MemberPickerModel, SearchKeepsMatchingEntriesAndDropsEmptyCategories) {
  std::vector<PickerCategory> cs{{C::basicStrategy, {{K::proxy, "DIRECT", std::nullopt, "DIRECT"}}},
                                 {C::filters, {{K::filter, "(?i)jp", "(?i)jp", "Japan"}}}};
  // "jap" occurs only in the display text "Japan", not in the pattern "(?i)jp", so the search has
  // to look at that text and ignore case.
  const auto hit = matchingCategories(cs, SearchQuery("jap"));
  ASSERT_EQ(hit.size(), 1u);
  EXPECT_EQ(hit[0].kind, C::filters);
  EXPECT_TRUE(matchingCategories(cs, SearchQuery("nothing")).empty());
  EXPECT_EQ(entryCount(matchingCategories(cs, SearchQuery(""))), 2u);
  // Toggling the same member twice adds it and takes it out again, leaving an empty list.
  EXPECT_EQ(toggledSelection(toggledSelection({}, {K::proxy, "x"}), {K::proxy, "x"}), MemberList{});
}

}  // namespace
}  // namespace quorvex::groups
