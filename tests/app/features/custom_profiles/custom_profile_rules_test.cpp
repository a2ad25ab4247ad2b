/*
 * Checks the rules behind the custom profile editor: naming of duplicated groups, the untouched
 * and empty states, overview texts, dialer choices and proxy provider options. The tests build
 * small groups, proxies and profiles by hand and compare plain results, so no editor has to run.
 * CustomProfileData joins groups, providers, proxies and the dialer map, and a null pointer to it
 * stands for data that is still loading. Provider options follow a value style in which reset,
 * clear and withFieldText return a changed copy.
 */
#include "app/features/custom_profiles/custom_profile_rules.h"
#include "app/features/custom_profiles/provider_options_rules.h"

#include "app/l10n/app_localizations.h"
#include "app/models/custom_proxy.h"
#include "app/providers/state/custom_profile_cells.h"

#include <gtest/gtest.h>

namespace quorvex::custom_profiles {
namespace {

// Leaves proxies unset by default, which is not the same as an empty list; the remaining fields
// keep their defaults.
ProxyGroup group(Int id, std::string name, std::optional<TextList> proxies = std::nullopt) {
  ProxyGroup g;
  g.id = id;
  g.name = std::move(name);
  g.proxies = std::move(proxies);
  return g;
}

// The id is passed beside the definition and is not part of the JSON.
CustomProxy proxy(Int id, const std::string& name) {
  return CustomProxy::fromDefinition(Json{{"name", name}, {"type", "ss"}, {"server", "1.2.3.4"}, {"port", 1}}, id);
}

// A dash with two digits at the end is stripped first, then numbers are tried from 01 upwards.
// "DIRECT-00" thus becomes "DIRECT" and its copy "DIRECT-01", while "A-1" keeps its single digit
// and gives "A-1-01".
TEST(CustomProfileEditorNames, DuplicateTakesTheFirstFreeNumberedName) {
  struct Case {
    std::string source;
    std::vector<std::string> others;
    std::string copy;
  };
  const std::vector<Case> cases{
      {"Proxy", {"Proxy-01"}, "Proxy-02"},
      {"Proxy-07", {}, "Proxy-01"},           // the suffix is replaced, not counted up
      {"A-1", {}, "A-1-01"},                  // one digit stays part of the name
      {"PASS", {}, "PASS-01"},
      {"Home", {"custom:Home-01"}, "Home-02"},  // a custom proxy's name is taken too
      {"DIRECT-00", {}, "DIRECT-01"},
      {"X-5", {"X-5-01", "X-5-02"}, "X-5-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<ProxyGroup> groups{group(1, c.source)};
    TextSet customNames;
    // The source has id 1, the other groups count from 10 and copies from 100, so a copy that kept
    // an old id would be noticed.
    Int next = 10;
    for (const std::string& o : c.others) {
      // The "custom:" mark is seven characters long and is cut off; it only sends the name to
      // customNames instead of the groups.
      if (o.rfind("custom:", 0) == 0) customNames.insert(o.substr(7));
      else groups.push_back(group(next++, o));
    }
    Int newId = 100;
    // The result is keyed by the id of the source group, hence at(1), while the copy itself
    // carries the new id from the callback.
    const auto copies = duplicateGroups(groups, {1}, &customNames, [&] { return newId++; });
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies.at(1).name, c.copy);
    EXPECT_EQ(copies.at(1).id, 100);
  }
}

TEST(CustomProfileEditorNames, CopiesOfOneRunNeverShareANameAndPastNinetyNineGoThreeDigits) {
  std::vector<ProxyGroup> groups{group(1, "G"), group(2, "G-05")};
  // Takes "G-03" to "G-99", so exactly two numbers are left for the two copies made below.
  for (int n = 1; n <= 99; ++n)
    if (n != 1 && n != 2) groups.push_back(group(100 + n, "G-" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
  Int id = 1000;
  groups[0].proxies = TextList{"a", "b"};
  // Both sources reduce to the base name "G", so the second copy must see the name the first one
  // has just taken. A null set of custom names is allowed and takes nothing.
  const auto copies = duplicateGroups(groups, {1, 2}, nullptr, [&] { return id++; });
  // G-05 exists, so "G-01".."G-99" are all taken but 01 and 02.
  EXPECT_EQ(copies.at(1).name, "G-01");
  EXPECT_EQ(copies.at(2).name, "G-02");
  EXPECT_EQ(copies.at(1).proxies, (TextList{"a", "b"})) << "every other field is kept";
  // With 01 to 99 all taken, the number simply grows to three digits instead of failing or
  // wrapping.
  std::set<std::string> taken{"G-01", "G-02"};
  for (int n = 3; n <= 99; ++n) taken.insert("G-" + std::string(n < 10 ? "0" : "") + std::to_string(n));
  EXPECT_EQ(freeDuplicateName("G", taken), "G-100");
}

TEST(CustomProfileEditorNames, DeleteQuestionNamesGroupsStillInUse) {
  const AppLocalizations& t = currentAppLocalizations();
  // With no group still in use the plain question comes back unchanged; otherwise the names,
  // joined with commas, lead the message.
  EXPECT_EQ(deleteGroupsMessage(t, {}, QStringLiteral("plain")), "plain");
  EXPECT_TRUE(deleteGroupsMessage(t, {"A", "B"}, "plain").startsWith("A, B is still named by rules"));
  const std::vector<ProxyGroup> groups{group(1, "a"), group(2, "b")};
  EXPECT_EQ(visibleSelection({2, 7}, groups), (std::set<Int>{2})) << "a vanished id counts for nothing";
}

TEST(CustomProfileEditorLife, UntouchedAndEmptyFollowTheirOrder) {
  Profile p = Profile::normal("Unnamed");
  p.type = ProfileType::custom;
  // The baseline: ready, not importing, default label, no groups and no rules. Each variant below
  // copies it and changes one thing, so a failure points at a single condition.
  TouchState s{true, false, &p, "Unnamed", 0, 0};
  EXPECT_TRUE(isUntouched(s));
  TouchState notReady = s;
  notReady.ready = false;
  // A null profile is tolerated only because ready is false. The same null pointer in a ready
  // state counts as touched, so readiness has to be checked first.
  notReady.profile = nullptr;
  EXPECT_TRUE(isUntouched(notReady)) << "not ready: nothing is decided yet";
  TouchState importing = s;
  importing.importing = true;
  EXPECT_FALSE(isUntouched(importing)) << "an import writing into the profile is a touch";
  TouchState gone = s;
  gone.profile = nullptr;
  EXPECT_FALSE(isUntouched(gone));
  Profile renamed = p;
  renamed.label = "Mine";
  TouchState r = s;
  r.profile = &renamed;
  EXPECT_FALSE(isUntouched(r));
  Profile withDns = p;
  // An override key alone is a touch, even though no DNS value was changed.
  withDns.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
  TouchState d = s;
  d.profile = &withDns;
  EXPECT_FALSE(isUntouched(d));
  // An unknown count is treated like a nonzero one, so only a known 0 for both groups and rules
  // leaves the profile untouched.
  for (auto [groups, rules] : std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>>{
           {std::nullopt, 0}, {1, 0}, {0, std::nullopt}, {0, 1}}) {
    TouchState c = s;
    c.groupCount = groups;
    c.ruleCount = rules;
    EXPECT_FALSE(isUntouched(c));
  }

  // Here too an unset count or a null profile gives false: emptiness must be known, not assumed.
  EXPECT_TRUE(isEmpty({&p, 0, 0, 0}));
  EXPECT_FALSE(isEmpty({&withDns, 0, 0, 0})) << "a profile with only DNS settings is not empty";
  EXPECT_FALSE(isEmpty({&p, 0, 0, 1}));
  EXPECT_FALSE(isEmpty({&p, 0, 0, std::nullopt}));
  EXPECT_FALSE(isEmpty({nullptr, 0, 0, 0}));
}

TEST(CustomProfileEditorOverview, TextsOfAProfileWithNoOverrides) {
  const AppLocalizations& t = currentAppLocalizations();
  const SectionStatus s = sectionStatusOf(ProfileOverrides{});
  // Without any override DNS is on, NTP is off and no TUN setting is counted.
  EXPECT_EQ(s, (SectionStatus{true, false, false, 0}));
  EXPECT_EQ(enabledText(t, s.dns), "Enabled");
  EXPECT_EQ(enabledText(t, s.ntp), "Disabled");
  EXPECT_EQ(tunText(t, s.tunSettings), "Default");
  EXPECT_EQ(moreText(t, sectionsInEffectOf(s, 0)), "Default");
  EXPECT_EQ(dialerCountText(t, 0), "None");
  EXPECT_EQ(dialerCountText(t, 1), "1 proxy");
  EXPECT_EQ(dialerCountText(t, 3), "3 proxies");
  EXPECT_EQ(tunText(t, 2), "2 settings");

  ProfileOverrides o;
  o.ntpOverrideKeys.insert(NtpOverrideKey::enable);
  o.ntp.enable = true;
  o.tunOverrideKeys.insert(TunOverrideKey::mtu);
  // NTP switched on, one TUN setting and the 1 passed in add up to 3. DNS being on by default adds
  // nothing, as the "Default" text above shows.
  EXPECT_EQ(moreText(t, sectionsInEffectOf(sectionStatusOf(o), 1)), "3 in effect");

  // The second number is the selected count. At 0 only the total is shown, and a total that is
  // unset leaves its place blank.
  EXPECT_EQ(countText(10, 0), "10");
  EXPECT_EQ(countText(10, 2), "2 / 10");
  EXPECT_EQ(countText(std::nullopt, 0), "");
  EXPECT_EQ(countText(std::nullopt, 3), "3 / ") << "rules still loading";

  // With nothing dropped there is no note at all, rather than a note about zero rules.
  EXPECT_FALSE(importNote(t, 0));
  EXPECT_EQ(importNote(t, 1), "1 SUB-RULE rule was dropped, since custom profiles do not support sub-rules");
  EXPECT_EQ(importNote(t, 3), "3 SUB-RULE rules were dropped, since custom profiles do not support sub-rules");
}

TEST(CustomProfileEditorOverview, DialersCountOnlyForNamedProxiesAndMissingProvidersCountBothKinds) {
  const std::vector<CustomProxy> proxies{proxy(1, "p1"), proxy(2, "p2")};
  // Both proxies have a dialer, p1 through G and p2 through DIRECT, but only p1 is named by a
  // group.
  const CustomProfileData data =
      CustomProfileData::make({group(10, "G", TextList{"p1"})}, TextSet{"sub"}, TextSet{"ads"}, proxies,
                              OrderedMap<Int, std::string>{{1, "G"}, {2, "DIRECT"}});
  EXPECT_EQ(dialerCountOf(&data), 1) << "p2 is in no group";
  EXPECT_EQ(dialerCountOf(nullptr), 0);
  state::ReferencedProviders refs{{"sub", "gone"}, {"ads"}};
  // "sub" and "ads" are known and "gone" is not, which makes 1. Without data the answer is 0, so
  // nothing is reported missing while loading.
  EXPECT_EQ(missingProvidersOf(refs, &data), 1);
  EXPECT_EQ(missingProvidersOf(refs, nullptr), 0);
}

// The prefixes keep a proxy and a group of the same name apart. DialerChoices holds pointers, so
// the objects behind them must outlive it.
std::vector<std::string> names(const DialerChoices& c) {
  std::vector<std::string> out;
  for (const CustomProxy* p : c.proxies) out.push_back("proxy:" + p->name());
  for (const ProxyGroup* g : c.groups) out.push_back("group:" + g->name);
  return out;
}

TEST(CustomProfileEditorDialers, PickerLeavesOutEveryChoiceThatClosesALoop) {
  // P is in Inner, Inner in Outer; Q dials through P; R is free; All takes
  // in every proxy.
  const std::vector<CustomProxy> proxies{proxy(1, "P"), proxy(2, "Q"), proxy(3, "R"), proxy(4, "Unused")};
  ProxyGroup all = group(14, "All");
  all.includeAllProxies = true;
  const std::vector<ProxyGroup> groups{group(11, "Inner", TextList{"P"}), group(12, "Outer", TextList{"Inner", "Q"}),
                                       group(13, "Free", TextList{"R"}), all};
  const CustomProfileData data =
      CustomProfileData::make(groups, {}, {}, proxies, OrderedMap<Int, std::string>{{2, "P"}});
  // P itself is out, Q dials through P, Inner holds P, Outer reaches it through Inner, and All
  // takes in every proxy. Unused is not offered because no group names it, so R and Free remain.
  EXPECT_EQ(names(dialerChoicesOf(proxies, &data, "P")), (std::vector<std::string>{"proxy:R", "group:Free"}));
  // R may dial through P, Q (which dials through P, not R) and any group
  // but the one that holds R.
  EXPECT_EQ(names(dialerChoicesOf(proxies, &data, "R")),
            (std::vector<std::string>{"proxy:P", "proxy:Q", "group:Inner", "group:Outer"}));
  EXPECT_EQ(names(dialerChoicesOf(proxies, nullptr, "P")), std::vector<std::string>{}) << "nothing while loading";
  // P, Q and R are listed. Unused is covered only by the include-all switch of All, which does not
  // count as naming it.
  ASSERT_EQ(dialedProxiesOf(proxies, data).size(), 3u) << "a proxy that no group names is not listed";
}

TEST(CustomProfileEditorProviderOptions, ResetClearAndFieldsOfEveryOption) {
  // Pins the size of the option list, so a new option makes this fail until the count is updated.
  EXPECT_EQ(allProviderOptions().size(), 10u);
  const ProxyProviderOptions none;
  for (ProviderOption o : allProviderOptions()) {
    SCOPED_TRACE(static_cast<int>(o));
    const ProxyProviderOptions added = reset(o, none);
    EXPECT_TRUE(isSet(o, added));
    // Guards against an option that writes into a neighbour's field; the clear below then has to
    // restore the fully unset value.
    EXPECT_EQ(setOptions(added), std::vector<ProviderOption>{o}) << "the others stay unset";
    EXPECT_EQ(clear(o, added), none);
  }
  EXPECT_EQ(fieldText(ProviderOption::interval, reset(ProviderOption::interval, none)), "300");
  EXPECT_EQ(fieldText(ProviderOption::timeout, reset(ProviderOption::timeout, none)), "5000");
  // The prefix is set but empty here, so an empty field text does not prove that the option is
  // unset.
  EXPECT_EQ(fieldText(ProviderOption::additionalPrefix, reset(ProviderOption::additionalPrefix, none)), "");
  EXPECT_TRUE(toggleValue(ProviderOption::skipCertVerify, none)) << "unset shows on";
  EXPECT_EQ(ipVersionOf(reset(ProviderOption::ipVersion, none)), IpVersion::dual);
  // Limits count characters: 255 for the prefix and 10 for the interval.
  EXPECT_EQ(maxLengthOf(ProviderOption::additionalPrefix), 255);
  EXPECT_EQ(maxLengthOf(ProviderOption::interval), 10);

  // Typed text: empty unsets; numbers take the whole text as 64 bits.
  struct Case {
    QString text;
    std::optional<Int> value;
  };
  // A leading minus is accepted, so "-5" gives -5. Letters and a number too large for 64 bits
  // unset the value rather than being cut or wrapped.
  for (const Case& c : std::vector<Case>{{"300", 300},
                                         {"9999999999", 9999999999LL},
                                         {"", std::nullopt},
                                         {"12a", std::nullopt},
                                         {"99999999999999999999", std::nullopt},
                                         {"-5", -5}}) {
    SCOPED_TRACE(c.text.toStdString());
    // The interval starts at 300, so an unset result shows that the typed text really removed the
    // old value.
    EXPECT_EQ(withFieldText(ProviderOption::interval, reset(ProviderOption::interval, none), c.text).healthCheck.interval,
              c.value);
  }
  EXPECT_FALSE(withFieldText(ProviderOption::url, reset(ProviderOption::url, none), "").healthCheck.url);
  EXPECT_EQ(withFieldText(ProviderOption::url, none, "http://x").healthCheck.url, "http://x");
}

TEST(CustomProfileEditorProviderOptions, SaveKeepsUnchangedEntriesInPlaceAndRemovesEmptyOnes) {
  ProxyProviderOptions a = reset(ProviderOption::udp, {});
  ProxyProviderOptions b = reset(ProviderOption::interval, {});
  ProfileOverrides o;
  o.proxyProviders.set("a", a);
  o.proxyProviders.set("b", b);
  // Equality covers the order of the entries as well, so an unchanged save must not take "a" out
  // and append it again.
  EXPECT_EQ(withProviderOptions(o, "a", a), o) << "saved unchanged: the record stays equal";
  // Saving options with nothing set for an unknown name adds no entry.
  EXPECT_EQ(withProviderOptions(o, "new", ProxyProviderOptions{}), o);
  // For a name that exists, the same empty value removes its entry and leaves "b" alone.
  const ProfileOverrides removed = withProviderOptions(o, "a", ProxyProviderOptions{});
  ASSERT_EQ(removed.proxyProviders.size(), 1u);
  EXPECT_FALSE(removed.proxyProviders.contains("a"));
  // Adding lazy makes the options differ from the stored ones, which is what triggers the move
  // checked below.
  const ProfileOverrides edited = withProviderOptions(o, "a", reset(ProviderOption::lazy, a));
  ASSERT_EQ(edited.proxyProviders.size(), 2u);
  EXPECT_EQ(edited.proxyProviders.entries()[0].first, "b");
  EXPECT_EQ(edited.proxyProviders.entries()[1].first, "a") << "an edited entry moves to the end";
  EXPECT_EQ(edited.dns, o.dns);
}

}  // namespace
}  // namespace quorvex::custom_profiles
