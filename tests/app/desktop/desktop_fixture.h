// A state container on the virtual clock with a recording core, for the
// desktop managers; plugin channels are the recording fakes of the start-up
// tests.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/rule_lists.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/startup/fake_channel.h"
#include "tests/support/app_dirs.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <QThreadPool>

#include <cstdlib>
#include <functional>
#include <string>
#include <map>
#include <memory>
#include <vector>

namespace quorvex::testing {

using namespace std::chrono_literals;

struct RecordingCore : CoreHandlerInterface {
  std::vector<CoreMethod> calls;
  std::map<CoreMethod, std::function<Task<CoreResult>(const Json&)>> answers;
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    calls.push_back(method);
    if (auto it = answers.find(method); it != answers.end()) return it->second(arguments);
    return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
  }
  int count(CoreMethod m) const { return static_cast<int>(std::count(calls.begin(), calls.end(), m)); }
};

// One private data folder per test process, the emulated system inside it:
// cells that read the store (the global rules) never reach the user's.
inline const std::string& desktopTestHome() { return processTestHome("qv-desktop", true); }

struct DesktopFixture : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  RecordingCore core;
  std::unique_ptr<state::Container> container;

  void SetUp() override {
    desktopTestHome();
    auto overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    // The lists that live in the store start empty instead of being read on a worker.
    overrides.push_back({&state::globalRulesProvider, [] { return std::any(state::GlobalRules::Value{}); }});
    overrides.push_back({&state::profilesProvider, [] {
                           return std::any(state::ProfileList(std::make_shared<const std::vector<Profile>>()));
                         }});
    container = std::make_unique<state::Container>(std::move(overrides));
  }
  void TearDown() override {
    // Store reads of the cells run on workers that answer through the clock.
    QThreadPool::globalInstance()->waitForDone();
    vs.runUntilIdle();
    container.reset();
    QThreadPool::globalInstance()->waitForDone();
    // The process-wide debouncer and throttler let go of their timers while
    // the virtual clock is still the scheduler.
    vs.advance(std::chrono::hours(1));
  }
  void settle() { vs.runUntilIdle(); }
  template <class P, class F>
  void edit(const P& provider, F f) {
    container->notifier(provider).update(std::move(f));
    settle();
  }
};

}  // namespace quorvex::testing
