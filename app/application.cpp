#include "app/application.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"

namespace quorvex {

ApplicationState::ApplicationState(ApplicationHooks hooks, LinkManager::Source links)
    : hooks_(std::move(hooks)), links_(std::move(links)) {}

ApplicationState::~ApplicationState() {
  // A pass already running finishes; it does not re-arm (the watch is gone).
  links_.destroy();
  if (timer_) scheduler().cancelTimer(*timer_);
}

void ApplicationState::initState(std::function<bool()> hasRootView) {
  scheduler().post(tasks_.guard([this, hasRootView] {
    auto step = afterFirstFrame(hasRootView);
    step.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("attach failed: " + compactError(done.error()));
    });
  }));
}

Task<void> ApplicationState::afterFirstFrame(std::function<bool()> hasRootView) {
  if (!hasRootView()) {
    if (hooks_.endProcess) hooks_.endProcess(0);
    co_return;
  }
  if (hooks_.attach) {
    auto attaching = hooks_.attach();
    co_await attaching;
  }
  autoUpdateProfilesTask();
  initLink();
}

void ApplicationState::autoUpdateProfilesTask() {
  timer_ = scheduler().startTimer(kAutoUpdateInterval, tasks_.guard([this] {
    timer_.reset();
    ++passes_;
    auto pass = autoUpdatePass();
    pass.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("auto-update pass failed: " + compactError(done.error()));
    });
  }));
}

Task<void> ApplicationState::autoUpdatePass() {
  const std::function<Task<void>()>* steps[] = {&hooks_.autoUpdateProfiles, &hooks_.autoUpdateResources,
                                                &hooks_.autoUpdateMitmModules};
  for (const auto* step : steps) {
    if (!*step) continue;
    auto copy = *step;  // the hooks may go with this object while the pass waits
    try {
      auto running = copy();
      co_await running;
    } catch (const std::exception& e) {
      logWarning(std::string("auto-update failed: ") + e.what());
    }
  }
  autoUpdateProfilesTask();
}

void ApplicationState::initLink() {
  links_.initAppLinksListen(tasks_.guard([this](const QString& url) {
    auto handling = onLink(url);
    handling.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("app link failed: " + compactError(done.error()));
    });
  }));
}

Task<void> ApplicationState::onLink(QString url) {
  if (hooks_.showWindow) hooks_.showWindow();
  if (!hooks_.confirmAddProfile) {
    commonPrint().log("install link received; no dialog can confirm it", LogLevel::warning);
    co_return;
  }
  auto confirm = hooks_.confirmAddProfile;
  auto asking = confirm(url);
  const bool yes = co_await asking;
  if (!yes || !hooks_.addProfileFromLink) co_return;
  auto add = hooks_.addProfileFromLink;
  auto adding = add(url);
  co_await adding;
}

void ApplicationState::handleConnectivityChanged(const QStringList& kinds) {
  commonPrint().log("connectivityChanged [" + kinds.join(QStringLiteral(", ")).toStdString() + "]", LogLevel::info);
  if (hooks_.updateLocalIp) hooks_.updateLocalIp();
  const bool hasVpn = kinds.contains(QStringLiteral("vpn"));
  if (hasVpn == lastVpn_) {
    if (hooks_.bumpHostEpoch) hooks_.bumpHostEpoch();
    if (hooks_.reportNetworkChange) {
      auto report = hooks_.reportNetworkChange;
      debouncer().call(TaskKey(FunctionTag::networkChange), [report] { return report(); }, kNetworkChangeDelay);
    }
  }
  lastVpn_ = hasVpn;
}

}  // namespace quorvex
