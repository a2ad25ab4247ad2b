// A small HTTP client over QNetworkAccessManager: per-request proxy choice,
// a certificate decision for certificates that failed verification, own
// time-outs on the scheduler's clock, cancellation, progress, bodies streamed
// to a file, and redirects followed by this code (never by Qt) so that an
// "authorization" header never reaches another origin, and only to http and
// https addresses (Qt would serve file:, data: and qrc: from this machine).
#pragma once

#include "app/common/common_print.h"
#include "app/common/task.h"

#include <QByteArray>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QNetworkProxy;

namespace quorvex {

// Header names are kept lower-case; lookups lower-case the asked name.
class HttpHeaders {
 public:
  HttpHeaders() = default;
  HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> init);

  // Replaces every value of the name.
  void set(const QByteArray& name, const QByteArray& value);
  void add(const QByteArray& name, const QByteArray& value);
  void remove(const QByteArray& name);
  std::optional<QByteArray> value(const QByteArray& name) const;
  std::vector<QByteArray> values(const QByteArray& name) const;
  bool contains(const QByteArray& name) const { return value(name).has_value(); }
  const std::vector<std::pair<QByteArray, QByteArray>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<QByteArray, QByteArray>> entries_;
};

enum class HttpFailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,
  cancel,
  connectionError,
  unknown,
};

// The error below HTTP that caused a connection or unknown failure; `cut`:
// the connection closed after the exchange had begun (a body cut short);
// `tooManyRedirects`: the redirect limit was reached; `redirectScheme`: a
// redirect led to an address that is not http or https; `redirectInvalid`:
// its address could not be read, or names no host.
enum class TransportError {
  none, tls, timeout, hostLookup, socket, protocol, cut, tooManyRedirects, redirectScheme, redirectInvalid
};

struct HttpResponse {
  int statusCode = 0;
  QByteArray statusText;
  QUrl url;  // the URL that answered (after redirects)
  HttpHeaders headers;
  std::optional<QByteArray> body;  // none when the body went to a file or none came
};

class HttpFailure : public std::runtime_error, public HttpClientErrorInfo {
 public:
  HttpFailure(HttpFailureKind kind, std::string message, TransportError transport = TransportError::none,
              std::string transportText = {}, std::optional<HttpResponse> response = std::nullopt);

  HttpFailureKind kind() const { return kind_; }
  TransportError transport() const { return transport_; }
  const std::string& transportText() const { return transportText_; }
  const std::optional<HttpResponse>& response() const { return response_; }

  std::string errorTypeName() const override { return "HttpFailure"; }
  std::string failureKindName() const override;
  std::optional<int> responseStatusCode() const override;

 private:
  HttpFailureKind kind_;
  TransportError transport_;
  std::string transportText_;
  std::optional<HttpResponse> response_;
};

// Shared by the request and whoever may cancel it; cancelling twice is
// harmless. Cancelled on the loop; isCancelled may also be asked by a worker.
class CancelToken {
 public:
  CancelToken();
  void cancel() const;
  bool isCancelled() const;
  // Runs `f` on cancellation (at once when already cancelled); returns a handle for forget().
  int onCancel(std::function<void()> f) const;
  void forget(int handle) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Proxy directive for a URL: "DIRECT" or "PROXY [user:password@]host:port".
using ProxyChooser = std::function<std::string(const QUrl&)>;
// Asked only for certificates that failed verification; true accepts.
using CertificateDecider = std::function<bool(const QSslCertificate&, const QString& host, int port)>;

struct HttpClientConfig {
  HttpHeaders baseHeaders;
  ProxyChooser proxy;                       // none: DIRECT
  CertificateDecider allowBadCertificate;   // none: refuse
  std::function<QByteArray()> userAgent;    // asked per request when the headers name none
};

struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HttpHeaders headers;
  QByteArray body;
  std::optional<Duration> totalTimeout;    // whole request; receive time-out kind
  std::optional<Duration> connectTimeout;  // until the first response bytes
  std::optional<Duration> idleTimeout;     // between received chunks
  int maxRedirects = 5;                    // 0: answer a redirect as it came
  bool acceptAnyStatus = false;            // otherwise statuses outside 2xx fail as badResponse
  std::function<bool(int)> acceptStatus;   // overrides the 2xx rule when set
  std::optional<CancelToken> cancel;
  std::function<void(qint64 received, qint64 total)> onProgress;
  QString saveToFile;                      // stream the body there instead of memory
  std::optional<qint64> maxBodyBytes;      // larger bodies fail (connection error)
  // A GET or HEAD into memory read by the app's own reader instead of Qt's:
  // a head over 64 KB, a malformed chunk size or a chunked body cut short
  // fails (Qt ends such a reply as complete), and a time-out or cancel ends
  // the connection at once, whatever the server still sends.
  bool strictFraming = false;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientConfig config = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Task<HttpResponse> send(HttpRequest request);

  HttpClientConfig& config() { return config_; }

  // Ends Qt's network manager while the application still runs: its network
  // thread and what that thread buffers are freed with it (ended at exit
  // instead, after the application, they are left behind). Requests still
  // open end unanswered; later sends fail as cancelled.
  void shutDown();

 private:
  struct Exchange;
  struct StrictExchange;
  Task<HttpResponse> sendStrict(std::shared_ptr<HttpRequest> request, QUrl url,
                                std::vector<std::pair<QByteArray, QByteArray>> headers, QByteArray method);
  // Fails the exchanges still open on their own sockets and closes those sockets now.
  void endStrictExchanges();
  Task<HttpResponse> sendOnce(std::shared_ptr<HttpRequest> request, QUrl url, HttpHeaders headers,
                              QByteArray method, QByteArray body);

  HttpClientConfig config_;
  std::unique_ptr<QNetworkAccessManager> manager_;
  std::vector<std::weak_ptr<StrictExchange>> strictExchanges_;
};

// The proxy of a directive; anything that is not a valid "PROXY host:port" is no proxy.
QNetworkProxy proxyFromDirective(const std::string& directive);

// Same origin: equal scheme, host and port (a missing port is 443 for https, 80 otherwise).
bool sameOrigin(const QUrl& a, const QUrl& b);

// A URL fit for logs and messages: no user info, and the query (which can
// carry a subscription token) replaced by "?<redacted>".
std::string redactedUrl(const std::string& url);
// The text with every URL in it (a scheme, "://" and what follows up to
// the next blank) replaced by its redacted form.
std::string redactedUrlsIn(const std::string& text);

}  // namespace quorvex
