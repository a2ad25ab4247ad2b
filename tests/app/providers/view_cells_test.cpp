/*
 * Exercises the derived cells behind the proxies, profiles, tray, navigation, theme and VPN
 * screens. Each container-based test builds a container, writes source cells such as groups,
 * profiles, delays and settings through their notifiers, then reads or listens to a derived cell
 * and compares the result. Synchronous cells are checked straight after a write, while tests that
 * count notifications let the loop turn first and the VPN tests wait for asynchronous values to
 * finish loading. The last two tests need no container: they compare two view states and check
 * which parts of a page have to be redone. Some state, such as the navigation catalogue and the
 * colour scheme cache, lives outside the container and outlasts it.
 */
#include "app/common/scheduler.h"
#include "app/common/task_wait.h"
#include "app/models/cidr.h"
#include "app/models/core_params.h"
#include "app/models/view_states.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/profiles_view_state.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/proxies_view_state.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/providers/state/theme_values.h"
#include "app/providers/state/tray_state.h"
#include "app/providers/state/vpn_options.h"
#include "app/ui_toolkit/seeded_color_scheme.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::state {
namespace {

// Leaves `now` unset, which differs from an empty selection; a test that needs a nested group
// gives the member a group type and sets `now` itself.
Proxy member(std::string name, std::string type = "Shadowsocks") {
  Proxy p;
  p.name = std::move(name);
  p.type = std::move(type);
  return p;
}

// `hidden` has three states. The default of false makes a group visible in the default mode,
// whereas both true and an unset value keep it out of that list. Selection and test URL are left
// for the caller to fill in.
Group makeGroup(std::string name, std::vector<Proxy> members, std::optional<bool> hidden = false,
                GroupType type = GroupType::Selector) {
  Group g;
  g.name = std::move(name);
  g.type = type;
  g.all = std::move(members);
  g.hidden = hidden;
  return g;
}

// Keeps the member order, so comparing the result checks sorting and filtering together.
std::vector<std::string> memberNames(const Group& g) {
  std::vector<std::string> out;
  for (const auto& p : g.all) out.push_back(p.name);
  return out;
}

std::vector<std::string> groupNames(const GroupsState& s) {
  std::vector<std::string> out;
  for (const auto& g : s.value) out.push_back(g.name);
  return out;
}

// The profile list is overridden with an empty in-memory one, so every test starts with no
// profiles and adds its own. The container is a fixture member, so it outlives the subscriptions
// that test bodies hold as locals.
struct ViewCells : ::testing::Test {
  std::unique_ptr<Container> c = std::make_unique<Container>(std::vector<Container::Override>{
      {&profilesProvider, []() -> std::any { return ProfileList(std::make_shared<const std::vector<Profile>>()); }}});

