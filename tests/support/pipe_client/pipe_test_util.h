// Loop pumping and a private socket folder for tests that use the pipe.
#pragma once

#include "tests/support/pump_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>

namespace quorvex::testing {

// Runs the loop until `done` holds; false when `timeoutMs` passes first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  return testing_support::pumpUntil(done, std::chrono::milliseconds(timeoutMs));
}

// A private runtime folder for the pipe sockets of one test; the runtime
// folder before it comes back when it goes (a later test would otherwise
// make its pipes under a folder that is gone).
class RuntimeFolder {
 public:
  RuntimeFolder() : dir_(QDir::tempPath() + "/qvn-XXXXXX"), previous_(qgetenv("XDG_RUNTIME_DIR")) {
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
  }
  ~RuntimeFolder() {
    if (hadPrevious_) {
      setenv("XDG_RUNTIME_DIR", previous_.constData(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
  QString path() const { return dir_.path(); }
  QString socketPath(const std::string& pipeName) const {
    return dir_.path() + "/quorvex/pipe/" + QString::fromStdString(pipeName.substr(9));
  }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

}  // namespace quorvex::testing
