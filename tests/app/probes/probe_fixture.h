// A state container on virtual time with a core that records every call:
// "route.watch" is answered at once with the snapshot the test sets (or
// held, or failed), every other call is held until the test answers it.
#pragma once

#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/providers/state/route_tracker.h"
#include "app/providers/state/runtime_cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex::testing {

// Tests name a call by its index in calls, which is the order the calls were made in. The list
// only grows, so an index stays good for the whole test, and across a make() as well.
struct RecordingCore : CoreHandlerInterface {
  struct Call {
    CoreMethod method;
    Json arguments;
    Completer<CoreResult> reply;
  };
  // Read at the moment a call with watch on arrives. Changing it later does not touch calls
  // already held, and releases do not look at it.
  enum class WatchMode { answer, hold, fail };

  std::vector<Call> calls;
  WatchMode watchMode = WatchMode::answer;
  Int coreEpoch = 7;
  Int routeVersion = 1;
  std::string failCode = "timeout_error";
  // Fails "route.watch" with watch off.
  bool failRelease = false;
  std::string releaseCode = "core_unavailable";

  Json snapshot() const { return Json{{"core-epoch", coreEpoch}, {"route-version", routeVersion}}; }

  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    // The call is stored before it is answered. The stored copy shares its reply with this one and
    // with the returned task, so completing either copy ends the task that the caller waits on.
    Call c{method, std::move(arguments), {}};
    Task<CoreResult> t = c.reply.task();
    calls.push_back(c);
    if (method == CoreMethod::routeWatch) {
      const bool on = c.arguments.value("watch", false);
      // A release fails if failRelease is set and otherwise succeeds, whatever watchMode says. A
      // subscribe in hold mode matches no branch and stays open until answer() or fail().
      if (!on && failRelease) {
        c.reply.completeError(std::make_exception_ptr(CoreMethodException(releaseCode, "release failed")));
      } else if (!on || watchMode == WatchMode::answer) {
        c.reply.complete(CoreResult{snapshot(), {}});
      } else if (watchMode == WatchMode::fail) {
        c.reply.completeError(std::make_exception_ptr(CoreMethodException(failCode, "watch failed")));
      }
    }
    return t;
  }

  std::vector<std::size_t> callsOf(CoreMethod m, std::function<bool(const Json&)> pick = nullptr) const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].method == m && (!pick || pick(calls[i].arguments))) out.push_back(i);
    }
    return out;
  }
  // The defaults here and in releases() differ on purpose of counting: a call without a "watch"
  // argument is taken as neither a subscribe nor a release.
  std::size_t subscribes() const {
    return callsOf(CoreMethod::routeWatch, [](const Json& a) { return a.value("watch", false); }).size();
  }
  std::size_t releases() const {
    return callsOf(CoreMethod::routeWatch, [](const Json& a) { return !a.value("watch", true); }).size();
  }
  bool open(std::size_t i) const { return !calls.at(i).reply.isCompleted(); }
  void answer(std::size_t i, Json result) { calls.at(i).reply.complete(CoreResult{std::move(result), {}}); }
  void fail(std::size_t i, const std::string& code = "timeout_error") {
    calls.at(i).reply.completeError(std::make_exception_ptr(CoreMethodException(code, "test failure")));
  }
  // The newest call of `m`.
  std::size_t last(CoreMethod m) const {
    auto all = callsOf(m);
    // Without this an empty list would make back() undefined; the exception makes the test fail at
    // the point where the expected call is absent.
    if (all.empty()) throw std::runtime_error("no such call");
    return all.back();
  }
};

class ProbeFixture : public ::testing::Test {
 protected:
  void SetUp() override { make(); }
  void TearDown() override {
    // The container goes before the calls are ended, so its cells are gone when the cancellations
    // arrive and cannot answer them with new requests.
    container.reset();
    // Calls left unanswered end now, so the frames waiting on them finish.
    for (auto& c : core.calls) c.reply.completeError(std::make_exception_ptr(TaskCancelled()));
    vs.runUntilIdle();
  }

  // A container of an initialised app whose core runs and is connected.
  void make(bool init = true, CoreStatus status = CoreStatus::connected, bool running = true) {
    // Tests call make() again to start with other values. Only the state is new: recorded calls,
    // the virtual clock and the core's settings carry over.
    container.reset();
    state::AppState seed;
    seed.isInit = init;
    seed.coreStatus = status;
    // A run time of any value marks the core as running; leaving it unset is what makes the route
    // unproxied at the start.
    if (running) seed.runTime = 1;
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(seed);
    CoreHandlerInterface* handler = &core;
    overrides.push_back({&state::coreHandlerProvider, [handler] { return std::any(handler); }});
    container = std::make_unique<state::Container>(std::move(overrides));
  }

  state::RouteTracker& tracker() { return container->notifier(state::routeTrackerProvider); }
  // Gives a reference into the container, so a test that wants to compare several fields of one
  // moment copies it first.
  const state::RouteState& route() { return container->read(state::routeTrackerProvider); }
  void setCoreStatus(CoreStatus s) { container->notifier(state::coreStatusProvider).setValue(s); }
  void setVisible(bool v) { container->notifier(state::appVisibleProvider).setValue(v); }
  void settle() { vs.runUntilIdle(); }
  // A route-changed event of the core.
  void routeEvent(Int epoch, Int version) {
    // Goes straight to the tracker and not through the core, so an event adds nothing to calls.
    RouteSnapshot s;
    s.coreEpoch = epoch;
    s.routeVersion = version;
    tracker().applySnapshot(s);
  }

  // The order matters: scope is built from vs, and the container is declared last so that it would
  // be destroyed before the core its handler points to.
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  RecordingCore core;
  std::unique_ptr<state::Container> container;
};

}  // namespace quorvex::testing