  // Replaces the whole list with a new immutable one; groups already handed over are not edited in
  // place, so a change to one group means passing all of them again.
  void setGroups(std::vector<Group> groups) {
    c->notifier(groupsProvider).setValue(std::make_shared<const std::vector<Group>>(std::move(groups)));
  }
  void setMode(Mode mode) {
    c->notifier(patchDirarConfigProvider).update([mode](PatchDirarConfig p) {
      p.mode = mode;
      return p;
    });
  }
  // The outer key is the test URL and the inner key the proxy name, so one proxy can have a
  // different delay under each URL.
  void setDelays(DelayMap map) { c->notifier(delayDataSourceProvider).setValue(std::make_shared<const DelayMap>(std::move(map))); }
  void setProfiles(std::vector<Profile> list) {
    c->notifier(profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(std::move(list)));
  }
  // `f` changes a copy of the current style by reference, and the returned copy becomes the new
  // value. Fields that `f` leaves alone keep what earlier edits set.
  template <class F>
  void edit(F f) {
    c->notifier(proxiesStyleSettingProvider).update([&](ProxiesStyleProps p) {
      f(p);
      return p;
    });
  }
  const std::string& appUrl() { return c->read(patchDirarConfigProvider).testUrl; }
};

// ---- proxies view ------------------------------------------------------------

TEST_F(ViewCells, GroupsOfTheModeWithSelectionsBlanked) {
  // Two selections are set, one on the group and one on a member that is itself a group, because
  // blanking has to reach both levels. A blanked selection turns into an empty string, while a
  // member that had none stays unset.
  Proxy nested = member("Inner", "Selector");
  nested.now = "P";
  Group shown = makeGroup("Shown", {member("P"), nested});
  shown.now = "P";
  setGroups({shown, makeGroup("Hidden", {member("P")}, true), makeGroup("NoFlag", {member("P")}, std::nullopt)});
  const GroupsState& rule = c->read(currentGroupsStateProvider);
  ASSERT_EQ(groupNames(rule), (std::vector<std::string>{"Shown"}));
  EXPECT_EQ(rule.value[0].now, "");
  EXPECT_EQ(rule.value[0].all[1].now, "");
  EXPECT_EQ(rule.value[0].all[0].now, std::nullopt) << "members without a selection stay as they are";
  // Global mode ignores the hidden flag and lists all three groups in source order. Direct mode
  // lists none, and the tray's groups follow suit.
  setMode(Mode::global);
  EXPECT_EQ(groupNames(c->read(currentGroupsStateProvider)), (std::vector<std::string>{"Shown", "Hidden", "NoFlag"}));
  setMode(Mode::direct);
  EXPECT_TRUE(c->read(currentGroupsStateProvider).value.empty());
  EXPECT_TRUE(c->read(trayStateProvider).groups.empty());
}

// Delays arrive one by one during a test batch, and hiding proxies at each arrival would make the
// list jump. The filter therefore takes new timeouts into account when the sort number moves, not
// when the delay map does.
TEST_F(ViewCells, TimedOutProxiesHideOnlyWhenABatchEnds) {
  Profile p;
  p.id = 1;
  p.selectedMap.set("G", "Sel");
  setProfiles({p});
  c->notifier(currentProfileIdProvider).setValue(1);
  // Each member of G stands for one rule. Slow timed out and goes; Sel timed out but is the
  // profile's selection; Fresh has no delay entry; Sub is itself a group; Block is a Reject proxy.
  // The last four stay. In Dead, both members have failed, and hiding them would leave the group
  // empty.
  setGroups({makeGroup("G", {member("Slow"), member("Sel"), member("Fresh"), member("Sub", "Selector"),
                             member("Block", "Reject")}),
             makeGroup("Sub", {member("X")}, true), makeGroup("Dead", {member("D1"), member("D2")})});
  edit([](ProxiesStyleProps& s) { s.hideTimeoutProxies = true; });
  // Held to the end of the test so that the cell has a listener while delays and sort number
  // change. The callback has nothing to do, since the results are read directly.
  auto sub = c->listen(visibleGroupsStateProvider, [](const auto*, const auto&) {});
  const std::string url = appUrl();
  setDelays({{url, {{"Slow", -1}, {"Sel", -1}, {"Sub", -1}, {"Block", 0}, {"D1", -1}, {"D2", 0}}}});
  c->flush();
  EXPECT_EQ(memberNames(c->read(visibleGroupsStateProvider).value[0]).size(), 5u) << "the batch has not ended";
  // Raising the sort number is what marks the end of the batch. The delays themselves are the same
  // as in the check above, yet G now drops from five members to four.
  c->notifier(sortNumProvider).add();
  c->flush();
  const GroupsState& after = c->read(visibleGroupsStateProvider);
  EXPECT_EQ(memberNames(after.value[0]), (std::vector<std::string>{"Sel", "Fresh", "Sub", "Block"}));
  // Index 1 is Dead, not Sub, because Sub is hidden and does not appear in the list.
  EXPECT_EQ(memberNames(after.value[1]), (std::vector<std::string>{"D1", "D2"})) << "all timed out: all stay";
  // An empty delay map takes effect without another step of the sort number, so Slow comes back at
  // once.
  setDelays({});
  c->flush();
  EXPECT_EQ(memberNames(c->read(visibleGroupsStateProvider).value[0]).size(), 5u) << "cleared delays show all";
}

TEST_F(ViewCells, SearchFiltersMembersByNameAndType) {
  // Blank text filters nothing. Otherwise case is ignored and each word must match the name or the
  // type: "jp trojan" finds JP by one word each, while "jp shadowsocks" finds nothing, as JP is a
  // Trojan and the Shadowsocks members are not called JP. Groups left without members are dropped
  // from the result.
  setGroups({makeGroup("G", {member("HK-Fast"), member("JP", "Trojan")}), makeGroup("H", {member("US")})});
  struct Case {
    std::string text;
    std::vector<std::string> groups;
    std::vector<std::string> firstMembers;
  };
  for (const Case& k : {Case{"   ", {"G", "H"}, {"HK-Fast", "JP"}}, Case{"hk", {"G"}, {"HK-Fast"}},
                        Case{"trojan", {"G"}, {"JP"}}, Case{"jp trojan", {"G"}, {"JP"}},
                        Case{"jp shadowsocks", {}, {}}}) {
    const GroupsState& s = c->read(filterGroupsStateProvider(k.text));
    EXPECT_EQ(groupNames(s), k.groups) << k.text;
    // The "jp shadowsocks" case expects no groups, and indexing an empty vector would be undefined
    // behaviour.
    if (!s.value.empty()) {
      EXPECT_EQ(memberNames(s.value[0]), k.firstMembers) << k.text;
    }
  }
}

TEST_F(ViewCells, SelectionsChainsAndDelays) {
  // Auto carries two conflicting choices: the group reports Q and the profile's map says P. For a
  // URLTest group the reported one counts, because the core picks the proxy there.
  Group urlTest = makeGroup("Auto", {member("P"), member("Q")}, false, GroupType::URLTest);
  urlTest.now = "Q";
  Group b = makeGroup("B", {member("P")});
  b.testUrl = "https://b.example";
  Profile p;
  p.id = 1;
  p.selectedMap.set("Auto", "P");
  // Builds a chain: A selects B, B selects P. The delay of A is then that of P, the proxy at the
  // end.
  p.selectedMap.set("A", "B");
  p.selectedMap.set("B", "P");
  p.currentGroupName = "A";
  p.unfoldSet.insert("A");
  setProfiles({p});
  c->notifier(currentProfileIdProvider).setValue(1);
  setGroups({urlTest, makeGroup("A", {member("B", "Selector")}), b});
  EXPECT_EQ(c->read(selectedProxyNameProvider("Auto")), "Q") << "the core's choice wins in a URLTest group";
  EXPECT_EQ(c->read(selectedProxyNameProvider("missing")), std::nullopt);
  // P has a delay under both URLs, so the result shows which URL was used. B, the last group in
  // the chain, has its own test URL, which gives 120; falling back to the app's URL would give
  // 999.
  setDelays({{"https://b.example", {{"P", 120}}}, {appUrl(), {{"P", 999}}}});
  EXPECT_EQ(c->read(delayProvider(DelayKey{"A", std::nullopt})), 120) << "P under B's test URL";
  // A blank URL counts as unset and yields the app's test URL; any other is used with the
  // surrounding spaces trimmed.
  EXPECT_EQ(c->read(realTestUrlProvider(std::string("   "))), appUrl());
  EXPECT_EQ(c->read(realTestUrlProvider(std::string(" https://x.example "))), "https://x.example");

  // The pending test is recorded under the end of the chain, P at B's URL, yet the phase is asked
  // for A. Both lookups must resolve the chain the same way for A to show as queued.
  c->notifier(pendingDelayTestsProvider).apply({{delayTestKey("https://b.example", "P")}, {}, {}, {}});
  EXPECT_EQ(c->read(delayTestPhaseProvider(DelayKey{"A", std::nullopt})), DelayTestPhase::queued);

  EXPECT_EQ(c->read(proxiesTabStateProvider).currentGroupName, "A");
  EXPECT_EQ(c->read(unfoldSetProvider), (TextSet{"A"}));
  Profile other;
  other.id = 2;
  other.currentGroupName = "B";
  // The list now holds both profiles and the first is still current; the selections, unfolded
  // groups and tab change when the current id moves to 2.
  setProfiles({p, other});
  c->notifier(currentProfileIdProvider).setValue(2);
  EXPECT_TRUE(c->read(selectedMapProvider).empty()) << "the new profile's selections";
  EXPECT_TRUE(c->read(unfoldSetProvider).empty());
  EXPECT_EQ(c->read(proxiesTabControllerStateProvider).currentGroupName, "B");
}

TEST_F(ViewCells, SystemProxyAndResortSignals) {
  // A run time counts as started, but joining an excluded network turns `isStart` off although the
  // run time is still set.
  c->notifier(runTimeProvider).setValue(Int{1});
  EXPECT_TRUE(c->read(proxyStateProvider).isStart);
  c->notifier(excludeSSIDsProvider).setValue(TextList{"Cafe"});
  c->notifier(currentSSIDProvider).setValue(std::string("Cafe"));
  EXPECT_FALSE(c->read(proxyStateProvider).isStart) << "suspended on an excluded network";
  // Taken by value, so it keeps the old sort number for the comparison after the cell has been
  // recomputed.
  const GroupsResort before = c->read(needUpdateGroupsProvider);
  c->notifier(currentPageLabelProvider).setValue(PageLabel::proxies);
  EXPECT_TRUE(c->read(needUpdateGroupsProvider).isProxies);
  c->notifier(sortNumProvider).add();
  EXPECT_EQ(c->read(needUpdateGroupsProvider).sortNum, before.sortNum + 1);
}

// ---- tray ---------------------------------------------------------------------

HotKeyAction binding(HotAction action, std::optional<Int> key, KeyboardModifiers modifiers) {
  HotKeyAction b;
  b.action = action;
  b.key = key;
  b.modifiers = std::move(modifiers);
  return b;
}

TEST_F(ViewCells, TrayShowsSuspensionOnlyWhileRunningAndModifiedHotKeys) {
  // Being on an excluded network is not enough: with no run time there is nothing to suspend, so
  // the flag waits until the core is running.
  c->notifier(excludeSSIDsProvider).setValue(TextList{"Cafe"});
  c->notifier(currentSSIDProvider).setValue(std::string("Cafe"));
  EXPECT_FALSE(c->read(trayStateProvider).suspended);
  c->notifier(runTimeProvider).setValue(Int{1});
  EXPECT_TRUE(c->read(trayStateProvider).suspended);

  // Of six bindings two reach the tray. Caps lock alone does not count as a modifier, exit has no
  // modifier and view has no key, so those three are dropped. Mode is bound twice: key 4 replaces
  // key 1 but keeps its position ahead of proxy.
  c->notifier(hotKeyActionsProvider)
      .setValue({binding(HotAction::mode, 1, {KeyboardModifier::shift}),
                 binding(HotAction::tun, 2, {KeyboardModifier::capsLock}), binding(HotAction::exit, 3, {}),
                 binding(HotAction::view, std::nullopt, {KeyboardModifier::alt}),
                 binding(HotAction::mode, 4, {KeyboardModifier::control}),
                 binding(HotAction::proxy, 5, {KeyboardModifier::meta})});
  // Dereferences the key without a check, relying on the cell to have dropped bindings that have
  // none.
  auto shown = [&] {
    std::vector<std::pair<HotAction, Int>> out;
    for (const auto& [a, b] : c->read(trayStateProvider).hotKeys) out.emplace_back(a, *b.key);
    return out;
  };
  using Shown = std::vector<std::pair<HotAction, Int>>;
  EXPECT_EQ(shown(), (Shown{{HotAction::mode, 4}, {HotAction::proxy, 5}})) << "the later binding, in the first place";
  // Unlike the tray, which lets the later binding win, this lookup stops at the first match, so
  // the two give keys 1 and 4 for the same action.
  EXPECT_EQ(c->read(getHotKeyActionProvider(HotAction::mode)).key, 1) << "the lookup takes the first";
  // An action whose registration failed is taken out of the tray, so the menu does not advertise a
  // shortcut that does nothing. Clearing the failures brings it back without touching the
  // bindings.
  c->notifier(hotKeyFailuresProvider).setValue(std::make_shared<const std::map<HotAction, std::string>>(
      std::map<HotAction, std::string>{{HotAction::proxy, "taken"}}));
  EXPECT_EQ(shown(), (Shown{{HotAction::mode, 4}}));
  c->notifier(hotKeyFailuresProvider).setValue(std::make_shared<const std::map<HotAction, std::string>>());
  EXPECT_EQ(shown().size(), 2u);
  // An action with no binding yields an empty one that still carries the action, so callers need
  // not handle a missing result.
  const HotKeyAction unbound = c->read(getHotKeyActionProvider(HotAction::delayTest));
  EXPECT_EQ(unbound.action, HotAction::delayTest);
  EXPECT_FALSE(unbound.key);
  EXPECT_TRUE(unbound.modifiers.empty());

  // The log level sits in the same config as the mode, but it is not part of what the tray shows.
  // The state must stay equal after one change and differ after the other.
  const TrayState before = c->read(trayStateProvider);
  c->notifier(patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.logLevel = LogLevel::debug;
    return p;
  });
  EXPECT_EQ(c->read(trayStateProvider), before);
  setMode(Mode::global);
  EXPECT_EQ(c->read(trayStateProvider).mode, Mode::global);
}

