// WebDAV storage of the backup archive: its own small transport with Basic
// and Digest (MD5) authentication and redirects followed by this code, so
// that credentials never reach another origin. Basic is sent up front only
// over https; over plain http only after the server asked for it, and a
// Digest challenge is preferred.
#pragma once

#include "app/common/task.h"
#include "app/models/network_settings.h"
#include "app/net/http_client.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace quorvex {

class DAVException : public std::runtime_error {
 public:
  DAVException(std::string method, std::string path, std::optional<int> statusCode,
               std::optional<std::string> statusText, std::optional<std::string> missingFolder = std::nullopt);
  const std::string& method() const { return method_; }
  const std::string& path() const { return path_; }
  std::optional<int> statusCode() const { return statusCode_; }
  const std::optional<std::string>& statusText() const { return statusText_; }
  // For a 409: the folder of the address (its path on the server) that the
  // request needed and the server lacks.
  const std::optional<std::string>& missingFolder() const { return missingFolder_; }

 private:
  std::string method_;
  std::string path_;
  std::optional<int> statusCode_;
  std::optional<std::string> statusText_;
  std::optional<std::string> missingFolder_;
};

struct DigestChallenge {
  std::string realm;
  std::string nonce;
  std::optional<std::string> qop;  // "auth" or none
  std::optional<std::string> opaque;
  std::optional<std::string> algorithm;

  static std::optional<DigestChallenge> parse(const std::string& header);
  // The "authorization" value for one request.
  std::string authorize(const std::string& method, int nonceCount, const std::string& password, const QUrl& uri,
                        const std::string& user, const std::string& clientNonce) const;
};

class DAVTransport {
 public:
  // Fails with std::invalid_argument when the address is no URI.
  DAVTransport(std::string user, std::string password, const std::string& address);

  Task<HttpResponse> options();
  // A depth-0 PROPFIND of the base: only a WebDAV server answers it with 207.
  Task<void> propfindBase();
  Task<void> mkcol();
  Task<void> put(std::string path, QByteArray bytes);
  Task<QByteArray> get(std::string path);
  // Renames `from` to `to` on the server, replacing what `to` holds.
  Task<void> move(std::string from, std::string to);
  Task<void> remove(std::string path);

  QUrl resolve(const std::string& path, bool collection) const;

  // Seams for tests.
  std::function<std::string()> clientNonce;
  Duration connectTimeout = std::chrono::seconds(8);
  Duration transferTimeout = std::chrono::seconds(60);
  // The server's answers are read only this far: a backup is at most what
  // the archive reader takes, anything else is a short listing or status.
  qint64 maxDownloadBytes = 1LL << 30;
  qint64 maxReplyBytes = 16LL * 1024 * 1024;

 private:
  Task<HttpResponse> send(std::string method, std::string path, std::set<int> accepted, QByteArray body = {},
                          bool collection = false, HttpHeaders headers = {});
  std::optional<QByteArray> authorization(const std::string& method, const QUrl& current, const QUrl& target);
  bool adoptChallenge(const HttpResponse& response, const QUrl& target);

  std::string user_;
  std::string password_;
  QUrl base_;
  HttpClient client_;
  std::optional<DigestChallenge> challenge_;
  int nonceCount_ = 0;
  bool basicAsked_ = false;
};

class DAVClient {
 public:
  explicit DAVClient(const DAVProps& props);

  static inline const std::string folder = "/Quorvex_Vimo";
  // The file name travels percent-encoded as one path segment.
  std::string backupFile() const;
  // Where an upload goes first; moved over the backup once it is whole.
  std::string uploadFile() const { return backupFile() + ".part"; }

  // True only for a WebDAV server: a "DAV" header on OPTIONS, or a 207 to PROPFIND.
  Task<bool> ping();
  Task<void> upload(QString localPath);
  Task<void> download(QString localPath);

  DAVTransport& transport() { return transport_; }

 private:
  DAVTransport transport_;
  std::string fileName_;
};

}  // namespace quorvex
