#include "app/bootstrap.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/common/preferences.h"
#include "app/core/core_service.h"
#include "app/database/database.h"
#include "app/common/dialog_service.h"
#include "app/global_state.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/manager/app_tray.h"
#include "app/manager/auto_launch.h"
#include "app/manager/wifi_ssid.h"
#include "app/manager/window_controller.h"
#include "app/mitm/mitm_merger_install.h"
#include "app/migration.h"
#include "app/models/patch_config.h"
#include "app/providers/actions/legacy_migration.h"
#include "app/net/release.h"
#include "app/net/request.h"
#include "app/providers/state/location_permissions.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/single_instance_lock.h"
#include "platform/desktop_theme.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <cstdio>
#include <cstdlib>

namespace quorvex {
namespace {

// Runs a started step without waiting; its failure is only logged.
void started(const char* what, const std::function<Task<void>()>& step) {
  if (!step) return;
  auto t = step();
  t.then([what](const Task<void>& done) {
    if (done.hasError()) logWarning(std::string(what) + " failed: " + compactError(done.error()));
  });
}

// How long a step that needs the core waits for the core's first start
// before it runs anyway (and reports the core's absence itself).
constexpr Duration kCoreStartWait = std::chrono::seconds(60);

// Runs the step once the start-up's core start has ended, or once the wait
// is over.
Task<void> afterCoreStart(Task<void> coreStarted, std::function<Task<void>()> step) {
  auto waiting = waitWithin(coreStarted, kCoreStartWait);
  if (!co_await waiting) logWarning("the core did not start in time; the auto-update runs without waiting longer");
  auto running = step();
  co_await running;
}

Task<void> awaited(const std::function<Task<void>()>& step) {
  if (!step) co_return;
  auto t = step();
  co_await t;
}

state::Brightness platformBrightness() {
  // The desktop's own setting first (the registry on Windows, the desktop's settings here).
  if (const auto scheme = platform::systemColorScheme()) {
    return *scheme == platform::ColorSchemePreference::dark ? state::Brightness::dark : state::Brightness::light;
  }
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return state::Brightness::light;
  return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? state::Brightness::dark
                                                                              : state::Brightness::light;
}

// The location permission through the Wi-Fi name plugin; its failures are
// the permission cell's platform failures.
class WifiChannelPermissions final : public WifiPermissionPlugin {
 public:
  Task<WifiSsidPermission> checkPermission() override { return asked(WifiSsidManager::instance().checkPermission()); }
  Task<WifiSsidPermission> requestPermission() override { return asked(WifiSsidManager::instance().requestPermission()); }

