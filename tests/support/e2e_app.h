// What the whole-app tests share: the start-up block (an origin on
// loopback, the app's folders under a temporary root, a stored profile, the
// settings file of an earlier run, a free port, the app started in this
// process as the runner starts it), pumping the loop until something holds,
// the running app's cells; each test that starts the app begins with
// QV_OWN_PROCESS() (tests/support/own_process.h).
#pragma once

#include "app/common/task_wait.h"
#include "app/core/core_service.h"
#include "app/database/database.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/config.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/common_action.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "tests/support/app_dirs.h"
#include "tests/support/free_port.h"
#include "tests/support/own_process.h"
#include "tests/support/pump_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace quorvex::e2e {

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

inline state::Container& cells() { return globalState().container(); }

// The folder of the built programs.
inline QString binDir() { return QString::fromLocal8Bit(qgetenv("QV_BIN_DIR")); }
// Whether the stand-in core is part of this build.
inline bool coreBuilt() { return QFile::exists(binDir() + "/QuorvexVimoCore.exe"); }

// A loopback port nothing listens on (0 when none was found).
inline int freePort() {
  return testing_support::pickUnusedPort([](std::uint16_t port) {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
  });
}

inline bool listening(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  return socket.waitForConnected(500);
}

// An HTTP origin on a free loopback port, served on a thread of its own
// from serve() until it goes. Its handlers are set on `server` first.
class Origin {
 public:
  Origin() {
    // One request a connection: a kept-alive connection holds stop() for
    // the keep-alive time-out (5 s) after the test is done.
    server.set_keep_alive_max_count(1);
  }
  ~Origin() { stop(); }
  Origin(const Origin&) = delete;
  Origin& operator=(const Origin&) = delete;

  // The port it serves on, 0 or less when none could be bound.
  int serve() {
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ > 0) serving_ = std::thread([this] { server.listen_after_bind(); });
    return port_;
  }
  int port() const { return port_; }
  // `path` answers `body` as plain text.
  void answer(const std::string& path, std::string body) {
    server.Get(path, [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/plain");
    });
  }
  // `path` streams pieces of `piece` bytes, one every 50 ms, until `stop` is
  // set, more than `most` bytes went, or the client goes. `stop` outlives
  // the server.
  void stream(const std::string& path, const std::atomic<bool>& stop, std::size_t piece, std::size_t most) {
    server.Get(path, [&stop, piece, most](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [&stop, piece, most](size_t offset,
                                                                                       httplib::DataSink& sink) {
        if (stop || offset > most) {
          sink.done();
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the origin's pace, on its own thread
        const std::string chunk(piece, 'x');
        return sink.write(chunk.data(), chunk.size());
      });
    });
  }
  void stop() {
    server.stop();
    if (serving_.joinable()) serving_.join();
  }

  httplib::Server server;

 private:
  std::thread serving_;
  int port_ = 0;
};

// A local-file profile, as an import leaves it.
inline Profile fileProfile(Int id, std::string label) {
  Profile profile;
  profile.id = id;
  profile.type = ProfileType::file;
  profile.label = std::move(label);
  profile.autoUpdate = false;
  return profile;
}

// Every folder the app reads from the environment under one temporary root,
// removed with it.
class AppFolders {
 public:
  AppFolders() {
    if (root_.isValid()) data_ = testing::useAppDirsUnder(root_, binDir());
  }
  ~AppFolders() { testing::uninstallEmulatedServices(root_, binDir()); }
  AppFolders(const AppFolders&) = delete;
  AppFolders& operator=(const AppFolders&) = delete;
  bool valid() const { return root_.isValid(); }
  // The data folder (its profiles folder made).
  const QString& data() const { return data_; }
  QString filePath(const QString& name) const { return root_.filePath(name); }
  const QTemporaryDir& root() const { return root_; }

  // `profile` stored with `yaml` as its file.
  void storeProfile(const Profile& profile, const std::string& yaml) const {
    {
      std::ofstream file((data_ + "/profiles/" + QString::number(profile.id) + ".yaml").toStdString());
      file << yaml;
    }
    waitFor(db::appDatabase().profilesDao().put(profile));
  }

  // The settings file of an earlier run holding `config` (its JSON form).
  void writePreferences(const Json& config) const {
    const Json prefs = {{"quorvex.version", 1}, {"quorvex.upgradeVersion", 4}, {"quorvex.config", config.dump()}};
    std::ofstream out((data_ + "/shared_preferences.json").toStdString());
    out << prefs.dump();
  }
  void writePreferences(const Config& config) const { writePreferences(config.toJson()); }

