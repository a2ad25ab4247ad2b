// Actions against the stand-in core: the core started over the test home,
// every call passed on through `Core` (a recorder whose `inner` is the core
// service), the app state over it and an action context, the banners shown
// kept. A test adds its actions after startCore() and drops them before
// stopCore().
#pragma once

#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quorvex::testing {

template <class Core>
class RealCoreActionsTest : public ::testing::Test {
 protected:
  void startCore() {
    freshHome(testHome());
    RealCoreParts parts = makeRealCore(testHome(), checkFileIn(tmp_.path().toStdString()));
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    core_.inner = service_.get();
    startRealCore(*service_, *controller_);

    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core_)); }});
    container_ = std::make_unique<state::Container>(std::move(overrides));
    container_->notifier(state::initProvider).setValue(true);
    ctx_ = std::make_unique<ActionContext>(*container_);
    recordedDialogs->onBanner = [this](const std::string& text, BannerLevel) { banners_.push_back(text); };
  }
  void stopCore() {
    ctx_.reset();
    container_.reset();
    waitFor(service_->close(), std::chrono::seconds(30));
  }

  RuntimeFolder runtime_;
  QTemporaryDir tmp_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  Core core_;
  std::unique_ptr<state::Container> container_;
  testing_support::ScopedDialogs recordedDialogs;
  std::unique_ptr<ActionContext> ctx_;
  std::vector<std::string> banners_;
};

}  // namespace quorvex::testing