// ---- navigation -----------------------------------------------------------------

std::vector<PageLabel> labels(const std::vector<NavigationItem>& items) {
  std::vector<PageLabel> out;
  for (const auto& i : items) out.push_back(i.label);
  return out;
}

TEST_F(ViewCells, NavigationOffersPagesByWidthGroupsAndSettings) {
  // The catalogue is set without a container, so it is shared by the whole process. It is cleared
  // first to check that the requested page passes through unchanged while there is nothing to look
  // it up in.
  setNavigation(nullptr);
  c->notifier(currentPageLabelProvider).setValue(PageLabel::requests);
  EXPECT_EQ(c->read(shownPageLabelProvider), PageLabel::requests) << "no catalogue yet";
  setNavigation(std::make_shared<const Navigation>());
  // The cell cannot notice a catalogue that was set outside the container, so it has to be told to
  // compute again.
  c->invalidate(navigationItemsStateProvider);

  auto width = [&](double w) { c->notifier(viewSizeProvider).setValue(ViewSize{w, 700}); };
  using L = std::vector<PageLabel>;
  // 600 is the last width of the narrow layout and 601 the first of the next. The narrow bar has
  // no requests page, so the shown page falls back to dashboard at index 0, while the stored
  // request survives and is honoured again once the window widens.
  width(600);
  EXPECT_EQ(labels(c->read(currentNavigationItemsStateProvider).value), (L{PageLabel::dashboard, PageLabel::profiles, PageLabel::tools}));
  EXPECT_EQ(c->read(shownPageLabelProvider), PageLabel::dashboard);
  EXPECT_EQ(c->read(navigationStateProvider).currentIndex, 0u);
  EXPECT_EQ(c->read(currentPageLabelProvider), PageLabel::requests) << "the request stays";
  width(601);
  EXPECT_EQ(c->read(shownPageLabelProvider), PageLabel::requests);

  // Before the attach step a profile offers the proxies page; after it, groups.
  setProfiles({Profile{}});
  // Index 1 is where the proxies page sits when it is offered, directly after dashboard; otherwise
  // another page moves up into that place.
  EXPECT_EQ(labels(c->read(currentNavigationItemsStateProvider).value)[1], PageLabel::proxies);
  c->notifier(initProvider).setValue(true);
  EXPECT_NE(labels(c->read(currentNavigationItemsStateProvider).value)[1], PageLabel::proxies);
  setGroups({makeGroup("G", {member("P")})});
  EXPECT_EQ(labels(c->read(currentNavigationItemsStateProvider).value)[1], PageLabel::proxies);
  setMode(Mode::direct);
  EXPECT_NE(labels(c->read(currentNavigationItemsStateProvider).value)[1], PageLabel::proxies);

  auto tools = [&] { return labels(c->read(moreToolsSelectorStateProvider).navigationItems); };
  // At this width requests is already in the bar, so the tools page lists only what the bar leaves
  // out.
  EXPECT_EQ(tools(), (L{PageLabel::dns, PageLabel::resources}));
  c->notifier(appSettingProvider).update([](AppSettingProps a) {
    a.openLogs = true;
    return a;
  });
  EXPECT_EQ(labels(c->read(currentNavigationItemsStateProvider).value).back(), PageLabel::tools);
  // Direct mode has removed proxies, so the five are dashboard, profiles, requests, logs and
  // tools. At width 500 requests and logs leave the bar and turn up in the tools list instead.
  EXPECT_EQ(labels(c->read(currentNavigationItemsStateProvider).value).size(), 5u) << "logs in the bar";
  width(500);
  EXPECT_EQ(tools(), (L{PageLabel::requests, PageLabel::dns, PageLabel::resources, PageLabel::logs}));
  // Clears the shared catalogue so that later tests in the same process do not inherit it.
  setNavigation(nullptr);
}

