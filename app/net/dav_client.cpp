/*
 * Stores, fetches and probes one backup on a WebDAV server. DAVClient turns each job into a
 * sequence of DAVTransport requests, which all pass through one send loop that adds credentials,
 * answers a 401 once and follows redirects. What a 401 taught, either a Digest challenge with its
 * nonce count or that Basic was asked for, stays in the transport and shapes later requests. A
 * status outside the set a request accepts ends as a DAVException.
 */
#include "app/net/dav_client.h"

#include "app/common/common_print.h"
#include "app/common/file_helpers.h"
#include "app/models/enums.h"
#include "app/net/http_overrides.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace quorvex {

namespace {

std::string md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex().toStdString();
}

// Eight bytes from the system's generator come out as 16 hex digits, so the value needs no
// escaping inside the quoted cnonce field.
std::string randomClientNonce() {
  quint32 words[2];
  QRandomGenerator::system()->fillRange(words, 2);
  return QByteArray(reinterpret_cast<const char*>(words), 8).toHex().toStdString();
}

// Code and text may each be absent: 404 with " Not Found " ends in "404 Not Found", blank text
// adds nothing, and with neither the tail reads "no response".
std::string davFailureText(const std::string& method, const std::string& path, std::optional<int> code,
                           const std::optional<std::string>& text) {
  std::string tail;
  if (code) tail = std::to_string(*code);
  if (text) {
    const std::string t = QString::fromStdString(*text).trimmed().toStdString();
    if (!t.empty()) tail += (tail.empty() ? "" : " ") + t;
  }
  if (tail.empty()) tail = "no response";
  return "WebDAV " + method + " " + path + " failed: " + tail;
}

// "/a/b/" for "/a/b/c" and for "/a/b/c/": what a 409 says is missing.
std::string parentFolder(const QUrl& url) {
  QString path = url.path();
  while (path.endsWith(u'/') && path.size() > 1) path.chop(1);
  const auto slash = path.lastIndexOf(u'/');
  // For "/c" the last slash is at 0, so the parent is the root; an empty path has no slash (-1)
  // and gives "/" too.
  return slash <= 0 ? std::string("/") : path.left(slash + 1).toStdString();
}

bool isRedirectStatus(int s) { return s == 301 || s == 302 || s == 303 || s == 307 || s == 308; }

// A server may offer several schemes, as repeated headers or as lines within one value. Both are
// flattened here so that adoptChallenge can judge each offer by itself.
std::vector<QByteArray> challengeValues(const HttpResponse& r) {
  std::vector<QByteArray> out;
  for (const auto& v : r.headers.values("www-authenticate"))
    for (const auto& piece : v.split('\n'))
      if (!piece.trimmed().isEmpty()) out.push_back(piece.trimmed());
  return out;
}

}  // namespace

// The base class is initialised before the members, so the message is built while the parameters
// are still whole; only then are they moved into the fields.
DAVException::DAVException(std::string method, std::string path, std::optional<int> statusCode,
                           std::optional<std::string> statusText, std::optional<std::string> missingFolder)
    : std::runtime_error(davFailureText(method, path, statusCode, statusText) +
                         (missingFolder ? " (missing folder " + *missingFolder + ")" : "")),
      method_(std::move(method)),
      path_(std::move(path)),
      statusCode_(statusCode),
      statusText_(std::move(statusText)),
      missingFolder_(std::move(missingFolder)) {}

