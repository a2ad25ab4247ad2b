// Proxy selection, group refresh, the current profile's view state, copying
// to local proxies and provider refresh, against a scripted core on the
// virtual clock.
#include "app/common/common_print.h"
#include "tests/app/actions_proxies/proxies_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Checks what a proxy choice does to the profile, the core and the open connections, and how the
// group list is refreshed afterwards. A choice is written to the profile at once and sent to the
// core after a quiet period per group; a refusal puts back the selection recorded before the
// burst. Time is virtual, so tests step to just before and exactly onto a deadline. settle() and
// pump() then let the tasks that became due run before anything is checked.
TEST_F(ProxiesActionTest, BurstInOneGroupSendsOnlyTheLastAndARefusalRestoresTheSelectionBeforeIt) {
  addProfile(ProfileType::url).selectedMap.set("G", "X");
  answerSelect("C is not a member of G", false);

  proxies->changeProxyDebounce("G", "A");
  vs.advance(200ms);
  proxies->changeProxyDebounce("G", "B");
  proxies->changeProxyDebounce("H", "Y");  // another group runs on its own
  vs.advance(200ms);
  proxies->changeProxyDebounce("G", "C");
  EXPECT_EQ(selected("G"), "C") << "the choice shows at once";
  // The record is made by the first change of a burst and kept by the later ones, so it holds X
  // and not A or B.
  EXPECT_EQ(proxies->rollbackSelections().at("G"), "X");
  EXPECT_TRUE(selectedProxies().empty());

  // G was last changed at 400 ms and H at 200 ms. With a quiet period of 600 ms, H is due at 800
  // and G at 1000. This step ends at 999, so only H has been sent.
  vs.advance(599ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"H:Y"}));
  vs.advance(1ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"H:Y", "G:C"}));
  EXPECT_EQ(selected("G"), "X") << "back to the selection before A, not to B";
  EXPECT_EQ(selected("H"), "") << "H had no selection, and its refusal leaves an empty one";
  EXPECT_TRUE(proxies->rollbackSelections().empty());
  EXPECT_EQ(banners, (std::vector<std::string>{kFailedTip, kFailedTip}));
  // A refused choice moved nothing in the core, so there are no connections to close.
  EXPECT_EQ(core.count(CoreMethod::connectionCloseAll) + core.count(CoreMethod::connectionReset), 0);

  // Each change is followed by one debounced group refresh.
  EXPECT_EQ(core.count(CoreMethod::proxyList), 0);
  // H was sent at 800 ms and G at 1000, and each asks for a refresh. The later request restarts
  // the wait, so a single call goes out at 1600.
  vs.advance(600ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1) << "the two refreshes collapse into one";
  // Two retries, 200 ms apart, bring the total to three calls.
  vs.advance(400ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3) << "retried while the core lists no group";
}

TEST_F(ProxiesActionTest, AnAcceptedChangeClosesOrResetsConnectionsOnlyWhenTheSelectionMoved) {
  // One combination of the core's "changed" answer and the user's setting, with the number of
  // calls expected of each kind.
  struct Case {
    bool changed;
    bool closeConnections;
    int closeAll;
    int reset;
  };
  // A moved selection leads to exactly one call: close all when the setting is on, reset when it
  // is off. An unmoved one leads to neither, whatever the setting.
  for (const Case& c : {Case{true, true, 1, 0}, Case{true, false, 0, 1}, Case{false, true, 0, 0}, Case{false, false, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.changed) + "/" + std::to_string(c.closeConnections));
    // Calls, profiles and the write count pile up on the fixture, so each round starts by clearing
    // them.
    core.calls.clear();
    profiles.clear();
    profileWrites = 0;
    addProfile(ProfileType::url).selectedMap.set("G", "A");
    container->notifier(state::appSettingProvider).update([&](AppSettingProps s) {
      s.closeConnections = c.closeConnections;
      return s;
    });
    answerSelect("", c.changed);
    proxies->changeProxyDebounce("G", "B");
    vs.advance(kChangeProxyDebounce);
    settle();
    EXPECT_EQ(selected("G"), "B");
    EXPECT_EQ(profileWrites, 1) << "setting the shown selection again writes nothing";
    EXPECT_EQ(core.count(CoreMethod::connectionCloseAll), c.closeAll);
    EXPECT_EQ(core.count(CoreMethod::connectionReset), c.reset);
  }
  EXPECT_TRUE(banners.empty());
}

