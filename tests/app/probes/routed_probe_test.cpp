// The routed probe on virtual time, with a probe whose every
// call waits until the test answers it.
#include "app/providers/state/routed_probe_impl.h"
#include "tests/app/probes/probe_fixture.h"

using namespace quorvex;
using namespace quorvex::state;
using namespace quorvex::testing;
using namespace std::chrono_literals;

namespace {

// Stands in for the real probe by recording each launch instead of running it. probe() files the
// key, the route and a completer in calls and hands back the still pending task, and answer() or
// fail() ends it later. calls keeps launch order, so an index names one particular run, and a test
// can answer an old run after a newer one has started.
class TestProbe final : public RoutedProbe<std::string, int> {
 public:
  struct Call {
    std::string key;
    RouteState route;
    Completer<Answers> reply;
  };
  std::vector<Call> calls;

  // One hit derived from the key alone, so a test can rebuild the expected hits from the key and
  // see whether a stamp holds the hits of the right key.
  static std::vector<RouteHit> hitsFor(const std::string& key) {
    RouteHit h;
    h.host = key + ".test";
    h.exit = "up";
    return {h};
  }
  // The epoch and version given here are what the answer claims to have run under. They need not
  // match the tracker, and the stale answer tests depend on that.
  static Answer answerOf(std::optional<int> value, std::optional<Int> epoch, std::optional<Int> version,
                         const std::string& key) {
    Answer a;
    a.value = value;
    a.coreEpoch = epoch;
    a.routeVersion = version;
    a.hits = hitsFor(key);
    return a;
  }
  // Completes run i. The defaults 7 and 1 are the core epoch and route version the tests start
  // from, so a plain call answers under the current route until a test moves it. extra carries
  // answers for other keys; an entry there under the run's own key is overwritten.
  void answer(std::size_t i, std::optional<int> value, std::optional<Int> epoch = 7, std::optional<Int> version = 1,
              Answers extra = {}) {
    Answers all = std::move(extra);
    all[calls.at(i).key] = answerOf(value, epoch, version, calls.at(i).key);
    calls.at(i).reply.complete(std::move(all));
  }
  void fail(std::size_t i, const std::string& code = "probe_error") {
    // The error goes through the task, so the probe sees it where it awaits the answer and not as
    // a throw from this call.
    calls.at(i).reply.completeError(std::make_exception_ptr(CoreMethodException(code, "no answer")));
  }
  std::size_t callsFor(const std::string& key) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.key == key;
    return n;
  }
  // Searches from the newest call back. The decrement sits in the condition because the index is
  // unsigned: with three calls the body sees 2, 1, 0 and then stops. Throwing on a miss ends the
  // test with the key's name rather than passing on a bad index.
  std::size_t lastFor(const std::string& key) const {
    for (std::size_t i = calls.size(); i-- > 0;)
      if (calls[i].key == key) return i;
    throw std::runtime_error("no probe of " + key);
  }

 protected:
  Task<Answers> probe(std::string key, RouteState route) override {
    Call c{std::move(key), route, {}};
    // The task comes from the local completer, while a test later completes the copy stored in
    // calls. This works because copies of a completer share one state.
    Task<Answers> t = c.reply.task();
    calls.push_back(c);
    return t;
  }
  // Negative values are answers that say the check failed.
  bool usable(const std::optional<int>& value) const override { return value && *value >= 0; }
};

const NotifierProvider<TestProbe> testProbeProvider("testProbeProvider");

