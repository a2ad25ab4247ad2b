// Release files of the app: asset names, checksum lists, digests, the update
// folder and the installer's arguments.
#pragma once

#include "app/common/task.h"
#include "app/net/request.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <string>

namespace quorvex {

class ReleaseNotVerifiedException : public std::runtime_error {
 public:
  explicit ReleaseNotVerifiedException(const std::string& assetName)
      : std::runtime_error("ReleaseNotVerifiedException: " + assetName), assetName_(assetName) {}
  const std::string& assetName() const { return assetName_; }

 private:
  std::string assetName_;
};

// The app update could not be stored where it was being downloaded to (a
// network failure stays a network failure).
class UpdateDownloadFailedException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A tag from the release host may name files and URLs only when it is plain:
// letters, digits and ._+- with no "..".
bool isSafeReleaseTag(const std::string& tag);

// "Quorvex_Vimo-<tag without one leading v>-<suffix>".
std::string releaseAssetName(const std::string& tag, const std::string& suffix);
QUrl releaseAssetUri(const ReleaseHost& host, const std::string& tag, const std::string& fileName);
QUrl latestReleaseApiUri(const ReleaseHost& host);
QUrl latestReleasePageUri(const ReleaseHost& host);

// The lower-case digest of `assetName` in a sha256sum-style list, or none.
std::optional<std::string> releaseChecksum(const std::string& checksums, const std::string& assetName);

// Lower-case hex SHA-256 of a file, streamed in a worker.
Task<std::string> fileSha256(QString path);
std::string fileSha256Sync(const QString& path);

// Removes the update folder; file errors are logged, never thrown.
Task<void> clearUpdateDownloads(QString updateDir);

std::string windowsUpdateArguments(long long processId);

enum class Processor { x64, arm64, other };
std::optional<std::string> selfUpdateAssetSuffix(Processor processor, bool installed, bool windows);
// An "unins000.exe" next to the executable marks an installed build.
bool isInstalledWindowsBuild(const QString& executableDir);

}  // namespace quorvex
