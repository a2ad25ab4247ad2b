#include "app/main.h"

#include "app/action_wiring.h"
#include "app/application.h"
#include "app/bootstrap.h"
#include "app/desktop_wiring.h"
#include "app/dialogs/dialogs.h"
#include "app/dialogs/init_error_screen.h"
#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/preferences.h"
#include "app/database/sql.h"
#include "app/global_state.h"
#include "app/manager/app_tray.h"
#include "app/manager/desktop_window.h"
#include "app/manager/plugin_channel.h"
#include "app/manager/system_facade.h"
#include "app/manager/window_controller.h"
#include "app/models/enums.h"
#include "app/models/secret_seal.h"
#include "app/native/native_lib.h"
#include "app/net/http_client.h"
#include "app/net/net_startup.h"
#include "app/network_wiring.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_window.h"
#include "app/shell/route_launch.h"
#include "app/shell/window_screenshot.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/picture_run.h"
#include "app/views/route_table.h"
#include "platform/secret_protection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quorvex {
namespace {

std::string& failureText() {
  static std::string text;
  return text;
}

// The data folder's secrets (WebDAV password) sealed under the user's key.
class PlatformSecretSeal final : public SecretSeal {
 public:
  std::optional<std::vector<std::uint8_t>> protect(const std::vector<std::uint8_t>& plain) const override {
    auto r = platform::secretProtector().protect(plain);
    if (!r) return std::nullopt;
    return std::move(r).value();
  }
  std::optional<std::vector<std::uint8_t>> unprotect(const std::vector<std::uint8_t>& sealed) const override {
    auto r = platform::secretProtector().unprotect(sealed);
    if (!r) return std::nullopt;
    return std::move(r).value();
  }
};

std::vector<QUrl>& earlyLinks() {
  static std::vector<QUrl> links;
  return links;
}

// A signal that ends the session ("should-terminate") while the desktop
// managers are not running (the start is still under way, or it failed):
// nothing of the system is set yet, so the loop simply ends. Once they run,
// the window manager takes the event to the exit coordinator.
class EarlyTermination final : public WindowListener {
 public:
  void onWindowShouldTerminate() override {
    if (!desktopManagersRunning()) QCoreApplication::exit(0);
  }
};

// A database the start could not read at all: damaged, or not a database.
InitFailureKind initFailureKindOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const db::SqlError& e) {
    const int primary = e.code() & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return InitFailureKind::databaseUnreadable;
  } catch (...) {
  }
  return InitFailureKind::general;
}

void exitAfterInitFailure() {
  std::fflush(stdout);
  std::_Exit(0);
}