  // The start most whole-app tests make: `profile`, stored with `yaml` as its
  // file, is the current profile, the core's mixed port a free loopback port
  // (mixedPort()), in the settings of an earlier run holding `config` besides.
  ::testing::AssertionResult storeStart(const Profile& profile, const std::string& yaml, Config config = {}) {
    if (!valid()) return ::testing::AssertionFailure() << "no temporary folder for the app";
    storeProfile(profile, yaml);
    mixedPort_ = freePort();
    if (mixedPort_ <= 0) return ::testing::AssertionFailure() << "no free loopback port for the mixed port";
    config.currentProfileId = profile.id;
    config.patchDirarConfig.mixedPort = mixedPort_;
    writePreferences(config);
    return ::testing::AssertionSuccess();
  }
  int mixedPort() const { return mixedPort_; }

 private:
  QTemporaryDir root_;
  QString data_;
  int mixedPort_ = 0;
};

// The start of a test whose requests go through the app to a loopback
// origin ("/" answers "origin"): `profile`, a local file of `yaml`, is the
// current profile on a free mixed port, in the settings of an earlier run
// holding `config` (AppFolders::storeStart). The test starts the app.
class OriginStart {
 public:
  ::testing::AssertionResult store(const Profile& profile, const std::string& yaml, Config config = {}) {
    origin_.answer("/", "origin");
    if (origin_.serve() <= 0) return ::testing::AssertionFailure() << "no loopback port for the origin";
    return folders_.storeStart(profile, yaml, std::move(config));
  }
  int originPort() const { return origin_.port(); }
  int mixedPort() const { return folders_.mixedPort(); }

 private:
  Origin origin_;
  AppFolders folders_;
};

inline bool appReady() { return globalState().isReady(); }

// Starts the core as the start button does (the common action's toggle) and
// waits until it runs with `mixedPort` listening and the app connected to it.
inline ::testing::AssertionResult startCore(int mixedPort) {
  detach(cells().read(state::commonActionProvider)->toggleRunning());
  if (!pumpUntil([&] { return cells().read(state::isStartProvider) && listening(mixedPort); }, std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "the core did not start with the mixed port " << mixedPort << " listening";
  if (!pumpUntil([] { return cells().read(state::coreStatusProvider) == CoreStatus::connected; },
                 std::chrono::seconds(10)))
    return ::testing::AssertionFailure() << "the app did not connect to the started core";
  return ::testing::AssertionSuccess();
}

// Stops it the same way and waits until it is stopped and `mixedPort` closed.
inline ::testing::AssertionResult stopCore(int mixedPort) {
  detach(cells().read(state::commonActionProvider)->toggleRunning());
  if (!pumpUntil([&] { return !cells().read(state::isStartProvider) && !listening(mixedPort); },
                 std::chrono::seconds(30)))
    return ::testing::AssertionFailure() << "the core did not stop, or the mixed port " << mixedPort << " stayed open";
  return ::testing::AssertionSuccess();
}

// The app in this process, in a window of its own as the runner gives it
// (neither sized nor shown: a test does that before start() when it needs to).
// The core it started goes with it: closed and waited for, so that no
// process of the test outlives the test.
class App {
 public:
  App() : view_(new QWidget(&window_)) {}
  ~App() {
    if (!started_) return;
    try {
      waitFor(coreService().close(), std::chrono::seconds(30));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the core did not close: " << e.what();
    }
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  QWidget& window() { return window_; }
  QWidget* view() const { return view_; }

  // Calls the app's entry and waits until `ready` holds (by default until
  // the start-up is done), for at most `limit`.
  ::testing::AssertionResult start(const std::function<bool()>& ready = appReady, AppHost* host = nullptr,
                                   std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    entry_ = QuorvexAppEntry{sizeof(QuorvexAppEntry), &window_, view_, 0, nullptr, host};
    started_ = true;
    if (appMain(&entry_) != 0) return ::testing::AssertionFailure() << "the entry refused its arguments";
    if (!pumpUntil(ready, limit)) return ::testing::AssertionFailure() << "start-up failure: " << initFailure();
    return ::testing::AssertionSuccess();
  }

 private:
  QWidget window_;
  QWidget* view_;
  QuorvexAppEntry entry_{};
  bool started_ = false;
};

}  // namespace quorvex::e2e
