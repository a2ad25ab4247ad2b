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
  const LifeWatch alive = life_.watch();
  scheduler().post([this, alive, hasRootView] {
    if (!alive) return;
    auto step = afterFirstFrame(hasRootView);
    step.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("attach failed: " + compactError(done.error()));
    });
  });
}

Task<void> ApplicationState::afterFirstFrame(std::function<bool()> hasRootView) {
  const LifeWatch alive = life_.watch();
  if (!hasRootView()) {
    if (hooks_.endProcess) hooks_.endProcess(0);
    co_return;
  }
  if (hooks_.attach) {
    auto attaching = hooks_.attach();
    co_await attaching;
  }
  if (!alive) co_return;
  autoUpdateProfilesTask();
  initLink();
}

void ApplicationState::autoUpdateProfilesTask() {
  const LifeWatch alive = life_.watch();
  timer_ = scheduler().startTimer(kAutoUpdateInterval, [this, alive] {
    if (!alive) return;
    timer_.reset();
    ++passes_;
    auto pass = autoUpdatePass();
    pass.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("auto-update pass failed: " + compactError(done.error()));
    });
  });
}

Task<void> ApplicationState::autoUpdatePass() {
  const LifeWatch alive = life_.watch();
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
    if (!alive) co_return;
  }
  if (alive) autoUpdateProfilesTask();
}

void ApplicationState::initLink() {
  const LifeWatch alive = life_.watch();
  links_.initAppLinksListen([this, alive](const QString& url) {
    if (!alive) return;
    auto handling = onLink(url);
    handling.then([](const Task<void>& done) {
      if (done.hasError()) logWarning("app link failed: " + compactError(done.error()));
    });
  });
}

Task<void> ApplicationState::onLink(QString url) {
  const LifeWatch alive = life_.watch();
  if (hooks_.showWindow) hooks_.showWindow();
  if (!hooks_.confirmAddProfile) {
    commonPrint().log("install link received; no dialog can confirm it", LogLevel::warning);
    co_return;
  }
  auto confirm = hooks_.confirmAddProfile;
  auto asking = confirm(url);
  const bool yes = co_await asking;
  if (!alive || !yes || !hooks_.addProfileFromLink) co_return;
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
