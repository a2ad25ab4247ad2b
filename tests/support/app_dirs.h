// Tests that start the app's parts for real point every folder the app
// reads from the environment into one temporary root.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorvex::testing {

// Data, cache, temporary, download and system folders under `root`, the
// executables in `bin`. Answers the data folder (its profiles folder made).
inline QString useAppDirsUnder(const QTemporaryDir& root, const QString& bin) {
  const QString data = root.filePath("data");
  QDir().mkpath(data + "/profiles");
  setenv("QUORVEX_DATA_HOME", data.toLocal8Bit().constData(), 1);
  setenv("QUORVEX_CACHE_HOME", root.filePath("cache").toLocal8Bit().constData(), 1);
  setenv("QUORVEX_TEMP_DIR", root.filePath("tmp").toLocal8Bit().constData(), 1);
  setenv("QUORVEX_DOWNLOAD_DIR", root.filePath("downloads").toLocal8Bit().constData(), 1);
  setenv("QUORVEX_SYSTEM_ROOT", root.filePath("system").toLocal8Bit().constData(), 1);
  setenv("QUORVEX_EXECUTABLE_DIR", bin.toLocal8Bit().constData(), 1);
  QDir().mkpath(root.filePath("tmp"));
  return data;
}

// One data folder for the whole test process, named `prefix`-XXXXXX under
// the temporary folder and removed when the process ends (the app resolves
// its paths once a process). `systemRoot`: the emulated system root goes
// inside it too.
inline const std::string& processTestHome(const char* prefix, bool systemRoot) {
  struct Home {
    std::string path;
    ~Home() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Home home = [prefix, systemRoot] {
    std::string t = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    setenv("QUORVEX_DATA_HOME", t.c_str(), 1);
    if (systemRoot) setenv("QUORVEX_SYSTEM_ROOT", (t + "/system").c_str(), 1);
    return Home{t};
  }();
  return home.path;
}

// Fills `data` with the fixture's profiles and records (qv-devtool fixture
// seed DATA ARGS...). Only a folder inside `root` is ever cleared for it.
inline bool seedFixture(const QTemporaryDir& root, const QString& data, const QString& bin,
                        const QStringList& args = {}) {
  if (data.isEmpty() || !data.startsWith(root.path() + "/")) return false;
  QDir(data).removeRecursively();
  QProcess seeding;
  seeding.setProcessChannelMode(QProcess::MergedChannels);
  seeding.start(bin + "/qv-devtool", QStringList{"fixture", "seed", data} + args);
  if (!seeding.waitForFinished(120000) || seeding.exitStatus() != QProcess::NormalExit || seeding.exitCode() != 0) {
    std::fprintf(stderr, "fixture seed failed (status %d, exit %d): %s\n", static_cast<int>(seeding.exitStatus()),
                 seeding.exitCode(), seeding.readAll().constData());
    return false;
  }
  return true;
}

// Stops a server running on its own thread and joins the thread when the
// test ends, whichever way it ends.
template <class Server, class Thread>
struct StopServing {
  Server& server;
  Thread& thread;
  ~StopServing() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
};

// A helper service that a test's presses installed in the emulated system
// under `root` runs on after the test: it is uninstalled (stopped, waited
// for, removed) the way a user would, with the helper's own command.
inline void uninstallEmulatedServices(const QTemporaryDir& root, const QString& bin) {
  if (!root.isValid() || !QFileInfo::exists(root.filePath("system/services/quorvexvimohelperservice"))) return;
  QProcess helper;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QUORVEX_SYSTEM_ROOT"), root.filePath("system"));
  helper.setProcessEnvironment(env);
  helper.start(bin + QStringLiteral("/QuorvexVimoHelperService.exe"), {QStringLiteral("uninstall")});
  helper.waitForFinished(30000);
}

}  // namespace quorvex::testing
