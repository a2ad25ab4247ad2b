/*
 * Loads the core's root certificates into the TLS defaults and registers the app's URL scheme.
 * startReadingCoreRoots leaves a running worker task in a static slot; trustCoreRootsFromAssets
 * takes it out, or starts its own read when the slot is empty, and hands the parsed list to
 * QuorvexHttpOverrides. The slot has no lock, so both calls belong on one thread.
 */
#include "app/net/net_startup.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "app/net/app_links.h"
#include "app/net/http_overrides.h"

#include "platform/known_folders.h"
#include "platform/registry.h"

#include <QFile>
#include <QList>
#include <QSslCertificate>

#include <optional>
#include <stdexcept>

namespace quorvex {

std::string assetFilePath(const std::string& asset) { return appPath().executableDirPath() + "/data/" + asset; }

namespace {

struct CoreRoots {
  QByteArray pem;                // empty: blank file
  QList<QSslCertificate> certs;  // parsed from `pem`
};

// The roots' file read and parsed on a worker; none when the bundle has no file.
Task<std::optional<CoreRoots>> readCoreRoots(const std::string& path) {
  // The path is captured by value because the worker can run after the caller's string is gone.
  return runInWorker([path]() -> std::optional<CoreRoots> {
    QFile f(QString::fromStdString(path));
    if (!f.exists()) return std::nullopt;
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("Unable to load asset: " + path);
    CoreRoots roots;
    roots.pem = f.readAll();
    if (!roots.pem.trimmed().isEmpty()) roots.certs = QSslCertificate::fromData(roots.pem, QSsl::Pem);
    return roots;
  });
}

std::optional<Task<std::optional<CoreRoots>>>& earlyRead() {
  static std::optional<Task<std::optional<CoreRoots>>> read;
  return read;
}

}  // namespace

void startReadingCoreRoots() {
  // A second call while a task still waits in the slot starts no second read.
  if (!earlyRead()) earlyRead() = readCoreRoots(assetFilePath(kCoreRootsAsset));
}

Task<void> trustCoreRootsFromAssets() {
  const std::string path = assetFilePath(kCoreRootsAsset);
  // No bundle is a build made without the system's CA package, not a fault.
  try {
    std::optional<Task<std::optional<CoreRoots>>> started;
    // The swap empties the slot, so a task is awaited once only and a later call reads the file
    // afresh.
    started.swap(earlyRead());
    auto reading = started ? std::move(*started) : readCoreRoots(path);
    const std::optional<CoreRoots> roots = co_await reading;
    if (!roots) {
      commonPrint().log("No CA bundle ships with this build: TLS verification uses the system's certificates only",
                        LogLevel::info);
      co_return;
    }
    // A file that is present but blank adds no roots and, unlike a missing one, logs nothing.
    if (roots->pem.trimmed().isEmpty()) co_return;
    QuorvexHttpOverrides::trustCoreRootCertificates(roots->certs, QString::fromStdString(path));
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
