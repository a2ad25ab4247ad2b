// The app's shared HTTP clients for downloads and lookups on the internet:
// the download client (user agent from the core patch), the general client
// and the release client (browser user agent; the release client never
// accepts a certificate that failed verification). All of them take their
// proxy per request from the app-wide overrides.
#pragma once

#include "app/common/task.h"
#include "app/net/http_client.h"
#include "app/net/http_overrides.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";

// "Quorvex_Vimo/v<version> dirar-verge Platform/windows".
std::string packageUa(const std::string& version);
// The app's version as the user agent shows it; set once at start-up.
void setPackageVersion(std::string version);
const std::string& packageVersion();
// The patch's "global-ua" trimmed when not empty, else packageUa.
std::string globalUa(const std::optional<std::string>& patchUa);

struct DownloadTarget {
  HttpHeaders headers;
  QUrl uri;
};

struct DownloadFormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Credentials of the URL move into an "authorization" header; the URL keeps none.
DownloadTarget downloadTarget(const std::string& url);

inline constexpr std::size_t kDecompressLimit = 256u * 1024 * 1024;
struct DecompressLimitError : std::length_error {
  using std::length_error::length_error;
};
// gzip or zlib bodies recognised by their first bytes are unpacked; damaged
// ones come back unchanged. More than `limit` output bytes fail.
QByteArray decompressUnlabeled(const QByteArray& bytes, std::size_t limit = kDecompressLimit);

std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& header);

// Where the releases are published (build settings).
struct ReleaseHost {
  QUrl apiBase{QStringLiteral("https://api.github.com")};
  QUrl webBase{QStringLiteral("https://github.com")};
  QString owner = QStringLiteral("quorvex");
  QString repository = QStringLiteral("quorvex-vimo");
};

// The size the release answer states for the asset ("assets": [{"name", "size"}]),
// when it names one.
std::optional<qint64> releaseAssetSize(const nlohmann::json& release, const std::string& assetName);

class Request {
 public:
  Request();

  Task<HttpResponse> getFileResponseForUrl(std::string url);
  Task<HttpResponse> getTextResponseForUrl(std::string url);

  Task<nlohmann::json> latestRelease();
  // The verified installer's path; fails with ReleaseNotVerifiedException or HttpFailure.
  // The body stops at the size the last release answer stated for the asset
  // (at most releaseMaxBytes), else at releaseMaxBytes; a partial file is removed.
  Task<QString> downloadVerifiedRelease(CancelToken token, QString folder, QString assetName,
                                        std::function<void(qint64, qint64)> progress, QString tag);

  std::string findProxy(const QUrl& uri) const;

  HttpClient& generalClient() { return general_; }
  HttpClient& downloadClient() { return download_; }
  HttpClient& releaseClient() { return release_; }

  // Seams for start-up and tests.
  Duration downloadTimeout = std::chrono::seconds(20);
  // Downloads (rule providers, scripts) past this many bytes fail instead of
  // filling memory.
  qint64 downloadMaxBytes = 64LL * 1024 * 1024;
  // No installer comes near this; a body past it is not one.
  qint64 releaseMaxBytes = 512LL * 1024 * 1024;
  ReleaseHost releaseHost;

 private:
  Task<HttpResponse> download(std::string url, const char* logName);

  HttpClient general_;
  HttpClient download_;
  HttpClient release_;
  // The last answer of latestRelease: the sizes it states cap the download.
  nlohmann::json lastRelease_;
};

Request& request();

}  // namespace quorvex
