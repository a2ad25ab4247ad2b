// Keeps the tray current: a change of the tray state or of the drawn locale
// asks for an update; requests that come while one runs give exactly one
// more. Clicks on the icon show the window; a request for the menu opens it.
#pragma once

#include "app/common/task.h"
#include "app/manager/app_tray.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <vector>

namespace quorvex {

struct TrayManagerEnvironment {
  // Reads the tray state and hands the menu to the tray (the system action's tray update).
  std::function<Task<void>()> updateTray;
  std::function<void()> showWindow;
};

class TrayManager {
 public:
  TrayManager(state::Container& container, Tray& tray, TrayManagerEnvironment environment);
  ~TrayManager();
  TrayManager(const TrayManager&) = delete;
  TrayManager& operator=(const TrayManager&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  void requestUpdate();
  bool updating() const { return updating_; }

 private:
  Task<void> drain();
  void onEvent(const TrayEvent& event);
  static void report(const Task<void>& done);

  Tray& tray_;
  TrayManagerEnvironment env_;
  bool updating_ = false;
  bool pending_ = false;
  Subscription events_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last: its coroutines and guarded callbacks stop before the members go
};

}  // namespace quorvex
