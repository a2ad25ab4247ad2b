/*
 * Loads a shared library, finds its entry by symbol name and calls it with the window, the view,
 * the arguments and the host. load() has to succeed before run() can do anything, since it sets
 * the entry_ that run() checks first. Failures leave their reason in error_; a run() without an
 * entry keeps what load() wrote there.
 */
#include "runner/app_engine.h"

#include <QLibrary>

namespace quorvex::runner {

AppEngine::AppEngine(std::filesystem::path dataFolder, std::vector<std::string> entryArguments)
    : dataFolder_(std::move(dataFolder)), arguments_(std::move(entryArguments)) {}

// Defined here because the unique_ptr's deleter needs QLibrary as a complete type.
AppEngine::~AppEngine() = default;

bool AppEngine::load() {
  const QString path = QString::fromStdString(libraryPath().string());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(libraryPath(), ec)) {
    error_ = QStringLiteral("the application library %1 is missing").arg(path);
    return false;
  }
  auto library = std::make_unique<QLibrary>(path);
  if (!library->load()) {
    error_ = QStringLiteral("cannot load the application library %1: %2").arg(path, library->errorString());
    return false;
  }
  library_ = std::move(library);
  entry_ = reinterpret_cast<QuorvexAppMain>(library_->resolve(quorvexAppMainSymbol));
  if (!entry_) {
    error_ = QStringLiteral("the application library %1 has no entry %2")
                 .arg(path, QString::fromLatin1(quorvexAppMainSymbol));
    return false;
  }
  return true;
}

bool AppEngine::run(QWidget* window, QWidget* view, AppHost* host) {
  if (!entry_) return false;
  std::vector<const char*> argv;
  for (const auto& a : arguments_) argv.push_back(a.c_str());
  // The closing null is not part of the count passed below; the pointers borrow from arguments_.
  argv.push_back(nullptr);
  const QuorvexAppEntry entry{sizeof(QuorvexAppEntry), window, view, static_cast<int>(arguments_.size()),
                              argv.data(), host};
  const int code = entry_(&entry);
  if (code != 0) {
    error_ = QStringLiteral("the application entry failed with code %1").arg(code);
    return false;
  }
  return true;
}

}  // namespace quorvex::runner
