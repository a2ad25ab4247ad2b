#include "app/manager/tray_manager.h"

#include "app/common/common_print.h"
#include "app/providers/state/loaded_locale.h"
#include "app/providers/state/tray_state.h"

namespace quorvex {

TrayManager::TrayManager(state::Container& container, Tray& tray, TrayManagerEnvironment environment)
    : tray_(tray), env_(std::move(environment)) {
  events_ = tray_.events().listen(tasks_.guard([this](const TrayEvent& e) { onEvent(e); }));
  subscriptions_.push_back(container.listen(state::trayStateProvider, tasks_.guard([this](const auto* /*previous*/, const auto& /*next*/) {
    requestUpdate();
  })));
  // The first locale load is no change of the menu's language.
  subscriptions_.push_back(
      container.listen(state::loadedLocaleProvider, tasks_.guard([this](const auto* previous, const auto& next) {
        if (!previous || !*previous || *previous == next) return;
        requestUpdate();
      })));
}

TrayManager::~TrayManager() {
  events_.cancel();
  subscriptions_.clear();
}

void TrayManager::report(const Task<void>& done) {
  if (done.hasError() && !isCancellation(done.error())) {
    commonPrint().log("Tray operation failed: " + compactError(done.error()), LogLevel::error);
  }
}

void TrayManager::requestUpdate() {
  if (updating_) {
    pending_ = true;
    return;
  }
  updating_ = true;
  drain().then(&TrayManager::report);
}

Task<void> TrayManager::drain() {
  std::exception_ptr failure;
  try {
    do {
      pending_ = false;
      if (env_.updateTray) {
        auto updating = env_.updateTray();
        co_await updating;
      }
      // Bound to the manager: a manager that left the tree stops before this.
    } while (pending_);
  } catch (...) {
    failure = std::current_exception();
  }
  updating_ = false;
  if (!failure) co_return;
  if (pending_) requestUpdate();
  std::rethrow_exception(failure);
}

void TrayManager::onEvent(const TrayEvent& event) {
  if (std::holds_alternative<TrayIconActivated>(event)) {
    if (env_.showWindow) env_.showWindow();
  } else if (std::holds_alternative<TrayMenuRequested>(event)) {
    tray_.openMenu().then(&TrayManager::report);
  }
}

}  // namespace quorvex
