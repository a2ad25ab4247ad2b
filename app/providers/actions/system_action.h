// The desktop process's commands: close (hide or quit), the orderly quit
// through the exit coordinator, the preferences save, the tray, the system
// proxy, TUN and auto-launch switches, the proxy environment command, the
// local address and the window's visibility.
#pragma once

#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/models/enums.h"
#include "app/providers/state/cell.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {

struct WindowProps;

inline constexpr Duration kForcedExitDelay = std::chrono::seconds(3);
inline constexpr Duration kLocalIpRefreshDelay{300};

// Runs the exit once: the given first step, closing the window and closing
// the core, each awaited and each on its own; then the exit step. A timer
// runs the exit step when the steps take longer than the forced-exit delay.
// Later callers join the run already under way.
class SystemExitCoordinator {
 public:
  using Step = std::function<Task<void>()>;
  SystemExitCoordinator(Duration forcedExitDelay, Step closeWindow, Step closeCore, Step exitStep);
  ~SystemExitCoordinator();
  SystemExitCoordinator(const SystemExitCoordinator&) = delete;
  SystemExitCoordinator& operator=(const SystemExitCoordinator&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // The outcome of the one run; the first failing step's error passes on.
  Task<void> exit(Step first);
  bool started() const { return run_.has_value(); }

 private:
  Task<void> runAll(Step first);
  Task<void> exitOnce();

  Duration delay_;
  Step closeWindow_;
  Step closeCore_;
  Step exitStep_;
  std::optional<Task<void>> run_;
  std::optional<Task<void>> exitOutcome_;
  TaskScope tasks_;
};

// What the action reaches outside the state: an absent hook is skipped, as
// is everything about a window or tray that does not exist.
// What could show a hidden window again: the tray icon, a later start of
// the program handed over to this one, or nothing.
enum class WindowReturn { tray, secondStart, none };

struct SystemEnvironment {
  // Whether a main window exists (asked each time: the window may come later).
  std::function<bool()> hasWindow;
  std::function<Task<void>()> hideWindow;
  // Asked before a close hides the window; absent counts as the tray.
  std::function<Task<WindowReturn>()> windowReturn;
  std::function<Task<void>()> closeWindow;
  std::function<Task<void>()> toggleWindow;
  // The normal geometry given the current setting; nothing while maximised,
  // full screen or minimised.
  std::function<Task<std::optional<WindowProps>>(const WindowProps&)> captureNormalGeometry;

  // Hide the tray for good (later updates are ignored); absent without a tray.
  std::function<Task<void>()> shutdownTray;
  std::function<Task<void>()> updateTray;

  // Writes the whole settings record under "config".
  std::function<Task<void>()> saveConfig;
  // Ignores later requests and queues the final system proxy stop.
  std::function<Task<void>()> closeSystemProxyQueue;
  // Stops the core and closes the connection to it; closed once.
  std::function<Task<void>()> closeCore;
  // Ends the process with exit code 0.
  std::function<void()> endProcess;

  // The terminal command that sets the proxy for the given mixed port.
  std::function<std::string(int)> proxyEnvCommand;
  std::function<void(const std::string&)> setClipboardText;
  std::function<Task<std::optional<std::string>>()> localIpAddress;
  // How long the address stays blank after a connectivity change before it
  // is read again (none in a picture run, which shows the address read).
  Duration localIpRefreshDelay = kLocalIpRefreshDelay;
};

class SystemAction {
 public:
  SystemAction(state::Container& container, SystemEnvironment environment);
  ~SystemAction();
  SystemAction(const SystemAction&) = delete;
  SystemAction& operator=(const SystemAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Hides the window, or quits when minimizeOnExit is off and quitting is
  // allowed (the close hot key does not allow it). A window that nothing
  // could bring back is not hidden: the close quits, the hot key keeps it.
  Task<void> handleClose(bool allowQuit = true);
  // Quits through the exit coordinator; a second call joins the first run.
  Task<void> handleExit(bool savePreferences = true);

  Task<void> cleanupExitResources(bool savePreferences);
  Task<void> closeWindow();
  Task<void> closeCore();
  Task<void> exitApplication();

  Task<void> savePreferences();
  Task<void> savePreferencesSafely();
  Task<void> updateTray();
  void copyProxyEnv();
  void updateAutoLaunch();
  void updateSystemProxy();
  void updateTun();
  Task<void> updateLocalIp();
  Task<void> updateVisible();

  const SystemExitCoordinator* exitCoordinator() const { return coordinator_.get(); }

 private:
  bool windowShown() const { return env_.hasWindow && env_.hasWindow(); }

  state::Container& container_;
  SystemEnvironment env_;
  std::unique_ptr<SystemExitCoordinator> coordinator_;
  TaskScope tasks_;
};

}  // namespace quorvex
