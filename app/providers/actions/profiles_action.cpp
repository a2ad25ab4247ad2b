#include "app/providers/actions/profiles_action.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/core/core_controller.h"
#include "app/core/core_method.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <QDateTime>
#include <QFile>

namespace quorvex {

using namespace state;

namespace {

// Local wall-clock microseconds of a date-time (a UTC one is converted).
Int localWallMicros(const DateTime& d) {
  if (!d.utc) return d.micros;
  const Int secs = d.micros >= 0 ? d.micros / 1000000LL : -((-d.micros + 999999LL) / 1000000LL);
  QDateTime wall = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime();
  wall.setTimeSpec(Qt::UTC);
  return wall.toSecsSinceEpoch() * 1000000LL + (d.micros - secs * 1000000LL);
}

CoreControllerOptions controllerOptions(CoreHandlerInterface* handler) {
  CoreControllerOptions o;
  o.handler = handler;
  o.homeDir = [] { return appPath().homeDirPath(); };
  o.profilePath = [](std::string id) { return appPath().getProfilePath(std::move(id)); };
  // The core opens nothing outside its home folder.
  o.tempFilePath = [] { return appPath().coreTempFilePath(); };
  return o;
}

// The controller lives as long as the check that it runs.
Task<std::optional<std::string>> validateProfileWith(CoreHandlerInterface* handler, std::string path,
                                                     std::string ageKey, ProfileCheckScope scope) {
  CoreController controller(controllerOptions(handler));
  auto checking = controller.validateProfile(std::move(path), std::move(ageKey), std::move(scope));
  co_return co_await checking;
}

Task<std::optional<std::string>> validateDataWith(CoreHandlerInterface* handler, std::string bytes,
                                                  ProfileCheckScope scope) {
  CoreController controller(controllerOptions(handler));
  auto checking = controller.validateConfigWithData(std::move(bytes), std::move(scope));
  co_return co_await checking;
}

ProfileCheckScope checkScope(Int profileId, std::string profilesDir, bool keepOnlyProxies) {
  ProfileCheckScope scope;
  scope.profileId = profileId;
  scope.profilesPath = std::move(profilesDir);
  scope.displayName = "profiles/" + std::to_string(profileId) + ".yaml";
  scope.convertDroppingSections = keepOnlyProxies;
  return scope;
}

// Off the loop; a file that is there but cannot be removed fails.
Task<void> deleteFile(std::string path) {
  return runInWorker([path = std::move(path)] {
    QFile f(QString::fromStdString(path));
    if (f.exists() && !f.remove()) throw AppException("Deletion failed: " + f.errorString().toStdString());
  });
}

}  // namespace

bool isAutoUpdateDue(const Profile& profile, const DateTime& now) {
  if (!profile.lastUpdateDate) return true;
  return localWallMicros(*profile.lastUpdateDate) + profile.autoUpdateDuration < localWallMicros(now);
}

// ---- environment defaults -----------------------------------------------------

ProfilesEnvironment ProfilesEnvironment::defaults(Container&, SetupAction* setup) {
  ProfilesEnvironment e;
  e.profilesDir = [] { return appPath().profilesPath(); };
  e.applyProfileDebounce = [setup] {
    if (setup) setup->applyProfileDebounce(false);
  };
  e.applyIfReferenced = [](std::set<std::string>, bool) { return Task<void>::done(); };
  return e;
}

// ---- the action -------------------------------------------------------------------

ProfilesAction::ProfilesAction(ActionContext& context, ProfilesEnvironment environment, SetupAction* setup)
    : ctx_(context), container_(context.container), env_(std::move(environment)) {
  // The import's downloads and saves are this action's own.
  CustomImportEnvironment importEnv = CustomImportEnvironment::defaults(container_);
  // The hooks may be called after this action went (an import's jobs).
  importEnv.updateProfile = tasks_.guard([this](Profile profile, bool showLoading) -> Task<void> {
    return updateProfile(std::move(profile), showLoading);
  });
  importEnv.saveProfileBytes = tasks_.guard([this](Profile profile, std::string bytes) -> Task<Profile> {
    return saveProfileBytes(std::move(profile), std::move(bytes));
  });
  import_ = std::make_unique<CustomImportAction>(context, std::move(importEnv));
  if (setup) {
    usage_ = std::make_unique<ProfileUsage>(context, *setup,
                                            tasks_.guard([this](Int id) -> Task<void> { return clearEffect(id); }));
  }
}

ProfileUsage& ProfilesAction::usage() {
  if (!usage_) throw StateError("profile usage needs the setup action");
  return *usage_;
}

CoreHandlerInterface& ProfilesAction::core() const { return *container_.read(coreHandlerProvider); }

const std::vector<Profile>& ProfilesAction::profiles() const { return container_.notifier(profilesProvider).value(); }

std::optional<Profile> ProfilesAction::storedProfile(Int id) const {
  if (const Profile* p = getProfile(profiles(), id)) return *p;
  return std::nullopt;
}

Task<ProfileUpdateOptions> ProfilesAction::updateOptions() {
  auto naming = env_.profilesDir();
  ProfileUpdateOptions o;
  o.profilesDir = co_await naming;
  o.maxBytes = env_.maxProfileBytes;
  o.client = env_.downloadClient;
  co_return o;
}

AsyncProfileValidator ProfilesAction::profileValidator(const Profile& profile, const std::string& profilesDir,
                                                       bool keepOnlyProxies) const {
  CoreHandlerInterface* handler = &core();
  ProfileCheckScope scope = checkScope(profile.id, profilesDir, keepOnlyProxies);
  return [handler, scope](std::string path, std::string ageKey) {
    return validateProfileWith(handler, std::move(path), std::move(ageKey), scope);
  };
}

AsyncProfileValidator ProfilesAction::configValidator() const {
  CoreHandlerInterface* handler = &core();
  return [handler](std::string path, std::string) { return handler->validateConfig(path); };
}

Task<Profile> ProfilesAction::download(Profile profile) {
  auto preparing = updateOptions();
  ProfileUpdateOptions options = co_await preparing;
  AsyncProfileValidator validator = profileValidator(profile, options.profilesDir);
  auto updating = update(std::move(profile), std::move(validator), std::move(options));
  co_return co_await updating;
}

Task<Profile> ProfilesAction::saveProfileBytes(Profile profile, std::string bytes, bool keepOnlyProxies) {
  auto preparing = updateOptions();
  ProfileUpdateOptions options = co_await preparing;
  AsyncProfileValidator validator = profileValidator(profile, options.profilesDir, keepOnlyProxies);
  auto saving = saveFile(std::move(profile), std::move(bytes), std::move(validator), std::move(options));
  co_return co_await saving;
}

Task<std::optional<Profile>> ProfilesAction::checkAndUpdateAndCopy(Profile profile) {
  auto preparing = updateOptions();
  ProfileUpdateOptions options = co_await preparing;
  AsyncProfileValidator validator = profileValidator(profile, options.profilesDir);
  auto checking = quorvex::checkAndUpdateAndCopy(std::move(profile), std::move(validator), std::move(options));
  co_return co_await checking;
}

Task<std::optional<std::string>> ProfilesAction::validateConfigWithData(std::string bytes, std::optional<Int> profileId) {
  ProfileCheckScope scope;
  if (profileId) {
    auto preparing = updateOptions();
    ProfileUpdateOptions options = co_await preparing;
    scope = checkScope(*profileId, options.profilesDir, false);
  }
  auto checking = validateDataWith(&core(), std::move(bytes), std::move(scope));
  co_return co_await checking;
}

Task<void> ProfilesAction::updateProfile(Profile profile, bool showLoading) {
  const Int id = profile.id;
  const std::string key = profile.updatingKey();
  std::optional<std::int64_t> token;
  if (showLoading) token = container_.notifier(updatingKeysProvider).start(key);
  std::exception_ptr failure;
  try {
    // Edits made before the update are kept even when the download fails.
    auto putting = container_.notifier(profilesProvider).put(profile);
    co_await putting;
    auto downloading = download(std::move(profile));
    Profile downloaded = co_await downloading;
    auto finishing = finishUpdate(id, std::move(downloaded));
    co_await finishing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (token) container_.notifier(updatingKeysProvider).stop(key, *token);
  if (failure) std::rethrow_exception(failure);
}

Task<void> ProfilesAction::finishUpdate(Int id, Profile downloaded) {
  const std::optional<Profile> stored = storedProfile(id);
  if (!stored) {
    // Deleted while downloading: the file just written goes too.
    auto clearing = clearEffect(id);
    co_await clearing;
    co_return;
  }
  // Only what the download decides; a selection made meanwhile survives.
  Profile merged = *stored;
  if (trimText(merged.label).empty()) merged.label = downloaded.label;
  merged.subscriptionInfo = downloaded.subscriptionInfo;
  merged.lastUpdateDate = downloaded.lastUpdateDate;
  auto& list = container_.notifier(profilesProvider);
  auto putting = list.put(merged);
  co_await putting;
  if (container_.read(currentProfileIdProvider) == id) {
    if (env_.applyProfileDebounce) env_.applyProfileDebounce();
    co_return;
  }
  if (!env_.applyIfReferenced) co_return;
  const Profile named = storedProfile(id).value_or(merged);
  auto applying = env_.applyIfReferenced({list.labeled(named).realLabel()}, true);
  co_await applying;
}

Task<void> ProfilesAction::updateProfiles() {
  std::vector<Int> ids;
  for (const Profile& p : profiles()) ids.push_back(p.id);
  for (Int id : ids) {
    const std::optional<Profile> p = storedProfile(id);
    if (!p || p->type != ProfileType::url) continue;
    auto updating = updateProfile(*p, true);
    co_await updating;
  }
}

Task<void> ProfilesAction::autoUpdateProfiles() {
  std::vector<Int> ids;
  for (const Profile& p : profiles()) ids.push_back(p.id);
  for (Int id : ids) {
    const std::optional<Profile> p = storedProfile(id);
    if (!p || !p->autoUpdate) continue;
    if (!isAutoUpdateDue(*p, localNow())) continue;
    if (p->type != ProfileType::url) continue;
    try {
      auto updating = updateProfile(*p, false);
      co_await updating;
    } catch (...) {
      commonPrint().log("autoUpdateProfile(" + std::to_string(id) + ") failed: " + compactError(std::current_exception()),
                        LogLevel::warning);
    }
  }
}

Task<void> ProfilesAction::clearEffect(Int id) {
  auto naming = env_.profilesDir();
  const std::string dir = co_await naming;
  Profile p;
  p.id = id;
  auto deleting = deleteFile(p.filePath(dir));
  co_await deleting;
  try {
    auto clearing = core().clearEffect(id);
    co_await clearing;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    const LogLevel level = coreFailureLevel(failure);
    commonPrint().log("clearEffect(" + std::to_string(id) + ") failed: " + compactError(failure), level);
  }
}

void ProfilesAction::touchProfile(Int id) {
  auto touching = container_.notifier(profilesProvider).updateProfile(id, [](const Profile& p) {
    Profile copy = p;
    copy.lastUpdateDate = localNow();
    return copy;
  });
  touching.then([](const Task<void>&) {});  // the list reports its own write failures
}

}  // namespace quorvex
