#include "app/core/desktop/helper_client.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/core/desktop/pipe_name.h"
#include "app/models/enums.h"
#include "platform/registry.h"
#include "platform/tcp_table.h"

#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <vector>

namespace quorvex {

namespace {



struct HttpAnswer {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
};

// A request that failed before a whole answer arrived.
class HttpRequestError : public AppException {
 public:
  using AppException::AppException;
};

// One HTTP/1.1 exchange with 127.0.0.1 over a fresh connection, with a
// connection and a receive time-out on the scheduler's clock.
class LoopbackHttpCall : public std::enable_shared_from_this<LoopbackHttpCall> {
 public:
  static std::shared_ptr<LoopbackHttpCall> start(std::uint16_t port, std::string method, std::string target,
                                                 std::optional<std::string> jsonBody, Duration connectTimeout,
                                                 Duration receiveTimeout) {
    auto call = std::shared_ptr<LoopbackHttpCall>(new LoopbackHttpCall());
    call->run(port, std::move(method), std::move(target), std::move(jsonBody), connectTimeout, receiveTimeout);
    return call;
  }
  ~LoopbackHttpCall() { finish(); }

  Task<HttpAnswer> result() const { return result_.task(); }
  void cancel(const std::string& reason) { fail(reason); }

 private:
  LoopbackHttpCall() = default;

