// The status views' holds on virtual time: "connecting" stays at least
// 600 ms and a disconnection cuts it short; a press while connecting opens
// no dialog; the probe hold ends at once when traffic stops going through
// the proxy, and a timer end after the view has gone touches nothing.
#include "app/pages/dashboard/core_status_button.h"
#include "app/pages/dashboard/status_holds.h"

#include "app/common/scheduler.h"
#include "app/providers/state/route_tracker.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

struct holds : ::testing::Test {
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  int changes = 0;
};

TEST_F(holds, connecting_then_connected_after_200ms_shows_connecting_until_600ms) {
  ConnectingHold hold(CoreStatus::disconnected, [this] { ++changes; });
  hold.take(CoreStatus::connecting);
  EXPECT_EQ(hold.displayed(), CoreStatus::connecting);
  clock.advance(200ms);
  hold.take(CoreStatus::connected);
  EXPECT_EQ(hold.displayed(), CoreStatus::connecting);
  clock.advance(399ms);
  EXPECT_EQ(hold.displayed(), CoreStatus::connecting);
  clock.advance(1ms);
  EXPECT_EQ(hold.displayed(), CoreStatus::connected);
  EXPECT_EQ(changes, 2);  // into connecting, then out of the hold
}

TEST_F(holds, connecting_then_disconnected_after_100ms_shows_disconnected_at_once) {
  ConnectingHold hold(CoreStatus::connected, [this] { ++changes; });
  hold.take(CoreStatus::connecting);
  clock.advance(100ms);
  hold.take(CoreStatus::disconnected);
  EXPECT_EQ(hold.displayed(), CoreStatus::disconnected);
  EXPECT_FALSE(hold.holding());
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(holds, a_second_connecting_does_not_restart_the_hold) {
  ConnectingHold hold(CoreStatus::disconnected, nullptr);
  hold.take(CoreStatus::connecting);
  clock.advance(500ms);
  hold.take(CoreStatus::connecting);
  clock.advance(100ms);
  EXPECT_FALSE(hold.holding());
}

TEST_F(holds, a_timer_end_after_the_hold_is_gone_touches_nothing) {
  auto hold = std::make_unique<ConnectingHold>(CoreStatus::disconnected, [this] { ++changes; });
  hold->take(CoreStatus::connecting);
  hold.reset();
  clock.advance(1s);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(holds, probe_hold_follows_proxied_and_shows_failed_as_probing) {
  state::Container cells;
  ProbeStartHold hold([this] { ++changes; });
  hold.listen(cells);
  auto& tracker = cells.notifier(state::routeTrackerProvider);
  EXPECT_FALSE(hold.holding());  // not armed by the value at subscription
  tracker.update([](state::RouteState r) { return r.copyWith([](auto& s) { s.proxied = true; }); });
  cells.flush();
  clock.runUntilIdle();
  ASSERT_TRUE(hold.holding());
  EXPECT_EQ(hold.shownPhase(state::ProbePhase::failed), state::ProbePhase::probing);
  EXPECT_EQ(hold.shownPhase(state::ProbePhase::fresh), state::ProbePhase::fresh);
  clock.advance(2s);
  tracker.update([](state::RouteState r) { return r.copyWith([](auto& s) { s.proxied = false; }); });
  cells.flush();
  clock.runUntilIdle();
  EXPECT_FALSE(hold.holding());
  EXPECT_EQ(hold.shownPhase(state::ProbePhase::failed), state::ProbePhase::failed);

  // Five seconds after the switch to proxied the hold ends by itself.
  hold.rearm(true);
  clock.advance(4999ms);
  EXPECT_TRUE(hold.holding());
  clock.advance(1ms);
  EXPECT_FALSE(hold.holding());

  // A hold gone hears nothing of the route's changes, nor of its own
  // timer's end; the hold that stands does.
  int heard = 0;
  auto gone = std::make_unique<ProbeStartHold>([&heard] { ++heard; });
  gone->listen(cells);
  tracker.update([](state::RouteState r) { return r.copyWith([](auto& s) { s.proxied = false; }); });
  tracker.update([](state::RouteState r) { return r.copyWith([](auto& s) { s.proxied = true; }); });
  cells.flush();
  ASSERT_TRUE(gone->holding());
  const int heardBefore = heard;
  gone.reset();
  const int standing = changes;
  tracker.update([](state::RouteState r) { return r.copyWith([](auto& s) { s.proxied = false; }); });
  cells.flush();
  clock.advance(6s);
  EXPECT_EQ(heard, heardBefore);
  EXPECT_GT(changes, standing);
}

TEST_F(holds, a_press_while_connecting_opens_no_dialog) {
  testing_support::ScopedDialogs dialogs;
  dialogs->messageAnswer = false;
  state::Container cells;
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  CoreStatusButton button(views::AppServices{cells});
  // Held: connecting then connected within the hold.
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
  clock.runUntilIdle();
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
  clock.runUntilIdle();
  EXPECT_EQ(button.displayed(), CoreStatus::connecting);
  button.press();
  clock.runUntilIdle();
  EXPECT_TRUE(dialogs->messages.empty());
  // After the hold the same press asks to force a restart.
  clock.advance(600ms);
  EXPECT_EQ(button.displayed(), CoreStatus::connected);
  EXPECT_FALSE(button.labelled());
  button.press();
  clock.runUntilIdle();
  ASSERT_EQ(dialogs->messages.size(), 1u);
  EXPECT_EQ(dialogs->messages[0].body.toStdString(), "Are you sure you want to force restart the core?");
  // Really connecting: no dialog either.
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connecting);
  clock.advance(1s);
  button.press();
  clock.runUntilIdle();
  EXPECT_EQ(dialogs->messages.size(), 1u);
}

// Told of every change around it, the button is made again only when what
// it shows changes: the status, the label the narrow form leaves out.
TEST_F(holds, the_status_button_is_built_again_only_when_what_it_shows_changes) {
  state::Container cells;
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  QWidget host;
  auto* scope = new ui::ViewScope(&host, ui::ViewData{QSizeF(1280, 720), false, {}});
  auto* button = new CoreStatusButton(views::AppServices{cells}, &host);
  QPointer<QWidget> first = button->button();
  ASSERT_TRUE(first);
  EXPECT_TRUE(button->labelled());
  button->notifyDependencies();
  scope->setData(ui::ViewData{QSizeF(1000, 720), false, {}});
  clock.runUntilIdle();
  EXPECT_EQ(button->button(), first.data());

  auto narrow = [&](bool mobile) { scope->setData(ui::ViewData{QSizeF(mobile ? 580 : 1280, 720), mobile, {}}); };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool rebuilt;
    bool labelled;
  };
  const Step steps[] = {
      {"narrow form drops the label", [&] { narrow(true); }, true, false},
      {"wide again", [&] { narrow(false); }, true, true},
      {"connected", [&] { cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connected); }, true, false},
      // Connected, the button is the same in both forms.
      {"narrow while connected", [&] { narrow(true); }, false, false},
      {"wide while connected", [&] { narrow(false); }, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    QPointer<QWidget> before = button->button();
    step.change();
    clock.runUntilIdle();
    if (step.rebuilt) EXPECT_NE(button->button(), before.data());
    else EXPECT_EQ(button->button(), before.data());
    EXPECT_EQ(button->labelled(), step.labelled);
  }
}

}  // namespace
}  // namespace quorvex::pages