class RoutedProbeTest : public ProbeFixture {
 protected:
  // Looked up on each call, never cached, so it follows the container if a test replaces it.
  TestProbe& probe() { return container->notifier(testProbeProvider); }
  ProbeEntry<int> entry(const std::string& key) { return container->read(testProbeProvider).entryOf(key); }
  // Watches `key` and answers its first probe with `value` under the route.
  void freshKey(const std::string& key, int value) {
    probe().watch(key);
    settle();
    // Answers under whatever route the tracker holds now, so the entry also ends fresh in a test
    // that has already moved the route.
    probe().answer(probe().lastFor(key), value, route().coreEpoch, route().routeVersion);
    settle();
    // A fatal assertion in a helper returns from the helper only. The calling test goes on, so a
    // failure here may be followed by others that it caused.
    ASSERT_EQ(entry(key).phase, ProbePhase::fresh) << key;
  }
  // Gives indices into core.calls, not the calls themselves, which is the form answerCheck and
  // core.fail take.
  std::vector<std::size_t> checks() const { return core.callsOf(CoreMethod::routeCheck); }
  // held is matched by position to the routes the check sent, so its order must be the order of
  // the batch.
  void answerCheck(std::size_t call, Int version, std::vector<bool> held, Int epoch = 7) {
    core.answer(call, Json{{"core-epoch", epoch}, {"route-version", version}, {"held", held}});
  }
};

TEST_F(RoutedProbeTest, TenMarksInOneTurnGiveOneLaunchWithOneRunId) {
  for (int i = 0; i < 10; ++i) probe().watch("k" + std::to_string(i));
  settle();
  ASSERT_EQ(probe().calls.size(), 10u);
  // The run id counts launches, not keys: ten marks collected in one turn use up a single id.
  EXPECT_EQ(probe().runSeq(), 1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(entry("k" + std::to_string(i)).phase, ProbePhase::probing);
    EXPECT_TRUE(container->read(testProbeProvider).isLoading("k" + std::to_string(i)));
  }
  EXPECT_EQ(probe().calls[0].route, route());
}

TEST_F(RoutedProbeTest, AnAnswerUnderTheCurrentRouteIsShownWithItsStamp) {
  probe().watch("a");
  probe().watch("b");
  settle();
  probe().answer(probe().lastFor("a"), 42);
  // A negative value completes the task normally. Only usable() turns it into a failed entry,
  // which is why the value is still there to be shown.
  probe().answer(probe().lastFor("b"), -1);
  settle();
  const auto a = entry("a");
  EXPECT_EQ(a.phase, ProbePhase::fresh);
  EXPECT_EQ(a.value, 42);
  ASSERT_TRUE(a.stamp);
  EXPECT_EQ(a.stamp->coreEpoch, 7);
  EXPECT_EQ(a.stamp->routeVersion, 1);
  EXPECT_EQ(a.stamp->hostEpoch, 1);
  EXPECT_TRUE(a.stamp->proxied);
  EXPECT_EQ(a.stamp->hits, TestProbe::hitsFor("a"));
  const auto b = entry("b");
  EXPECT_EQ(b.phase, ProbePhase::failed) << "not usable";
  EXPECT_EQ(b.value, -1) << "the value as answered";
}

TEST_F(RoutedProbeTest, AFailingProbeGivesAFailedEntryWithoutValue) {
  std::vector<std::string> logged;
  // The sink captures the local vector by reference, so it has to be cleared before the test
  // returns. That is done as soon as the probes have settled.
  commonPrint().setBufferSink([&logged](const LogLine& l) { logged.push_back(l.payload); });
  probe().watch("a");
  probe().watch("b");
  settle();
  probe().fail(probe().lastFor("a"));
  // Cut off by the core stopping: the entry fails the same, unreported.
  probe().fail(probe().lastFor("b"), "transport_disconnected");
  settle();
  commonPrint().setBufferSink({});
  for (const char* key : {"a", "b"}) {
    EXPECT_EQ(entry(key).phase, ProbePhase::failed) << key;
    EXPECT_FALSE(entry(key).value) << key;
    // Even without a value the entry records the route it failed under.
    EXPECT_TRUE(entry(key).stamp) << key;
  }
  // Two probes failed but one line is expected: the probe_error of a is logged, the disconnect of
  // b is not.
  ASSERT_EQ(std::count_if(logged.begin(), logged.end(),
                          [](const std::string& l) { return l.find("probe failed: ") != std::string::npos; }),
            1);
}

