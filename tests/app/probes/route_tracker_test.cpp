// The route tracker on virtual time.
#include "app/common/common_print.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "tests/app/probes/probe_fixture.h"

using namespace quorvex;
using namespace quorvex::state;
using namespace quorvex::testing;
using namespace std::chrono_literals;

namespace {

using TrackerTest = ProbeFixture;

TEST_F(TrackerTest, StartsUnsyncedWithTheProxiedFlagOfTheRunningCore) {
  const RouteState s = route();
  EXPECT_EQ(s.coreEpoch, 0);
  EXPECT_EQ(s.routeVersion, 0);
  EXPECT_EQ(s.hostEpoch, 0);
  EXPECT_TRUE(s.proxied);
  EXPECT_FALSE(s.synced);
  EXPECT_FALSE(s.live);
  EXPECT_EQ(s.resumes, 0);
  // The same connected core without a run time: the flag follows whether the core runs, not
  // whether it is connected.
  make(true, CoreStatus::connected, /*running=*/false);
  EXPECT_FALSE(route().proxied);
  EXPECT_EQ(core.subscribes(), 0u) << "nobody attached";
}

TEST_F(TrackerTest, TheFirstAttachSubscribesAndTheSnapshotMakesTheRouteLive) {
  // Set before the attach, because the answer is built from these fields at the moment the call
  // arrives.
  core.routeVersion = 4;
  tracker().attach();
  settle();
  EXPECT_EQ(core.subscribes(), 1u);
  const RouteState s = route();
  EXPECT_EQ(s.coreEpoch, 7);
  EXPECT_EQ(s.routeVersion, 4);
  EXPECT_EQ(s.hostEpoch, 1) << "the first snapshot after start";
  EXPECT_TRUE(s.synced);
  EXPECT_TRUE(s.live);
}

TEST_F(TrackerTest, ASecondAttachSendsNoSecondRequest) {
  tracker().attach();
  tracker().attach();
  settle();
  EXPECT_EQ(core.subscribes(), 1u);
  // Users are counted per attach, so two attaches need two detaches, yet they share one watch.
  EXPECT_EQ(tracker().users(), 2);
}

TEST_F(TrackerTest, DetachWithoutUsersChangesNothingAndSendsNothing) {
  int changes = 0;
  // Listening to the state does not count as attaching, so there is still no user to detach. The
  // count stays at 0 and does not go below it.
  auto sub = container->listen(routeTrackerProvider, [&](const RouteState*, const RouteState&) { ++changes; });
  tracker().detach();
  settle();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(core.calls.empty());
  EXPECT_EQ(tracker().users(), 0);
}

TEST_F(TrackerTest, TheLastDetachReleasesTheWatchAndClearsLiveInAMicrotask) {
  tracker().attach();
  tracker().attach();
  settle();
  tracker().detach();
  settle();
  EXPECT_EQ(core.releases(), 0u);
  tracker().detach();
  // Read before settle() on purpose: the release has already been sent inside detach(), while the
  // state still shows the old value until the microtask runs.
  EXPECT_TRUE(route().live) << "cleared in a microtask";
  EXPECT_EQ(core.releases(), 1u);
  settle();
  EXPECT_FALSE(route().live);
  EXPECT_TRUE(route().synced) << "sync stays";
}

TEST_F(TrackerTest, SubscribeStepsWhileARequestIsInFlightCollapseIntoOneFollowUp) {
  core.watchMode = RecordingCore::WatchMode::hold;
  tracker().attach();
  settle();
  ASSERT_EQ(core.subscribes(), 1u);
  // Both steps end at once without a request of their own and leave word that another is wanted.
  // The first answer then triggers one request for the two of them, and its answer triggers none,
  // so the total is 2 and not 3.
  Task<void> a = tracker().subscribe();
  Task<void> b = tracker().subscribe();
  settle();
  EXPECT_TRUE(a.isDone());
  EXPECT_TRUE(b.isDone());
  EXPECT_EQ(core.subscribes(), 1u);
  core.answer(core.last(CoreMethod::routeWatch), core.snapshot());
  settle();
  EXPECT_EQ(core.subscribes(), 2u) << "exactly one follow-up";
  core.answer(core.last(CoreMethod::routeWatch), core.snapshot());
  settle();
  EXPECT_EQ(core.subscribes(), 2u);
  EXPECT_TRUE(route().live);
}

TEST_F(TrackerTest, TheSubscribeStepCompletesWhenItsRequestIsHandled) {
  tracker().attach();
  settle();
  // Switched after the attach has been answered, so the request held is the one of the explicit
  // step.
  core.watchMode = RecordingCore::WatchMode::hold;
  Task<void> step = tracker().subscribe();
  settle();
  EXPECT_FALSE(step.isDone());
  core.answer(core.last(CoreMethod::routeWatch), core.snapshot());
  settle();
  EXPECT_TRUE(step.isDone());
}

TEST_F(TrackerTest, FailedRequestsAreRetriedAfter1_2_5_10And30Seconds) {
  core.watchMode = RecordingCore::WatchMode::fail;
  tracker().attach();
  settle();
  ASSERT_EQ(core.subscribes(), 1u);
  // The last wait is repeated for as long as failures go on. Counted from the attach, the requests
  // fall at 0, 1, 3, 8, 18, 48 and 78 seconds.
  const std::vector<Duration> waits = {1000ms, 2000ms, 5000ms, 10000ms, 30000ms, 30000ms};
  std::size_t expected = 1;
  for (Duration wait : waits) {
    // Stops one millisecond short each time, which pins the delay from both sides.
    vs.advance(wait - 1ms);
    EXPECT_EQ(core.subscribes(), expected) << "not before " << wait.count() << " ms";
    vs.advance(1ms);
    EXPECT_EQ(core.subscribes(), ++expected) << "after " << wait.count() << " ms";
  }
  EXPECT_FALSE(route().live);
}

TEST_F(TrackerTest, ASuccessResetsTheNextFailuresDelayToOneSecond) {
  core.watchMode = RecordingCore::WatchMode::fail;
  tracker().attach();
  settle();
  vs.advance(1000ms);
  vs.advance(2000ms);
  ASSERT_EQ(core.subscribes(), 3u);
  // The third attempt (armed for 5 s) succeeds.
  core.watchMode = RecordingCore::WatchMode::answer;
  // The retry was armed while the mode was still fail, but the mode is read when the call is made,
  // so this attempt succeeds.
  vs.advance(5000ms);
  ASSERT_EQ(core.subscribes(), 4u);
  EXPECT_TRUE(route().live);
  // The next failure waits 1 s again.
  core.watchMode = RecordingCore::WatchMode::fail;
  // A lost and regained core makes the tracker subscribe at once, which gives a new failure
  // without waiting for a timer. Its retry comes after 1 s; without the reset it would be due
  // later.
  setCoreStatus(CoreStatus::disconnected);
  setCoreStatus(CoreStatus::connected);
  settle();
  ASSERT_EQ(core.subscribes(), 5u);
  vs.advance(999ms);
  EXPECT_EQ(core.subscribes(), 5u);
  vs.advance(1ms);
  EXPECT_EQ(core.subscribes(), 6u);
}

TEST_F(TrackerTest, AnUnsubscribeResetsTheRetryDelay) {
  core.watchMode = RecordingCore::WatchMode::fail;
  tracker().attach();
  settle();
  vs.advance(1000ms);
  vs.advance(2000ms);
  ASSERT_EQ(core.subscribes(), 3u);  // the next retry would wait 5 s
  tracker().detach();
  settle();
  // Twice the longest retry delay, so a timer that survived the detach would have fired.
  vs.advance(60000ms);
  EXPECT_EQ(core.subscribes(), 3u) << "no retry after the unsubscribe";
  tracker().attach();
  settle();
  ASSERT_EQ(core.subscribes(), 4u);
  vs.advance(1000ms);
  EXPECT_EQ(core.subscribes(), 5u) << "the first retry waits 1 s again";
}

TEST_F(TrackerTest, ASubscribeStepWhileNotReadyCancelsThePendingRetryAndSendsNothing) {
  core.watchMode = RecordingCore::WatchMode::fail;
  tracker().attach();
  settle();
  ASSERT_EQ(core.subscribes(), 1u);
  container->notifier(initProvider).setValue(false);  // runs the subscribe step
  settle();
  EXPECT_EQ(core.subscribes(), 1u);
  vs.advance(60000ms);
  EXPECT_EQ(core.subscribes(), 1u) << "the retry was cancelled";
}

TEST_F(TrackerTest, NothingIsAskedBeforeTheAppHasInitialised) {
  make(/*init=*/false);
  tracker().attach();
  settle();
  EXPECT_EQ(core.subscribes(), 0u);
  // The attach made earlier is remembered: the change of the flag alone sends the request, with no
  // second attach.
  container->notifier(initProvider).setValue(true);
  settle();
  EXPECT_EQ(core.subscribes(), 1u);
  EXPECT_TRUE(route().live);
}

TEST_F(TrackerTest, LosingTheCoreDropsSyncAndAReconnectRaisesTheHostEpoch) {
  tracker().attach();
  settle();
  ASSERT_EQ(route().hostEpoch, 1);
  setCoreStatus(CoreStatus::disconnected);
  // Checked without settle(): losing the core clears both flags at once, unlike a detach, which
  // clears live in a microtask.
  EXPECT_FALSE(route().synced);
  EXPECT_FALSE(route().live);
  setCoreStatus(CoreStatus::connected);
  settle();
  EXPECT_EQ(core.subscribes(), 2u);
  EXPECT_TRUE(route().synced);
  EXPECT_EQ(route().hostEpoch, 2) << "sync was lost";
}

TEST_F(TrackerTest, LosingTheCoreWhileAlreadyUnsyncedNotifiesNobody) {
  int changes = 0;
  auto sub = container->listen(routeTrackerProvider, [&](const RouteState*, const RouteState&) { ++changes; });
  // Nobody has attached, so sync was never gained and the state after the loss equals the one
  // before; listeners are not called for an equal state.
  setCoreStatus(CoreStatus::disconnected);
  settle();
  EXPECT_EQ(changes, 0);
}

TEST_F(TrackerTest, HidingAndShowingTheWindowResubscribesAndKeepsTheHostEpoch) {
  tracker().attach();
  settle();
  ASSERT_EQ(route().hostEpoch, 1);
  setVisible(false);
  EXPECT_EQ(core.releases(), 1u);
  settle();
  EXPECT_FALSE(route().live);
  setVisible(true);
  settle();
  EXPECT_EQ(core.subscribes(), 2u);
  EXPECT_TRUE(route().live);
  // The host epoch rises when a snapshot ends an unsynced time. Hiding clears live but not synced,
  // so the new snapshot leaves it at 1.
  EXPECT_EQ(route().hostEpoch, 1) << "sync was not lost";
}

TEST_F(TrackerTest, HidingTheWindowWithoutUsersSendsNothing) {
  setVisible(false);
  setVisible(true);
  settle();
  EXPECT_TRUE(core.calls.empty());
}

TEST_F(TrackerTest, ARouteChangedEventWhileNobodyIsAttachedIsStillApplied) {
  // An event does the work of a subscribe answer: it sets both flags and takes the host epoch from
  // 0 to 1. The second event finds the route synced and moves only the version.
  routeEvent(9, 3);
  const RouteState s = route();
  EXPECT_TRUE(s.live);
  EXPECT_TRUE(s.synced);
  EXPECT_EQ(s.coreEpoch, 9);
  EXPECT_EQ(s.routeVersion, 3);
  EXPECT_EQ(s.hostEpoch, 1);
  routeEvent(9, 4);
  EXPECT_EQ(route().hostEpoch, 1) << "already synced";
  EXPECT_TRUE(core.calls.empty());
}

TEST_F(TrackerTest, DetachingWhileARequestIsInFlightDropsItsAnswerWithoutARetry) {
  core.watchMode = RecordingCore::WatchMode::hold;
  tracker().attach();
  settle();
  // The index is taken before the detach, because the release it sends is also a route watch call
  // and would then be the last one.
  const std::size_t request = core.last(CoreMethod::routeWatch);
  tracker().detach();
  settle();
  core.answer(request, core.snapshot());
  settle();
  EXPECT_FALSE(route().live);
  EXPECT_FALSE(route().synced);
  // The answer carried core epoch 7; the 0 shows that it was not applied even in part.
  EXPECT_EQ(route().coreEpoch, 0);
  // A failed answer after the detach arms nothing either.
  tracker().attach();
  settle();
  const std::size_t second = core.last(CoreMethod::routeWatch);
  tracker().detach();
  core.fail(second);
  vs.advance(60000ms);
  EXPECT_EQ(core.subscribes(), 2u);
}

TEST_F(TrackerTest, AReleaseThatFailsHasNoOtherEffect) {
  std::vector<std::string> logged;
  // The sink refers to a local, so it is taken out again at the end of the test, before logged is
  // gone.
  commonPrint().setBufferSink([&logged](const LogLine& l) { logged.push_back(l.payload); });
  auto released = [&logged] {
    return std::count_if(logged.begin(), logged.end(),
                         [](const std::string& l) { return l.find("watchRoute release failed") != std::string::npos; });
  };
  tracker().attach();
  settle();
  core.failRelease = true;
  // The core stopping (the app's exit) takes the watch with it: said nowhere.
  core.releaseCode = "transport_disconnected";
  tracker().detach();
  settle();
  EXPECT_EQ(core.releases(), 1u);
  EXPECT_FALSE(route().live);
  EXPECT_EQ(tracker().users(), 0);
  EXPECT_EQ(released(), 0);
  // The failed release has left nothing behind: the count is back at zero, so this attach is a
  // first one again and subscribes anew.
  tracker().attach();
  settle();
  EXPECT_EQ(core.subscribes(), 2u);
  EXPECT_TRUE(route().live);
  // A core that is there and refuses is worth its line.
  core.releaseCode = "timeout_error";
  tracker().detach();
  settle();
  EXPECT_EQ(core.releases(), 2u);
  EXPECT_EQ(released(), 1);
  commonPrint().setBufferSink({});
}

TEST_F(TrackerTest, ResumesAndHostChangesOnlyCount) {
  tracker().markResumed();
  tracker().markResumed();
  // Raises the same host epoch that a regained sync raises, here from 0 to 1, but without a
  // snapshot or a request.
  tracker().bumpHostEpoch();
  EXPECT_EQ(route().resumes, 2);
  EXPECT_EQ(route().hostEpoch, 1);
  EXPECT_TRUE(core.calls.empty());
}

TEST_F(TrackerTest, TheProxiedFlagFollowsTheCoreAndTheWifiSuspensionInAMicrotask) {
  ASSERT_TRUE(route().proxied);
  container->notifier(runTimeProvider).setValue(std::nullopt);
  settle();
  EXPECT_FALSE(route().proxied) << "the core stopped";
  container->notifier(runTimeProvider).setValue(Int(5));
  settle();
  EXPECT_TRUE(route().proxied);
  container->notifier(excludeSSIDsProvider).setValue(TextList{"Cafe"});
  // The suspension needs both values: a list of excluded networks and a current network that is in
  // it. The core still has its run time of 5, so the flag falls because of the Wi-Fi alone.
  container->notifier(currentSSIDProvider).setValue(std::string("Cafe"));
  settle();
  EXPECT_FALSE(route().proxied) << "suspended on this Wi-Fi";
}

}  // namespace