TEST_F(ViewCells, DashboardOrderFollowsOnlyItsSetting) {
  // A copy, which serves twice: it must equal the state after an unrelated setting changes, and
  // its widget order, reversed, is the expected result of the second change.
  const DashboardState before = c->read(dashboardStateProvider);
  c->notifier(appSettingProvider).update([](AppSettingProps a) {
    a.openLogs = !a.openLogs;
    return a;
  });
  EXPECT_EQ(c->read(dashboardStateProvider), before);
  c->notifier(appSettingProvider).update([](AppSettingProps a) {
    std::reverse(a.dashboardWidgets.begin(), a.dashboardWidgets.end());
    return a;
  });
  auto reversed = before.dashboardWidgets;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(c->read(dashboardStateProvider).dashboardWidgets, reversed);
  EXPECT_EQ(c->read(overlayTopOffsetProvider), 91.0);
}

// ---- theme ------------------------------------------------------------------------

TEST_F(ViewCells, ThemeBrightnessSeedsAndBlur) {
  // With the theme mode on system, brightness follows the platform value set below. Leaving the
  // primary colour unset lets the tint come from the fallback seed, so the two brightness values
  // can be compared with nothing else changing.
  c->notifier(themeSettingProvider).update([](ThemeProps t) {
    t.themeMode = ThemeMode::system;
    t.primaryColor = std::nullopt;
    t.sidebarBlur = true;
    return t;
  });
  c->notifier(systemBrightnessProvider).setValue(Brightness::light);
  EXPECT_EQ(c->read(currentBrightnessProvider), Brightness::light);
  const BlurRequest light = c->read(windowBlurRequestProvider);
  c->notifier(systemBrightnessProvider).setValue(Brightness::dark);
  const BlurRequest dark = c->read(windowBlurRequestProvider);
  EXPECT_EQ(dark.brightness, Brightness::dark);
  EXPECT_NE(dark.tint, light.tint);
  EXPECT_EQ(dark.tint, ui::seededColorScheme(ui::Brightness::dark, kDefaultAccentColor)->surfaceContainer.toArgb())
      << "no primary colour and no palette: the default accent";
  c->notifier(themeSettingProvider).update([](ThemeProps t) {
    t.sidebarBlur = false;
    return t;
  });
  // Switching blur off clears the flag but keeps the tint, so the request still carries a usable
  // colour.
  EXPECT_FALSE(c->read(windowBlurRequestProvider).enabled);
  EXPECT_EQ(c->read(windowBlurRequestProvider).tint, dark.tint);

  // From here the seeds are tried in order of precedence: the request's own, then the theme's
  // primary colour, then the platform's seed for that brightness, then its accent. The platform
  // gives a seed for dark only, so light falls through to the accent.
  setPlatformColors(*c, PlatformColors{0xFF00AA00, 0xFF112233, std::nullopt});
  auto scheme = [&](SchemeRequest r) { return c->read(genColorSchemeProvider(r)); };
  EXPECT_EQ(*scheme({Brightness::dark, {}, {}}), *ui::seededColorScheme(ui::Brightness::dark, 0xFF112233));
  EXPECT_EQ(*scheme({Brightness::light, {}, {}}), *ui::seededColorScheme(ui::Brightness::light, 0xFF00AA00))
      << "no light seed: the accent";
  c->notifier(themeSettingProvider).update([](ThemeProps t) {
    t.primaryColor = 0xFFAA0000;
    return t;
  });
  EXPECT_EQ(*scheme({Brightness::light, {}, {}}), *ui::seededColorScheme(ui::Brightness::light, 0xFFAA0000));
  EXPECT_EQ(*scheme({Brightness::light, 0xFF0000AA, {}}), *ui::seededColorScheme(ui::Brightness::light, 0xFF0000AA));
  // The third field of the request makes no difference to a light scheme but does change a dark
  // one.
  EXPECT_EQ(*scheme({Brightness::light, {}, true}), *scheme({Brightness::light, {}, false}));
  EXPECT_NE(*scheme({Brightness::dark, {}, true}), *scheme({Brightness::dark, {}, false}));
}