  void run(std::uint16_t port, std::string method, std::string target, std::optional<std::string> jsonBody,
           Duration connectTimeout, Duration receiveTimeout) {
    socket_ = new QTcpSocket();
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nAccept: */*\r\n";
    if (jsonBody) {
      request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(jsonBody->size()) +
                 "\r\n\r\n" + *jsonBody;
    } else {
      request += "\r\n";
    }
    // Shared-owned, no scope holder: late socket and timer callbacks check that the call still exists.
    std::weak_ptr<LoopbackHttpCall> weak = weak_from_this();
    timer_ = scheduler().startTimer(connectTimeout, [weak] {
      if (auto self = weak.lock()) self->fail("connection timed out");
    });
    QObject::connect(socket_, &QTcpSocket::connected, socket_, [weak, request, receiveTimeout] {
      auto self = weak.lock();
      if (!self || self->done_) return;
      scheduler().cancelTimer(self->timer_);
      self->timer_ = scheduler().startTimer(receiveTimeout, [weak] {
        if (auto s = weak.lock()) s->fail("receive timed out");
      });
      self->socket_->write(request.data(), static_cast<qint64>(request.size()));
    });
    QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [weak] {
      if (auto self = weak.lock()) self->onData();
    });
    QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [weak] {
      if (auto self = weak.lock()) self->onClosed();
    });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [weak](QAbstractSocket::SocketError e) {
      auto self = weak.lock();
      if (!self || self->done_) return;
      if (e == QAbstractSocket::RemoteHostClosedError) {
        self->onClosed();
      } else {
        self->fail(self->socket_->errorString().toStdString());
      }
    });
    // A failure reported at once ends the call and hands the socket to
    // deleteLater, so keep our own pointer for this one call.
    QTcpSocket* socket = socket_;
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
  }

  void onData() {
    if (done_) return;
    const QByteArray bytes = socket_->readAll();
    buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (buffer_.size() > kMaxAnswer) {
      fail("answer too large");
      return;
    }
    tryParse(false);
  }
  void onClosed() {
    if (done_) return;
    const QByteArray bytes = socket_->readAll();
    buffer_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    tryParse(true);
    if (!done_) fail("connection closed before a whole answer");
  }

  void tryParse(bool atEnd) {
    const auto headerEnd = buffer_.find("\r\n\r\n");
    if (headerEnd == std::string::npos) return;
    HttpAnswer answer;
    const std::string head = buffer_.substr(0, headerEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    static const std::regex statusPattern(R"(HTTP/1\.[01] (\d{3})( .*)?)");
    std::smatch m;
    if (!std::regex_match(statusLine, m, statusPattern)) {
      fail("malformed status line");
      return;
    }
    answer.status = std::stoi(m[1].str());
    while (lineEnd != std::string::npos) {
      const std::size_t next = head.find("\r\n", lineEnd + 2);
      const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
      lineEnd = next;
      const auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      const auto first = value.find_first_not_of(" \t");
      const auto last = value.find_last_not_of(" \t");
      value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
      answer.headers.emplace(name, value);  // the first of repeated headers counts
    }
    const std::string body = buffer_.substr(headerEnd + 4);
    if (auto length = answer.header("content-length")) {
      std::size_t expected = 0;
      try {
        expected = std::stoul(*length);
      } catch (...) {
        fail("malformed content length");
        return;
      }
      if (body.size() < expected) return;
      answer.body = body.substr(0, expected);
    } else if (answer.header("transfer-encoding")) {
      fail("chunked answers are not supported");
      return;
    } else {
      if (!atEnd) return;
      answer.body = body;
    }
    done_ = true;
    finish();
    result_.complete(std::move(answer));
  }

  void fail(const std::string& reason) {
    if (done_) return;
    done_ = true;
    finish();
    result_.completeError(std::make_exception_ptr(HttpRequestError(reason)));
  }
  void finish() {
    if (timer_) scheduler().cancelTimer(std::exchange(timer_, 0));
    if (socket_) {
      QObject::disconnect(socket_, nullptr, nullptr, nullptr);
      socket_->abort();
      std::exchange(socket_, nullptr)->deleteLater();
    }
  }

  static constexpr std::size_t kMaxAnswer = 4u * 1024u * 1024u;
  QTcpSocket* socket_ = nullptr;
  Scheduler::TimerId timer_ = 0;
  std::string buffer_;
  bool done_ = false;
  Completer<HttpAnswer> result_;
};

std::optional<nlohmann::json> parseObject(const std::string& body) {
  auto parsed = nlohmann::json::parse(body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

std::string normalizeWindowsPath(const std::string& path) {
  std::string p;
  p.reserve(path.size());
  for (char c : path) p.push_back(c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  const bool absolute = !p.empty() && p.front() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= p.size()) {
    const auto end = p.find('/', start);
    const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// The failure of a start or stop that got no answer it understands.
HelperException mapHttpFailure(const std::string& operation, const std::string& text,
                               const std::optional<std::string>& body) {
  if (body) {
    if (auto object = parseObject(*body)) {
      const auto code = object->find("code");
      const auto message = object->find("message");
      if (code != object->end() && code->is_string() && message != object->end() && message->is_string()) {
        std::optional<nlohmann::json> details;
        if (auto d = object->find("details"); d != object->end()) details = *d;
        return HelperException(code->get<std::string>(), message->get<std::string>(), details);
      }
    }
  }
  return HelperException("transportError", "Helper " + operation + " request failed", nlohmann::json(text));
}

HelperException unableTo(const std::string& operation, const std::exception_ptr& e) {
  return HelperException("transportError", "Unable to " + operation + " Core through Helper",
                         nlohmann::json(compactError(e)));
}

}  // namespace

std::string toString(HelperReadiness readiness) {
  switch (readiness) {
    case HelperReadiness::ready: return "HelperReadiness.ready";
    case HelperReadiness::notReady: return "HelperReadiness.notReady";
    case HelperReadiness::manifestMissing: return "HelperReadiness.manifestMissing";
  }
  return "HelperReadiness.unknown";
}

HelperException::HelperException(std::string code, std::string message, std::optional<nlohmann::json> details)
    : AppException("HelperException(" + code + ", " + message + ", " + (details ? details->dump() : "null") + ")"),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

std::string HelperException::text() const { return what(); }

bool sameWindowsPath(const std::string& a, const std::string& b) {
  return normalizeWindowsPath(a) == normalizeWindowsPath(b);
}

bool isValidCoreSessionId(const std::string& sessionId) {
  return sessionId.size() == 32 && std::all_of(sessionId.begin(), sessionId.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::optional<std::uint16_t> readPublishedHelperPort() {
  auto port = platform::systemRegistry().dwordValue(platform::RegistryHive::localMachine, kHelperRuntimeKey, "Port");
  if (!port.ok() || *port == 0 || *port > 65535) return std::nullopt;
  const auto value = static_cast<std::uint16_t>(*port);
#ifndef _WIN32
  // Only a listener the system owns may be the helper; any user can bind a port.
  auto table = platform::readTcpTable();
  if (!table.ok()) return std::nullopt;
  const bool trusted = std::any_of(table->begin(), table->end(), [value](const platform::TcpConnectionRow& row) {
    return row.state == platform::tcpStateListen && row.localPort == value &&
           (row.localAddress == 0x7f000001u || row.localAddress == 0) && row.ownerUid == 0;
  });
  if (!trusted) return std::nullopt;
#endif
  return value;
}

HelperClientOptions HelperClientOptions::defaults() {
  HelperClientOptions o;
  o.port = readPublishedHelperPort;
  o.coreDigest = [] { return CoreManifest::readCoreSha256(); };
  o.expectedHelperPath = [] { return appPath().helperPath(); };
  return o;
}

HelperClient::HelperClient(HelperClientOptions options) : options_(std::move(options)) {}

HelperClient& helperClient() {
  static HelperClient client;
  return client;
}

void HelperClient::prefetchCoreDigest() {
  if (!digest_ && !digestRead_ && options_.coreDigest) digestRead_ = options_.coreDigest();
}

std::optional<std::string> HelperClient::baseUrl() const {
  const auto port = options_.port();
  if (!port) return std::nullopt;
  return "http://127.0.0.1:" + std::to_string(*port);
}

Task<HelperReadiness> HelperClient::readiness(std::optional<Duration> timeout, bool logFailure) {
  auto report = [logFailure](const std::string& text) {
    if (logFailure) commonPrint().log(text, LogLevel::warning);
  };
  if (timeout && *timeout < std::chrono::microseconds(1)) co_return HelperReadiness::notReady;
  if (!digest_) {
    std::optional<Task<std::optional<std::string>>> started;
    started.swap(digestRead_);
    auto reading = started ? std::move(*started) : options_.coreDigest();
    auto digest = co_await reading;
    if (digest && !digest->empty() && !digest_) digest_ = *digest;
  }
  if (!digest_) {
    report("Core manifest is missing or invalid (" + CoreManifest::defaultPath().toStdString() +
           "); the core is started directly, without the helper service");
    co_return HelperReadiness::manifestMissing;
  }
  const auto port = options_.port();
  if (!port) {
    report("helper ping failed: helper port is not published by the system");
    co_return HelperReadiness::notReady;
  }
  auto call = LoopbackHttpCall::start(*port, "GET", "/ping?coreSha256=" + *digest_, std::nullopt,
                                      options_.connectTimeout, options_.receiveTimeout);
  Scheduler::TimerId deadline = 0;
  if (timeout) {
    std::weak_ptr<LoopbackHttpCall> weak = call;
    deadline = scheduler().startTimer(std::chrono::duration_cast<Duration>(*timeout), [weak] {
      if (auto c = weak.lock()) c->cancel("helper ping deadline exceeded");
    });
  }
  std::optional<HttpAnswer> answer;
  std::string error;
  try {
    auto waiting = call->result();
    answer = co_await waiting;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (deadline) scheduler().cancelTimer(deadline);
  if (!answer) {
    report("helper ping failed: " + error);
    co_return HelperReadiness::notReady;
  }
  const std::string protocol = answer->header(kHelperProtocolHeader).value_or("null");
  if (answer->status == 200) {
    if (protocol != kHelperProtocolVersion) {
      report("helper protocol mismatch: " + protocol);
      co_return HelperReadiness::notReady;
    }
    if (sameWindowsPath(trimmed(answer->body), options_.expectedHelperPath())) co_return HelperReadiness::ready;
    report("helper executable path mismatch");
    co_return HelperReadiness::notReady;
  }
  if (answer->status == 409) {
    const auto object = parseObject(answer->body);
    if (object && object->value("code", nlohmann::json()) == nlohmann::json("coreSha256Mismatch")) {
      report("Helper Core SHA256 mismatch");
    } else if (protocol == kHelperProtocolVersion) {
      report("helper could not access the Core executable");
    } else {
      report("helper returned an unrecognized conflict (protocol " + protocol + ")");
    }
    co_return HelperReadiness::notReady;
  }
  report("helper ping returned HTTP " + std::to_string(answer->status) + " (protocol " + protocol + ")");
  co_return HelperReadiness::notReady;
}

Task<HelperStartResponse> HelperClient::start(std::string pipeName, std::string sessionId) {
  if (!isValidCoreSessionId(sessionId)) {
    throw HelperException("invalidSessionId", "Core session ID must be 128-bit lowercase hexadecimal");
  }
  const auto port = options_.port();
  if (!port) throw mapHttpFailure("start", "helper port is not published by the system", std::nullopt);
  std::optional<HttpAnswer> answer;
  std::exception_ptr error;
  std::string failureText;
  try {
    const nlohmann::json body = {{"address", pipeName}, {"sessionId", sessionId}};
    auto call = LoopbackHttpCall::start(*port, "POST", "/start", body.dump(), options_.connectTimeout,
                                        options_.startReceiveTimeout);
    auto waiting = call->result();
    answer = co_await waiting;
  } catch (const HttpRequestError& e) {
    failureText = e.what();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) throw unableTo("start", error);
  if (!answer) throw mapHttpFailure("start", failureText, std::nullopt);
  if (answer->status < 200 || answer->status > 299) {
    throw mapHttpFailure("start", "HTTP " + std::to_string(answer->status), answer->body);
  }
  if (answer->status != 200) {
    throw HelperException("unexpectedStatus", "Helper start returned HTTP " + std::to_string(answer->status));
  }
  const auto object = parseObject(answer->body);
  const HelperException invalid("invalidResponse", "Helper returned an invalid start response");
  if (!object) throw invalid;
  const auto id = object->find("sessionId");
  const auto pid = object->find("pid");
  if (id == object->end() || !id->is_string() || id->get<std::string>() != sessionId) throw invalid;
  if (pid == object->end() || !pid->is_number_integer() || pid->get<std::int64_t>() <= 0) throw invalid;
  co_return HelperStartResponse{sessionId, pid->get<std::int64_t>()};
}

Task<HelperStopResponse> HelperClient::stop(std::string sessionId) {
  if (!isValidCoreSessionId(sessionId)) {
    throw HelperException("invalidSessionId", "Core session ID must be 128-bit lowercase hexadecimal");
  }
  const auto port = options_.port();
  if (!port) throw mapHttpFailure("stop", "helper port is not published by the system", std::nullopt);
  std::optional<HttpAnswer> answer;
  std::exception_ptr error;
  std::string failureText;
  try {
    const nlohmann::json body = {{"sessionId", sessionId}};
    auto call = LoopbackHttpCall::start(*port, "POST", "/stop", body.dump(), options_.connectTimeout,
                                        options_.stopReceiveTimeout);
    auto waiting = call->result();
    answer = co_await waiting;
  } catch (const HttpRequestError& e) {
    failureText = e.what();
  } catch (...) {
    error = std::current_exception();
  }
  if (error) throw unableTo("stop", error);
  if (!answer) throw mapHttpFailure("stop", failureText, std::nullopt);
  if (answer->status == 409) {
    if (auto object = parseObject(answer->body)) {
      const auto reason = object->find("reason");
      if (reason != object->end() && reason->is_string()) {
        throw HelperException(reason->get<std::string>(), "Helper refused to stop the requested Core session",
                              *object);
      }
    }
  }
  if (answer->status < 200 || answer->status > 299) {
    throw mapHttpFailure("stop", "HTTP " + std::to_string(answer->status), answer->body);
  }
  if (answer->status != 200) {
    throw HelperException("unexpectedStatus", "Helper stop returned HTTP " + std::to_string(answer->status));
  }
  const auto object = parseObject(answer->body);
  const HelperException invalid("invalidResponse", "Helper returned an invalid stop response");
  if (!object) throw invalid;
  const auto id = object->find("sessionId");
  const auto stopped = object->find("stopped");
  if (id == object->end() || !id->is_string() || id->get<std::string>() != sessionId) throw invalid;
  if (stopped == object->end() || !stopped->is_boolean()) throw invalid;
  const auto reason = object->find("reason");
  if (stopped->get<bool>()) {
    if (reason != object->end()) throw invalid;
  } else if (reason == object->end() || *reason != nlohmann::json("notRunning")) {
    throw invalid;
  }
  co_return HelperStopResponse{stopped->get<bool>()};
}

}  // namespace quorvex
