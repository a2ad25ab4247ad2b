// Global hot keys: registers the bound combinations with the native library
// (the whole set each time, one registration after another), publishes the
// ones the system refused, pauses all of them while the hot-key screen
// records a new one, and runs the bound action on a press. Inert in safe
// mode. Also the window's own shortcuts: Ctrl+W hides, Escape goes back.
#pragma once

#include "app/common/task.h"
#include "app/models/enums.h"
#include "app/models/network_settings.h"
#include "app/native/event_stream.h"
#include "app/native/native_types.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quorvex {

inline constexpr std::uint32_t kHotActionCount = 12;

// None without a key or without any modifier.
std::optional<HotKeySpec> toHotKeySpec(const HotKeyAction& action);

struct HotKeyManagerEnvironment {
  std::function<Task<std::vector<HotKeyFailure>>(std::vector<HotKeySpec>)> setHotKeys;
  std::function<EventStream<std::uint32_t>()> hotKeyEvents;
  // Runs the action bound to the hot key (started, not awaited).
  std::function<void(HotAction)> runAction;

  // The native library's entry points; no action.
  static HotKeyManagerEnvironment defaults();
};

class HotKeyManager {
 public:
  HotKeyManager(state::Container& container, HotKeyManagerEnvironment environment);
  ~HotKeyManager();
  HotKeyManager(const HotKeyManager&) = delete;
  HotKeyManager& operator=(const HotKeyManager&) = delete;
  // Its coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // The update chain's tail (tests wait for it).
  Task<void> idle() const { return chain_; }

 private:
  void listenToPresses();
  void onPress(std::int64_t action);
  void scheduleUpdate();
  Task<void> update();
  Task<std::map<HotAction, std::string>> registerSpecs(std::vector<HotKeySpec> specs);

  state::Container& container_;
  HotKeyManagerEnvironment env_;
  Task<void> chain_ = Task<void>::done();
  Subscription presses_;
  std::vector<state::Subscription> subscriptions_;
  TaskScope tasks_;  // last: its coroutines and guarded callbacks stop before the members go
};

struct WindowShortcuts {
  // Hides the window (preferences saved), whatever minimizeOnExit says.
  std::function<void()> closeWindow;
  // The root navigator pops its top route when it can.
  std::function<void()> escapeBack;
};
// Ctrl+W and Escape (repeats included) anywhere in the window.
void installWindowShortcuts(QWidget* window, WindowShortcuts shortcuts);

}  // namespace quorvex
