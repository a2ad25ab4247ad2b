#include "app/desktop_wiring.h"

#include "app/action_wiring.h"
#include "app/common/common_print.h"
#include "app/common/preferences.h"
#include "app/common/timing.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/global_state.h"
#include "app/manager/app_env_manager.h"
#include "app/manager/app_tray.h"
#include "app/manager/auto_launch.h"
#include "app/manager/connectivity_manager.h"
#include "app/manager/core_manager.h"
#include "app/manager/hot_key_manager.h"
#include "app/manager/system_facade.h"
#include "app/manager/system_proxy.h"
#include "app/manager/theme_manager.h"
#include "app/manager/tray_manager.h"
#include "app/manager/window_controller.h"
#include "app/manager/wifi_ssid.h"
#include "app/manager/window_manager.h"
#include "app/models/enums.h"
#include "app/core/core_service.h"
#include "app/net/app_links.h"
#include "app/bootstrap.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/app_actions.h"
#include "app/providers/actions/settings_saver.h"
#include "app/providers/state/optimistic.h"
#include "app/ui_toolkit/picture_run.h"
#include "app/providers/state/route_tracker.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/tray_state.h"
#include "app/providers/state/location_permissions.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/views/icon_cache.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QWidget>

#include <memory>

namespace quorvex {

namespace {

state::Container* containerOrNull() { return globalState().hasContainer() ? &globalState().container() : nullptr; }

// Made with the managers; a save still running keeps its own reference.
std::shared_ptr<SettingsSaver>& settingsSaverRef() {
  static std::shared_ptr<SettingsSaver> saver;
  return saver;
}

std::shared_ptr<SettingsSaver> makeSettingsSaver(state::Container& c) {
  SettingsSaverEnvironment env;
  env.save = [](const Config& config) { return preferences().saveConfig(config); };
  env.lastFailure = [] { return preferences().lastSaveFailure(); };
  env.tell = [](const std::string& text) { state::showBanner(text, BannerLevel::error); };
  env.writable = [] { return !preferences().unavailable(); };
  Config stored = bootstrap().startConfig().value_or(c.read(state::configProvider));
  return std::make_shared<SettingsSaver>(c, std::move(stored), std::move(env));
}

void savePreferencesDebounce() {
  debouncer().call(FunctionTag::savePreferences, []() -> Task<void> {
    state::Container* c = containerOrNull();
    if (!c) co_return;
    if (std::shared_ptr<SettingsSaver> saver = settingsSaverRef()) {
      auto saving = saver->save();
      co_await saving;
      co_return;
    }
    auto saving = preferences().saveConfig(c->read(state::configProvider));
    co_await saving;
  });
}

Task<void> waitClosed(Task<CoreLifecycleResult> closing) {
  co_await closing;
}

AppActions* actionsOrNull() { return wiredActions(); }

SystemAction* systemActionOrNull() {
  AppActions* a = actionsOrNull();
  return a ? &a->system : nullptr;
}

Task<void> exitApp() {
  if (SystemAction* a = systemActionOrNull()) return a->handleExit(true);
  QCoreApplication::exit(0);
  return Task<void>::done();
}

// The close hot key only hides, whatever minimizeOnExit says.
Task<void> hideWindow() {
  if (SystemAction* a = systemActionOrNull()) return a->handleClose(false);
  return window() ? window()->hide() : Task<void>::done();
}

Task<void> handleClose() {
  if (SystemAction* a = systemActionOrNull()) return a->handleClose(true);
  return hideWindow();
}

void showWindow() {
  if (Window* w = window()) detach(w->show());
}

void toggleWindow() {
  if (Window* w = window()) detach(w->toggle());
}

void updateSystemProxy(bool on) {
  if (state::Container* c = containerOrNull())
    c->notifier(state::networkSettingProvider).update([on](NetworkProps p) {
      p.systemProxy = on;
      return p;
    });
}

void updateTun(bool on) {
  if (state::Container* c = containerOrNull())
    c->notifier(state::patchDirarConfigProvider).update([on](PatchDirarConfig p) {
      p.tun.enable = on;
      return p;
    });
}

void updateAutoLaunchSetting(bool on) {
  if (state::Container* c = containerOrNull())
    c->notifier(state::appSettingProvider).update([on](AppSettingProps p) {
      p.autoLaunch = on;
      return p;
    });
}

void copyProxyEnv() {
  state::Container* c = containerOrNull();
  if (!c || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  const int port = static_cast<int>(c->read(state::patchDirarConfigProvider).mixedPort);
  QGuiApplication::clipboard()->setText(QString::fromStdString(proxyEnvCommand(port)));
}

void runHotAction(HotAction action) {
  AppActions* a = actionsOrNull();
  state::Container* c = containerOrNull();
  switch (action) {
    case HotAction::start:
      if (a) a->toggleRunning();
      break;
    case HotAction::view: toggleWindow(); break;
    case HotAction::mode:
      if (a) a->nextMode();
      break;
    case HotAction::proxy:
      if (c) updateSystemProxy(!c->read(state::networkSettingProvider).systemProxy);
      break;
    case HotAction::tun:
      if (c) updateTun(!c->read(state::patchDirarConfigProvider).tun.enable);
      break;
    case HotAction::ruleMode:
      if (a) a->setup.changeMode(Mode::rule);
      break;
    case HotAction::globalMode:
      if (a) a->setup.changeMode(Mode::global);
      break;
    case HotAction::directMode:
      if (a) a->setup.changeMode(Mode::direct);
      break;
    case HotAction::delayTest:
      if (a) a->delayTestGroups();
      break;
    case HotAction::updateProfiles:
      if (a) a->updateProfiles();
      break;
    case HotAction::copyEnv: copyProxyEnv(); break;
    case HotAction::exit: detach(exitApp()); break;
  }
  commonPrint().log("hot key " + std::string(enumName(action)), LogLevel::debug);
}

// The lifecycle as the desktop shows it: a hidden or minimised window is
// hidden; otherwise the application's activation decides.
class Lifecycle final : public WindowListener {
 public:
  explicit Lifecycle(QWidget* window) : window_(window) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      connection_ = QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [this] { changed(); });
    }
  }
  ~Lifecycle() override { QObject::disconnect(connection_); }

