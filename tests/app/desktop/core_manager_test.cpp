/*
 * Drives CoreManager through its public callbacks and through changes of app state, then checks
 * the calls sent to the core, the banners and the recorded state. The core in the fixture counts
 * calls and can be given prepared answers, and time moves when a test advances it, so debounces
 * and waits can be checked to the millisecond. A test first arranges its state, then calls
 * start(), which builds the manager and lets posted work finish. Changes made before start() are
 * what the manager finds on creation.
 */
#include "app/manager/core_manager.h"

#include "app/common/timing.h"
#include "app/providers/state/record_buffers.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace quorvex::testing {
namespace {

struct CoreManagerTest : DesktopFixture {
  CoreEventManager events;
  std::vector<QString> banners;
  bool resumed = true;
  // Declared last and so destroyed first: the callbacks handed to it refer to the banners and the
  // resumed flag above.
  std::unique_ptr<CoreManager> manager;

  // Not part of the set-up, because some tests must change state before the manager exists. The
  // flag is read through the lambda at call time, so a test can change it later.
  void start() {
    CoreManagerEnvironment env;
    env.showErrorBanner = [this](const QString& t) { banners.push_back(t); };
    env.isResumed = [this] { return resumed; };
    env.afterFrame = [](std::function<void()> f) { scheduler().post(std::move(f)); };
    manager = std::make_unique<CoreManager>(*container, std::move(env), events);
    settle();
  }
  // The proxies action (read from its cell) has a group refresh waiting.
  static bool groupRefreshPending() { return debouncer().isPending(FunctionTag::updateGroups); }
  void setStatus(CoreStatus s) { edit(state::coreStatusProvider, [s](CoreStatus) { return s; }); }
  void setOpenLogs(bool on) {
    edit(state::appSettingProvider, [on](AppSettingProps p) {
      p.openLogs = on;
      return p;
    });
  }
  static Log errorLog(std::string text) {
    Log l;
    l.logLevel = LogLevel::error;
    l.payload = std::move(text);
    return l;
  }
};

TEST_F(CoreManagerTest, LogStreamFollowsTheSettingOnlyWhileConnected) {
  start();
  EXPECT_EQ(core.count(CoreMethod::logStop) + core.count(CoreMethod::logStart), 0);  // connecting: nothing
  setStatus(CoreStatus::connected);
  // Connecting sends the current choice even when logs are off, so the core gets a stop instead of
  // silence.
  EXPECT_EQ(core.count(CoreMethod::logStop), 1);
  setOpenLogs(true);
  EXPECT_EQ(core.count(CoreMethod::logStart), 1);

  setStatus(CoreStatus::disconnected);
  setOpenLogs(false);
  EXPECT_EQ(core.count(CoreMethod::logStop), 1);  // not connected: nothing sent
  setStatus(CoreStatus::connected);
  EXPECT_EQ(core.count(CoreMethod::logStop), 2);  // the next connect sends the current choice
}

TEST_F(CoreManagerTest, AlreadyConnectedAtStartSendsTheChoiceAtOnce) {
  setStatus(CoreStatus::connected);
  setOpenLogs(true);
  start();
  // The whole call list is compared: one start and no stop before it.
  EXPECT_EQ(core.calls, std::vector<CoreMethod>{CoreMethod::logStart});
}

TEST_F(CoreManagerTest, ABurstOfErrorsGivesOneBannerPerWindow) {
  start();
  // Twenty errors 40 ms apart span 800 ms and fall within one banner window. The first one is
  // shown, the others are suppressed there but still recorded in the log list.
  for (int i = 0; i < 20; ++i) {
    manager->onLog(errorLog("error " + std::to_string(i)));
    vs.advance(40ms);
  }
  EXPECT_EQ(banners, std::vector<QString>{"error 0"});
  EXPECT_EQ(container->read(state::logsProvider).size(), 20u);
  // Lets the window run out, so the next error gets a banner of its own.
  vs.advance(3s);
  manager->onLog(errorLog("later"));
  EXPECT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners.back(), "later");
  Log info;
  info.payload = "fine";
  manager->onLog(info);
  EXPECT_EQ(banners.size(), 2u);
}

TEST_F(CoreManagerTest, CrashMarksTheCoreDownOnlyWhenConnected) {
  start();
  manager->onCrash("core done");
  // A crash report during connecting is ignored: the status stays and no banner appears.
  EXPECT_EQ(container->read(state::coreStatusProvider), CoreStatus::connecting);
  EXPECT_TRUE(banners.empty());

  setStatus(CoreStatus::connected);
  manager->onCrash("core done");
  EXPECT_EQ(container->read(state::coreStatusProvider), CoreStatus::disconnected);
  EXPECT_EQ(banners, std::vector<QString>{"core done"});

  // Hidden: the status changes, no banner.
  resumed = false;
  setStatus(CoreStatus::connected);
  manager->onCrash("again");
  EXPECT_EQ(container->read(state::coreStatusProvider), CoreStatus::disconnected);
  EXPECT_EQ(banners.size(), 1u);
}

