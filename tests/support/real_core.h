// The stand-in core as the app runs it: a direct launcher on a fresh pipe,
// the core service and its controller over a home folder. Shared by the
// tests and benches that drive the real core.
#pragma once

#include "app/common/task_wait.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "tests/support/pipe_client/pipe_test_util.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::testing {

// `home` emptied, with its profiles folder made.
inline void freshHome(const std::string& home) {
  QDir(QString::fromStdString(home)).removeRecursively();
  QDir().mkpath(QString::fromStdString(home + "/profiles"));
}

// The file the controller stages a configuration in for the core to check:
// "check.yaml" in `folder` (makeRealCore's `tempFilePath`).
inline std::function<Task<std::string>()> checkFileIn(const std::string& folder) {
  return [path = folder + "/check.yaml"] { return Task<std::string>::fromValue(path); };
}

struct RealCoreParts {
  std::unique_ptr<CoreService> service;
  std::unique_ptr<CoreController> controller;
};

// Built, not started. `tempFilePath` is where the controller stages the
// files it has the core check; `events`, where the core's events go (none
// by default).
inline RealCoreParts makeRealCore(const std::string& home, std::function<Task<std::string>()> tempFilePath,
                                  std::function<void(CoreEvent)> events = {}) {
  if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  CoreServiceOptions o;
  const std::string pipe = std::string(kWindowsPipePrefix) + randomPipeId();
  o.lifecycle.transportFactory = [pipe] { return IpcCoreTransport::create(pipe); };
  QString bin = qEnvironmentVariable("QV_BIN_DIR");
  if (bin.isEmpty()) bin = QCoreApplication::applicationDirPath();
  auto direct = std::make_shared<DirectCoreLauncher>(bin.toStdString() + "/QuorvexVimoCore.exe");
  o.lifecycle.resolveLauncher = [direct] { return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(direct); };
  o.responsesDir = home + "/responses";
  o.events = std::move(events);
  RealCoreParts parts;
  parts.service = std::make_unique<CoreService>(std::move(o));

  CoreControllerOptions c;
  c.handler = parts.service.get();
  c.homeDir = [home] { return Task<std::string>::fromValue(home); };
  c.profilePath = [home](std::string id) { return Task<std::string>::fromValue(home + "/profiles/" + id + ".yaml"); };
  c.tempFilePath = std::move(tempFilePath);
  c.loadAsset = [](std::string asset) { return loadAppAsset(std::move(asset)); };
  c.spills = &parts.service->spills();
  parts.controller = std::make_unique<CoreController>(std::move(c));
  return parts;
}

// Passes every call on to `inner` (the real core's service) and keeps what
// it was asked: every call's method and arguments in order, and the set-up
// calls' arguments apart.
struct RecordingCore : CoreHandlerInterface {
  CoreHandlerInterface* inner = nullptr;
  std::vector<std::pair<CoreMethod, Json>> calls;
  std::vector<Json> setups;
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    calls.emplace_back(method, arguments);
    if (method == CoreMethod::configSetup) setups.push_back(arguments);
    return inner->call(method, std::move(arguments), timeout);
  }
  int count(CoreMethod m) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [m](const auto& c) { return c.first == m; }));
  }
};

// The core process up and initialised.
inline void startRealCore(CoreService& service, CoreController& controller) {
  waitFor(service.start(), std::chrono::seconds(30));
  waitFor(controller.init(3), std::chrono::seconds(30));
}

}  // namespace quorvex::testing