  std::optional<AppLifecycleState> state() const {
    if (window_ && (!window_->isVisible() || window_->isMinimized())) return AppLifecycleState::hidden;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    switch (QGuiApplication::applicationState()) {
      case Qt::ApplicationActive: return AppLifecycleState::resumed;
      case Qt::ApplicationInactive: return AppLifecycleState::inactive;
      case Qt::ApplicationHidden: return AppLifecycleState::hidden;
      case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    return std::nullopt;
  }
  EventStream<AppLifecycleState> changes() const { return changes_.stream(); }

  void onWindowShow() override { changed(); }
  void onWindowHide() override { changed(); }
  void onWindowMinimize() override { changed(); }
  void onWindowRestore() override { changed(); }

 private:
  void changed() {
    const auto now = state();
    if (!now || now == last_) return;
    last_ = now;
    changes_.add(*now);
  }
  QWidget* window_;
  std::optional<AppLifecycleState> last_;
  StreamController<AppLifecycleState> changes_;
  QMetaObject::Connection connection_;
};

// The locale the texts load in: the setting's, else the system's.
l10n::Locale effectiveLocale(const std::optional<std::string>& setting) {
  std::optional<QString> text;
  if (setting) text = QString::fromStdString(*setting);
  if (auto named = l10n::getLocaleForString(text)) return *named;
  const QStringList parts = QLocale::system().name().split(QLatin1Char('_'));
  l10n::Locale system;
  system.languageCode = parts.value(0);
  if (parts.size() > 1) system.countryCode = parts.value(1);
  return system;
}

struct Managers {
  explicit Managers(state::Container& c, QWidget* view)
      : lifecycle(view ? view->window() : nullptr), env(c, view ? view->window() : nullptr), theme(c, view), locale(c) {
    QWidget* windowWidget = view ? view->window() : nullptr;
    if (Window* w = window()) w->desktop().addListener(&lifecycle);
    CoreManagerEnvironment core;
    core.showErrorBanner = [](const QString& text) { state::showBanner(text.toStdString(), BannerLevel::error); };
    core.isResumed = [this] { return lifecycle.state() == AppLifecycleState::resumed; };
    core.applyRouteSnapshot = [&c](const RouteSnapshot& snapshot) {
      c.notifier(state::routeTrackerProvider).applySnapshot(snapshot);
    };
    coreManager = std::make_unique<CoreManager>(c, std::move(core));

    if (Window* w = window()) {
      WindowManagerEnvironment env;
      env.handleClose = handleClose;
      env.handleExit = exitApp;
      env.savePreferencesDebounce = savePreferencesDebounce;
      env.updateAutoLaunch = [](bool on) { return autoLaunch().updateStatus(on); };
      windowManager = std::make_unique<WindowManager>(c, w->desktop(), w, std::move(env));
    }
    if (Tray* t = tray()) {
      TrayManagerEnvironment env;
      env.updateTray = updateDesktopTray;
      env.showWindow = showWindow;
      trayManager = std::make_unique<TrayManager>(c, *t, std::move(env));
      // A core that went down shows "Start" again.
      keep.push_back(c.listen(state::coreStatusProvider, [this](const auto*, const auto&) {
        if (trayManager) trayManager->requestUpdate();
      }));
    }
    HotKeyManagerEnvironment hot = HotKeyManagerEnvironment::defaults();
    hot.runAction = runHotAction;
    hotKeyManager = std::make_unique<HotKeyManager>(c, std::move(hot));
    proxyManager = std::make_unique<ProxyManager>(c, systemProxyQueue());
    AppStateManagerEnvironment app;
    app.lifecycleState = [this] { return lifecycle.state(); };
    app.lifecycleChanges = lifecycle.changes();
    app.savePreferencesDebounce = savePreferencesDebounce;
    app.markResumed = [&c] { c.notifier(state::routeTrackerProvider).markResumed(); };
    // Location permission refresh on every resume (the start does its own).
    app.refreshLocationPermissions = [&c] {
      c.notifier(state::locationPermissionsProvider).refresh().then([](const Task<void>&) {});
    };
    app.precacheIcons = [](std::vector<std::string> icons) { detach(views::precacheTargetIcons(std::move(icons))); };
    appStateManager = std::make_unique<AppStateManager>(c, std::move(app));
    ConnectivityManagerEnvironment net;
    net.changes = connectivity.stream();
    net.readSsid = [] { return WifiSsidManager::instance().getSsid(); };
    connectivityManager = std::make_unique<ConnectivityManager>(c, std::move(net));
    // Escape goes back: the root navigator pops its top route when it may.
    installWindowShortcuts(windowWidget, WindowShortcuts{[] { detach(hideWindow()); }, [] {
                             if (ui::Navigator* root = ui::Navigator::root()) root->maybePop();
                           }});
    // The texts follow the locale setting; the tray follows once they are drawn.
    locale.localeSeen(effectiveLocale(c.read(state::appSettingProvider).locale));
    keep.push_back(c.listen(state::appSettingProvider, [this](const AppSettingProps* previous, const AppSettingProps& next) {
      if (previous && previous->locale == next.locale) return;
      const l10n::Locale wanted = effectiveLocale(next.locale);
      AppLocalizations::load(wanted);
      locale.localeSeen(wanted);
    }));
  }
  ~Managers() {
    keep.clear();
    // Inside out, as they were made outside in.
    connectivityManager.reset();
    appStateManager.reset();
    proxyManager.reset();
    hotKeyManager.reset();
    trayManager.reset();
    windowManager.reset();
    coreManager.reset();
    if (Window* w = window()) w->desktop().removeListener(&lifecycle);
  }