TEST_F(ViewCells, TheSchemeCacheKeepsTheLast64) {
  // A fresh container each time, so no cell keeps its scheme: only the cache.
  auto scheme = [](Argb seed) {
    Container fresh;
    return fresh.read(genColorSchemeProvider(SchemeRequest{Brightness::light, seed, {}}));
  };
  // Pointers are compared here, not colours: a scheme built again from the same seed would have
  // equal colours at another address, so an equal pointer shows a cache hit.
  const auto first = scheme(0xFF000001);
  const auto second = scheme(0xFF000002);
  // Seed 1 is followed by 64 other seeds, 2 to 65, which fills the cache and pushes it out. Seed 2
  // is used again at step 40, leaving just 25 newer seeds, 41 to 65, so it stays. Without that
  // second use it would be the next to go.
  for (Argb s = 3; s <= 65; ++s) {
    scheme(0xFF000000 + s);
    if (s == 40) {
      EXPECT_EQ(scheme(0xFF000002), second) << "used again: stays";
    }
  }
  EXPECT_EQ(scheme(0xFF000002), second);
  EXPECT_NE(scheme(0xFF000001), first) << "the 65th seed pushed the first out";
}

// ---- VPN ----------------------------------------------------------------------------

struct VpnCells : ::testing::Test {
  std::unique_ptr<Container> c = std::make_unique<Container>();

