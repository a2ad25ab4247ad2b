// The caption buttons' view of the real window: pinned on top, maximised,
// full screen. It listens to the window's events and asks the window again
// after a change, so that it shows what the window did, not what was asked.
#pragma once

#include "app/common/task.h"
#include "app/manager/desktop_window.h"
#include "app/ui_toolkit/animation_controller.h"

namespace quorvex {

struct WindowCaptionState {
  bool isPinned = false;
  bool isMaximized = false;
  bool isFullScreen = false;
  bool operator==(const WindowCaptionState&) const = default;
  WindowCaptionState copyWith(std::optional<bool> pinned, std::optional<bool> maximized = std::nullopt,
                              std::optional<bool> fullScreen = std::nullopt) const {
    return {pinned.value_or(isPinned), maximized.value_or(isMaximized), fullScreen.value_or(isFullScreen)};
  }
};

class WindowCaptionController : public WindowListener {
 public:
  // Registers with `window` and synchronises from it.
  explicit WindowCaptionController(DesktopWindow& window);
  ~WindowCaptionController() override;
  WindowCaptionController(const WindowCaptionController&) = delete;
  WindowCaptionController& operator=(const WindowCaptionController&) = delete;

  const WindowCaptionState& state() const { return state_.value(); }
  ui::ValueNotifier<WindowCaptionState>& notifier() { return state_; }

  // A failing window command is logged and leaves the last answer shown.
  Task<void> synchronize();
  Task<void> togglePin();
  Task<void> toggleMaximized();
  Task<void> minimize();
  Task<void> startDragging();
  void dispose();
  bool disposed() const { return disposed_; }

  void onWindowMaximize() override { set(state().copyWith(std::nullopt, true)); }
  void onWindowUnmaximize() override { set(state().copyWith(std::nullopt, false)); }
  void onWindowEnterFullScreen() override { set(state().copyWith(std::nullopt, std::nullopt, true)); }
  void onWindowLeaveFullScreen() override { set(state().copyWith(std::nullopt, std::nullopt, false)); }

  TaskScope& taskScope() { return tasks_; }

 private:
  void set(const WindowCaptionState& s) {
    if (!disposed_) state_.setValue(s);
  }
  Task<bool> ask(QString method);
  Task<void> command(QString method, QVariant arguments = {});

  DesktopWindow& window_;
  ui::ValueNotifier<WindowCaptionState> state_;
  bool disposed_ = false;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
