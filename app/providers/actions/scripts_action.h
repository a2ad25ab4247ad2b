// ScriptsAction: storing and downloading the user's scripts. Storing the
// script that the current profile runs re-applies the profile after the
// setup action's debounce.
#pragma once

#include "app/common/task.h"
#include "app/models/profile.h"
#include "app/models/resources.h"
#include "app/providers/actions/action_context.h"

#include <functional>
#include <optional>

namespace quorvex {

class SetupAction;

struct ScriptsEnvironment {
  std::function<std::optional<Profile>()> currentProfile;
  // Scripts.put: shown at once, written after.
  std::function<Task<void>(Script)> storeScript;
  // Downloads the script's URL and saves the text as its file; answers the
  // script with its update time.
  std::function<Task<Script>(Script)> downloadScript;
  std::function<void()> applyProfileDebounce;

  // Over the profile list, the scripts list, the download client and `setup`.
  static ScriptsEnvironment defaults(state::Container& container, SetupAction& setup);
};

class ScriptsAction {
 public:
  ScriptsAction(ActionContext& context, ScriptsEnvironment environment);
  ScriptsAction(const ScriptsAction&) = delete;
  ScriptsAction& operator=(const ScriptsAction&) = delete;
  // The action's coroutines stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // Completes once stored; a failed download passes on and changes nothing.
  Task<void> updateScript(Script script);
  void putScript(Script script);
  void applyIfInUse(Int scriptId);

  ScriptsEnvironment& environment() { return env_; }

 private:
  Task<void> store(Script script);

  ActionContext& ctx_;
  ScriptsEnvironment env_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
