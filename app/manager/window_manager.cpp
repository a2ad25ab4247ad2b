#include "app/manager/window_manager.h"

#include "app/common/common_print.h"
#include "app/common/timing.h"
#include "app/manager/window_controller.h"
#include "app/models/enums.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"

namespace quorvex {

WindowManager::WindowManager(state::Container& container, DesktopWindow& desktop, Window* window,
                             WindowManagerEnvironment environment)
    : container_(container), desktop_(desktop), window_(window), env_(std::move(environment)) {
  using namespace state;
  subscriptions_.push_back(container_.listen(appSettingProvider, tasks_.guard([this](const auto* previous, const auto& next) {
    if (!previous || previous->autoLaunch == next.autoLaunch) return;
    const bool wanted = next.autoLaunch;
    auto update = env_.updateAutoLaunch;
    if (!update) return;
    debouncer().call(FunctionTag::autoLaunch, [update, wanted] { return update(wanted); });
  })));
  subscriptions_.push_back(container_.listen(
      windowBlurRequestProvider,
      tasks_.guard([this](const BlurRequest* /*previous*/, const BlurRequest& next) {
        run(applyBlur(next.brightness == Brightness::dark, next.enabled, next.tint), "Window blur failed: ");
      }),
      true));
  desktop_.addListener(this);
}

WindowManager::~WindowManager() {
  invalidateCapture();
  desktop_.removeListener(this);
  subscriptions_.clear();
}

void WindowManager::run(Task<void> task, const char* what) {
  task.then([what](const Task<void>& done) {
    if (done.hasError() && !isCancellation(done.error())) logWarning(what + compactError(done.error()));
  });
}

void WindowManager::onWindowClose() {
  if (env_.handleClose) run(env_.handleClose(), "window close failed: ");
}

void WindowManager::onWindowShouldTerminate() {
  if (env_.handleExit) run(env_.handleExit(), "exit failed: ");
}

void WindowManager::onWindowActivate() {
  if (window_) run(window_->show(), "window show failed: ");
}

void WindowManager::onWindowMaximize() {
  invalidateCapture();
  detach(desktop_.setRoundedCorners(false));
  rememberMaximized(true);
}

void WindowManager::onWindowUnmaximize() {
  detach(desktop_.setRoundedCorners(true));
  rememberMaximized(false);
  scheduleCapture();
}

// Kept with the normal geometry, so that the next start comes back maximised.
void WindowManager::rememberMaximized(bool maximized) {
  auto& setting = container_.notifier(state::windowSettingProvider);
  if (setting.state().maximized == maximized) return;
  WindowProps props = setting.state();
  props.maximized = maximized;
  setting.setValue(props);
}

void WindowManager::onWindowMinimize() {
  invalidateCapture();
  if (env_.savePreferencesDebounce) env_.savePreferencesDebounce();
}

void WindowManager::onWindowRestore() { scheduleCapture(); }

void WindowManager::onWindowEnterFullScreen() { invalidateCapture(); }

void WindowManager::scheduleCapture() {
  const int generation = ++geometryGeneration_;
  if (geometryTimer_) scheduler().cancelTimer(*geometryTimer_);
  geometryTimer_ = scheduler().startTimer(kGeometryCaptureDelay, tasks_.guard([this, generation] {
    geometryTimer_.reset();
    run(capture(generation), "Window geometry capture failed: ");
  }));
}

void WindowManager::invalidateCapture() {
  ++geometryGeneration_;
  if (geometryTimer_) scheduler().cancelTimer(*geometryTimer_);
  geometryTimer_.reset();
}

Task<void> WindowManager::capture(int generation) {
  if (!window_) co_return;
  auto& setting = container_.notifier(state::windowSettingProvider);
  auto capturing = window_->captureNormalGeometry(setting.state());
  const std::optional<WindowProps> captured = co_await capturing;
  // A newer schedule or an invalidation (maximize, minimize) drops this one.
  if (generation != geometryGeneration_ || !captured) co_return;
  setting.setValue(*captured);
}

Task<void> WindowManager::applyBlur(bool dark, bool enabled, std::uint32_t tint) {
  if (!window_) co_return;
  const int generation = ++blurGeneration_;
  std::optional<double> blur;
  try {
    auto setting = window_->setBlur(dark, enabled, tint);
    blur = co_await setting;
  } catch (const std::exception& e) {
    logWarning(std::string("Window blur failed: ") + e.what());
    blur.reset();
  }
  if (generation != blurGeneration_) co_return;
  container_.notifier(state::windowBlurProvider).setValue(blur);
}

}  // namespace quorvex
