// Loads the app library from the project folder "data" beside the executable
// and calls its entry with the window, the content view, the entry arguments
// and the platform plugins.
#pragma once

#include "host_api/host_api.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLibrary;
class QWidget;

namespace quorvex::runner {

inline constexpr const char* projectFolder = "data";
inline constexpr const char* appLibraryName = "libapp.so";

class AppEngine {
 public:
  AppEngine(std::filesystem::path dataFolder, std::vector<std::string> entryArguments);
  ~AppEngine();
  AppEngine(const AppEngine&) = delete;
  AppEngine& operator=(const AppEngine&) = delete;

  // Loads the library and resolves its entry; on failure error() says why.
  bool load();
  // Runs the entry; false when it failed (error() says how).
  bool run(QWidget* window, QWidget* view, AppHost* host);
  const QString& error() const { return error_; }
  std::filesystem::path libraryPath() const { return dataFolder_ / appLibraryName; }

 private:
  std::filesystem::path dataFolder_;
  std::vector<std::string> arguments_;
  // Its end does not unload the library (QLibrary unloads only when asked):
  // the app's objects live until the process ends.
  std::unique_ptr<QLibrary> library_;
  QuorvexAppMain entry_ = nullptr;
  QString error_;
};

}  // namespace quorvex::runner