  void setRoutes(TextList routes, bool bypass) {
    c->notifier(patchDirarConfigProvider).update([&](PatchDirarConfig p) {
      p.tun.routeAddress = routes;
      return p;
    });
    c->notifier(networkSettingProvider).update([&](NetworkProps n) {
      n.bypassPrivateRoute = bypass;
      return n;
    });
  }
  // The options are computed asynchronously, so this waits for the first state that has data and
  // is no longer loading; data in a state still loading is passed over. `done` is declared before
  // `sub`, so the subscription ends first and its callback does not outlive the completer it
  // refers to.
  VpnOptions options() {
    Completer<VpnOptions> done;
    auto sub = c->listen(
        vpnOptionsProvider,
        [&](const AsyncValue<VpnOptions>*, const AsyncValue<VpnOptions>& v) {
          if (!v.loading && v.data) done.complete(*v.data);
        },
        true);
    return waitFor(done.task());
  }
};

TEST_F(VpnCells, RoutesMinusPrivateRanges) {
  {
    // Nothing to subtract: answered on the loop, no worker.
    VirtualScheduler vs;
    // Under virtual time the loop runs until idle and the answer has to be there by then.
    // Declaring the scheduler first keeps it alive until the container and the scope that use it
    // are gone.
    ScopedScheduler scope{vs};
    Container local;
    local.notifier(networkSettingProvider).update([](NetworkProps n) {
      n.bypassPrivateRoute = false;
      return n;
    });
    auto sub = local.listen(vpnRouteAddressProvider, [](const auto*, const auto&) {});
    vs.runUntilIdle();
    const auto& none = local.read(vpnRouteAddressProvider);
    EXPECT_FALSE(none.loading);
    // An empty list is a finished answer, distinct from having no data yet.
    ASSERT_TRUE(none.data);
    EXPECT_TRUE(none.data->empty());
  }

  struct Case {
    TextList routes;
    bool bypass;
    std::function<void(const TextList&)> check;
  };
  // The last case gives an address without a prefix length. It is not a usable route, so both
  // address families fall back to their full range, as with no route of that family at all.
  const std::vector<Case> cases = {
      {{}, true,
       [](const TextList& r) {
         EXPECT_EQ(r, subtractCidrs({}, excludedRoutes(Tun{}, true)));
         // IPv4 routes must come before IPv6 ones: from the first entry with a colon onwards, none
         // may lack one.
         auto firstV6 = std::find_if(r.begin(), r.end(), [](const std::string& s) { return s.find(':') != std::string::npos; });
         EXPECT_TRUE(std::none_of(firstV6, r.end(), [](const std::string& s) { return s.find(':') == std::string::npos; }));
         EXPECT_EQ(std::count(r.begin(), r.end(), "10.0.0.0/8"), 0);
       }},
      {{"10.0.0.0/8"}, true,
       [](const TextList& r) {
         EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](const std::string& s) { return s.find(':') != std::string::npos; }));
         EXPECT_EQ(r, (TextList{"::/1", "8000::/2", "c000::/3", "e000::/4", "f000::/5", "f800::/6", "fe00::/9",
                                "fec0::/10"}));
       }},
      {{"192.168.1.1"}, false, [](const TextList& r) { EXPECT_EQ(r, (TextList{"0.0.0.0/0", "::/0"})); }},
  };
  for (const auto& k : cases) {
    setRoutes(k.routes, k.bypass);
    k.check(options().routeAddress);
  }
}

