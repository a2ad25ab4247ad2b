// The controller of the app's one top-level window, over the runner's
// "window" plugin: prepares it at start (link scheme, title bar, size,
// minimum size, position, close interception), shows, hides and toggles it
// strictly one request after another, chooses the backdrop and captures the
// normal geometry that the settings keep.
#pragma once

#include "app/common/task.h"
#include "app/manager/desktop_window.h"
#include "app/manager/plugin_channel.h"
#include "app/models/theme_window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

enum class WindowEffect { none, mica, blur };
std::string toString(WindowEffect effect);

struct Size2 {
  double width = 0;
  double height = 0;
  bool operator==(const Size2&) const = default;
};
struct Point2 {
  double x = 0;
  double y = 0;
  bool operator==(const Point2&) const = default;
};
struct Display {
  Size2 size;
  std::optional<Point2> visiblePosition;
  std::optional<Size2> visibleSize;
  std::optional<double> scaleFactor;
};

inline constexpr Size2 kWindowSizeCap{1280, 880};
inline constexpr Size2 kWindowMinimumSize{380, 400};
inline constexpr double kBlurredTintAlpha = 0.5;
inline constexpr const char* kAppLinkScheme = "quorvex-vimo";

// The saved size, else 1280 x 880.
Size2 windowSizeOf(const WindowProps& props);
// min(1280, 0.9 x width), min(880, 0.9 x height).
Size2 fittedWindowSize(Size2 display);
// The saved top-left in present logical pixels when either corner of the
// saved window lies on a display; none otherwise.
std::optional<Point2> restoredWindowPosition(const WindowProps& props, const std::vector<Display>& displays,
                                             double presentScale);

// Runs show, hide and toggle one after another; a failed step does not stop
// the next.
class WindowVisibilityController {
 public:
  struct Operations {
    std::function<Task<void>()> show;  // show (not inactive), then focus
    std::function<Task<void>()> hide;
    std::function<Task<bool>()> isVisible;
    std::function<Task<void>(bool hidden)> report;  // skip-taskbar follows
  };
  explicit WindowVisibilityController(Operations ops) : ops_(std::move(ops)) {}
  // Its steps stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  Task<void> show();
  Task<void> hide();
  Task<void> toggle();

 private:
  Task<void> enqueue(std::function<Task<void>()> operation);
  Task<void> showSteps();
  Task<void> hideSteps();

  Operations ops_;
  std::optional<Task<void>> tail_;
  std::uint64_t tailId_ = 0;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

class Window {
 public:
  // The window and screen plugins; the registration of the link scheme.
  Window(PluginChannel window, PluginChannel screens, std::function<void()> registerScheme = {});
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  Task<void> init(WindowProps props);
  Task<void> show() { return visibility().show(); }
  Task<void> hide() { return visibility().hide(); }
  Task<void> toggle() { return visibility().toggle(); }
  Task<void> close();
  // Prepares and shows the window for the start-up error screen; `onTerminate`
  // runs when the window is asked to close.
  Task<void> showInitFailure(std::function<void()> onTerminate);
  // 0.5 when an effect is on, none when not. tintArgb's alpha is replaced.
  Task<std::optional<double>> setBlur(bool dark, bool enabled, std::uint32_t tintArgb);
  Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps props);
  bool isInitialized() const { return initialized_; }
  // The window plugin's commands and events.
  DesktopWindow& desktop() { return desktop_; }

  // The device pixel ratio of the app's view, 1 without one.
  std::function<double()> windowScale = [] { return 1.0; };

 private:
  WindowVisibilityController& visibility();
  Task<Size2> defaultSize();
  Task<void> windowPosition(WindowProps props);
  Task<std::vector<Display>> displays();
  Task<WindowEffect> resolveBlurEffect();

  PluginChannel window_;
  PluginChannel screens_;
  std::function<void()> registerScheme_;
  bool initialized_ = false;
  std::optional<WindowEffect> effect_;
  std::optional<WindowVisibilityController> visibility_;
  DesktopWindow desktop_;
  std::unique_ptr<WindowListener> initFailureListener_;
  TaskScope tasks_;  // last: its coroutines and the plugin's calls stop before the members go
};

// The process's controller; nullptr where there is no desktop window (no
// "window" plugin), and callers then skip the call.
Window* window();
void setWindow(Window* window);

}  // namespace quorvex