// Finds the scheme word anywhere in the value and reads the pairs after it. Without a nonce, or
// with an algorithm other than MD5, it returns nothing, which lets adoptChallenge go on to the
// next offer.
std::optional<DigestChallenge> DigestChallenge::parse(const std::string& header) {
  const QString value = QString::fromStdString(header);
  const auto at = value.indexOf(QLatin1String("digest"), 0, Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  static const QRegularExpression param(QStringLiteral(R"re((\w+)\s*=\s*(?:"([^"]*)"|([^\s,]+)))re"));
  std::map<QString, QString> params;
  auto it = param.globalMatch(value.mid(at + 6));
  while (it.hasNext()) {
    const auto m = it.next();
    // Group 2 is the quoted form, group 3 the bare one. Testing where group 2 starts, not its
    // text, keeps an empty quoted value such as opaque="" from being taken for a bare one.
    params[m.captured(1).toLower()] = m.capturedStart(2) >= 0 ? m.captured(2) : m.captured(3);
  }
  if (!params.count(QStringLiteral("nonce"))) return std::nullopt;
  DigestChallenge c;
  if (auto a = params.find(QStringLiteral("algorithm")); a != params.end()) {
    if (a->second.toUpper() != QLatin1String("MD5")) return std::nullopt;
    c.algorithm = a->second.toStdString();
  }
  if (auto q = params.find(QStringLiteral("qop")); q != params.end()) {
    // The server lists what it supports: "auth-int,auth" selects auth, while a list without auth
    // leaves qop unset, and authorize then uses the form without it.
    for (const QString& opt : q->second.split(u','))
      if (opt.trimmed().toLower() == QLatin1String("auth")) c.qop = "auth";
  }
  if (auto r = params.find(QStringLiteral("realm")); r != params.end()) c.realm = r->second.toStdString();
  c.nonce = params[QStringLiteral("nonce")].toStdString();
  if (auto o = params.find(QStringLiteral("opaque")); o != params.end()) c.opaque = o->second.toStdString();
  return c;
}

std::string DigestChallenge::authorize(const std::string& method, int nonceCount, const std::string& password,
                                       const QUrl& uri, const std::string& user,
                                       const std::string& clientNonce) const {
  // The server hashes the URI it was asked for, so this must be the encoded path and query of the
  // request itself; an empty path is requested as "/".
  std::string requestUri = uri.path(QUrl::FullyEncoded).toStdString();
  if (requestUri.empty()) requestUri = "/";
  if (uri.hasQuery()) requestUri += "?" + uri.query(QUrl::FullyEncoded).toStdString();
  const std::string ha1 = md5Hex(user + ":" + realm + ":" + password);
  const std::string ha2 = md5Hex(method + ":" + requestUri);
  char nc[16];
  // Eight hex digits: the first use of a nonce gives 00000001, the tenth 0000000a. The same text
  // goes into the hash and into the nc field.
  std::snprintf(nc, sizeof nc, "%08x", static_cast<unsigned>(nonceCount));
  const std::string response = qop ? md5Hex(ha1 + ":" + nonce + ":" + nc + ":" + clientNonce + ":auth:" + ha2)
                                   : md5Hex(ha1 + ":" + nonce + ":" + ha2);
  std::string out = "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" +
                    requestUri + "\", response=\"" + response + "\"";
  if (algorithm) out += ", algorithm=" + *algorithm;
  if (opaque) out += ", opaque=\"" + *opaque + "\"";
  if (qop) out += std::string(", qop=auth, nc=") + nc + ", cnonce=\"" + clientNonce + "\"";
  return out;
}

// ---- transport ----

namespace {
// Both callbacks ask httpStateReader when they are called rather than keep a reader from the time
// the transport was built.
HttpClientConfig davClientConfig() {
  HttpClientConfig config;
  config.proxy = [](const QUrl& url) { return QuorvexHttpOverrides::findProxyForReader(httpStateReader(), url); };
  config.allowBadCertificate = [](const QSslCertificate& c, const QString& host, int port) {
    return QuorvexHttpOverrides::allowBadCertificateForReader(httpStateReader(), c, host, port);
  };
  return config;
}
}  // namespace

DAVTransport::DAVTransport(std::string user, std::string password, const std::string& address)
    : clientNonce(randomClientNonce),
      user_(std::move(user)),
      password_(std::move(password)),
      base_(QUrl(QString::fromStdString(address).trimmed(), QUrl::StrictMode)),
      client_(davClientConfig()) {
  // resolve copies scheme and host into each URL it builds, so an address without either is
  // refused here.
  if (!base_.isValid() || base_.scheme().isEmpty() || base_.host().isEmpty())
    throw std::invalid_argument("Invalid WebDAV address");
}

QUrl DAVTransport::resolve(const std::string& path, bool collection) const {
  // Both halves in their encoded form: a segment that holds an encoded "/"
  // (the backup's file name) stays one segment.
  QStringList segments = base_.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
  segments += QString::fromStdString(path).split(u'/', Qt::SkipEmptyParts);
  QString joined = QStringLiteral("/") + segments.join(u'/');
  // The closing slash marks a folder: with a base path of "/dav", the path "/x" becomes "/dav/x/"
  // as a collection and "/dav/x" as a file.
  if (collection && !segments.isEmpty()) joined += u'/';
  QUrl u;
  // Built up from single parts, so user info, query or fragment in the configured address do not
  // reach the request URL.
  u.setScheme(base_.scheme());
  u.setHost(base_.host());
  if (base_.port() >= 0) u.setPort(base_.port());
  u.setPath(joined, QUrl::TolerantMode);
  return u;
}

// Decides for one hop what to send: nothing to another origin or without an account, otherwise an
// adopted Digest challenge before Basic.
std::optional<QByteArray> DAVTransport::authorization(const std::string& method, const QUrl& current,
                                                      const QUrl& target) {
  if (!sameOrigin(current, target)) return std::nullopt;
  if (user_.empty() && password_.empty()) return std::nullopt;
  if (challenge_) {
    // Raised before use, so the first request after adoptChallenge carries 1. A server may refuse
    // a count it has already seen for the nonce. The hash covers `current`, the URL really asked
    // for after redirects.
    ++nonceCount_;
    return QByteArray::fromStdString(challenge_->authorize(method, nonceCount_, password_, current, user_, clientNonce()));
  }
  // The password travels readable in Basic: only inside TLS, or once the server asked for it.
  if (target.scheme() == QLatin1String("https") || basicAsked_)
    return "Basic " + QByteArray::fromStdString(user_ + ":" + password_).toBase64();
  return std::nullopt;
}

// Learns from a 401 and tells send whether a second try would differ from the first. The whole
// list is searched for Digest before Basic is considered. Over https a Basic offer changes
// nothing, as Basic is sent there unasked.
bool DAVTransport::adoptChallenge(const HttpResponse& response, const QUrl& target) {
  const auto values = challengeValues(response);
  for (const auto& v : values) {
    if (auto c = DigestChallenge::parse(v.toStdString())) {
      challenge_ = std::move(*c);
      nonceCount_ = 0;
      return true;
    }
  }
  if (!basicAsked_ && target.scheme() != QLatin1String("https") && !(user_.empty() && password_.empty())) {
    for (const auto& v : values)
      if (v.toLower().startsWith("basic")) {
        basicAsked_ = true;
        return true;
      }
  }
  return false;
}

// Repeats the request until a status is accepted or nothing more can be done; `target` stays the
// address first resolved, `current` moves with the redirects.
Task<HttpResponse> DAVTransport::send(std::string method, std::string path, std::set<int> accepted, QByteArray body,
                                      bool collection, HttpHeaders headers) {
  const QUrl target = resolve(path, collection);
  QUrl current = target;
  bool retried = false;
  int hops = 0;
  while (true) {
    HttpRequest r;
    r.method = QByteArray::fromStdString(method);
    r.url = current;
    r.headers = headers;
    if (auto auth = authorization(method, current, target)) r.headers.set("authorization", *auth);
    r.body = body;
    // With no redirects followed and any status accepted, HttpClient hands back each 3xx and 401,
    // and the credentials are decided anew for every hop.
    r.maxRedirects = 0;
    r.acceptAnyStatus = true;
    r.connectTimeout = connectTimeout;
    r.idleTimeout = transferTimeout;
    r.maxBodyBytes = method == "GET" ? maxDownloadBytes : maxReplyBytes;
    auto sending = client_.send(std::move(r));
    HttpResponse response = co_await sending;
    if (accepted.count(response.statusCode)) co_return response;
    if (response.statusCode == 401 && !retried && adoptChallenge(response, target)) {
      retried = true;
      ++hops;
      continue;
    }
    // The 401 retry counts as a hop too, so after one at most four redirects can follow. Method
    // and body are sent again unchanged, and a relative location is resolved against the current
    // URL.
    if (isRedirectStatus(response.statusCode) && hops < 5) {
      const auto location = response.headers.value("location");
      if (location && !location->trimmed().isEmpty()) {
        const QUrl ref = QUrl::fromEncoded(location->trimmed());
        if (ref.isValid()) {
          current = current.resolved(ref);
          ++hops;
          continue;
        }
      }
    }
    std::optional<std::string> missing;
    if (response.statusCode == 409) missing = parentFolder(current);
    throw DAVException(method, path, response.statusCode, response.statusText.toStdString(), std::move(missing));
  }
}

Task<HttpResponse> DAVTransport::options() {
  auto sending = send("OPTIONS", "/", {200, 204}, {}, true);
  co_return co_await sending;
}

Task<void> DAVTransport::propfindBase() {
  HttpHeaders headers{{"depth", "0"}, {"content-type", "application/xml; charset=utf-8"}};
  const QByteArray body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<propfind xmlns=\"DAV:\"><prop><resourcetype/></prop></propfind>";
  auto sending = send("PROPFIND", "/", {207}, body, true, headers);
  co_await sending;
}

Task<void> DAVTransport::move(std::string from, std::string to) {
  // The destination header needs a complete, encoded URL, so it is resolved in the same way as the
  // request's own address.
  HttpHeaders headers{{"destination", resolve(to, false).toEncoded()}, {"overwrite", "T"}};
  auto sending = send("MOVE", from, {200, 201, 204}, {}, false, headers);
  co_await sending;
}

Task<void> DAVTransport::remove(std::string path) {
  // 404 counts as done: the file is gone, which is what was wanted.
  auto sending = send("DELETE", path, {200, 204, 404});
  co_await sending;
}

Task<void> DAVTransport::mkcol() {
  // 405 is how a server answers MKCOL for a folder that already exists, so repeating the call does
  // no harm.
  auto sending = send("MKCOL", DAVClient::folder, {200, 201, 204, 405}, {}, true);
  co_await sending;
}

Task<void> DAVTransport::put(std::string path, QByteArray bytes) {
  HttpHeaders headers{{"content-type", "application/octet-stream"},
                      {"content-length", QByteArray::number(bytes.size())}};
  auto sending = send("PUT", path, {200, 201, 204}, bytes, false, headers);
  co_await sending;
}

Task<QByteArray> DAVTransport::get(std::string path) {
  auto sending = send("GET", path, {200, 206});
  HttpResponse response = co_await sending;
  QByteArray body = response.body.value_or(QByteArray());
  if (response.statusCode == 206) {
    static const QRegularExpression range(QStringLiteral(R"(^bytes\s+(\d+)-(\d+)/(\d+)$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = range.match(QString::fromLatin1(response.headers.value("content-range").value_or("")).trimmed());
    // A partial answer passes only if it covers everything: 100 bytes of body need "bytes
    // 0-99/100". A range starting later, ending early or with an unknown total "*" is refused.
    const bool whole = m.hasMatch() && m.captured(1).toLongLong() == 0 &&
                       m.captured(3).toLongLong() == body.size() &&
                       m.captured(2).toLongLong() == m.captured(3).toLongLong() - 1;
    if (!whole) throw DAVException("GET", path, 206, response.statusText.toStdString());
  }
  co_return body;
}

// ---- client ----

DAVClient::DAVClient(const DAVProps& props)
    : transport_(props.user, props.password, props.uri), fileName_(props.fileName) {}

// A slash in the name becomes "%2F", so resolve, which splits at slashes, cannot turn it into a
// subfolder.
std::string DAVClient::backupFile() const {
  return folder + "/" + QUrl::toPercentEncoding(QString::fromStdString(fileName_)).toStdString();
}

Task<bool> DAVClient::ping() {
  std::exception_ptr error;
  try {
    // Any web server answers OPTIONS; a WebDAV one says so.
    auto asking = transport_.options();
    const HttpResponse answer = co_await asking;
    if (answer.headers.contains("dav")) co_return true;
    // A missing "dav" header is not yet a no. Any answer but 207 throws out of this await and ends
    // as false below.
    auto probing = transport_.propfindBase();
    co_await probing;
    co_return true;
  } catch (...) {
    error = std::current_exception();
  }
  std::string text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = "unknown error";
  }
  commonPrint().log("dav ping error " + text, LogLevel::warning);
  co_return false;
}

Task<void> DAVClient::upload(QString localPath) {
  // The folder comes first, since a PUT into a missing one is answered with 409.
  auto making = transport_.mkcol();
  co_await making;
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + localPath.toStdString());
  QByteArray bytes = file.readAll();
  file.close();
  // The old backup is replaced only by a whole new one: a cut upload leaves
  // it as it was.
  auto putting = transport_.put(uploadFile(), std::move(bytes));
  co_await putting;
  // co_await is not allowed inside a catch block, so the failure is kept and the clean-up request
  // runs after it.
  std::exception_ptr moveFailure;
  try {
    auto moving = transport_.move(uploadFile(), backupFile());
    co_await moving;
  } catch (const TaskCancelled&) {
    throw;
  } catch (...) {
    moveFailure = std::current_exception();
  }
  if (!moveFailure) co_return;
  try {
    auto removing = transport_.remove(uploadFile());
    co_await removing;
  } catch (const TaskCancelled&) {
    throw;
  } catch (...) {
    // The first failure is the one to report.
  }
  std::rethrow_exception(moveFailure);
}

Task<void> DAVClient::download(QString localPath) {
  // The whole body is in memory before the local file is touched, so a failed transfer leaves that
  // file alone.
  auto getting = transport_.get(backupFile());
  QByteArray bytes = co_await getting;
  auto writing = safeWriteAsBytes(localPath.toStdString(), bytes.toStdString());
  co_await writing;
}

}  // namespace quorvex