TEST_F(VpnCells, OptionsFollowSafeModeAuthenticationAndTun) {
  c->notifier(vpnSettingProvider).update([](VpnProps v) {
    v.enable = true;
    v.systemProxy = true;
    return v;
  });
  EXPECT_TRUE(options().systemProxy);
  // Authentication that is switched on with an empty user name counts as none, so the system proxy
  // stays. Once a name is given, the system proxy is withdrawn even though the VPN setting still
  // asks for it.
  c->notifier(networkSettingProvider).update([](NetworkProps n) {
    n.authentication = AuthenticationProps{true, "", "pw"};
    return n;
  });
  EXPECT_TRUE(options().systemProxy) << "no user name: no credentials";
  c->notifier(networkSettingProvider).update([](NetworkProps n) {
    n.authentication = AuthenticationProps{true, "me", "pw"};
    return n;
  });
  EXPECT_FALSE(options().systemProxy);

  // MTU and stack share the tun config with the route list, so this counts whether editing them
  // makes the routes recompute. The count is checked after `options()` has waited for the new
  // result.
  int routeChanges = 0;
  auto routes = c->listen(vpnRouteAddressProvider, [&](const auto*, const auto&) { ++routeChanges; });
  c->notifier(patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.tun.mtu = 1400;
    p.tun.stack = TunStack::gvisor;
    return p;
  });
  const VpnOptions o = options();
  EXPECT_EQ(o.mtu, 1400);
  EXPECT_EQ(o.stack, "gvisor");
  EXPECT_EQ(routeChanges, 0) << "MTU and stack leave the routes alone";

  c = std::make_unique<Container>(std::vector<Container::Override>{{&safeModeProvider, [] { return std::any(true); }}});
  c->notifier(vpnSettingProvider).update([](VpnProps v) {
    v.enable = true;
    v.systemProxy = true;
    v.ipv6 = true;
    return v;
  });
  const VpnOptions safeOptions = options();
  // Safe mode overrides the stored settings: enable and system proxy come out false although both
  // were set to true, while IPv6 passes through unchanged.
  EXPECT_FALSE(safeOptions.enable);
  EXPECT_FALSE(safeOptions.systemProxy);
  EXPECT_TRUE(safeOptions.ipv6);
}

// ---- one view state per screen ---------------------------------------------

// Lets the container tell its listeners (it does so on a later loop turn).
void settle() {
  // `turn` is captured by copy, and the copy completes the same task, so waiting on it lasts until
  // the loop has run the posted callback.
  Completer<void> turn;
  scheduler().post([turn] { turn.complete(); });
  waitFor(turn.task());
}

TEST_F(ViewCells, ProfilesViewStateFollowsItsThreeSourcesAndIsQuietOtherwise) {
  std::vector<ProfilesViewState> heard;
  auto sub = c->listen(profilesViewStateProvider, [&](const ProfilesViewState*, const ProfilesViewState& s) { heard.push_back(s); });
  EXPECT_EQ(c->read(profilesViewStateProvider), ProfilesViewState{});
  Profile p;
  p.id = 4;
  // Each write is followed by its own `settle()`, so each gives a separate entry in `heard`: the
  // list, the current id, the busy mark and the view mode, in that order. Writes sharing a turn
  // could not be told apart by index.
  setProfiles({p});
  settle();
  c->notifier(currentProfileIdProvider).setValue(4);
  settle();
  c->notifier(loadingProvider(LoadingTag::profiles)).start();
  settle();
  c->notifier(viewSizeProvider).setValue(ViewSize{1200, 800});
  settle();
  ASSERT_EQ(heard.size(), 4u);
  const ProfilesViewState& s = heard.back();
  ASSERT_EQ(s.profiles.profiles.size(), 1u);
  EXPECT_EQ(s.profiles.profiles[0].id, 4);
  EXPECT_EQ(s.profiles.currentProfileId, std::optional<Int>(4));
  EXPECT_TRUE(s.loading);
  EXPECT_EQ(s.viewMode, ViewMode::desktop);
  EXPECT_FALSE(heard[0].loading);
  EXPECT_FALSE(heard[1].profiles.profiles.empty());
  // Another busy mark and a width of the same mode leave the page alone.
  c->notifier(loadingProvider(LoadingTag::proxies)).start();
  c->notifier(viewSizeProvider).setValue(ViewSize{1300, 800});
  settle();
  EXPECT_EQ(heard.size(), 4u);
}