TEST_F(RoutedProbeTest, WatchingAFreshKeyStartsNoProbeAndASecondWatchOnlyCounts) {
  freshKey("a", 1);
  probe().unwatch("a");
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::fresh) << "stays after the last watcher";
  // Watches are counted per key. These two raise the count to 2, so the first unwatch below leaves
  // the key watched and the second releases it.
  probe().watch("a");
  probe().watch("a");
  settle();
  EXPECT_EQ(probe().calls.size(), 1u);
  probe().unwatch("a");
  EXPECT_TRUE(probe().isWatched("a"));
  probe().unwatch("a");
  EXPECT_FALSE(probe().isWatched("a"));
}

TEST_F(RoutedProbeTest, TheFirstWatchedKeyAttachesTheTrackerAndTheLastDetachesIt) {
  // Releasing a key that was never watched must leave the user count at 0, or the later attach and
  // detach would be off by one.
  probe().unwatch("nobody");
  EXPECT_EQ(tracker().users(), 0);
  probe().watch("a");
  probe().watch("b");
  // The probe is one user of the tracker however many keys it watches, so the second key does not
  // add to the count.
  EXPECT_EQ(tracker().users(), 1);
  probe().unwatch("a");
  EXPECT_EQ(tracker().users(), 1);
  probe().unwatch("b");
  EXPECT_EQ(tracker().users(), 0);
  settle();
  EXPECT_FALSE(route().live);
}

TEST_F(RoutedProbeTest, MarksWaitForTheTrackerToGoLive) {
  // In hold mode the core leaves the watch request open, which keeps the tracker from going live
  // until the snapshot is answered below.
  core.watchMode = RecordingCore::WatchMode::hold;
  probe().watch("a");
  settle();
  EXPECT_TRUE(probe().calls.empty());
  EXPECT_EQ(entry("a").phase, ProbePhase::empty) << "a plain mark does not change the entry";
  core.answer(core.last(CoreMethod::routeWatch), core.snapshot());
  settle();
  EXPECT_EQ(probe().calls.size(), 1u);
}

TEST_F(RoutedProbeTest, MarksWaitWhileTheWindowIsHiddenAndLaunchWhenItShows) {
  freshKey("a", 1);
  setVisible(false);
  settle();
  ASSERT_FALSE(route().live);
  // Both ways of marking a key are tried while hidden. Neither may launch, and neither may be
  // lost: once visible, a gets its second call and b its first.
  probe().refresh({"a"});
  probe().watch("b");
  settle();
  EXPECT_EQ(probe().calls.size(), 1u);
  setVisible(true);
  settle();
  EXPECT_EQ(probe().callsFor("a"), 2u);
  EXPECT_EQ(probe().callsFor("b"), 1u);
}

TEST_F(RoutedProbeTest, ARefreshKeepsTheShownValueAndIgnoresARunningKey) {
  freshKey("a", 5);
  vs.advance(6000ms);
  probe().refresh({"a"});
  settle();
  ASSERT_EQ(probe().callsFor("a"), 2u);
  EXPECT_EQ(entry("a").phase, ProbePhase::probing);
  EXPECT_EQ(entry("a").value, 5) << "keepValue";
  probe().refresh({"a"});  // running: nothing
  settle();
  EXPECT_EQ(probe().callsFor("a"), 2u);
  // The refresh must not leave a mark behind either, since that would start another run as soon as
  // this one ends.
  EXPECT_FALSE(probe().pendingMark("a"));
}