TEST_F(ProxiesActionTest, AFailedCallRollsBackButAFailedConnectionResetKeepsTheSelection) {
  addProfile(ProfileType::url).selectedMap.set("G", "A");
  // Here the call itself fails, unlike a refusal that arrives as a message in a normal answer.
  // Both must roll back and show the same banner.
  core.fail(CoreMethod::proxySelect, "transport_disconnected", "gone");
  pump(proxies->changeProxy("G", "B"));
  EXPECT_EQ(selected("G"), "A");
  EXPECT_EQ(banners, (std::vector<std::string>{kFailedTip}));

  answerSelect("", true);
  // By now the core has accepted C. Undoing the choice because the connections couldn't be closed
  // would make the profile disagree with the core, so C stays and no second banner appears.
  core.fail(CoreMethod::connectionCloseAll, "transport_error", "broken");
  pump(proxies->changeProxy("G", "C"));
  EXPECT_EQ(selected("G"), "C");
  EXPECT_EQ(banners.size(), 1u);
}

TEST_F(ProxiesActionTest, ADebouncedChangeIsRecordedOnceWhenChosenNotAgainWhenSent) {
  addProfile(ProfileType::url).selectedMap.set("G", "A");
  answerSelect("", true);
  proxies->changeProxyDebounce("G", "B");
  // The write happens when the user chooses, before the core is asked.
  EXPECT_EQ(profileWrites, 1);
  // Another profile becomes current before the core hears of the choice.
  addProfile(ProfileType::url);
  vs.advance(kChangeProxyDebounce);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"G:B"}));
  // selected() reads the first profile, where the choice was made, not the one that is current by
  // now.
  EXPECT_EQ(selected("G"), "B");
  EXPECT_EQ(profiles[1].selectedMap.find("G"), nullptr) << "the choice stays with the profile it was made in";
  EXPECT_EQ(profileWrites, 1);
}

TEST_F(ProxiesActionTest, ARefusalRollsBackInTheProfileTheChangeWasMadeInWhileAnotherIsCurrent) {
  addProfile(ProfileType::url).selectedMap.set("G", "A");
  answerSelect("B is not a member of G", false);
  proxies->changeProxyDebounce("G", "B");
  // Both profiles have a selection for G, so a rollback aimed at the wrong one would show as Z
  // being overwritten.
  addProfile(ProfileType::url).selectedMap.set("G", "Z");
  vs.advance(kChangeProxyDebounce);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"G:B"}));
  EXPECT_EQ(*profiles[0].selectedMap.find("G"), "A") << "restored where it was chosen";
  EXPECT_EQ(*profiles[1].selectedMap.find("G"), "Z") << "the profile current at the refusal is left alone";
  EXPECT_EQ(banners, (std::vector<std::string>{kFailedTip}));

  // A burst begun in one profile and carried on in another restores each
  // from its own selection: the second profile's record starts over.
  container->notifier(state::currentProfileIdProvider).setValue(profiles[0].id);
  proxies->changeProxyDebounce("G", "C");
  container->notifier(state::currentProfileIdProvider).setValue(profiles[1].id);
  // Same group, so this replaces the pending send of C. Only B reaches the core, and its refusal
  // restores Z, the selection the second profile had, not A from the first.
  proxies->changeProxyDebounce("G", "B");
  EXPECT_EQ(*profiles[0].selectedMap.find("G"), "C");
  EXPECT_EQ(*profiles[1].selectedMap.find("G"), "B");
  vs.advance(kChangeProxyDebounce);
  settle();
  EXPECT_EQ(*profiles[1].selectedMap.find("G"), "Z");
  EXPECT_EQ(*profiles[0].selectedMap.find("G"), "C") << "its change was never sent: it stays as chosen";
}

// The core is still told of the choice; only the profile write is left out, as there is no profile
// to hold it.
TEST_F(ProxiesActionTest, WithoutACurrentProfileAChangeStoresNothing) {
  answerSelect("", true);
  proxies->changeProxyDebounce("G", "B");
  vs.advance(600ms);
  settle();
  EXPECT_EQ(selectedProxies(), (std::vector<std::string>{"G:B"}));
  EXPECT_EQ(profileWrites, 0);
}

