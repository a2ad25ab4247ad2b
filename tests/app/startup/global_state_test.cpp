/*
 * Checks two things: how GlobalState's runners turn a task's failure into a banner, an alert or a
 * failure list, and when ApplicationState calls its hooks. The runner tests replace the dialogs
 * with recording ones and wait for each task to end. The ApplicationState tests put counters or a
 * log into the hooks and move a virtual clock by hand, so delays of many minutes pass at once and
 * can be checked to the second.
 */
#include "app/application.h"
#include "app/global_state.h"

#include "app/common/task_wait.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvex {
namespace {

// GlobalState's runners are the actions' one runner under the usual names.
struct Runners : ::testing::Test {
  void SetUp() override {
    state.setContainer(std::make_unique<state::Container>());
    dialogs->onBanner = [this](const std::string& text, BannerLevel level) { banners.emplace_back(text, level); };
    dialogs->onAlert = [this](const std::string& title, const std::string& text, const std::string&) {
      alerts.emplace_back(title, text);
    };
  }
  testing_support::ScopedDialogs dialogs;
  std::vector<std::pair<std::string, BannerLevel>> banners;
  std::vector<std::pair<std::string, std::string>> alerts;
  GlobalState state;
};

TEST_F(Runners, SafeRunReportsAFailureOnceAndEndsOnce) {
  int starts = 0, ends = 0;
  SafeRunOptions options;
  options.onStart = [&] { ++starts; };
  options.onEnd = [&] { ++ends; };
  // The lambda has no co_await or co_return, so it is a plain function that throws when called,
  // before a Task exists. The runner has to catch that as well as a failure inside a running task.
  auto result = waitFor(state.safeRun(
      []() -> Task<int> { throw MessageException("script did not return a configuration object"); }, options));
  EXPECT_FALSE(result);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(banners, (std::vector<std::pair<std::string, BannerLevel>>{
                         {"script did not return a configuration object", BannerLevel::error}}));

  auto ok = waitFor(state.safeRun([]() -> Task<int> { co_return 7; }, options));
  EXPECT_EQ(ok, 7);
  // The same options are used again, so the count goes on from the first run.
  EXPECT_EQ(ends, 2);
}

TEST_F(Runners, ACancellationIsNoFailureInEveryRunner) {
  auto cancelled = []() -> Task<void> { throw TaskCancelled(); };
  // A cancelled run still gives a false result, so the caller knows it did not finish, though
  // nothing is shown.
  EXPECT_FALSE(waitFor(state.safeRun(cancelled)));
  EXPECT_FALSE(waitFor(state.loadingRun(cancelled, LoadingTag::profiles)));
  const auto failures = waitFor(state.batchRun<int>({1, 2}, [](const int&) -> Task<void> { throw TaskCancelled(); },
                                                    [](const int& i) { return std::to_string(i); }));
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(banners.empty());
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(dialogs->failures.empty());
}

TEST_F(Runners, LoadingRunOpensADialogTitledTipByDefault) {
  // With no tag and no title given, the failure goes to an alert and not to a banner.
  const bool done =
      waitFor(state.loadingRun([]() -> Task<void> { throw std::runtime_error("disk full"); }, std::nullopt));
  EXPECT_FALSE(done);
  EXPECT_EQ(alerts, (std::vector<std::pair<std::string, std::string>>{{"Tip", "disk full"}}));
  EXPECT_TRUE(banners.empty());
}

TEST_F(Runners, BatchRunBoundsConcurrencyAndReportsFailuresInOrder) {
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  int running = 0, peak = 0;
  // A coroutine lambda reaches its captures through the lambda object even after it resumes, so
  // task is a named local that outlives the batch.
  auto task = [&](const int& i) -> Task<void> {
    ++running;
    peak = std::max(peak, running);
    co_await delay(Duration(5 + (i % 3)));
    // Counted down before the throw, so a failed item does not look as if it were still running.
    --running;
    if (i == 2 || i == 5 || i == 9) throw std::runtime_error("item " + std::to_string(i) + " failed");
  };
  waitFor(state.batchRun<int>(items, task, [](const int& i) { return "P" + std::to_string(i); }));
  EXPECT_EQ(peak, 4);
  // The whole batch makes one list, and a failure does not stop the rest: item 9 still runs after
  // item 2 has failed.
  ASSERT_EQ(dialogs->failures.size(), 1u);
  const auto& f = dialogs->failures[0];
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0], (FailedItem{"P2", "item 2 failed"}));
  EXPECT_EQ(f[2].label, "P9");

  // An empty batch opens no list, so the count stays at one.
  waitFor(state.batchRun<int>({}, task, [](const int&) { return std::string(); }));
  EXPECT_EQ(dialogs->failures.size(), 1u);
}

