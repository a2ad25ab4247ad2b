#include "app/net/net_startup.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "app/net/app_links.h"
#include "app/net/http_overrides.h"

#include "platform/known_folders.h"
#include "platform/registry.h"

#include <QFile>

#include <optional>
#include <stdexcept>

namespace quorvex {

std::string assetFilePath(const std::string& asset) { return appPath().executableDirPath() + "/data/" + asset; }

Task<void> trustCoreRootsFromAssets() {
  const std::string path = assetFilePath(kCoreRootsAsset);
  // No bundle is a build made without the system's CA package, not a fault.
  auto read = [path] () -> std::optional<QByteArray> {
    QFile f(QString::fromStdString(path));
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to load asset: " + path);
    return f.readAll();
  };
  try {
    auto reading = runInWorker(std::move(read));
    const std::optional<QByteArray> pem = co_await reading;
    if (!pem) {
      commonPrint().log("No CA bundle ships with this build: TLS verification uses the system's certificates only",
                        LogLevel::info);
      co_return;
    }
    QuorvexHttpOverrides::trustCoreRootsPem(*pem, QString::fromStdString(path));
  } catch (const std::exception& e) {
    commonPrint().log("trustCoreRoots error " + compactError(e), LogLevel::warning);
  }
}

void registerAppScheme() {
  const auto exe = platform::executablePath();
  if (!exe) throw std::runtime_error("cannot resolve the executable: " + exe.error().text());
  registerProtocol(platform::systemRegistry(), "quorvex-vimo", exe->string());
}

}  // namespace quorvex
