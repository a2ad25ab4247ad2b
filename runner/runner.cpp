#include "runner/runner.h"

#include "runner/allocator_settings.h"
#include "runner/app_engine.h"
#include "runner/entry_arguments.h"
#include "runner/guarded_application.h"
#include "runner/platform_plugins.h"
#include "runner/runner_window.h"
#include "runner/single_instance.h"

#include "platform/known_folders.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvex::runner {
namespace {

void say(const QString& line) {
  std::fprintf(stdout, "Quorvex_Vimo: %s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

void complain(const QString& line) {
  std::fprintf(stderr, "Quorvex_Vimo: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

std::filesystem::path executableFolder(const char* argv0) {
  if (auto exe = platform::executablePath()) return exe->parent_path();
  return std::filesystem::absolute(argv0).parent_path();
}

// The end of the session (SIGTERM, SIGHUP) and Ctrl+C quit like the tray's
// Exit: the app hears "should-terminate" and runs its exit, which takes the
// system proxy back and stops the core within its own 3 s bound. The handler
// only writes a byte; the loop does the rest.
int quitSignalFds[2] = {-1, -1};

// The app's exit ends the loop within 3 s; past this the runner ends it.
constexpr int kSignalExitBoundMs = 3500;

// Set once the app is running: asks it to exit, false when it cannot hear.
std::function<bool()>& askAppToExit() {
  static std::function<bool()> ask;
  return ask;
}

void onQuitSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(quitSignalFds[1], &byte, 1);
}

void quitOnSignals(QObject* parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitSignalFds) != 0) {
    complain(QStringLiteral("no signal channel: SIGTERM ends the program without cleaning up"));
    return;
  }
  auto* notifier = new QSocketNotifier(quitSignalFds[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [signalled = false]() mutable {
    char byte;
    while (::read(quitSignalFds[0], &byte, 1) > 0) {
    }
    // quit() would ask the window, which stays open on close.
    if (signalled) {
      say(QStringLiteral("quitting at once on a second signal"));
      QCoreApplication::exit(0);
      return;
    }
    signalled = true;
    if (askAppToExit() && askAppToExit()()) {
      say(QStringLiteral("quitting on a signal"));
      QTimer::singleShot(kSignalExitBoundMs, [] {
        complain(QStringLiteral("the app did not finish its exit in time; quitting"));
        QCoreApplication::exit(0);
      });
      return;
    }
    say(QStringLiteral("quitting on a signal"));
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool hasScreenshotArgument(const std::vector<std::string>& arguments) {
  for (const auto& a : arguments)
    if (a == "--screenshot" || a == "--screenshot-route" || a.rfind("--screenshot=", 0) == 0) return true;
  return false;
}

bool envSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Without a display Qt aborts in its constructor. A screenshot needs no
// screen: it gets the offscreen platform; anything else stops with one line.
bool chooseDisplay(const std::vector<std::string>& arguments) {
  if (envSet("QT_QPA_PLATFORM") || envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")) return true;
  if (hasScreenshotArgument(arguments)) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
  }
  complain(QStringLiteral("no display (DISPLAY is not set): run on a desktop, or under xvfb-run -a"));
  return false;
}

}  // namespace

int runnerMain(int argc, char** argv) {
  applyAllocatorSettings();
  // Raw arguments, read before Qt may take some of them for itself.
  const std::vector<std::string> arguments = entryArguments(argc, argv);

  // A running instance on the same data folder takes this start over:
  // nothing else is set up. A start that opens a route or takes a picture
  // runs on its own: handed over, its route (and its picture) would be lost.
  // It cannot share the data folder with a running window either, so it
  // stops with a message instead of ending quietly without its result.
  const bool runsOnItsOwn = opensOwnRoute(arguments) || hasScreenshotArgument(arguments);
  const auto instancePath = instanceSocketPath(dataFolder());
  if (runsOnItsOwn && instancePath && instanceListening(*instancePath)) {
    complain(QStringLiteral("another window runs on the data folder %1; close it, or start this one with its own "
                            "QUORVEX_DATA_HOME")
                 .arg(QString::fromStdString(dataFolder().string())));
    return 1;
  }
  const auto socketPath = runsOnItsOwn ? std::nullopt : instancePath;
  if (socketPath && handOverToRunningInstance(*socketPath, arguments)) {
    say(QStringLiteral("handed over to the running window"));
    return 0;
  }

  if (!chooseDisplay(arguments)) return 1;

  // Qt sees only the program name, so no entry argument is taken as a Qt option.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  GuardedApplication app(qtArgc, qtArgv);
  QApplication::setOrganizationName(QStringLiteral("com.ostrel"));
  QApplication::setApplicationName(QStringLiteral("Quorvex_Vimo"));
  QApplication::setQuitOnLastWindowClosed(false);
  quitOnSignals(&app);

  InstanceServer server;
  if (!socketPath && !runsOnItsOwn) complain(QStringLiteral("no private runtime folder: later starts will not be handed over"));
  if (socketPath && !server.listen(*socketPath)) {
    // Another start won the race to listen: hand over to it after all.
    if (handOverToRunningInstance(*socketPath, arguments)) {
      say(QStringLiteral("handed over to the running window"));
      return 0;
    }
    complain(QStringLiteral("single-instance socket unavailable (%1); starting on its own").arg(server.errorString()));
  }

  auto window = std::make_unique<RunnerWindow>();
  if (!window->createHidden(QString::fromLatin1(windowTitle), windowOrigin, windowSize)) {
    complain(QStringLiteral("the window could not be created"));
    return 1;
  }
  // Where the window starts: the app moves, sizes and shows it from its settings.
  const QRect physical = window->physicalGeometry();
  say(QStringLiteral("window created hidden at (%1, %2) size %3x%4")
          .arg(physical.x())
          .arg(physical.y())
          .arg(physical.width())
          .arg(physical.height()));
  AppEngine engine(executableFolder(argv[0]) / projectFolder, arguments);
  if (!engine.load()) {
    complain(engine.error());
    complain(QStringLiteral("Failed to create view controller."));
    return 1;
  }
  PlatformPlugins plugins(window.get(), arguments);
  plugins.setSecondStartsHandedOver(server.isListening());
  QObject::connect(&server, &InstanceServer::argumentsReceived, &plugins,
                   [&plugins, &window](const std::vector<std::string>& handed) {
                     if (auto link = linkFromArguments(handed)) {
                       say(QStringLiteral("link handed over by a second start: %1").arg(redactedLink(*link)));
                       plugins.deliverLink(*link);
                     } else {
                       say(QStringLiteral("a second start handed over no link"));
                     }
                     window->activateFromSecondInstance();
                   });
  if (!engine.run(window.get(), window->view(), &plugins)) {
    complain(engine.error());
    return 1;
  }
  window->setQuitWhenClosed(true);
  askAppToExit() = [&plugins] { return plugins.requestTermination(); };
  say(QStringLiteral("running"));
  const int code = QApplication::exec();
  askAppToExit() = nullptr;
  // The window (and what the app built in it) goes before the plugins and Qt.
  window.reset();
  return code;
}

}  // namespace quorvex::runner