TEST_F(RoutedProbeTest, ARefreshOfAnUnwatchedKeyRunsAndItsEntryStays) {
  probe().watch("anchor");  // keeps the tracker attached
  settle();
  probe().refresh({"x"});
  settle();
  ASSERT_EQ(probe().callsFor("x"), 1u);
  probe().answer(probe().lastFor("x"), 3);
  settle();
  EXPECT_EQ(entry("x").phase, ProbePhase::fresh);
  probe().unwatch("anchor");
  settle();
  EXPECT_EQ(entry("x").phase, ProbePhase::fresh);
}

TEST_F(RoutedProbeTest, APlainMarkWaitsForTheCoolDownAndAForcedOneDoesNot) {
  probe().watch("a");
  settle();
  probe().answer(0, -1);  // failed
  settle();
  // The cool-down is measured from the launch. Nothing has advanced the clock since then, so this
  // is still the launch time.
  const Duration launched = vs.now();
  probe().unwatch("a");
  vs.advance(1000ms);
  probe().watch("a");  // not fresh: a plain mark
  settle();
  EXPECT_EQ(probe().callsFor("a"), 1u) << "cooling";
  ASSERT_TRUE(probe().pendingMark("a"));
  // Computed from the current time so that it stops exactly 1 ms before the cool-down ends,
  // whatever has passed since the launch. The next 1 ms step then pins the boundary.
  vs.advance(launched + kProbeCoolDown - vs.now() - 1ms);
  EXPECT_EQ(probe().callsFor("a"), 1u);
  vs.advance(1ms);
  EXPECT_EQ(probe().callsFor("a"), 2u) << "launched when the cool-down ends";
  probe().answer(1, -1);
  settle();
  // The second run was launched at this same moment, so its cool-down has only begun. A launch
  // here shows that a refresh skips it.
  probe().refresh({"a"});  // forced: no wait
  settle();
  EXPECT_EQ(probe().callsFor("a"), 3u);
}

TEST_F(RoutedProbeTest, AnAnswerUnderANewerRouteVersionIsHeldAndShownAfterOneRouteCheck) {
  probe().watch("a");
  settle();
  routeEvent(7, 2);  // the route moves while the probe runs
  settle();
  // Same core epoch, but the version from before the move. Such an answer may still be right, so
  // it is held for a check and not thrown away.
  probe().answer(0, 9, 7, 1);
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::probing) << "held for the route check";
  EXPECT_TRUE(probe().isHeld("a"));
  ASSERT_EQ(checks().size(), 1u);
  // The outer array has one element per key in the batch, and each element is the list of that
  // key's hits.
  EXPECT_EQ(core.calls[checks()[0]].arguments["routes"],
            Json::array({Json::array({TestProbe::hitsFor("a")[0].toJson()})}));
  answerCheck(checks()[0], 2, {true});
  settle();
  const auto a = entry("a");
  EXPECT_EQ(a.phase, ProbePhase::fresh);
  EXPECT_EQ(a.value, 9);
  ASSERT_TRUE(a.stamp);
  EXPECT_EQ(a.stamp->routeVersion, 2) << "shown with the newer route version";
  EXPECT_EQ(probe().calls.size(), 1u) << "no second probe";
  EXPECT_EQ(checks().size(), 1u);
}

TEST_F(RoutedProbeTest, ARouteVersionMoveIsConfirmedWithOneBatchedCheckAfterTheSettle) {
  for (int i = 0; i < 10; ++i) freshKey("k" + std::to_string(i), i);
  ASSERT_EQ(probe().calls.size(), 10u);
  routeEvent(7, 2);
  EXPECT_EQ(probe().settleDelay(), kProbeVerifySettle);
  // Stops 1 ms short of the delay, so the pair of checks proves both that the request waits and
  // that it leaves on time.
  vs.advance(kProbeVerifySettle - 1ms);
  EXPECT_TRUE(checks().empty());
  vs.advance(1ms);
  ASSERT_EQ(checks().size(), 1u) << "one batched route.check";
  EXPECT_EQ(core.calls[checks()[0]].arguments["routes"].size(), 10u);
  // The parentheses pick the count constructor: ten flags, all true, one for each route sent.
  answerCheck(checks()[0], 2, std::vector<bool>(10, true));
  settle();
  for (int i = 0; i < 10; ++i) {
    const auto e = entry("k" + std::to_string(i));
    EXPECT_EQ(e.phase, ProbePhase::fresh);
    EXPECT_EQ(e.value, i);
    EXPECT_EQ(e.stamp->routeVersion, 2);
  }
  vs.advance(20000ms);
  EXPECT_EQ(probe().calls.size(), 10u) << "a confirmed route only advances the stamps";
  EXPECT_EQ(checks().size(), 1u);
}