TEST_F(ProxiesActionTest, GroupRefreshRetriesAnUnreachableCoreThreeTimes200msApartAndLeavesNoGroups) {
  addProfile(ProfileType::url);
  // Starts with one group in the list, so the empty list at the end shows that the failed refresh
  // cleared it.
  container->notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(1, Group{}));
  core.fail(CoreMethod::proxyList, "core_unavailable", "no core");
  auto refreshing = proxies->updateGroups();
  vs.runUntilIdle();
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1);
  // Steps to 1 ms before the retry is due and then onto it, which pins the wait to exactly 200 ms.
  vs.advance(199ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 1);
  vs.advance(1ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 2);
  vs.advance(200ms);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3);
  pump(refreshing);
  EXPECT_TRUE(groups().empty());
  // A further second without a call shows that the third attempt was the last.
  vs.advance(1s);
  EXPECT_EQ(core.count(CoreMethod::proxyList), 3);
}

// Asked before the core's first set-up: the same retries, each failure
// logged, except the core's "not initialised", which is no failure.
TEST_F(ProxiesActionTest, GroupRefreshBeforeTheFirstSetUpSaysNothing) {
  addProfile(ProfileType::url);
  std::vector<std::string> logged;
  // The sink refers to the local `logged`, so it has to be removed before the test returns.
  commonPrint().setBufferSink([&logged](const LogLine& l) { logged.push_back(l.payload); });
  auto errors = [&logged] {
    return std::count_if(logged.begin(), logged.end(),
                         [](const std::string& l) { return l.find("updateGroups error: ") != std::string::npos; });
  };
  // Three attempts are made in both cases: "not_initialized" logs none of them, while any real
  // failure is logged once per attempt, hence 3.
  const struct {
    const char* code;
    long lines;
  } cases[] = {{"not_initialized", 0}, {"config_rejected", 3}};
  for (const auto& c : cases) {
    logged.clear();
    core.fail(CoreMethod::proxyList, c.code, "refused");
    auto refreshing = proxies->updateGroups();
    vs.runUntilIdle();
    // Covers both waits of 200 ms between the three attempts.
    vs.advance(400ms);
    pump(refreshing);
    EXPECT_TRUE(groups().empty()) << c.code;
    EXPECT_EQ(errors(), c.lines) << c.code;
  }
  commonPrint().setBufferSink({});
}

TEST_F(ProxiesActionTest, GroupRefreshRetriesAnEmptyListAndSortsAsTheStyleSays) {
  addProfile(ProfileType::url);
  container->notifier(state::proxiesStyleSettingProvider).update([](ProxiesStyleProps s) {
    s.sortType = ProxiesSortType::name;
    return s;
  });
  int asked = 0;
  core.answers[CoreMethod::proxyList] = [&](const Json&) {
    // The first answer is well formed but lists no group, which must count as "not ready yet" and
    // be asked again. The second holds group G, so asking stops at two calls.
    const Json answer = ++asked == 1 ? Json{{"proxies", Json::object()}, {"all", Json::array()}} : listing();
    return Task<CoreResult>::fromValue(CoreResult{answer, {}});
  };
  auto refreshing = proxies->updateGroups();
  settle();
  vs.advance(200ms);
  pump(refreshing);
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(groups().size(), 1u);
  EXPECT_EQ(groups().front().name, "G");
  std::vector<std::string> members;
  for (const auto& p : groups().front().all) members.push_back(p.name);
  // The core lists the members as C, A, B; the order here comes from the name sort set above.
  EXPECT_EQ(members, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ProxiesActionTest, GroupTabWritesOnlyOnChangeAndTheUnfoldSetAlways) {
  proxies->updateCurrentGroupName("G");
  proxies->updateCurrentUnfoldSet(TextSet{});
  EXPECT_EQ(profileWrites, 0) << "no current profile";

  addProfile(ProfileType::url);
  proxies->updateCurrentGroupName("G");
  // Repeating the name leaves the write count at 1.
  proxies->updateCurrentGroupName("G");
  EXPECT_EQ(profileWrites, 1);
  EXPECT_EQ(current().currentGroupName, "G");

  TextSet unfolded;
  unfolded.insert("G");
  proxies->updateCurrentUnfoldSet(unfolded);
  // The same set again still writes, so the count goes from 1 to 3.
  proxies->updateCurrentUnfoldSet(unfolded);
  EXPECT_EQ(profileWrites, 3);
  EXPECT_EQ(current().unfoldSet, unfolded);
}

}  // namespace