TEST_F(CoreManagerTest, RequestsTrafficAndDnsReachTheBuffersAndCounters) {
  start();
  TrackerInfo t;
  t.id = "a";
  manager->onRequest(t);
  manager->onRequest(t);
  // The counter follows events and not distinct ids: the same tracker twice gives 2.
  EXPECT_EQ(container->read(state::requestCountProvider), 2);
  manager->onDns(DnsQuery{});
  EXPECT_EQ(container->read(state::dnsQueryCountProvider), 1);
  const RequestTraffic traffic = requestTrafficOf(Json::parse(
      R"([{"id":"a","upload":1,"download":2},{"id":"a","upload":5,"download":7.0}])"));
  // The pair holds download first and upload second, the reverse of the JSON. The 7.0 is accepted
  // as the integer 7.
  EXPECT_EQ(traffic.at("a"), (std::pair<Int, Int>{7, 5}));  // the later entry wins
  EXPECT_FALSE(geoUpdateOf(Json::parse(R"({"type":"geoip","updating":false})")).skipped);
}

TEST_F(CoreManagerTest, DelaysReachTheProxiesActionAndRefreshTheGroupsFiveSecondsAfterTheLast) {
  start();
  Delay delay;
  delay.name = "Osaka";
  delay.value = 120;
  manager->onDelay(delay);
  vs.advance(4s);
  manager->onDelay(delay);
  const auto& delays = container->read(state::delayDataSourceProvider);
  ASSERT_TRUE(delays);
  EXPECT_FALSE(delays->empty()) << "the proxies action keeps the delay";
  // The second delay at 4 s restarts the five-second wait, which now ends at 9 s. At 8.9 s nothing
  // is pending; at 9.1 s it is. Counted from the first delay the refresh would have come at 5 s.
  vs.advance(4900ms);
  EXPECT_FALSE(groupRefreshPending());
  vs.advance(200ms);
  EXPECT_TRUE(groupRefreshPending()) << "the proxies action's debounced refresh";
}

TEST_F(CoreManagerTest, ProfileChangeRunsTheSetupActionsFullSetupAfterTheFrame) {
  container->notifier(state::initProvider).setValue(true);
  start();
  // One log and one request give the later clearing something to remove.
  manager->onLog(Log{});
  manager->onRequest(TrackerInfo{});
  std::vector<std::function<void()>> frame;
  // The frame is held: nothing runs before it ends.
  manager.reset();
  // The first manager is gone by now, so just one reacts to the profile change. This one collects
  // the frame callbacks instead of posting them, which lets the test look at the state before the
  // frame ends.
  CoreManagerEnvironment env;
  env.afterFrame = [&frame](std::function<void()> f) { frame.push_back(std::move(f)); };
  manager = std::make_unique<CoreManager>(*container, std::move(env), events);
  container->notifier(state::currentProfileIdProvider).setValue(std::optional<Int>(4));
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(container->read(state::logsProvider).size(), 1u);
  frame.front()();
  // The full set-up starts afresh: the records of the old profile go.
  EXPECT_EQ(container->read(state::logsProvider).size(), 0u);
  EXPECT_EQ(container->read(state::requestCountProvider), 0);
  settle();
}

TEST_F(CoreManagerTest, ASetUpPatchChangeAppliesThroughTheSetupActionsDebounce) {
  start();
  ASSERT_FALSE(debouncer().isPending(FunctionTag::applyProfile));
  edit(state::networkSettingProvider, [](NetworkProps n) {
    // Toggling guarantees a real change whatever the default is.
    n.appendSystemDns = !n.appendSystemDns;
    return n;
  });
  EXPECT_TRUE(debouncer().isPending(FunctionTag::applyProfile));
}

TEST_F(CoreManagerTest, APortTypedInTheSettingsReachesTheCoreOnceAsTheSettingsGiveIt) {
  std::vector<Json> updates;
  core.answers[CoreMethod::configUpdate] = [&updates](const Json& arguments) {
    updates.push_back(arguments);
    return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
  };
  start();
  // No time passes between the two edits, so they share one debounce and the core sees 7899 alone.
  for (Int port : {7891, 7899}) {
    edit(state::patchDirarConfigProvider, [port](PatchDirarConfig p) {
      p.mixedPort = port;
      // Without a secret the controller stays closed.
      p.externalController = ExternalControllerStatus::open;
      return p;
    });
  }
  EXPECT_TRUE(updates.empty());
  vs.advance(kDefaultDebounce);
  settle();
  ASSERT_EQ(updates.size(), 1u) << "one update for the burst";
  EXPECT_EQ(updates[0].at("mixed-port"), 7899);
  EXPECT_EQ(updates[0].at("external-controller"), "");
  EXPECT_EQ(core.count(CoreMethod::configSetup), 0) << "a live update, not a new configuration";
}

TEST_F(CoreManagerTest, LoadedProviderArrivingAfterTheManagerWentChangesNothing) {
  // The copy in the lambda and this one share a single answer, so the test decides when the
  // request ends.
  Completer<CoreResult> answer;
  core.answers[CoreMethod::providerGet] = [answer](const Json&) { return answer.task(); };
  start();
  manager->onLoaded("p");
  settle();
  // The manager goes while its request is still open. The late answer must find nothing left to
  // update.
  manager.reset();
  answer.complete(CoreResult{Json::parse(R"({"name":"p","type":"Proxy","vehicleType":"HTTP","count":3})"), {}});
  // Six seconds outlast the five-second wait before a group refresh, so one started by the answer
  // would have shown.
  vs.advance(6s);
  EXPECT_EQ(core.count(CoreMethod::providerGet), 1);
  EXPECT_FALSE(groupRefreshPending());
}

}  // namespace
}  // namespace quorvex::testing