TEST_F(RoutedProbeTest, ARouteCheckThatDeniesOrStopsShortReprobes) {
  freshKey("a", 1);
  freshKey("b", 2);
  freshKey("c", 3);
  vs.advance(6000ms);  // past the cool-downs
  routeEvent(7, 2);
  vs.advance(kProbeVerifySettle);
  ASSERT_EQ(checks().size(), 1u);
  // The routes went out as a, b, c. a is held, b is denied, and c has no flag at all, which counts
  // as not held.
  answerCheck(checks()[0], 2, {true, false});  // c is past the end of the list
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
  EXPECT_EQ(probe().callsFor("a"), 1u);
  EXPECT_EQ(probe().callsFor("b"), 2u) << "denied";
  EXPECT_EQ(probe().callsFor("c"), 2u) << "past the end of the held list";
  EXPECT_EQ(entry("b").phase, ProbePhase::probing);
  EXPECT_FALSE(entry("b").value);
}

TEST_F(RoutedProbeTest, AFailedRouteCheckReprobesTheBatch) {
  freshKey("a", 1);
  vs.advance(6000ms);
  routeEvent(7, 2);
  vs.advance(kProbeVerifySettle);
  ASSERT_EQ(checks().size(), 1u);
  // With no answer there are no flags, so the entry cannot be confirmed and is probed again just
  // like a denied one.
  core.fail(checks()[0]);
  settle();
  EXPECT_EQ(probe().callsFor("a"), 2u);
}

TEST_F(RoutedProbeTest, TwoRouteChangesCloseTogetherLeadToOneReprobeAfterTheSettle) {
  freshKey("a", 1);
  freshKey("b", 2);
  const Duration first = vs.now();
  // The change takes effect at once: the entry loses its value and shows probing before any
  // settle. Only the new probe waits for the timer.
  tracker().bumpHostEpoch();
  EXPECT_EQ(entry("a").phase, ProbePhase::probing);
  EXPECT_FALSE(entry("a").value);
  vs.advance(100ms);
  tracker().bumpHostEpoch();
  // The wait counts from the first change, and the second does not restart it. With a settle of
  // 300 ms, 100 have passed, so this goes 199 further and the launch falls on the next
  // millisecond.
  vs.advance(first + kProbeReprobeSettle - vs.now() - 1ms);
  EXPECT_EQ(probe().calls.size(), 2u) << "waits for the settle";
  vs.advance(1ms);
  EXPECT_EQ(probe().callsFor("a"), 2u) << "one re-probe, not two";
  EXPECT_EQ(probe().callsFor("b"), 2u);
  // The host epoch started at 1 and was bumped twice. The single re-probe carries the latest
  // route, not the one that armed the timer.
  EXPECT_EQ(probe().calls.back().route.hostEpoch, 3);
  probe().answer(probe().lastFor("a"), 10);
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
  EXPECT_EQ(entry("a").stamp->hostEpoch, 3);
  vs.advance(10000ms);
  // Two first probes and two re-probes. Nothing more follows, although the re-probe of b is never
  // answered.
  EXPECT_EQ(probe().calls.size(), 4u);
}

