// The settle that --screenshot and --screenshot-route wait for, on the
// virtual frame clock: loops never hold it, motions that end and pending
// work do, and a screen that never settles is written at the limit.
#include "app/shell/window_screenshot.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/ticker.h"

#include <QObject>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

struct Outcome {
  std::optional<bool> settled;
  ui::Duration at{0};
};

// Shared with the callback: a settle that ends after this returns (the held
// case) still has somewhere to write.
std::shared_ptr<Outcome> settleWith(ui::VirtualFrameClock& clock, ScreenSettleOptions o, ui::Duration run) {
  auto out = std::make_shared<Outcome>();
  whenScreenSettles(o, [out, &clock](bool settled) {
    out->settled = settled;
    out->at = clock.now();
  });
  clock.pumpFor(run);
  return out;
}

TEST(ScreenSettle, LoopsNeverHoldItMotionsAndPendingWorkDo) {
  ui::ScopedVirtualClock clock;
  QObject owner;
  ScreenSettleOptions o;
  o.limit = 5s;

  // A still screen: the first check, then one gap later.
  const std::shared_ptr<Outcome> still = settleWith(*clock, o, 2s);
  ASSERT_TRUE(still->settled.has_value());
  EXPECT_TRUE(*still->settled);
  EXPECT_LE(still->at, o.firstCheck + o.gap + 50ms);

  // A loop that runs for ever (a pulsing placeholder) changes nothing.
  ui::Ticker pulse([](ui::Duration) {}, &owner);
  pulse.setLooping(true);
  pulse.start();
  const ui::Duration from = clock->now();
  const std::shared_ptr<Outcome> looping = settleWith(*clock, o, 2s);
  ASSERT_TRUE(looping->settled.has_value());
  EXPECT_TRUE(*looping->settled);
  EXPECT_LE(looping->at - from, o.firstCheck + o.gap + 50ms);

  // A motion of 1 s holds it until it has ended and a gap has passed.
  ui::AnimationController fade(&owner);
  fade.setDuration(1s);
  const ui::Duration start = clock->now();
  fade.forward(0.0);
  const std::shared_ptr<Outcome> moving = settleWith(*clock, o, 3s);
  ASSERT_TRUE(moving->settled.has_value());
  EXPECT_TRUE(*moving->settled);
  EXPECT_GE(moving->at - start, 1s + o.gap);
  EXPECT_LE(moving->at - start, 1s + 2 * o.gap + 100ms);

  // Work on its way holds it, and so does a motion that is no loop but
  // never ends: the limit then writes the screen as it is.
  bool busy = true;
  ScreenSettleOptions held = o;
  held.busy = [&busy] { return busy; };
  const ui::Duration heldFrom = clock->now();
  const std::shared_ptr<Outcome> waiting = settleWith(*clock, held, 1s);
  EXPECT_FALSE(waiting->settled.has_value());
  busy = false;
  clock->pumpFor(1s);
  ui::Ticker endless([](ui::Duration) {}, &owner);  // not a loop: it holds
  endless.start();
  const std::shared_ptr<Outcome> never = settleWith(*clock, o, 6s);
  ASSERT_TRUE(never->settled.has_value());
  EXPECT_FALSE(*never->settled);
  EXPECT_GE(never->at - heldFrom, o.firstCheck + o.limit);
  endless.stop();
  pulse.stop();
}

