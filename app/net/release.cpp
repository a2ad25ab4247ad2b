/*
 * Names and locates the published assets of a release, reads digests out of a checksum list and
 * hashes files on disk. The digests from releaseChecksum and fileSha256 are both lower-case hex,
 * so a caller can compare them as plain strings. File hashing and folder removal are handed to
 * runInWorker and awaited. selfUpdateAssetSuffix picks the suffix from which releaseAssetName can
 * form the installer's file name.
 */
#include "app/net/release.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace quorvex {

bool isSafeReleaseTag(const std::string& tag) {
  static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z._+-]+$"));
  const QString t = QString::fromStdString(tag);
  // The pattern allows dots, so ".." needs its own test: "v1.2" passes both, "v1..2" passes the
  // first and fails the second.
  return plain.match(t).hasMatch() && !t.contains(QLatin1String(".."));
}

std::string releaseAssetName(const std::string& tag, const std::string& suffix) {
  const std::string bare = !tag.empty() && tag.front() == 'v' ? tag.substr(1) : tag;
  return "Quorvex_Vimo-" + bare + "-" + suffix;
}

namespace {
// Appends to the base's path rather than replacing it, so a base may have a path of its own:
// "/mirror/" loses its slash and gives "/mirror/owner/...". The tail must already be
// percent-encoded.
QUrl withPath(const QUrl& base, const QByteArray& encodedTail) {
  QByteArray path = base.path(QUrl::FullyEncoded).toUtf8();
  while (path.endsWith('/')) path.chop(1);
  QUrl u = base;
  u.setPath(QString::fromUtf8(path + encodedTail), QUrl::TolerantMode);
  return u;
}
// A slash inside the name is encoded too, so "a/b" becomes "/a%2Fb" and stays one segment.
QByteArray seg(const QString& s) { return "/" + QUrl::toPercentEncoding(s); }
}  // namespace

QUrl releaseAssetUri(const ReleaseHost& host, const std::string& tag, const std::string& fileName) {
  return withPath(host.webBase, seg(host.owner) + seg(host.repository) + "/releases/download" +
                                    seg(QString::fromStdString(tag)) + seg(QString::fromStdString(fileName)));
}

QUrl latestReleaseApiUri(const ReleaseHost& host) {
  return withPath(host.apiBase, "/repos" + seg(host.owner) + seg(host.repository) + "/releases/latest");
}

QUrl latestReleasePageUri(const ReleaseHost& host) {
  return withPath(host.webBase, seg(host.owner) + seg(host.repository) + "/releases/latest");
}

std::optional<std::string> releaseChecksum(const std::string& checksums, const std::string& assetName) {
  // Group 1 is the digest, group 2 the name without a leading "./"; the mark before the name is a
  // space or "*".
  static const QRegularExpression line(QStringLiteral("^([0-9a-fA-F]{64}) [ *](?:\\./)?(.+)$"));
  const QString text = QString::fromUtf8(checksums.data(), static_cast<qsizetype>(checksums.size()));
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  const QString wanted = QString::fromStdString(assetName);
  for (const QString& raw : text.split(breaks)) {
    const auto m = line.match(raw.trimmed());
    // Names must match exactly, case included, and the first matching line wins.
    if (m.hasMatch() && m.captured(2) == wanted) return m.captured(1).toLower().toStdString();
  }
  return std::nullopt;
}

std::string fileSha256Sync(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot open " + path.toStdString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) throw std::runtime_error("cannot read " + path.toStdString());
  return hash.result().toHex().toStdString();
}

Task<std::string> fileSha256(QString path) {
  auto work = [path] { return fileSha256Sync(path); };
  auto hashing = runInWorker(std::move(work));
  auto digest = co_await hashing;
  co_return digest;
}

Task<void> clearUpdateDownloads(QString updateDir) {
  auto work = [updateDir]() -> std::string {
    QDir dir(updateDir);
    // An absent folder counts as done; an empty string means success to the code after the await.
    if (!dir.exists()) return {};
    if (!dir.removeRecursively()) return "cannot remove " + updateDir.toStdString();
    return {};
  };
  auto clearing = runInWorker(std::move(work));
  const std::string problem = co_await clearing;
  if (!problem.empty()) commonPrint().log("Clearing update downloads failed: " + problem, LogLevel::warning);
}

std::string windowsUpdateArguments(long long processId) {
  return "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=" + std::to_string(processId);
}

std::optional<std::string> selfUpdateAssetSuffix(Processor processor, bool installed, bool windows) {
  if (!windows || !installed) return std::nullopt;
  if (processor == Processor::x64) return "windows-amd64-setup.exe";
  if (processor == Processor::arm64) return "windows-arm64-setup.exe";
  return std::nullopt;
}

bool isInstalledWindowsBuild(const QString& executableDir) {
  // A directory of that name does not count.
  return QFileInfo(QDir(executableDir).filePath(QStringLiteral("unins000.exe"))).isFile();
}

}  // namespace quorvex
