#include "app/net/net_startup.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/core/core_method.h"
#include "app/models/enums.h"
#include "app/net/app_links.h"
#include "app/providers/runtime_cells.h"
#include "app/providers/settings_cells.h"

#include "platform/known_folders.h"
#include "platform/registry.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace quorvex {

std::string assetFilePath(const std::string& asset) {
  return appPath().executableDirPath() + "/data/flutter_assets/" + asset;
}

Task<void> trustCoreRootsFromAssets() {
  const std::string path = assetFilePath(kCoreRootsAsset);
  auto read = [path] {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to load asset: " + path);
    return f.readAll();
  };
  try {
    auto reading = runInWorker(std::move(read));
    const QByteArray pem = co_await reading;
    QuorvexHttpOverrides::trustCoreRootsPem(pem, QString::fromStdString(path));
  } catch (const std::exception& e) {
    commonPrint().log("trustCoreRoots error " + compactError(e), LogLevel::warning);
  }
}

HttpStateSnapshot readHttpState(state::Container& container) {
  HttpStateSnapshot s;
  s.coreRunning = container.read(state::runTimeProvider).has_value();
  const auto& ssid = container.read(state::currentSSIDProvider);
  if (ssid) {
    const auto& excluded = container.read(state::excludeSSIDsProvider);
    s.suspended = std::find(excluded.begin(), excluded.end(), *ssid) != excluded.end();
  }
  const auto& patch = container.read(state::patchDirarConfigProvider);
  s.mixedPort = static_cast<int>(patch.mixedPort);
  s.globalUa = patch.globalUa;
  const auto& auth = container.read(state::networkSettingProvider).authentication;
  s.authenticationEnabled = auth.enable;
  s.authUser = auth.username;
  s.authPassword = auth.password;
  s.checkCertificate = container.read(state::appSettingProvider).checkCertificate;
  return s;
}

std::optional<CoreRequestFailure> coreRequestFailureOf(const std::exception_ptr& failure) {
  if (!failure) return std::nullopt;
  try {
    std::rethrow_exception(failure);
  } catch (const CoreMethodException& e) {
    return CoreRequestFailure{e.code(), e.message(), e.details()};
  } catch (...) {
  }
  return std::nullopt;
}

Task<void> installNetworkServices(state::Container& container) {
  auto trusting = trustCoreRootsFromAssets();
  co_await trusting;
  state::Container* held = &container;
  setHttpStateReader([held] { return readHttpState(*held); });
  setCoreFailureExtractor(&coreRequestFailureOf);
}

void registerAppScheme() {
  const auto exe = platform::executablePath();
  if (!exe) throw std::runtime_error("cannot resolve the executable: " + exe.error().text());
  registerProtocol(platform::systemRegistry(), "quorvex-vimo", exe->string());
}

}  // namespace quorvex
