// A state container with a scripted core, a temporary data folder and the
// virtual clock, for driving the actions without the real core.
#pragma once

#include "tests/support/app_dirs.h"
#include "tests/support/recording_dialogs.h"
#include "app/common/app_path.h"
#include "app/common/task_wait.h"
#include "app/common/text_helpers.h"
#include "app/core/core_method.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/core_action.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/models/patch_config.h"
#include "app/models/profile.h"

#include <filesystem>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace quorvex::testing {

// The set-up state the app's cell gives for a profile, before the store's
// rows (the tests fill those in themselves).
inline SetupState profileOnlySetupState(const std::optional<Profile>& p) {
  return state::profileSetupState(p ? std::optional<Int>(p->id) : std::nullopt, p,
                                  state::setupOverrides(p, PatchDirarConfig{}));
}


using namespace std::chrono_literals;

// Records every call; a method answers null unless the test scripted it.
struct ScriptedCore : CoreHandlerInterface {
  struct Call {
    CoreMethod method;
    Json arguments;
  };
  std::vector<Call> calls;
  std::map<CoreMethod, std::function<Task<CoreResult>(const Json&)>> answers;

  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration>) override {
    calls.push_back({method, arguments});
    if (auto it = answers.find(method); it != answers.end()) return it->second(arguments);
    if (method == CoreMethod::providerList) return Task<CoreResult>::fromValue(CoreResult{Json::array(), {}});
    if (method == CoreMethod::coreInitialized) return Task<CoreResult>::fromValue(CoreResult{false, {}});
    return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
  }
  void answer(CoreMethod m, Json value) {
    answers[m] = [value](const Json&) { return Task<CoreResult>::fromValue(CoreResult{value, {}}); };
  }
  void fail(CoreMethod m, std::string code, std::string message) {
    answers[m] = [code, message](const Json&) {
      return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException(code, message)));
    };
  }
  int count(CoreMethod m) const {
    int n = 0;
    for (const auto& c : calls) n += c.method == m;
    return n;
  }
  std::vector<CoreMethod> methods() const {
    std::vector<CoreMethod> out;
    for (const auto& c : calls) out.push_back(c.method);
    return out;
  }
  const Call* last(CoreMethod m) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == m) return &*it;
    return nullptr;
  }
};

// One data folder per test process (the app path is resolved once).
inline const std::string& testHome() { return processTestHome("qv-actions", false); }

struct ActionFixture : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  ScriptedCore core;
  std::unique_ptr<state::Container> container;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> ctx;
  std::unique_ptr<SetupAction> setup;
  std::vector<Profile> profiles;
  std::vector<std::string> banners;
  std::optional<AuthorizeCode> authorizeAnswer;
  int restarts = 0;

  void SetUp() override {
    QDir(QString::fromStdString(testHome())).removeRecursively();
    QDir().mkpath(QString::fromStdString(testHome()));
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    container = std::make_unique<state::Container>(std::move(overrides));
    container->notifier(state::initProvider).setValue(true);
    ctx = std::make_unique<ActionContext>(*container);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
    SetupEnvironment env = SetupEnvironment::defaults(*container);
    env.profiles = [this] { return profiles; };
    env.putProfile = [this](const Profile& p) {
      for (auto& q : profiles)
        if (q.id == p.id) q = p;
    };
    env.setupState = [this](std::optional<Int> id) {
      std::optional<Profile> found;
      for (const auto& p : profiles)
        if (id && p.id == *id) found = p;
      return Task<SetupState>::fromValue(stateOf(found));
    };
    env.selectedMap = [] { return TextMap{}; };
    env.updateTraffic = [] { return Task<void>::done(); };
    env.authorizeCore = [this] { return Task<AuthorizeCode>::fromValue(authorizeAnswer.value_or(AuthorizeCode::none)); };
    env.restartCore = [this] {
      ++restarts;
      return Task<bool>::fromValue(true);
    };
    setup = std::make_unique<SetupAction>(*ctx, std::move(env));
  }
  void TearDown() override {
    // Work still in a worker hands its result to this test's clock.
    settle(100ms);
    setup.reset();
    ctx.reset();
    container.reset();
    vs.runUntilIdle();
  }

  // A custom profile carries its proxies in the built text: no base, so
  // the apply writes "config.yaml".
  std::function<SetupState(const std::optional<Profile>&)> stateOf = [](const std::optional<Profile>& p) {
    SetupState s = profileOnlySetupState(p);
    if (p && p->type == ProfileType::custom) {
      s.appProxies = {CustomProxy::fromDefinition(Json::parse(R"({"name":"a","type":"http","server":"10.0.0.1","port":80})"), 11)};
      // Only proxies that a group lists reach the configuration.
      ProxyGroup g;
      g.name = "G";
      g.proxies = TextList{"a"};
      s.proxyGroups = {g};
    }
    return s;
  };

  Profile& addProfile(ProfileType type) {
    Profile p = type == ProfileType::custom ? Profile::custom("Mine") : Profile::normal("Sub", "http://example.com/sub");
    p.id = 100 + static_cast<Int>(profiles.size());
    p.type = type;
    profiles.push_back(p);
    container->notifier(state::currentProfileIdProvider).setValue(p.id);
    return profiles.back();
  }

  // Runs the loop (workers included) until the task is done; time stands still.
  template <class T>
  T pump(const Task<T>& task) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!task.isDone() && std::chrono::steady_clock::now() < deadline) {
      vs.runUntilIdle();
      if (!task.isDone()) std::this_thread::sleep_for(1ms);
    }
    if constexpr (std::is_void_v<T>) {
      task.result();
    } else {
      return task.result();
    }
  }
  // Runs the virtual loop for a while, then until no worker thread has a
  // result still to post: a loaded machine must not make a step look lost.
  void settle(std::chrono::milliseconds realTime = 50ms) {
    const auto until = std::chrono::steady_clock::now() + realTime;
    while (std::chrono::steady_clock::now() < until) {
      vs.runUntilIdle();
      std::this_thread::sleep_for(1ms);
    }
    for (int round = 0; round < 20; ++round) {
      const bool workersDone = QThreadPool::globalInstance()->waitForDone(500);
      vs.runUntilIdle();
      if (workersDone && QThreadPool::globalInstance()->activeThreadCount() == 0) break;
    }
  }

  std::string configPath() const { return testHome() + "/config.yaml"; }
  std::optional<std::string> configText() const {
    QFile f(QString::fromStdString(configPath()));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().toStdString();
  }
};

}  // namespace quorvex::testing