TEST(ApplicationState, NetworkChangesAreCoalescedAndVpnChangesSkipped) {
  // The clock and its scope come before the app, so the app is destroyed while its scheduler is
  // still in place.
  VirtualScheduler clock;
  ScopedScheduler use(clock);
  int reports = 0, bumps = 0, ips = 0;
  ApplicationHooks hooks;
  hooks.reportNetworkChange = [&]() -> Task<void> {
    ++reports;
    co_return;
  };
  hooks.bumpHostEpoch = [&] { ++bumps; };
  hooks.updateLocalIp = [&] { ++ips; };
  ApplicationState app(hooks, {});
  // The events come at 0, 50 and 100. They share one report, but each bumps the host epoch.
  for (int i = 0; i < 3; ++i) {
    app.handleConnectivityChanged({"wifi"});
    clock.advance(Duration(50));
  }
  clock.advance(Duration(300));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(bumps, 3);

  // The VPN has just appeared, so this event brings no report and no bump. The next one has the
  // same list, the VPN is no longer a change, and it is reported.
  app.handleConnectivityChanged({"wifi", "vpn"});
  clock.advance(Duration(300));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(bumps, 3);
  app.handleConnectivityChanged({"wifi", "vpn"});
  clock.advance(Duration(300));
  EXPECT_EQ(reports, 2);
  // The local address is refreshed on each of the five events, the skipped one included: 3 + 1 +
  // 1.
  EXPECT_EQ(ips, 5);
}

TEST(ApplicationState, AttachThenAutoUpdatePassesRearmAfterEachPass) {
  VirtualScheduler clock;
  ScopedScheduler use(clock);
  std::vector<std::string> order;
  ApplicationHooks hooks;
  hooks.attach = [&]() -> Task<void> {
    order.push_back("attach");
    co_return;
  };
  hooks.autoUpdateProfiles = [&]() -> Task<void> {
    order.push_back("profiles");
    co_await delay(std::chrono::seconds(100));  // a long pass
  };
  hooks.autoUpdateResources = [&]() -> Task<void> {
    order.push_back("resources");
    co_return;
  };
  ApplicationState app(hooks, {});
  app.initState();
  clock.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"attach"}));
  EXPECT_TRUE(app.isAutoUpdateArmed());
  clock.advance(std::chrono::seconds(1200));
  // The pass is counted although its profiles step still has 100 s to run.
  EXPECT_EQ(app.autoUpdatePasses(), 1);
  // The next pass is due 1200 s after this one ended, not after it began.
  clock.advance(std::chrono::seconds(1200));
  EXPECT_EQ(app.autoUpdatePasses(), 1);
  // The first pass ran from 1200 to 1300 s, so the second is due at 2500 s. The clock stood at
  // 2400 s before this step.
  clock.advance(std::chrono::seconds(100));
  EXPECT_EQ(app.autoUpdatePasses(), 2);
  // Resources wait for profiles to end, so the second pass has logged only its profiles so far.
  EXPECT_EQ(order, (std::vector<std::string>{"attach", "profiles", "resources", "profiles"}));
}

TEST(ApplicationState, NoRootViewEndsTheProcessWithZero) {
  VirtualScheduler clock;
  ScopedScheduler use(clock);
  std::optional<int> ended;
  bool attached = false;
  ApplicationHooks hooks;
  // Only notes the code, so the test goes on and can see that attach was not run.
  hooks.endProcess = [&](int code) { ended = code; };
  hooks.attach = [&]() -> Task<void> {
    attached = true;
    co_return;
  };
  ApplicationState app(hooks, {});
  app.initState([] { return false; });
  clock.runUntilIdle();
  EXPECT_EQ(ended, 0);
  EXPECT_FALSE(attached);
}

}  // namespace
}  // namespace quorvex
