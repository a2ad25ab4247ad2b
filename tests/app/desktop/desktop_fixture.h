// A state container on the virtual clock with a recording core, for the
// desktop managers; plugin channels are the recording fakes of the start-up
// tests.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/providers/runtime_cells.h"
#include "app/providers/settings_cells.h"
#include "tests/app/startup/fake_channel.h"

#include <gtest/gtest.h>

#include <functional>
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

struct DesktopFixture : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  RecordingCore core;
  std::unique_ptr<state::Container> container;

  void SetUp() override {
    auto overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    container = std::make_unique<state::Container>(std::move(overrides));
  }
  void TearDown() override {
    container.reset();
    vs.runUntilIdle();
  }
  void settle() { vs.runUntilIdle(); }
  template <class P, class F>
  void edit(const P& provider, F f) {
    container->notifier(provider).update(std::move(f));
    settle();
  }
};

}  // namespace quorvex::testing