Task<void> run(QWidget* view) {
  state::Container* container = nullptr;
  // The core's roots are parsed on a worker while the steps below run.
  startReadingCoreRoots();
  std::exception_ptr failure;
  try {
    auto nativeInit = NativeLib::instance().init();
    co_await nativeInit;
    auto systemInit = system().init();
    const int version = co_await systemInit;
    auto init = bootstrap().init(version);
    container = co_await init;
    wireActions(*container, bootstrap().hooks);
    startDesktopManagers(*container, view);
    auto network = installNetworkServices(*container);
    co_await network;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    failureText() = compactError(failure);
    InitFailureCause cause{initFailureKindOf(failure), {}};
    if (cause.kind == InitFailureKind::general) {
      // What the data folder shows names the cause better than the text of
      // the step that met it ("Failed to save migrated preferences").
      try {
        auto home = appPath().homeDirPath();
        const std::string homePath = co_await home;
        auto prefs = appPath().sharedPreferencesPath();
        const std::string prefsPath = co_await prefs;
        cause = dataFolderCause(QString::fromStdString(homePath), QString::fromStdString(prefsPath));
      } catch (...) {
      }
    }
    const InitFailureKind kind = cause.kind;
    // The error may quote a subscription address: its token stays out of the log.
    const char* lead = kind == InitFailureKind::databaseUnreadable ? "Startup failed, the database cannot be read: "
                       : kind == InitFailureKind::dataFolderReadOnly ? "Startup failed, the data folder is read-only: "
                       : kind == InitFailureKind::settingsNotAFile ? "Startup failed, the settings file is a folder: "
                                                                    : "Startup failed: ";
    logWarning(std::string(lead) + redactedUrlsIn(failureText()));
    // Its own root, with nothing of what the start-up left half-built.
    if (view) {
      showInitErrorApp(view, QString::fromStdString(failureText()), QStringLiteral("<no stack trace>"),
                       InitErrorActions{.clearData = [] { return clearAppData(); }, .exit = exitAfterInitFailure},
                       std::nullopt, kind, cause.path);
    }
    if (Window* w = window()) {
      auto showing = w->showInitFailure(exitAfterInitFailure);
      showing.then([](const Task<void>&) {});
    }
    co_return;
  }

  ApplicationHooks hooks;
  hooks.attach = [] { return bootstrap().attach(); };
  hooks.showWindow = [] {
    if (Window* w = window()) {
      auto showing = w->show();
      showing.then([](const Task<void>&) {});
    }
  };
  hooks.endProcess = [](int code) {
    std::fflush(stdout);
    std::_Exit(code);
  };
  wireApplication(hooks);
  PlatformChannel* links = appHost() ? appHost()->channel(QStringLiteral("app_links")) : nullptr;
  LinkManager::Source source;
  if (links) {
    source = [links](std::function<void(const QUrl&)> onLink) -> std::function<void()> {
      links->setCallHandler([onLink](const QString& method, const QVariant& arguments) {
        if (method == QLatin1String("onAppLink")) onLink(QUrl(arguments.toString()));
      });
      // Links handed over while the app was still starting.
      std::vector<QUrl> early;
      early.swap(earlyLinks());
      for (const QUrl& url : early) onLink(url);
      return [links] { links->setCallHandler({}); };
    };
  }
  static std::unique_ptr<ApplicationState> application;
  application = std::make_unique<ApplicationState>(std::move(hooks), std::move(source));
  // The runner drops its plugins once the loop has ended, before static
  // destruction: the state lets go of their channels while they still exist.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
    application.reset();
    stopDesktopManagers();
  });
  setNetworkChangeHandler([](const QStringList& kinds) {
    if (application) application->handleConnectivityChanged(kinds);
  });
  if (PlatformChannel* connectivity = appHost() ? appHost()->channel(QStringLiteral("connectivity")) : nullptr) {
    connectivity->setCallHandler([](const QString& method, const QVariant& arguments) {
      if (method == QLatin1String("onConnectivityChanged")) desktopConnectivityChanged(arguments.toStringList());
    });
    // The results as they are at start.
    connectivity->invoke(QStringLiteral("check"), {}, [](ChannelReply reply) {
      if (reply.status == ChannelReply::Status::success) desktopConnectivityChanged(reply.result.toStringList());
    });
  }
  if (view) {
    Window* w = window();
    AppWindow::install(*container, view, w ? &w->desktop() : nullptr, [] { detach(handleWindowClose()); });
  }
  // No root navigator once the first frame is out: nothing to show, so the
  // process ends.
  application->initState([] { return ui::Navigator::root() != nullptr; });
}

// Written once the window has settled; the app then exits as the tray's Exit does.
void armScreenshot(QWidget* window, const ScreenshotRequest& request) {
  screenshotWhenIdle(window, request.path, [](bool ok, const QString& error) {
    if (!ok) {
      logWarning("screenshot failed: " + error.toStdString());
      std::fprintf(stderr, "screenshot failed: %s\n", error.toUtf8().constData());
      std::fflush(stderr);
      QCoreApplication::exit(1);
      return;
    }
    if (desktopManagersRunning()) {
      desktopTrayActions().handleExit();
    } else {
      QCoreApplication::exit(0);
    }
  }, [] {
    // The screen's loads and lookups, and the core's start, whose end the
    // status button shows.
    if (views::pendingLoadCount() > 0) return true;
    return globalState().hasContainer() &&
           globalState().container().read(state::coreStatusProvider) == CoreStatus::connecting;
  }, 30000, 10000, [](std::function<void()> maybeIdle) {
    // The picture is taken as soon as those end, not when the settle next looks.
    views::setPendingLoadsDrained(maybeIdle);
    if (!globalState().hasContainer()) return;
    // Kept past the container's end: never cancelled on a gone container.
    static auto* coreStatus = new state::Subscription;
    *coreStatus = globalState().container().listen(
        state::coreStatusProvider, [maybeIdle](const auto&, const CoreStatus&) { maybeIdle(); });
  });
}

}  // namespace

