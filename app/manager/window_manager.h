// Keeps the desktop window and the app state in step: the close control and
// the system's requests to end become the app's close and exit, the normal
// geometry is captured 120 ms after the window settles, the backdrop follows
// the theme's blur request, the corners are square while maximized, and the
// start-at-login registration follows its setting.
#pragma once

#include "app/common/task.h"
#include "app/manager/desktop_window.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <optional>
#include <vector>

namespace quorvex {

class Window;
struct WindowProps;

inline constexpr Duration kGeometryCaptureDelay{120};

struct WindowManagerEnvironment {
  // SystemAction.handleClose (hide or exit by the minimizeOnExit setting) and handleExit.
  std::function<Task<void>()> handleClose;
  std::function<Task<void>()> handleExit;
  // StoreAction.savePreferencesDebounce.
  std::function<void()> savePreferencesDebounce;
  // AutoLaunch.updateStatus.
  std::function<Task<void>(bool)> updateAutoLaunch;
};

class WindowManager final : public WindowListener {
 public:
  // `window` may be null (no window plugin): then nothing reaches the window.
  WindowManager(state::Container& container, DesktopWindow& desktop, Window* window, WindowManagerEnvironment environment);
  ~WindowManager() override;
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  void onWindowClose() override;
  void onWindowShouldTerminate() override;
  void onWindowActivate() override;
  void onWindowMaximize() override;
  void onWindowUnmaximize() override;
  void onWindowMinimize() override;
  void onWindowRestore() override;
  void onWindowEnterFullScreen() override;

 private:
  void scheduleCapture();
  void rememberMaximized(bool maximized);
  void invalidateCapture();
  Task<void> capture(int generation);
  Task<void> applyBlur(bool dark, bool enabled, std::uint32_t tint);
  void run(Task<void> task, const char* what);

  state::Container& container_;
  DesktopWindow& desktop_;
  Window* window_;
  WindowManagerEnvironment env_;
  int geometryGeneration_ = 0;
  std::optional<Scheduler::TimerId> geometryTimer_;
  int blurGeneration_ = 0;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last: its coroutines and guarded callbacks stop before the members go
};

}  // namespace quorvex