TEST(ScreenSettle, NothingWorkingChecksAgainAFewFramesOnInsteadOfAfterTheGap) {
  ui::ScopedVirtualClock clock;
  QObject owner;
  bool working = false;
  ScreenSettleOptions o;
  o.limit = 5s;
  o.gap = 400ms;
  o.working = [&working] { return working; };

  // Idle: the second check comes two frames after the first.
  const std::shared_ptr<Outcome> quick = settleWith(*clock, o, 2s);
  ASSERT_TRUE(quick->settled.has_value());
  EXPECT_TRUE(*quick->settled);
  EXPECT_LE(quick->at, o.firstCheck + 3 * 17ms);

  // A worker's job under way: the whole gap, as without the probe.
  working = true;
  const ui::Duration from = clock->now();
  const std::shared_ptr<Outcome> held = settleWith(*clock, o, 2s);
  ASSERT_TRUE(held->settled.has_value());
  EXPECT_GE(held->at - from, o.firstCheck + o.gap);
  EXPECT_LE(held->at - from, o.firstCheck + o.gap + 20ms);
  working = false;

  // A motion that starts in those frames still holds it to its end.
  ui::AnimationController fade(&owner);
  fade.setDuration(500ms);
  const ui::Duration start = clock->now();
  auto out = std::make_shared<Outcome>();
  whenScreenSettles(o, [out, &clock](bool settled) {
    out->settled = settled;
    out->at = clock->now();
  });
  // Started just after the first check, before the frames it counts.
  ui::FrameScheduler::instance().startTimer(o.firstCheck, [&fade] { fade.forward(0.0); });
  clock->pumpFor(2s);
  ASSERT_TRUE(out->settled.has_value());
  EXPECT_TRUE(*out->settled);
  EXPECT_GE(out->at - start, o.firstCheck + 500ms);
}

// Work that holds the settle is looked at again soon: the settle ends a
// few frames after it does, not a whole gap later.
TEST(ScreenSettle, ASettleHeldByWorkEndsSoonAfterIt) {
  ui::ScopedVirtualClock clock;
  bool busy = true;
  ScreenSettleOptions o;
  o.firstCheck = 0ms;
  o.gap = 400ms;
  o.limit = 5s;
  o.busy = [&busy] { return busy; };
  o.working = [] { return false; };
  const std::shared_ptr<Outcome> out = settleWith(*clock, o, 130ms);
  EXPECT_FALSE(out->settled.has_value());
  busy = false;
  clock->pumpFor(1s);
  ASSERT_TRUE(out->settled.has_value());
  EXPECT_TRUE(*out->settled);
  EXPECT_LE(out->at, 130ms + o.busyGap + 4 * 17ms);
}

// Told that the work may have ended, a busy settle looks again at once; a
// word while the work goes on changes nothing.
TEST(ScreenSettle, ASettleToldTheWorkEndedLooksAgainAtOnce) {
  ui::ScopedVirtualClock clock;
  bool busy = true;
  std::function<void()> maybeIdle;
  ScreenSettleOptions o;
  o.firstCheck = 0ms;
  o.gap = 400ms;
  o.busyGap = 400ms;
  o.limit = 5s;
  o.busy = [&busy] { return busy; };
  o.working = [] { return false; };
  o.watchBusy = [&maybeIdle](std::function<void()> f) { maybeIdle = std::move(f); };
  const std::shared_ptr<Outcome> out = settleWith(*clock, o, 130ms);
  ASSERT_TRUE(maybeIdle);
  maybeIdle();
  clock->pumpFor(100ms);
  EXPECT_FALSE(out->settled.has_value()) << "still busy";
  busy = false;
  maybeIdle();
  clock->pumpFor(1s);
  ASSERT_TRUE(out->settled.has_value());
  EXPECT_TRUE(*out->settled);
  EXPECT_LE(out->at, 230ms + 4 * 17ms) << "not a busy gap later";
  maybeIdle();  // after the end: nothing left to wake
}

TEST(ScreenSettle, ARepeatingAnimationValueIsALoop) {
  ui::ScopedVirtualClock clock;
  QObject owner;
  ui::AnimationController loop(&owner);
  loop.setDuration(1800ms);
  loop.repeat();
  clock->pump(16ms);
  EXPECT_TRUE(loop.isAnimating());
  EXPECT_EQ(ui::FrameScheduler::instance().finiteCallbackCount(), 0);
  // Sent somewhere after that, it is a motion that ends again.
  loop.animateTo(0.5, 200ms);
  EXPECT_EQ(ui::FrameScheduler::instance().finiteCallbackCount(), 1);
  clock->pumpUntilIdle();
  EXPECT_EQ(ui::FrameScheduler::instance().transientCallbackCount(), 0);
}

}  // namespace
}  // namespace quorvex