TEST_F(RoutedProbeTest, AChangedRouteSupersedesARunningProbe) {
  probe().watch("a");
  settle();
  tracker().bumpHostEpoch();
  vs.advance(kProbeReprobeSettle);
  ASSERT_EQ(probe().callsFor("a"), 2u) << "superseded while the first runs";
  // Index 0 is the run that was replaced and index 1 its successor. The late answer must not end
  // the entry's probing state or show its value.
  probe().answer(0, 1);  // the first run's answer is ignored
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::probing);
  probe().answer(1, 2);
  settle();
  EXPECT_EQ(entry("a").value, 2);
  EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
}

TEST_F(RoutedProbeTest, SettleRequestsOnlyEverShortenTheTimer) {
  freshKey("b", 2);
  // A stale answer of `a` (another core epoch) invalidates it: 300 ms.
  core.coreEpoch = 7;  // the tracker stays where it is
  probe().watch("a");
  settle();
  // Core epoch 8 against the tracker's 7 makes the answer stale.
  probe().answer(probe().lastFor("a"), 1, 8, 1);
  settle();
  ASSERT_EQ(probe().settleDelay(), kProbeReprobeSettle);
  // A route version move asks for 1500 ms: the 300 ms timer stays.
  routeEvent(7, 2);
  EXPECT_EQ(probe().settleDelay(), kProbeReprobeSettle);
  vs.advance(kProbeReprobeSettle);
  EXPECT_FALSE(probe().settleDelay());
  // Now 1500 ms is armed again by the pending verification, and a 300 ms
  // request restarts the timer at 300 ms.
  routeEvent(7, 3);
  ASSERT_EQ(probe().settleDelay(), kProbeVerifySettle);
  const Duration armed = vs.now();
  vs.advance(200ms);
  tracker().bumpHostEpoch();
  EXPECT_EQ(probe().settleDelay(), kProbeReprobeSettle);
  // The shorter request replaces the running timer and counts from the bump, so it is due 500 ms
  // after arming when the settle is 300 ms, not at the 1500 ms first asked for.
  vs.advance(armed + 200ms + kProbeReprobeSettle - vs.now() - 1ms);
  EXPECT_TRUE(probe().settleDelay());
  vs.advance(1ms);
  EXPECT_FALSE(probe().settleDelay());
}

TEST_F(RoutedProbeTest, AStaleAnswerIsRetriedOnceAndTheSecondEndsFailed) {
  probe().watch("a");
  settle();
  // The core answers under another epoch than the tracker's (which the
  // subscribe step then finds unchanged).
  probe().answer(0, 1, 8, 1);
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::probing);
  vs.advance(kProbeReprobeSettle);
  ASSERT_EQ(probe().callsFor("a"), 2u);
  // The second stale answer in a row uses up the one retry. The entry ends failed instead of
  // looping for as long as core and tracker disagree.
  probe().answer(1, 1, 8, 1);
  settle();
  const auto a = entry("a");
  EXPECT_EQ(a.phase, ProbePhase::failed);
  EXPECT_FALSE(a.value);
  ASSERT_TRUE(a.stamp);
  // The stamp keeps the epoch the answer came with, not the tracker's 7.
  EXPECT_EQ(a.stamp->coreEpoch, 8);
  vs.advance(20000ms);
  EXPECT_EQ(probe().callsFor("a"), 2u);
}

TEST_F(RoutedProbeTest, AnAnswerAheadOfTheTrackerMakesItSubscribeAgain) {
  probe().watch("a");
  settle();
  const std::size_t before = core.subscribes();
  // Changed without an event, so the tracker can learn of version 3 only by subscribing again,
  // which the answer below has to bring about.
  core.routeVersion = 3;  // the core moved on; its event has not come yet
  probe().answer(0, 4, 7, 3);
  settle();
  EXPECT_EQ(core.subscribes(), before + 1);
  EXPECT_EQ(route().routeVersion, 3);
  // Held under version 3, then confirmed.
  ASSERT_EQ(checks().size(), 1u);
  answerCheck(checks()[0], 3, {true});
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::fresh);
  EXPECT_EQ(entry("a").stamp->routeVersion, 3);
}

