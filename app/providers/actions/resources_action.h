// ResourcesAction: the app's downloaded resources kept fresh. Single
// updates of an icon set, a library rule set or a script under their
// updating marks; everything at once for the resources screen; and the
// periodic automatic update of what is due.
#pragma once

#include "app/common/task.h"
#include "app/models/patch_config.h"
#include "app/models/resources.h"
#include "app/models/setup_state.h"
#include "app/providers/actions/action_context.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class GeoResourceAction;
class IconSetsAction;
class DirarProvidersAction;
class ScriptsAction;

struct ResourcesEnvironment {
  std::function<Task<std::vector<IconSet>>()> iconSets;
  std::function<Task<std::vector<Script>>()> scripts;
  std::function<Task<std::vector<DirarProvider>>()> ruleProviders;
  std::function<PatchDirarConfig()> patch;
  std::function<bool()> coreConnected;
  // Size and modification time of the entry's text file; none when missing.
  std::function<Task<std::optional<FileInfo>>(DirarProvider)> ruleFileInfo;

  std::function<Task<void>(GeoResource)> updateGeoQuietly;
  std::function<Task<void>(IconSet)> syncIconSet;
  // putProvider with the entry as itself and as previous, refresh on.
  std::function<Task<void>(DirarProvider)> refreshRuleProvider;
  std::function<Task<void>(Script)> updateScript;

  static ResourcesEnvironment defaults(state::Container& container, GeoResourceAction& geo, IconSetsAction& icons,
                                       DirarProvidersAction& providers, ScriptsAction& scripts);
};

class ResourcesAction {
 public:
  ResourcesAction(ActionContext& context, ResourcesEnvironment environment);
  ResourcesAction(const ResourcesAction&) = delete;
  ResourcesAction& operator=(const ResourcesAction&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // Failures pass on after the mark is gone.
  Task<void> updateIconSet(IconSet set);
  Task<void> updateRuleProvider(DirarProvider provider);
  Task<void> updateScript(Script script);
  // Never fails for an item: one line per failure, in the order they failed.
  Task<std::vector<UpdatingMessage>> updateAll();
  // One run at a time; a failed item is logged and the next one goes on.
  Task<void> autoUpdate();

  bool autoUpdating() const { return autoUpdating_; }
  ResourcesEnvironment& environment() { return env_; }

 private:
  Task<void> track(std::string key, std::function<Task<void>()> run);
  Task<void> autoUpdateItems(Duration interval);

  ActionContext& ctx_;
  ResourcesEnvironment env_;
  bool autoUpdating_ = false;
  TaskScope tasks_;  // last
};

}  // namespace quorvex
