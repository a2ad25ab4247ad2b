// Tests that start the app's parts for real point every folder the app
// reads from the environment into one temporary root.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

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

}  // namespace quorvex::testing
