// The screen tests' settle(): what a screen leaves behind (a job that asks
// for a frame, a frame that starts a timer, a timer that posts a job) all
// runs, a motion that never rests cannot hold it forever, and with still
// time a periodic re-read never comes due.
#include "tests/support/screen_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace quorvex::testing_support {
namespace {

using namespace std::chrono_literals;

TEST(ScreenSettle, RunsAChainOfJobsFramesAndTimersToItsEnd) {
  VirtualFrames frames;
  ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
  int links = 0;
  bool done = false;
  // job -> frame -> 500 ms timer -> job -> frame -> done, twice over.
  std::function<void()> step = [&] {
    scheduler.scheduleFrameCallback([&](ui::Duration) {
      if (++links == 4) {
        done = true;
        return;
      }
      scheduler.startTimer(500ms, [&] { quorvex::scheduler().post([&] { step(); }); });
    });
  };
  quorvex::scheduler().post([&] { step(); });
  frames.settle();
  EXPECT_TRUE(done);
  EXPECT_EQ(links, 4);
  EXPECT_TRUE(frames.vs.idle());
  EXPECT_FALSE(frames.clock->frameRequested());
  EXPECT_EQ(frames.clock->pendingTimers(), 0u);
}

TEST(ScreenSettle, AMotionThatNeverRestsEndsItAndStillTimeKeepsARereadAway) {
  struct Case {
    const char* what;
    SettlePolicy policy;
    bool rereadRuns;
  };
  const Case cases[] = {
      {"timers run", {}, true},
      {"still time", {.timers = false}, false},
  };
  for (const Case& c : cases) {
    VirtualFrames frames;
    frames.settlePolicy = c.policy;
    ui::FrameScheduler& scheduler = ui::FrameScheduler::instance();
    // Its callbacks go with it.
    QObject owner;
    // A spinner: a frame callback that asks for the next one, for ever.
    int spins = 0;
    std::function<void(ui::Duration)> spin = [&](ui::Duration) {
      ++spins;
      scheduler.scheduleFrameCallback(spin, &owner, /*loop=*/true);
    };
    scheduler.scheduleFrameCallback(spin, &owner, true);
    int rereads = 0;
    scheduler.startTimer(2s, [&] { ++rereads; }, &owner);
    frames.settle();
    EXPECT_GT(spins, 1) << c.what;
    EXPECT_EQ(rereads > 0, c.rereadRuns) << c.what;
  }
}

}  // namespace
}  // namespace quorvex::testing_support