TEST_F(RoutedProbeTest, AnAnswerForAnotherKeyIsShownOnlyUnderExactlyTheCurrentRoute) {
  probe().watch("a");
  settle();
  TestProbe::Answers extra;
  // Three answers nobody asked for: node matches epoch 7 and version 1 exactly, old is one version
  // behind, and bad matches but is unusable. Only node may create an entry, since the others have
  // no run of their own to hold or retry.
  extra["node"] = TestProbe::answerOf(11, 7, 1, "node");
  extra["old"] = TestProbe::answerOf(12, 7, 0, "old");
  extra["bad"] = TestProbe::answerOf(-1, 7, 1, "bad");
  probe().answer(0, 10, 7, 1, extra);
  settle();
  EXPECT_EQ(entry("a").value, 10);
  EXPECT_EQ(entry("node").phase, ProbePhase::fresh);
  EXPECT_EQ(entry("node").value, 11);
  EXPECT_EQ(entry("node").stamp->hits, TestProbe::hitsFor("node"));
  EXPECT_EQ(entry("old").phase, ProbePhase::empty) << "another route version";
  EXPECT_EQ(entry("bad").phase, ProbePhase::empty) << "not usable";
  probe().watch("node");
  settle();
  EXPECT_EQ(probe().calls.size(), 1u) << "filled without a probe of its own";
}

TEST_F(RoutedProbeTest, AfterAResumeAWatchedFailedEntryIsProbedAgainAndAFreshOneIsNot) {
  freshKey("good", 1);
  probe().watch("bad");
  settle();
  probe().answer(probe().lastFor("bad"), -1);
  settle();
  vs.advance(6000ms);
  tracker().markResumed();
  // Read before settle(), so it sees the state between the mark and the launch.
  EXPECT_EQ(entry("bad").phase, ProbePhase::failed) << "shown failed until launched";
  settle();
  EXPECT_EQ(probe().callsFor("bad"), 2u);
  EXPECT_EQ(probe().callsFor("good"), 1u);
}

TEST_F(RoutedProbeTest, UnwatchingAnInvalidatedKeyForgetsItsProbingEntry) {
  freshKey("a", 1);
  tracker().bumpHostEpoch();
  ASSERT_EQ(entry("a").phase, ProbePhase::probing);
  // Another watched key keeps the tracker attached, so what happens to a comes from its own
  // unwatch and not from a detach.
  probe().watch("anchor");
  probe().unwatch("a");
  settle();
  EXPECT_EQ(entry("a").phase, ProbePhase::empty);
  // entryOf() reports the empty phase for a key that has no entry, so the count is what proves the
  // entry was erased.
  EXPECT_EQ(container->read(testProbeProvider).entries.count("a"), 0u);
}

TEST_F(RoutedProbeTest, AnUnwatchedKeyLosesItsEntryWhenTheRouteMoves) {
  freshKey("a", 1);
  probe().watch("anchor");
  probe().unwatch("a");
  tracker().bumpHostEpoch();
  // Checked without settling: the entry goes during the bump itself. With no watcher nothing would
  // probe it again, so its old value cannot stay.
  EXPECT_EQ(container->read(testProbeProvider).entries.count("a"), 0u);
}

TEST_F(RoutedProbeTest, ADisposedProbeDropsLateAnswersAndCancelsItsTimers) {
  freshKey("a", 1);
  probe().watch("b");
  settle();
  tracker().bumpHostEpoch();  // arms the settle timer
  container.reset();
  // Far beyond the delays used here, so a callback that outlived the container would run now,
  // after its probe is gone.
  vs.advance(60000ms);
  EXPECT_EQ(vs.pendingTimers(), 0u);
}

}  // namespace