  Lifecycle lifecycle;
  AppEnvManager env;
  ThemeManager theme;
  LocaleManager locale;
  StreamController<QStringList> connectivity;

  std::unique_ptr<CoreManager> coreManager;
  std::unique_ptr<WindowManager> windowManager;
  std::unique_ptr<TrayManager> trayManager;
  std::unique_ptr<HotKeyManager> hotKeyManager;
  std::unique_ptr<ProxyManager> proxyManager;
  std::unique_ptr<AppStateManager> appStateManager;
  std::unique_ptr<ConnectivityManager> connectivityManager;
  std::vector<state::Subscription> keep;
};

std::unique_ptr<Managers>& managersRef() {
  // Made first so that it goes last at exit: managers still running then
  // unhook from it as they go.
  (void)coreEventManager();
  static std::unique_ptr<Managers> m;
  return m;
}

}  // namespace

void startDesktopManagers(state::Container& container, QWidget* view) {
  if (!settingsSaverRef()) settingsSaverRef() = makeSettingsSaver(container);
  if (!managersRef()) managersRef() = std::make_unique<Managers>(container, view);
}

void stopDesktopManagers() {
  managersRef().reset();
  settingsSaverRef().reset();
}

bool desktopManagersRunning() { return managersRef() != nullptr; }