const std::string& initFailure() { return failureText(); }

int appMain(const QuorvexAppEntry* entry) {
  if (!entry || entry->structSize < sizeof(QuorvexAppEntry)) return 1;
  setAppHost(entry->host);
  // A second start may hand over a link before the app is ready to act on
  // it: keep it until the link manager listens.
  if (PlatformChannel* links = entry->host ? entry->host->channel(QStringLiteral("app_links")) : nullptr) {
    links->setCallHandler([](const QString& method, const QVariant& arguments) {
      if (method == QLatin1String("onAppLink")) earlyLinks().push_back(QUrl(arguments.toString()));
    });
  }
  installPreferencesStorage(std::make_shared<AtomicFilePreferencesStore>(appPath().sharedPreferencesPath()));
  // Questions and notices from here on go through the app's dialogs.
  installDialogs();
  setSecretSeal(std::make_shared<PlatformSecretSeal>());

  if (entry->host && entry->host->channel(QStringLiteral("window"))) {
    static Window controller(pluginChannel(QStringLiteral("window")), pluginChannel(QStringLiteral("screen_retriever")),
                             [] {
                               try {
                                 registerAppScheme();
                               } catch (const std::exception& e) {
                                 logWarning(std::string("link scheme not registered: ") + e.what());
                               }
                             });
    QWidget* view = entry->view;
    controller.windowScale = [view] { return view ? view->devicePixelRatioF() : 1.0; };
    setWindow(&controller);
    static EarlyTermination earlyTermination;
    controller.desktop().addListener(&earlyTermination);
  }
  if (entry->host && entry->host->channel(QStringLiteral("tray"))) {
    const QString executableDir = QString::fromStdString(appPath().executableDirPath());
    const QString stableId = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    static Tray trayPlugin(pluginChannel(QStringLiteral("tray")), executableDir,
                           stableId.isEmpty() ? QStringLiteral("Quorvex_Vimo") : stableId);
    static AppTray menu(&trayPlugin);
    setTray(&trayPlugin, &menu);
    bootstrap().hooks.updateTray = [] { return updateDesktopTray(); };
  }
  // A route asked for on the command line is checked before anything starts.
  std::vector<std::string> arguments;
  for (int i = 0; i < entry->argc; ++i) arguments.emplace_back(entry->argv[i] ? entry->argv[i] : "");
  if (prepareRouteLaunch(arguments)) return 0;
  const auto screenshot = routeLaunchPending() ? std::nullopt : screenshotRequestOf(arguments);
  if (screenshot || routeLaunchPending()) {
    // Such a run ends early only when another window holds the data folder:
    // without its picture or route that is a failure, not a quiet success.
    auto end = bootstrap().hooks.endProcess;
    bootstrap().hooks.endProcess = [end](int code) {
      if (code == 0) {
        std::fprintf(stderr, "Quorvex_Vimo: another window owns the data folder; nothing was opened\n");
        code = 1;
      }
      if (end) end(code);
      else std::_Exit(code);
    };
  }
  // The picture is of the settled screen: entrance motions would only
  // delay it, and the screen they settle on is the same.
  if (screenshot) {
    ui::MotionSettings::instance().setAnimationsDisabled(true);
    ui::setPictureRun(true);
  }
  auto started = run(entry->view);
  if (screenshot) armScreenshot(entry->window, *screenshot);
  started.then([window = entry->window, view = entry->view](const Task<void>& done) {
    if (done.hasError()) logWarning("start-up ended with " + compactError(done.error()));
    openRouteLaunch(window, view);
  });
  return 0;
}

}  // namespace quorvex
