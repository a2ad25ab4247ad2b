// Delay tests end to end: the stand-in core measures socks5 proxies that
// lead through a local upstream to a local test URL.
#include "tests/app/actions_delay/delay_core_rig.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

using namespace quorvex;
using namespace quorvex::testing;
using Clock = std::chrono::steady_clock;

namespace {

TEST(DelayRealCore, AtMostThirtyTwoTestsRunAtTheCoreAndResultsComeInBatches) {
  DelayCoreRig rig(80, 40);
  std::vector<Clock::time_point> published;
  auto sub = rig.container->listen(state::delayDataSourceProvider,
                                   [&published](const state::DelayData*, const state::DelayData&) {
                                     published.push_back(Clock::now());
                                   });
  const Group& g = rig.group();
  ASSERT_EQ(g.all.size(), 80u);
  ASSERT_EQ(g.testUrl, rig.testUrl);

  Task<void> run = rig.delays->delayTestGroups({g});
  waitFor(run, std::chrono::seconds(60));

  EXPECT_EQ(rig.counting.testCalls, 80);
  EXPECT_EQ(rig.counting.maxInFlight, 32);
  EXPECT_TRUE(rig.counting.failures.empty()) << rig.counting.failures.front();
  const DelayMap& map = *rig.container->read(state::delayDataSourceProvider);
  ASSERT_TRUE(map.count(rig.testUrl));
  EXPECT_EQ(map.at(rig.testUrl).size(), 80u);
  for (const auto& [name, value] : map.at(rig.testUrl)) EXPECT_GT(value.value_or(0), 0) << name;
  EXPECT_TRUE(rig.container->read(state::pendingDelayTestsProvider)->empty());

  // The last publication is the job's own flush at its end; all others are
  // the batch timer's, at least 300 ms apart.
  ASSERT_GE(published.size(), 2u);
  EXPECT_LT(published.size(), 80u / 4);
  for (std::size_t i = 1; i + 1 < published.size(); ++i) {
    EXPECT_GE(published[i] - published[i - 1], std::chrono::milliseconds(299)) << "publication " << i;
  }
}

TEST(DelayRealCore, ATransportDropEndsQueuedTestsWithoutCoreCalls) {
  DelayCoreRig rig(60, 2000);
  Task<void> run = rig.delays->delayTestGroups({rig.group()});
  ASSERT_TRUE(pumpUntil([&] { return rig.counting.inFlight == 32; }, 10000));
  pumpUntil([] { return false; }, 300);  // the first tests reach the upstream
  ASSERT_EQ(::kill(static_cast<pid_t>(rig.corePid()), SIGKILL), 0);

  waitFor(run, std::chrono::seconds(30));
  EXPECT_EQ(rig.counting.testCalls, 32) << "the 28 queued tests never called the core";
  EXPECT_EQ(rig.counting.failures.size(), 32u) << "each running test failed once";
  for (const auto& code : rig.counting.failures) {
    EXPECT_TRUE(code == "transport_disconnected" || code == "transport_error" || code == "core_unavailable") << code;
  }
  EXPECT_TRUE(rig.container->read(state::pendingDelayTestsProvider)->empty()) << "queued marks are gone";
  EXPECT_TRUE(rig.container->read(state::delayDataSourceProvider)->empty());
  EXPECT_EQ(rig.delays->pool().idleSlots(), 32);
}

}  // namespace