void desktopConnectivityChanged(const QStringList& kinds) {
  if (managersRef()) managersRef()->connectivity.add(kinds);
}

void setNetworkChangeHandler(std::function<void(const QStringList&)> handler) {
  if (managersRef() && managersRef()->connectivityManager)
    managersRef()->connectivityManager->setNetworkChangeHandler(std::move(handler));
}

Task<void> handleWindowClose() { return handleClose(); }

TrayActions desktopTrayActions() {
  TrayActions t;
  t.showWindow = showWindow;
  t.toggleRunning = [] {
    if (AppActions* a = actionsOrNull()) a->toggleRunning();
  };
  t.changeMode = [](Mode mode) {
    if (AppActions* a = actionsOrNull()) a->setup.changeMode(mode);
  };
  t.updateTun = updateTun;
  t.updateSystemProxy = updateSystemProxy;
  t.updateAutoLaunch = updateAutoLaunchSetting;
  t.copyProxyEnv = copyProxyEnv;
  t.handleExit = [] { detach(exitApp()); };
  return t;
}

AppActionsEnvironment desktopActionsEnvironment() {
  AppActionsEnvironment e;
  e.authorizeCore = [] { return system().authorizeCore(); };
  SystemEnvironment& env = e.system;
  env.hasWindow = [] { return window() != nullptr; };
  env.hideWindow = [] { return window() ? window()->hide() : Task<void>::done(); };
  env.windowReturn = []() -> Task<WindowReturn> {
    if (Tray* t = tray(); t && t->shown()) co_return WindowReturn::tray;
    Window* w = window();
    if (!w) co_return WindowReturn::none;
    auto asking = w->desktop().isReachableBySecondStart();
    const bool reachable = co_await asking;
    co_return reachable ? WindowReturn::secondStart : WindowReturn::none;
  };
  env.closeWindow = [] { return window() ? window()->close() : Task<void>::done(); };
  env.toggleWindow = [] { return window() ? window()->toggle() : Task<void>::done(); };
  env.captureNormalGeometry = [](const WindowProps& props) {
    return window() ? window()->captureNormalGeometry(props) : Task<std::optional<WindowProps>>::fromValue(std::nullopt);
  };
  env.shutdownTray = [] { return appTray() ? appTray()->shutdown() : Task<void>::done(); };
  env.updateTray = [] { return updateDesktopTray(); };
  env.saveConfig = []() -> Task<void> {
    state::Container* now = containerOrNull();
    if (!now) co_return;
    // One road for every save, so the saver knows what the file holds.
    if (std::shared_ptr<SettingsSaver> saver = settingsSaverRef()) {
      auto saving = saver->save();
      co_await saving;
      co_return;
    }
    auto saving = preferences().saveConfig(now->read(state::configProvider));
    co_await saving;
  };
  env.closeSystemProxyQueue = [] { return systemProxyQueue().close(); };
  env.closeCore = [] { return waitClosed(coreService().close()); };
  env.endProcess = [] { QCoreApplication::exit(0); };
  env.proxyEnvCommand = proxyEnvCommand;
  env.setClipboardText = [](const std::string& text) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  };
  // Without it a connectivity change would blank the address for good.
  env.localIpAddress = []() -> Task<std::optional<std::string>> {
    const QString ip = co_await getLocalIpAddress();
    co_return ip.toStdString();
  };
  if (ui::pictureRun()) env.localIpRefreshDelay = Duration{0};
  e.store.clearAppData = [] { return clearAppData(); };
  return e;
}

Task<void> updateDesktopTray() {
  AppTray* t = appTray();
  state::Container* c = containerOrNull();
  if (!t || !c) return Task<void>::done();
  state::TrayState s = c->read(state::trayStateProvider);
  // A core that went down runs nothing until it is started again.
  if (c->read(state::coreStatusProvider) == CoreStatus::disconnected) s.isStart = false;
  return t->update(desktopTrayActions(), s);
}

}  // namespace quorvex