TEST_F(ViewCells, ProxiesViewStateFollowsItsFourSourcesAndIsQuietOtherwise) {
  Profile p;
  p.id = 1;
  p.currentGroupName = "A";
  setProfiles({p});
  c->notifier(currentProfileIdProvider).setValue(1);
  std::vector<ProxiesViewState> heard;
  auto sub = c->listen(proxiesViewStateProvider, [&](const ProxiesViewState*, const ProxiesViewState& s) { heard.push_back(s); });
  EXPECT_FALSE(c->read(proxiesViewStateProvider).hasGroups);
  settle();
  // Drops whatever the setup caused, so the indexes below count from the first change under test.
  heard.clear();
  setGroups({makeGroup("A", {member("P")}), makeGroup("B", {member("P")})});
  settle();
  edit([](ProxiesStyleProps& s) { s.type = ProxiesType::tab; });
  settle();
  c->notifier(loadingProvider(LoadingTag::proxies)).start();
  settle();
  // A is the current profile's group, and the testing flag asks whether that group is in the set.
  // Adding B later therefore leaves the flag, and so the whole state, as it was.
  c->notifier(delayTestingGroupsProvider).setValue(std::make_shared<const std::set<std::string>>(std::set<std::string>{"A"}));
  settle();
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_TRUE(heard[0].hasGroups);
  EXPECT_EQ(heard[1].style.type, ProxiesType::tab);
  EXPECT_TRUE(heard[2].loading);
  EXPECT_FALSE(heard[2].testing);
  EXPECT_TRUE(heard[3].testing);
  // Groups that change without emptying, and another group's test, are no news to the page.
  setGroups({makeGroup("A", {member("P"), member("Q")}), makeGroup("B", {member("P")})});
  c->notifier(delayTestingGroupsProvider).setValue(
      std::make_shared<const std::set<std::string>>(std::set<std::string>{"A", "B"}));
  settle();
  EXPECT_EQ(heard.size(), 4u);
}

TEST(ScreenViewChanges, ProfilesPageRedoesOnlyWhatANewStateAsks) {
  ProfilesViewState base;
  Profile p;
  p.id = 1;
  ProfilesViewState listed = base;
  listed.profiles.profiles = {p};
  ProfilesViewState current = listed;
  current.profiles.currentProfileId = 1;
  ProfilesViewState two = listed;
  Profile q;
  q.id = 2;
  two.profiles.profiles = {p, q};
  ProfilesViewState busy = base;
  busy.loading = true;
  ProfilesViewState wide = base;
  wide.viewMode = ViewMode::desktop;
  struct Case {
    const char* what;
    std::optional<ProfilesViewState> was;
    ProfilesViewState now;
    ProfilesViewChange change;
  };
  // The first flag is set when the list, the current profile or the view mode changes. The second
  // is set when the busy mark changes or the list turns from empty to filled or back, which is why
  // adding a first profile sets both and adding a second sets one. With no earlier state, both are
  // set.
  const Case cases[] = {
      {"first", std::nullopt, base, {true, true}},
      {"same again", base, base, {false, false}},
      {"a profile added", base, listed, {true, true}},
      {"another current profile", listed, current, {true, false}},
      {"a second profile added", listed, two, {true, false}},
      {"the last profile deleted", listed, base, {true, true}},
      {"busy mark", base, busy, {false, true}},
      {"view mode", base, wide, {true, false}},
  };
  for (const Case& k : cases) EXPECT_EQ(profilesViewChange(k.was, k.now), k.change) << k.what;
}

TEST(ScreenViewChanges, ProxiesPageRedoesOnlyWhatANewStateAsks) {
  ProxiesViewState base;
  ProxiesViewState tab = base;
  tab.style.type = ProxiesType::tab;
  ProxiesViewState sorted = base;
  sorted.style.sortType = ProxiesSortType::delay;
  ProxiesViewState busy = base;
  busy.loading = true;
  ProxiesViewState testing = base;
  testing.testing = true;
  ProxiesViewState groups = base;
  groups.hasGroups = true;
  ProxiesViewState groupsBusy = groups;
  groupsBusy.loading = true;
  struct Case {
    const char* what;
    std::optional<ProxiesViewState> was;
    ProxiesViewState now;
    ProxiesViewChange change;
  };
  // A style change sets the first two flags; a busy mark or a delay test sets the second alone.
  // The third marks the arrival of groups: it is set when they appear or are there at the first
  // state, and not when they stay or go.
  const Case cases[] = {
      {"first, no groups yet", std::nullopt, base, {true, true, false}},
      {"first, groups there", std::nullopt, groups, {true, true, true}},
      {"same again", base, base, {false, false, false}},
      {"style type", base, tab, {true, true, false}},
      {"sort", base, sorted, {true, true, false}},
      {"busy mark", base, busy, {false, true, false}},
      {"delay test", base, testing, {false, true, false}},
      {"groups arrive", base, groups, {false, false, true}},
      {"groups stay", groups, groupsBusy, {false, true, false}},
      {"groups go", groups, base, {false, false, false}},
  };
  for (const Case& k : cases) EXPECT_EQ(proxiesViewChange(k.was, k.now), k.change) << k.what;
}

}  // namespace
}  // namespace quorvex::state
