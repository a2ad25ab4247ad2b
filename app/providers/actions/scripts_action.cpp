#include "app/providers/actions/scripts_action.h"

#include "app/common/app_path.h"
#include "app/net/profile_update.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex {

using namespace state;

namespace {

Task<void> putIntoList(Container* c, Script script) {
  // The list is dropped when nobody watches it; hold it while it takes the script.
  Subscription keep = c->listen(scriptsProvider, [](const auto*, const auto&) {});
  auto putting = c->notifier(scriptsProvider).put(std::move(script));
  co_await putting;
}

Task<Script> downloadAndSave(Script script) {
  auto locating = appPath().scriptsDirPath();
  const std::string dir = co_await locating;
  auto updating = quorvex::updateScript(std::move(script), dir);
  co_return co_await updating;
}

}  // namespace

ScriptsEnvironment ScriptsEnvironment::defaults(Container& c, SetupAction& setup) {
  ScriptsEnvironment e;
  Container* container = &c;
  SetupAction* s = &setup;
  e.currentProfile = [container] { return currentProfileOf(*container); };
  e.storeScript = [container](Script script) { return putIntoList(container, std::move(script)); };
  e.downloadScript = [](Script script) { return downloadAndSave(std::move(script)); };
  e.applyProfileDebounce = [s] { s->applyProfileDebounce(); };
  return e;
}

ScriptsAction::ScriptsAction(ActionContext& context, ScriptsEnvironment environment)
    : ctx_(context), env_(std::move(environment)) {}

Task<void> ScriptsAction::updateScript(Script script) {
  if (!script.url) throw MessageException("Only a downloaded script can be updated");
  const UpdatingMark mark(ctx_.container.notifier(updatingKeysProvider), script.updatingKey());
  auto downloading = env_.downloadScript(std::move(script));
  Script updated = co_await downloading;
  auto storing = store(std::move(updated));
  co_await storing;
}

void ScriptsAction::putScript(Script script) {
  auto storing = store(std::move(script));
  storing.then([](const Task<void>& done) {
    if (done.hasError()) commonPrint().log("putScript failed: " + compactError(done.error()), LogLevel::warning);
  });
}

Task<void> ScriptsAction::store(Script script) {
  const Int id = script.id;
  auto storing = env_.storeScript(std::move(script));
  co_await storing;
  applyIfInUse(id);
}

void ScriptsAction::applyIfInUse(Int scriptId) {
  const std::optional<Profile> current = env_.currentProfile();
  if (!current || current->extendType != ExtendType::script || current->scriptId != scriptId) return;
  env_.applyProfileDebounce();
}

}  // namespace quorvex