 private:
  static Task<WifiSsidPermission> asked(Task<WifiSsidPermission> call) {
    std::string failure;
    try {
      co_return co_await call;
    } catch (const std::exception& e) {
      failure = e.what();
    }
    throw PlatformException(failure);
  }
};

l10n::Locale systemLocale() {
  const QLocale system = QLocale::system();
  const QStringList parts = system.name().split(QLatin1Char('_'));
  l10n::Locale locale;
  locale.languageCode = parts.value(0);
  if (parts.size() > 1) locale.countryCode = parts.value(1);
  return locale;
}

}  // namespace

Bootstrap::Bootstrap() : hooks(defaultHooks()) {}

BootstrapHooks Bootstrap::defaultHooks() {
  BootstrapHooks h;
  h.clearUpdateDownloads = []() -> Task<void> {
    auto dir = appPath().updateDirPath();
    const std::string path = co_await dir;
    auto clear = clearUpdateDownloads(QString::fromStdString(path));
    co_await clear;
  };
  h.startCore = []() -> Task<void> {
    state::Container* c = globalState().hasContainer() ? &globalState().container() : nullptr;
    try {
      auto start = coreService().start();
      co_await start;
      if (c) c->notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
      commonPrint().log("core started");
    } catch (...) {
      if (c) c->notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
      logWarning(std::string("core start failed: ") + compactError(std::current_exception()));
    }
  };
  h.refreshLocationPermissions = []() -> Task<void> {
    if (!globalState().hasContainer()) co_return;
    auto refreshing = globalState().container().notifier(state::locationPermissionsProvider).refresh();
    co_await refreshing;
  };
  h.endProcess = [](int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  };
  h.exitWithoutSaving = []() -> Task<void> {
    if (Window* w = window()) {
      auto closing = w->close();
      co_await closing;
    }
    QCoreApplication::exit(0);
  };
  return h;
}

Task<void> Bootstrap::claimDataDirectory() {
  auto acquiring = singleInstanceLock().acquire();
  if (co_await acquiring) co_return;
  commonPrint().log("another instance owns the data directory, exiting", LogLevel::info);
  if (hooks.endProcess) hooks.endProcess(0);
  throw StateError("another instance owns the data directory");
}

Task<void> sweepLeftoverTemps() {
  auto home = appPath().homeDirPath();
  const std::string data = co_await home;
  auto profilesPath = appPath().profilesPath();
  const std::string profiles = co_await profilesPath;
  std::string temp;
  try {
    auto tempPath = appPath().tempPath();
    temp = co_await tempPath;
  } catch (const std::exception& e) {
    logWarning(std::string("no temporary folder to sweep: ") + e.what());
  }
  auto prefsPath = appPath().sharedPreferencesPath();
  const std::string prefs = co_await prefsPath;
  std::string checkFolder;
  try {
    auto checks = appPath().coreTempPath();
    checkFolder = co_await checks;
  } catch (const std::exception& e) {
    logWarning(std::string("no check folder to sweep: ") + e.what());
  }
  auto sweeping = runInWorker([data, profiles, temp, prefs, checkFolder] {
    // The data folder is this process's alone now; the temporary folder may
    // be shared with another installation, whose staging takes far less
    // than the age asked here.
    int removed = removeLeftoverTemps(data, {}, {}, std::chrono::seconds(0));
    removed += removeLeftoverTemps(profiles, ".profile-", ".tmp", std::chrono::seconds(0));
    // A check killed midway leaves a whole profile there, credentials and all.
    if (!checkFolder.empty()) removed += removeLeftoverTemps(checkFolder, "check-", ".yaml", std::chrono::seconds(0));
    if (!temp.empty()) removed += removeLeftoverTemps(temp, ".profile-", ".tmp", std::chrono::minutes(10));
    return std::pair{removed, pruneUnreadableCopies(prefs, kKeptUnreadableCopies)};
  });
  const auto [removed, pruned] = co_await sweeping;
  if (removed > 0) commonPrint().log("removed " + std::to_string(removed) + " leftover temporary files");
  if (pruned > 0)
    commonPrint().log("removed " + std::to_string(pruned) + " older unreadable copies of the preferences file");
}

Task<state::Container*> Bootstrap::init(int version) {
  globalState().appEnv = "stable";
  // The dynamic colour plugin gives no seeds on the desktop; the accent stays the default.
  auto data = initData(version);
  co_return co_await data;
}

Task<state::Container*> Bootstrap::initData(int version) {
  // Builds with enabled modules read them through the module reader.
  installMitmModulesMerger();
  auto claim = claimDataDirectory();
  co_await claim;
  auto sweeping = sweepLeftoverTemps();
  co_await sweeping;

  globalState().packageInfo = currentPackageInfo();
  setPackageVersion(globalState().packageInfo->version);

  AppMigrationStore store(preferences(), [] () -> db::Database& { return db::appDatabase(); });
  // The old single-map layout becomes settings, rows and files.
  Migration migration(store, [](Json map) -> Task<MigrationData> {
    auto converting = oldToNowTask(std::move(map));
    LegacyMigration legacy = co_await converting;
    co_return MigrationData{std::move(legacy.configMap), legacy.records.toRows()};
  });
  auto migrating = migration.run();
  Config config = co_await migrating;

  const PatchDirarConfig patch = ensureControllerSecret(config.patchDirarConfig);
  if (!(patch == config.patchDirarConfig)) {
    config.patchDirarConfig = patch;
    auto save = preferences().saveConfig(config);
    co_await save;  // a failed save keeps the fixed settings for this run
  }
  // What the start could not read stays in the file until a setting changes.
  auto keeping = preferences().keepDamaged(config.toJson());
  preferencesDamage_ = co_await keeping;

  state::AppState seed;
  seed.version = version;
  seed.brightness = platformBrightness();
  auto overrides = state::buildAppStateOverrides(seed);
  auto configOverrides = state::buildConfigOverrides(config);
  overrides.insert(overrides.end(), configOverrides.begin(), configOverrides.end());
  overrides.push_back(state::Container::Override{
      &state::coreHandlerProvider, []() -> std::any { return static_cast<CoreHandlerInterface*>(&coreService()); }});
  overrides.push_back(state::Container::Override{&state::wifiPermissionPluginProvider, []() -> std::any {
                                                   static WifiChannelPermissions permissions;
                                                   return static_cast<WifiPermissionPlugin*>(&permissions);
                                                 }});
  globalState().setContainer(std::make_unique<state::Container>(std::move(overrides)));
  state::Container& container = globalState().container();

  auto profilesQuery = db::appDatabase().profilesDao().query().get();
  std::vector<Profile> profiles = co_await profilesQuery;
  keepAlive_.push_back(container.listen(state::profilesProvider, [](const auto&, const auto&) {}));
  auto reordering = container.notifier(state::profilesProvider).reorder(std::move(profiles));
  co_await reordering;

  std::optional<QString> localeSetting;
  if (config.appSettingProps.locale) localeSetting = QString::fromStdString(*config.appSettingProps.locale);
  const l10n::Locale locale = l10n::getLocaleForString(localeSetting).value_or(systemLocale());
  AppLocalizations::load(locale);

  if (Window* w = window()) {
    auto preparing = w->init(config.windowProps);
    co_await preparing;
  }
  config_ = std::move(config);
  co_return &container;
}

Task<void> Bootstrap::attach() {
  if (globalState().isReady()) co_return;
  auto running = initApp();
  co_await running;
  globalState().setReady();
}

Task<void> Bootstrap::initApp() {
  started("tray update", hooks.updateTray);
  // A subscription update is validated by the core: it runs once the core
  // started below has had its first initialisation.
  Completer<void> coreStarted;
  if (hooks.autoUpdateProfiles) {
    started("profile auto-update", [step = hooks.autoUpdateProfiles, coreStarted] {
      return afterCoreStart(coreStarted.task(), step);
    });
  }
  started("update download clean-up", hooks.clearUpdateDownloads);
  const AppSettingProps settings =
      globalState().hasContainer() ? globalState().container().read(state::appSettingProvider) : AppSettingProps{};
  if (window()) {
    const bool wanted = settings.autoLaunch;
    started("auto launch", [wanted] { return autoLaunch().updateStatus(wanted); });
    if (settings.silentLaunch) {
      started("window hide", [] { return window()->hide(); });
    } else {
      started("window show", [] { return window()->show(); });
    }
  }
  auto preference = handleFailedPreference();
  co_await preference;
  auto core = awaited(hooks.startCore);
  try {
    co_await core;
  } catch (...) {
    coreStarted.complete();
    throw;
  }
  coreStarted.complete();
  auto status = awaited(hooks.initStatus);
  co_await status;
  if (globalState().hasContainer()) globalState().container().notifier(state::initProvider).setValue(true);
  started("resource auto-update", hooks.autoUpdateResources);
  started("MITM module auto-update", hooks.autoUpdateMitmModules);
  started("location permission refresh", hooks.refreshLocationPermissions);
}

void Bootstrap::tellDamagedPreferences() {
  if (!preferencesDamage_) return;
  const PreferencesDamage damage = std::move(*preferencesDamage_);
  preferencesDamage_.reset();
  std::string lost = damage.fileShape ? "the whole file, " + *damage.fileShape
                                      : damage.configLost ? "the settings record" : std::string();
  for (const auto& path : damage.dropped) lost += (lost.empty() ? "" : ", ") + path;
  // Without a new copy the same file was kept, and told of, before.
  if (!damage.keptAs) {
    commonPrint().log("the preferences file is still damaged (" + lost + "); kept as it is", LogLevel::warning);
    return;
  }
  commonPrint().log("the preferences file could not be read in full (" + lost + "); kept as " + *damage.keptAs,
                    LogLevel::warning);
  if (DialogService* dialogs = dialogService())
    dialogs->showBanner(currentAppLocalizations().preferencesDamaged(QString::fromStdString(*damage.keptAs)),
                        DialogService::Level::warning);
}

Task<void> Bootstrap::handleFailedPreference() {
  auto opened = preferences().isInit();
  if (co_await opened) {
    tellDamagedPreferences();
    co_return;
  }
  const AppLocalizations& texts = currentAppLocalizations();
  bool confirmed = false;
  if (DialogService* dialogs = dialogService()) {
    logWarning("the preferences file cannot be read; asking whether to set it aside");
    try {
      auto asking = dialogs->showMessage(texts.preferencesUnreadable(), {.title = texts.tip()});
      confirmed = (co_await asking).value_or(false);
    } catch (const TaskCancelled&) {
      throw;  // the app is going away: nothing more to start
    } catch (const TaskAbandoned&) {
      throw;
    } catch (const std::exception& e) {
      // No view to ask in: as without dialogs, the file stays.
      logWarning(std::string("the preferences file cannot be read and the question failed: ") + e.what());
    }
  } else {
    logWarning("the preferences file cannot be read and no dialog can ask what to do with it");
  }
  if (!confirmed) {
    // The user's file stays untouched: the app goes on with the defaults and writes nothing.
    logWarning("the preferences file cannot be read; going on with default settings, the file is left as it is");
    co_return;
  }
  auto clearing = setPreferencesFileAside();
  co_await clearing;
  commonPrint().log("the unreadable preferences file was set aside; the next start begins with fresh settings",
                    LogLevel::info);
  auto exiting = awaited(hooks.exitWithoutSaving);
  co_await exiting;
}

Bootstrap& bootstrap() {
  static Bootstrap instance;
  return instance;
}

Task<void> clearAppData() {
  auto clearing = preferences().clearPreferences();
  co_await clearing;
  try {
    auto closing = db::closeAppDatabase();
    co_await closing;
  } catch (const std::exception& e) {
    logWarning(std::string("close database failed: ") + e.what());
  }
  auto deleting = deleteDatabaseAndProfiles();
  co_await deleting;
}

}  // namespace quorvex
