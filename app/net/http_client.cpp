/*
 * Sends HTTP requests and turns each into a response or an exception. HttpClient::send checks the
 * URL and walks the redirect chain; sendOnce does one hop through Qt's network manager or passes
 * it to sendStrict, which writes HTTP/1.1 to a socket of its own. Both keep a hop's body, timers
 * and stop reason in an exchange object, which the event loop's callbacks share without locks and
 * which completes the awaited task. Bodies are unpacked here, within the size cap.
 */
#include "app/net/http_client.h"

#include "app/net/http_reply_reader.h"

#include "app/common/file_helpers.h"

#include <QRegularExpression>

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QSslSocket>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>

namespace quorvex {

// ---- headers ----

HttpHeaders::HttpHeaders(std::initializer_list<std::pair<QByteArray, QByteArray>> init) {
  for (const auto& [n, v] : init) add(n, v);
}

// Replaces every entry of that name, whereas add keeps earlier ones, as headers that may repeat
// need.
void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
  remove(name);
  add(name, value);
}

void HttpHeaders::add(const QByteArray& name, const QByteArray& value) {
  // Names are stored in lower case and the lookups lower what they are given, so case never
  // matters; entries stay in the order they were added.
  entries_.emplace_back(name.toLower(), value);
}

void HttpHeaders::remove(const QByteArray& name) {
  const QByteArray key = name.toLower();
  std::erase_if(entries_, [&](const auto& e) { return e.first == key; });
}

// Gives the first entry only; a header that may repeat, such as www-authenticate, has to be read
// with values.
std::optional<QByteArray> HttpHeaders::value(const QByteArray& name) const {
  const QByteArray key = name.toLower();
  for (const auto& e : entries_)
    if (e.first == key) return e.second;
  return std::nullopt;
}

std::vector<QByteArray> HttpHeaders::values(const QByteArray& name) const {
  const QByteArray key = name.toLower();
  std::vector<QByteArray> out;
  for (const auto& e : entries_)
    if (e.first == key) out.push_back(e.second);
  return out;
}

// ---- failure ----

HttpFailure::HttpFailure(HttpFailureKind kind, std::string message, TransportError transport,
                         std::string transportText, std::optional<HttpResponse> response)
    : std::runtime_error(std::move(message)),
      kind_(kind),
      transport_(transport),
      transportText_(std::move(transportText)),
      response_(std::move(response)) {}

std::string HttpFailure::failureKindName() const {
  switch (kind_) {
    case HttpFailureKind::connectionTimeout: return "connectionTimeout";
    case HttpFailureKind::sendTimeout: return "sendTimeout";
    case HttpFailureKind::receiveTimeout: return "receiveTimeout";
    case HttpFailureKind::badCertificate: return "badCertificate";
    case HttpFailureKind::badResponse: return "badResponse";
    case HttpFailureKind::cancel: return "cancel";
    case HttpFailureKind::connectionError: return "connectionError";
    case HttpFailureKind::unknown: return "unknown";
  }
  return "unknown";
}

// A failure can carry no response at all, and a status of 0 means that none was received, so only
// positive codes are passed on.
std::optional<int> HttpFailure::responseStatusCode() const {
  if (response_ && response_->statusCode > 0) return response_->statusCode;
  return std::nullopt;
}

// ---- cancellation ----

struct CancelToken::State {
  std::atomic<bool> cancelled{false};  // also read by workers
  // Ids start at 1, which leaves 0 free to mean that no listener is registered.
  int next = 1;
  std::map<int, std::function<void()>> listeners;
};

// The state is shared between copies of a token, so a copy captured by a callback cancels the
// original as well; this is also why cancel can be const.
CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

// Runs the listeners once. The flag is set and the list moved out before the first call, because a
// listener may call forget or onCancel on this same token, and changing the map during the loop
// would invalidate it.
void CancelToken::cancel() const {
  if (state_->cancelled) return;
  state_->cancelled = true;
  auto listeners = std::move(state_->listeners);
  state_->listeners.clear();
  for (auto& [id, f] : listeners) f();
}

bool CancelToken::isCancelled() const { return state_->cancelled; }

// On a token already cancelled the listener runs at once, inside this call, so the caller's state
// must be ready for it. The 0 returned then matches no entry, and forget ignores it.
int CancelToken::onCancel(std::function<void()> f) const {
  if (state_->cancelled) {
    f();
    return 0;
  }
  const int id = state_->next++;
  state_->listeners.emplace(id, std::move(f));
  return id;
}

void CancelToken::forget(int handle) const { state_->listeners.erase(handle); }

// ---- proxies ----

QNetworkProxy proxyFromDirective(const std::string& directive) {
  // Reads "PROXY user:password@host:port", with the account optional. Anything it cannot read,
  // "DIRECT" included, means a direct connection, not an error.
  const QString text = QString::fromStdString(directive).trimmed();
  if (!text.startsWith(QLatin1String("PROXY "))) return QNetworkProxy(QNetworkProxy::NoProxy);
  QString rest = text.mid(6).trimmed();
  QString user, password;
  // The last "@" ends the account and the first ":" inside it ends the user name, so a password
  // may hold both characters: "u:p@x:y@host:8080" gives user "u", password "p@x:y" and host
  // "host".
  const auto at = rest.lastIndexOf(u'@');
  if (at >= 0) {
    const QString cred = rest.left(at);
    rest = rest.mid(at + 1);
    const auto colon = cred.indexOf(u':');
    user = colon >= 0 ? cred.left(colon) : cred;
    password = colon >= 0 ? cred.mid(colon + 1) : QString();
  }
  const auto colon = rest.lastIndexOf(u':');
  // 0 or less means no port or no host. The last colon is taken, so colons inside the host stay
  // part of it.
  if (colon <= 0) return QNetworkProxy(QNetworkProxy::NoProxy);
  bool ok = false;
  const int port = rest.mid(colon + 1).toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(QNetworkProxy::HttpProxy, rest.left(colon), static_cast<quint16>(port), user, password);
}

namespace {

// Lets Qt ask the configured chooser for each URL. It points into the client's own config_, so
// that object must stay where it is for as long as the manager, which owns this factory, exists.
class ChooserFactory final : public QNetworkProxyFactory {
 public:
  explicit ChooserFactory(HttpClientConfig* config) : config_(config) {}
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    if (!config_->proxy) return {QNetworkProxy(QNetworkProxy::NoProxy)};
    return {proxyFromDirective(config_->proxy(query.url()))};
  }

 private:
  HttpClientConfig* config_;
};

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors below HTTP that end a reply early (statuses map to 2xx..4xx codes
// above these, and a cancel is handled by its own stop).
bool endedByTransport(QNetworkReply::NetworkError e) {
  if (e == QNetworkReply::NoError || e == QNetworkReply::OperationCanceledError) return false;
  // Qt numbers its network errors from 1 to 99 and its proxy errors up to 199; content errors such
  // as 404 begin at 201 and come with a complete reply.
  return (e > 0 && e < 200) || e == QNetworkReply::ProtocolFailure || e == QNetworkReply::UnknownNetworkError;
}

// "the connection closed after N of M bytes" when the body came short of what
// the head announced, or the transfer ended in a network error.
std::optional<std::string> cutShort(const QNetworkReply& r, qint64 received, int status) {
  // These replies have no body, yet may announce the length that a full answer would have had, so
  // their content-length must not be compared.
  const bool bodiless = (status >= 100 && status < 200) || status == 204 || status == 304 ||
                        r.operation() == QNetworkAccessManager::HeadOperation;
  std::optional<qint64> announced;
  // A length counts the coded bytes, which is what `received` counts.
  if (!bodiless && r.hasRawHeader("content-length")) {
    bool ok = false;
    const qint64 n = r.rawHeader("content-length").trimmed().toLongLong(&ok);
    if (ok && n >= 0) announced = n;
  }
  // A matching length settles it, whatever error Qt reports. With 1000 announced and 600 received
  // the text says "600 of 1000 bytes"; without a length only a transport error counts as a cut.
  if (announced && *announced == received) return std::nullopt;
  if (!announced && !endedByTransport(r.error())) return std::nullopt;
  std::string text = "the connection closed after " + std::to_string(received);
  text += announced ? " of " + std::to_string(*announced) + " bytes" : " bytes";
  return text;
}

// One MiB of unread data per reply or socket; beyond that Qt stops reading until the buffer is
// emptied, which holds the server back.
constexpr qint64 kReadAhead = 1024 * 1024;

// The body's content coding, undone here as the bytes arrive so that a cap
// counts what the body unpacks to (a small body can unpack to gigabytes).
// Qt would unpack it too, but in whole bursts past any cap of ours.
class BodyDecoder {
 public:
  enum class Step { more, stop, damaged };
  using Sink = std::function<bool(const char*, qsizetype)>;  // false: stop

  // Chooses zlib's window setting: adding 16 makes it expect a gzip wrapper, while 0 stands here
  // for "deflate, form not yet known" and is settled by the first two bytes in feed.
  static std::unique_ptr<BodyDecoder> forCoding(const QByteArray& header) {
    const QByteArray coding = header.trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip") return std::unique_ptr<BodyDecoder>(new BodyDecoder(16 + MAX_WBITS));
    if (coding == "deflate") return std::unique_ptr<BodyDecoder>(new BodyDecoder(0));
    return nullptr;  // identity, or a coding that was not asked for: passed on as it came
  }
  // inflateEnd may only follow a successful inflateInit2. Copying is ruled out because zlib's
  // inner state belongs to this one z_stream.
  ~BodyDecoder() {
    if (started_) inflateEnd(&zs_);
  }
  BodyDecoder(const BodyDecoder&) = delete;
  BodyDecoder& operator=(const BodyDecoder&) = delete;

  Step feed(const char* data, qsizetype size, const Sink& sink) {
    if (size <= 0) return Step::more;
    if (!started_) {
      // Bytes wait here until the stream is set up, because the first chunk of a deflate body may
      // be a single byte and the test below needs two.
      pending_.append(data, size);
      // "deflate" is a zlib stream, though some servers send it bare.
      if (windowBits_ == 0 && pending_.size() < 2) return Step::more;
      if (windowBits_ == 0) {
        const auto b0 = static_cast<unsigned char>(pending_[0]), b1 = static_cast<unsigned char>(pending_[1]);
        // A zlib header has 8 in the low four bits of its first byte, and both bytes as one number
        // divide by 31: 0x78 0x9C is 30876 = 31 * 996. Otherwise the negative setting tells zlib
        // to expect no header.
        windowBits_ = (b0 & 0x0F) == 8 && (b0 * 256 + b1) % 31 == 0 ? MAX_WBITS : -MAX_WBITS;
      }
      if (inflateInit2(&zs_, windowBits_) != Z_OK) return Step::damaged;
      started_ = true;
      // Moved to a local that lives through the call, since next_in points straight into it. From
      // here on complete() depends on ended_ alone.
      const QByteArray first = std::move(pending_);
      return inflateSome(first.constData(), first.size(), sink);
    }
    return inflateSome(data, size, sink);
  }
  // True when the stream reached its end (or nothing came at all).
  bool complete() const { return ended_ || (!started_ && pending_.isEmpty()); }

 private:
  explicit BodyDecoder(int windowBits) : windowBits_(windowBits) {}

  // Unpacks into one fixed buffer and offers each filling to the sink, so a body that expands
  // hugely can be stopped after at most 64 KiB more than the sink wanted.
  Step inflateSome(const char* data, qsizetype size, const Sink& sink) {
    zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs_.avail_in = static_cast<uInt>(size);
    while (zs_.avail_in > 0) {
      if (ended_) {
        // Another gzip member after the first; anything else after the end is damage.
        if (windowBits_ != 16 + MAX_WBITS || inflateReset(&zs_) != Z_OK) return Step::damaged;
        ended_ = false;
      }
      zs_.next_out = reinterpret_cast<Bytef*>(out_);
      zs_.avail_out = sizeof out_;
      const int rc = inflate(&zs_, Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible with the present input or room, so it
      // is not damage.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Step::damaged;
      const auto produced = static_cast<qsizetype>(sizeof out_ - zs_.avail_out);
      if (produced > 0 && !sink(out_, produced)) return Step::stop;
      if (rc == Z_STREAM_END) ended_ = true;
      // Without output and without progress another round would do the same again; the loop ends
      // and waits for the next chunk.
      if (rc == Z_BUF_ERROR && produced == 0) break;
    }
    return Step::more;
  }

  int windowBits_;
  bool started_ = false;
  bool ended_ = false;
  QByteArray pending_;
  z_stream zs_{};
  char out_[64 * 1024];
};

// QUrl gives -1 when no port is written, so the scheme's default is filled in: 443 for https, 80
// otherwise.
int effectivePort(const QUrl& u) {
  if (u.port() >= 0) return u.port();
  return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

}  // namespace

// Comparing effective ports makes an https URL without a port equal to one that writes 443. send
// drops credentials by this test, so a mere change from http to https counts as another origin.
bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effectivePort(a) == effectivePort(b);
}

// ---- client ----

HttpClient::HttpClient(HttpClientConfig config)
    : config_(std::move(config)), manager_(std::make_unique<QNetworkAccessManager>()) {
  // The manager takes ownership of the factory. Redirects are left to send, which checks each new
  // address, and without a cookie jar no cookies are carried from one request to another.
  manager_->setProxyFactory(new ChooserFactory(&config_));
  manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  manager_->setCookieJar(nullptr);
}

HttpClient::~HttpClient() { endStrictExchanges(); }

// Ends all running work while the event loop still exists. The manager's absence afterwards is
// what makes sendOnce refuse new requests.
void HttpClient::shutDown() {
  endStrictExchanges();
  if (!manager_) return;
  manager_.reset();
  // The replies it deleted hand their last clean-up over as deferred deletes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// State of one hop on Qt's path, shared by the reply's callbacks. `stop` records why this code
// ended the transfer, as Qt itself knows only that it was aborted.
struct HttpClient::Exchange {
  enum class Stop { none, cancelled, connectTimeout, idleTimeout, totalTimeout, tooLarge, notWritten };
  Completer<HttpResponse> done;
  QNetworkReply* reply = nullptr;
  Stop stop = Stop::none;
  bool certificateRefused = false;
  bool connected = false;
  bool uploading = true;
  // The body in the pieces it came in, joined once at the end: growing one
  // array would copy it over and over, and briefly hold it twice.
  std::vector<QByteArray> pieces;
  qint64 received = 0;     // body bytes, unpacked
  qint64 rawReceived = 0;  // as they came over the wire
  std::unique_ptr<BodyDecoder> decoder;
  bool damaged = false;
  std::unique_ptr<QFile> file;
  bool toFile = false;
  bool decided = false;
  std::vector<Scheduler::TimerId> timers;
  Scheduler::TimerId idleTimer = 0;
  int cancelHandle = 0;

  void abortWith(Stop why) {
    // The first reason wins. It has to be stored before abort(), because abort() emits finished
    // within the call and the handler there reads it.
    if (stop != Stop::none || !reply) return;
    stop = why;
    reply->abort();
  }

  // The file refused bytes (a full disk): the system's reason, kept for the failure.
  int writeErrno = 0;
  bool writeToFile(const char* data, qsizetype size) {
    errno = 0;
    // A short write counts as failure as well. errno was cleared before, so a value found now
    // comes from this write; EIO stands in when the system gave none.
    if (file->write(data, size) == size) return true;
    writeErrno = errno != 0 ? errno : EIO;
    abortWith(Stop::notWritten);
    return false;
  }

  // A body that came as one piece is returned without copying. Otherwise the full size is reserved
  // once and each piece is released as soon as it has been appended, so that large bodies are not
  // held twice.
  QByteArray joinedBody() {
    if (pieces.size() == 1) return std::exchange(pieces, {}).front();
    QByteArray out;
    out.reserve(received);
    for (auto& piece : pieces) {
      out.append(piece);
      piece = QByteArray();
    }
    pieces.clear();
    return out;
  }

  // Keeps a chunk of the body (unpacked) in memory or the file; stops the
  // transfer once either count passes the cap.
  void take(const QByteArray& chunk, const HttpRequest& req) {
    if (chunk.isEmpty() || stop != Stop::none || damaged) return;
    rawReceived += chunk.size();
    // Both counts are held against the cap: with a cap of 1000, 300 bytes on the wire that unpack
    // to 1200 are stopped by the unpacked count in `keep`.
    if (req.maxBodyBytes && rawReceived > *req.maxBodyBytes) return abortWith(Stop::tooLarge);
    const auto keep = [&](const char* data, qsizetype size) {
      received += size;
      if (req.maxBodyBytes && received > *req.maxBodyBytes) {
        // What was read is of no use now: give it back at once.
        pieces.clear();
        abortWith(Stop::tooLarge);
        return false;
      }
      if (toFile) {
        if (!writeToFile(data, size)) return false;
      } else {
        pieces.emplace_back(data, size);
      }
      return true;
    };
    if (!decoder) {
      // Kept as it is: shares the chunk's storage.
      received += chunk.size();
      if (req.maxBodyBytes && received > *req.maxBodyBytes) {
        pieces.clear();
        return abortWith(Stop::tooLarge);
      }
      if (!toFile) {
        pieces.push_back(chunk);
        return;
      }
      writeToFile(chunk.constData(), chunk.size());
      return;
    }
    if (decoder->feed(chunk.constData(), chunk.size(), keep) == BodyDecoder::Step::damaged) {
      // Set before abort(), since the finished handler runs inside that call. `stop` stays at none
      // here, so this flag alone tells the handler that the body was damaged.
      damaged = true;
      pieces.clear();
      if (reply) reply->abort();
    }
  }
};

// Not a coroutine: it sets up the reply and its callbacks, then returns the task that the finished
// handler completes. Its own exceptions are therefore thrown at the call, before there is a task
// to await.
Task<HttpResponse> HttpClient::sendOnce(std::shared_ptr<HttpRequest> req, QUrl url, HttpHeaders headers,
                                        QByteArray method, QByteArray body) {
  using Stop = Exchange::Stop;
  auto ex = std::make_shared<Exchange>();
  auto result = ex->done.task();

  QNetworkRequest qr(url);
  qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  HttpHeaders merged = config_.baseHeaders;
  // The request's headers replace the client's defaults of the same name. All such names are
  // removed before any is added; in a single loop a repeated request header would erase its own
  // earlier value.
  for (const auto& [n, v] : headers.entries()) merged.remove(n);
  for (const auto& [n, v] : headers.entries()) merged.add(n, v);
  if (!merged.contains("user-agent") && config_.userAgent) merged.set("user-agent", config_.userAgent());
  // Asked for here, so Qt hands the body over as it came and it is unpacked
  // below, within the cap.
  if (!merged.contains("accept-encoding")) merged.set("accept-encoding", "gzip, deflate");
  // setRawHeader keeps one value per name, so repeated headers are joined into one comma-separated
  // value first.
  std::map<QByteArray, QByteArray> joined;
  for (const auto& [n, v] : merged.entries()) {
    auto& slot = joined[n];
    slot = slot.isEmpty() ? v : slot + ", " + v;
  }
  for (const auto& [n, v] : joined) qr.setRawHeader(n, v);

  if (!manager_) throw HttpFailure(HttpFailureKind::cancel, "The app is closing: " + redactedUrl(url.toString().toStdString()));
  // The strict path handles only bodiless GET and HEAD kept in memory; other requests go through
  // Qt even when strictFraming is set.
  if (req->strictFraming && req->saveToFile.isEmpty() && body.isEmpty() && (method == "GET" || method == "HEAD"))
    return sendStrict(req, url, {joined.begin(), joined.end()}, method);
  if (!manager_) throw HttpFailure(HttpFailureKind::cancel, "The app is closing: " + redactedUrl(url.toString().toStdString()));
  if (method == "GET" && body.isEmpty()) {
    ex->reply = manager_->get(qr);
  } else if (method == "HEAD") {
    ex->reply = manager_->head(qr);
  } else {
    // Takes the remaining methods, and also a GET that has a body.
    ex->reply = manager_->sendCustomRequest(qr, method, body);
  }
  QNetworkReply* reply = ex->reply;
  // Qt's network thread reads ahead without bound unless the reply's buffer
  // is bounded: a reply that never ends would fill memory before a cap could
  // be checked here.
  reply->setReadBufferSize(kReadAhead);
  // Shared-owned, no scope holder: Qt's reply callbacks check that the exchange still exists.
  std::weak_ptr<Exchange> weak = ex;

  // Called by whatever first shows that the connection works: the finished TLS handshake, upload
  // bytes sent, the head or body data. Over plain http the connect timeout therefore lasts until
  // one of the latter three.
  auto endConnectPhase = [weak] {
    auto e = weak.lock();
    if (!e || e->connected) return;
    e->connected = true;
    if (!e->timers.empty() && e->timers.front() != 0) {
      scheduler().cancelTimer(e->timers.front());
      // Zero marks the slot as empty, so the finished handler does not cancel the timer a second
      // time.
      e->timers.front() = 0;
    }
  };
  // Each sign of progress replaces the idle timer with a new one, so the limit applies to a pause
  // and not to the length of the whole transfer.
  auto rearmIdle = [weak, req] {
    auto e = weak.lock();
    if (!e || !req->idleTimeout) return;
    if (e->idleTimer) scheduler().cancelTimer(e->idleTimer);
    e->idleTimer = scheduler().startTimer(*req->idleTimeout, [weak] {
      if (auto x = weak.lock()) x->abortWith(Stop::idleTimeout);
    });
  };

  // Slot 0 is always the connect timer (0 when there is none).
  ex->timers.push_back(req->connectTimeout ? scheduler().startTimer(*req->connectTimeout,
                                                                    [weak] {
                                                                      if (auto e = weak.lock())
                                                                        e->abortWith(Stop::connectTimeout);
                                                                    })
                                           : 0);
  rearmIdle();

  // Qt wants the decision while this signal runs: the handshake goes on only if ignoreSslErrors is
  // called before the handler returns. The first error that names a certificate supplies the one
  // to ask about.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, weak, url](const QList<QSslError>& errors) {
    auto e = weak.lock();
    if (!e) return;
    QSslCertificate cert;
    for (const auto& err : errors)
      if (!err.certificate().isNull()) {
        cert = err.certificate();
        break;
      }
    const bool allow = config_.allowBadCertificate && config_.allowBadCertificate(cert, url.host(), effectivePort(url));
    if (allow) {
      e->reply->ignoreSslErrors();
    } else {
      // The handshake now fails with a general TLS error; this flag lets the finished handler
      // report it as a refused certificate.
      e->certificateRefused = true;
    }
  });
  QObject::connect(reply, &QNetworkReply::encrypted, reply, endConnectPhase);
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [weak, endConnectPhase, rearmIdle](qint64 sent, qint64) {
    if (sent > 0) endConnectPhase();
    rearmIdle();
    (void)weak;
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, endConnectPhase] {
    endConnectPhase();
    // Once the head is there, an idle timeout is reported as a receive timeout instead of a send
    // timeout.
    if (auto e = weak.lock()) e->uploading = false;
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [req, rearmIdle](qint64 got, qint64 total) {
    rearmIdle();
    if (req->onProgress) req->onProgress(got, total);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, req, endConnectPhase] {
    endConnectPhase();
    auto e = weak.lock();
    if (!e || e->stop != Stop::none) return;
    e->uploading = false;
    if (!e->decided) {
      // Coding and destination are settled once, with the first body data, when status and headers
      // are known. Later chunks must all go the same way.
      e->decided = true;
      const int status = e->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      e->decoder = BodyDecoder::forCoding(e->reply->rawHeader("content-encoding"));
      // Only a success goes to the file: the page sent with a 404 is kept in memory, and a file
      // already at that path is not truncated for it.
      if (!req->saveToFile.isEmpty() && status >= 200 && status < 300) {
        e->file = std::make_unique<QFile>(req->saveToFile);
        errno = 0;
        if (!e->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
          e->writeErrno = errno != 0 ? errno : EIO;
          e->file.reset();
          e->abortWith(Stop::notWritten);
          return;
        }
        e->toFile = true;
      }
    }
    e->take(e->reply->readAll(), *req);
  });

  if (req->cancel) {
    ex->cancelHandle = req->cancel->onCancel([weak] {
      if (auto e = weak.lock()) e->abortWith(Stop::cancelled);
    });
  }

  // The one callback that holds the exchange strongly, which keeps it alive until the reply is
  // deleted; the others hold it weakly. It puts timers and listener away first, then completes the
  // task.
  QObject::connect(reply, &QNetworkReply::finished, reply, [ex, req, url] {
    for (auto t : ex->timers)
      if (t) scheduler().cancelTimer(t);
    if (ex->idleTimer) scheduler().cancelTimer(ex->idleTimer);
    if (req->cancel && ex->cancelHandle) req->cancel->forget(ex->cancelHandle);
    QNetworkReply* r = ex->reply;
    ex->reply = nullptr;
    // The handler runs inside the reply's own signal, so deletion has to wait for the event loop;
    // `r` stays usable for the rest of this function.
    r->deleteLater();
    // Data that arrived with the end of the reply.
    if (ex->stop == Stop::none && r->bytesAvailable() > 0) ex->take(r->readAll(), *req);
    // Closing writes what is buffered: a full disk may show only here.
    errno = 0;
    if (ex->file) ex->file->close();
    const bool fileFailed = ex->file && ex->file->error() != QFileDevice::NoError;
    if (fileFailed && ex->writeErrno == 0) ex->writeErrno = errno != 0 ? errno : EIO;
    auto fail = [&](HttpFailure f) { ex->done.completeError(std::make_exception_ptr(std::move(f))); };
    const std::string where = redactedUrl(url.toString().toStdString());
    // The recorded reason comes before Qt's error, since an abort leaves the same "cancelled"
    // error whatever caused it.
    switch (ex->stop) {
      case Stop::cancelled:
        return fail(HttpFailure(HttpFailureKind::cancel, "The request was cancelled: " + where));
      case Stop::connectTimeout:
        return fail(HttpFailure(HttpFailureKind::connectionTimeout, "Connecting timed out: " + where));
      case Stop::idleTimeout:
        return fail(HttpFailure(ex->uploading ? HttpFailureKind::sendTimeout : HttpFailureKind::receiveTimeout,
                                "Transfer timed out: " + where));
      case Stop::totalTimeout:
        return fail(HttpFailure(HttpFailureKind::receiveTimeout, "Receiving timed out: " + where));
      case Stop::tooLarge:
        ex->pieces.clear();
        // What reached the disk is only the beginning of a body, so it must not be left to pass
        // for a download.
        if (ex->toFile) QFile::remove(req->saveToFile);
        return fail(HttpFailure(HttpFailureKind::connectionError, "Response body too large: " + where,
                                TransportError::socket));
      case Stop::notWritten:
        // A file failure, not the network's: the user is told what the system said (a full disk).
        QFile::remove(req->saveToFile);
        ex->done.completeError(std::make_exception_ptr(
            FileSystemException("Cannot write the download", req->saveToFile.toStdString(), ex->writeErrno)));
        return;
      case Stop::none: break;
    }
    if (ex->damaged)
      return fail(HttpFailure(HttpFailureKind::connectionError, "The compressed body is damaged: " + where,
                              TransportError::protocol, "the compressed body is damaged"));
    if (fileFailed) {
      QFile::remove(req->saveToFile);
      ex->done.completeError(std::make_exception_ptr(
          FileSystemException("Cannot write the download", req->saveToFile.toStdString(), ex->writeErrno)));
      return;
    }
    // A status means that the server answered. Qt reports a 404 as an error too, but here it
    // becomes a response, and send decides whether it is acceptable.
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
      // A head arrived, but a body cut short is no answer: a truncated
      // profile or backup would otherwise pass for a whole one.
      if (auto cut = cutShort(*r, ex->rawReceived, status.toInt()))
        return fail(HttpFailure(HttpFailureKind::connectionError, *cut + ": " + where, TransportError::cut, *cut));
      // Catches a cut that the length check cannot see, as with a chunked body: the bytes simply
      // stop before the packed stream reaches its end mark.
      if (ex->decoder && !ex->decoder->complete()) {
        const std::string cut = "the connection closed before the compressed body ended";
        return fail(HttpFailure(HttpFailureKind::connectionError, cut + ": " + where, TransportError::cut, cut));
      }
      HttpResponse resp;
      resp.statusCode = status.toInt();
      resp.statusText = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
      resp.url = url;
      // The headers are passed on as received: content-encoding and content-length still describe
      // the packed body although `body` is unpacked.
      for (const auto& [n, v] : r->rawHeaderPairs()) resp.headers.add(n, v);
      // With a saved file the body stays unset, so a caller can tell that case from an empty body.
      if (!ex->toFile) resp.body = ex->joinedBody();
      ex->done.complete(std::move(resp));
      return;
    }
    const std::string text = r->errorString().toStdString();
    // Lost after the exchange had begun (a write that failed mid-upload
    // reads as an unknown error): not a server that could not be reached.
    if (ex->connected && (r->error() == QNetworkReply::RemoteHostClosedError ||
                          r->error() == QNetworkReply::TemporaryNetworkFailureError ||
                          r->error() == QNetworkReply::UnknownNetworkError ||
                          r->error() == QNetworkReply::ProxyConnectionClosedError)) {
      const std::string cut = "the connection closed during the transfer (" + text + ")";
      return fail(HttpFailure(HttpFailureKind::connectionError, cut + ": " + where, TransportError::cut, cut));
    }
    // Reached only without a status and, for the errors tested above, before the connection was in
    // use. The kind drives what callers do; the transport value and text say more closely what
    // failed.
    switch (r->error()) {
      case QNetworkReply::HostNotFoundError:
        return fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::hostLookup,
                                "Failed host lookup: '" + url.host().toStdString() + "'"));
      case QNetworkReply::TimeoutError:
      case QNetworkReply::ProxyTimeoutError:
        return fail(HttpFailure(HttpFailureKind::connectionTimeout, text, TransportError::timeout, text));
      case QNetworkReply::SslHandshakeFailedError:
        // The same Qt error covers a certificate turned down by the callback and any other failed
        // handshake; the flag separates them.
        if (ex->certificateRefused) return fail(HttpFailure(HttpFailureKind::badCertificate, text, TransportError::tls, text));
        return fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::tls, text));
      case QNetworkReply::ConnectionRefusedError:
      case QNetworkReply::RemoteHostClosedError:
      case QNetworkReply::TemporaryNetworkFailureError:
      case QNetworkReply::NetworkSessionFailedError:
      case QNetworkReply::BackgroundRequestNotAllowedError:
      case QNetworkReply::UnknownNetworkError:
      case QNetworkReply::ProxyConnectionRefusedError:
      case QNetworkReply::ProxyConnectionClosedError:
      case QNetworkReply::ProxyNotFoundError:
      case QNetworkReply::UnknownProxyError:
        return fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::socket, text));
      case QNetworkReply::ProtocolUnknownError:
      case QNetworkReply::ProtocolInvalidOperationError:
      case QNetworkReply::ProtocolFailure:
      case QNetworkReply::UnknownServerError:
        return fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::protocol, text));
      case QNetworkReply::OperationCanceledError:
        return fail(HttpFailure(HttpFailureKind::cancel, text));
      default:
        return fail(HttpFailure(HttpFailureKind::unknown, text));
    }
  });
  return result;
}

// State of one hop on the strict path. Here the socket's bytes go through HttpReplyReader, and
// settle turns the reader's state into the result. `finished` makes sure that the task is
// completed once.
struct HttpClient::StrictExchange {
  enum class Stop { none, cancelled, connectTimeout, idleTimeout, tooLarge };
  explicit StrictExchange(bool bodiless) : reader(bodiless) {}

  Completer<HttpResponse> done;
  std::shared_ptr<HttpRequest> req;
  QUrl url;
  std::unique_ptr<QSslSocket> socket;
  HttpReplyReader reader;
  Stop stop = Stop::none;
  bool finished = false;
  bool sent = false;
  bool answered = false;
  bool certificateRefused = false;
  bool decided = false;
  bool damaged = false;
  std::unique_ptr<BodyDecoder> decoder;
  std::vector<QByteArray> pieces;
  qint64 received = 0;
  qint64 rawReceived = 0;
  Scheduler::TimerId connectTimer = 0;
  Scheduler::TimerId idleTimer = 0;
  int cancelHandle = 0;

  // Ends the exchange once: timers off, and the connection closed now.
  // `deleteNow`: not called from one of the socket's own signals.
  bool end(bool deleteNow = false) {
    // Answers true to the first caller alone; fail and settle complete the task only on that.
    if (finished) return false;
    finished = true;
    if (connectTimer) scheduler().cancelTimer(connectTimer);
    if (idleTimer) scheduler().cancelTimer(idleTimer);
    if (req->cancel && cancelHandle) req->cancel->forget(cancelHandle);
    if (socket) {
      QSslSocket* s = socket.release();
      // Signals are cut before abort(), which would otherwise emit `disconnected` and re-enter.
      // This also drops the `destroyed` connection that keeps the exchange alive, so whoever calls
      // end() must hold a shared_ptr of its own, as the callbacks do by locking.
      s->disconnect();
      s->abort();
      if (deleteNow) {
        delete s;
      } else {
        s->deleteLater();
      }
    }
    return true;
  }

  void fail(HttpFailure f, bool deleteNow = false) {
    if (end(deleteNow)) done.completeError(std::make_exception_ptr(std::move(f)));
  }

  // Body bytes as the reader hands them over, unpacked and capped as in Qt's path.
  void take(const char* data, qsizetype size) {
    if (damaged || stop != Stop::none) return;
    // The coding is looked up with the first body bytes, when the reader has the headers complete.
    if (!decided) {
      decided = true;
      decoder = BodyDecoder::forCoding(reader.headers().value("content-encoding").value_or(QByteArray()));
    }
    const auto cap = req->maxBodyBytes;
    rawReceived += size;
    if (cap && rawReceived > *cap) {
      // Only marked here, because this runs inside reader.feed on the socket's data; readSome
      // calls settle right after, and that ends the exchange.
      stop = Stop::tooLarge;
      pieces.clear();
      return;
    }
    if (!decoder) {
      received += size;
      if (cap && received > *cap) {
        stop = Stop::tooLarge;
        pieces.clear();
        return;
      }
      pieces.emplace_back(data, size);
      return;
    }
    const auto keep = [&](const char* d, qsizetype n) {
      received += n;
      if (cap && received > *cap) {
        stop = Stop::tooLarge;
        pieces.clear();
        return false;
      }
      pieces.emplace_back(d, n);
      return true;
    };
    if (decoder->feed(data, size, keep) == BodyDecoder::Step::damaged) {
      damaged = true;
      pieces.clear();
    }
  }

  // Fails or answers once the reply is over, broken or stopped.
  void settle() {
    if (finished) return;
    const std::string where = redactedUrl(url.toString().toStdString());
    switch (stop) {
      case Stop::cancelled: return fail(HttpFailure(HttpFailureKind::cancel, "The request was cancelled: " + where));
      case Stop::connectTimeout:
        return fail(HttpFailure(HttpFailureKind::connectionTimeout, "Connecting timed out: " + where));
      case Stop::idleTimeout:
        // Before the request is written a pause counts as a send timeout, afterwards as a receive
        // timeout.
        return fail(HttpFailure(answered || sent ? HttpFailureKind::receiveTimeout : HttpFailureKind::sendTimeout,
                                "Transfer timed out: " + where));
      case Stop::tooLarge:
        return fail(HttpFailure(HttpFailureKind::connectionError, "Response body too large: " + where,
                                TransportError::socket));
      case Stop::none: break;
    }
    if (damaged)
      return fail(HttpFailure(HttpFailureKind::connectionError, "The compressed body is damaged: " + where,
                              TransportError::protocol, "the compressed body is damaged"));
    if (reader.state() == HttpReplyReader::State::broken) {
      // A body whose framing broke is a transfer cut short; a head that is no head, a protocol failure.
      const bool inBody = reader.cut() || reader.status() != 0;
      return fail(HttpFailure(HttpFailureKind::connectionError, reader.reason() + ": " + where,
                              inBody ? TransportError::cut : TransportError::protocol, reader.reason()));
    }
    if (reader.state() != HttpReplyReader::State::done) return;
    // The framing may be complete while the packed stream inside it is not, so a reply the reader
    // calls done can still be short.
    if (decoder && !decoder->complete()) {
      const std::string cut = "the connection closed before the compressed body ended";
      return fail(HttpFailure(HttpFailureKind::connectionError, cut + ": " + where, TransportError::cut, cut));
    }
    HttpResponse resp;
    resp.statusCode = reader.status();
    resp.statusText = reader.statusText();
    resp.url = url;
    resp.headers = reader.headers();
    QByteArray body;
    body.reserve(received);
    for (auto& piece : pieces) body.append(std::exchange(piece, QByteArray()));
    pieces.clear();
    resp.body = std::move(body);
    // The socket is closed before the task completes, so code resumed by the result finds no live
    // exchange behind it.
    if (end()) done.complete(std::move(resp));
  }

  void abortWith(Stop why) {
    // Unlike on Qt's path no finished signal follows, so the stop is settled at once.
    if (finished || stop != Stop::none) return;
    stop = why;
    settle();
  }
};

void HttpClient::endStrictExchanges() {
  // The list is taken out before the loop, so anything that a failing exchange sets off cannot
  // change the vector being walked. `true` deletes each socket now, which is allowed as this is
  // not one of its signals.
  for (auto& weak : std::exchange(strictExchanges_, {}))
    if (auto e = weak.lock())
      e->fail(HttpFailure(HttpFailureKind::cancel, "The app is closing: " + redactedUrl(e->url.toString().toStdString())),
              true);
}

Task<HttpResponse> HttpClient::sendStrict(std::shared_ptr<HttpRequest> req, QUrl url,
                                          std::vector<std::pair<QByteArray, QByteArray>> headers, QByteArray method) {
  using Stop = StrictExchange::Stop;
  auto ex = std::make_shared<StrictExchange>(method == "HEAD");
  // Entries are weak and outlive their exchanges; clearing the expired ones at each call keeps the
  // list from growing.
  std::erase_if(strictExchanges_, [](const auto& w) { return w.expired(); });
  strictExchanges_.push_back(ex);
  auto result = ex->done.task();
  ex->req = req;
  ex->url = url;
  const bool https = url.scheme() == QLatin1String("https");
  const QString host = url.host();
  const int port = effectivePort(url);

  // The request line needs an encoded path that is never empty, with the query after it; the
  // fragment is not sent.
  QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toUtf8();
  // An IPv6 host is put in brackets, or its colons would read as a port separator. The port is
  // added only when it is not the scheme's default: 8080 gives "host:8080", 443 on https gives
  // "host".
  QByteArray hostHeader = host.contains(u':') ? "[" + host.toUtf8() + "]" : host.toUtf8();
  if (url.port() >= 0 && port != (https ? 443 : 80)) hostHeader += ":" + QByteArray::number(port);
  // Plain http is handed to an http proxy whole (absolute form), as Qt's path does; https goes through CONNECT.
  const QNetworkProxy proxy =
      config_.proxy ? proxyFromDirective(config_.proxy(url)) : QNetworkProxy(QNetworkProxy::NoProxy);
  const bool forward = !https && proxy.type() == QNetworkProxy::HttpProxy;
  // A proxy that forwards plain http has to see the full address: "GET /a" becomes a GET for
  // scheme, host and path together.
  if (forward) target = "http://" + hostHeader + target;
  QByteArray request = method + " " + target + " HTTP/1.1\r\nhost: " + hostHeader + "\r\n";
  // In this form the socket connects to the proxy as to any server and knows nothing of its
  // account, so the credentials are written by hand. For https the socket's own proxy support does
  // that.
  if (forward && !proxy.user().isEmpty())
    request += "proxy-authorization: Basic " + (proxy.user() + ":" + proxy.password()).toUtf8().toBase64() + "\r\n";
  bool closing = false;
  for (const auto& [n, v] : headers) {
    // Already written above, from the URL; a second host line would make the request invalid.
    if (n == "host") continue;
    if (n == "connection") closing = true;
    request += n + ": " + v + "\r\n";
  }
  // Each exchange has its own connection, which is not used again, so the server is asked to close
  // it after the reply.
  if (!closing) request += "connection: close\r\n";
  request += "\r\n";

  ex->socket = std::make_unique<QSslSocket>();
  QSslSocket* sock = ex->socket.get();
  // A forwarding proxy is dialled directly further down; giving it to the socket as well would
  // tunnel through it.
  sock->setProxy(forward ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
  sock->setReadBufferSize(kReadAhead);
  std::weak_ptr<StrictExchange> weak = ex;

  auto rearmIdle = [weak] {
    auto e = weak.lock();
    if (!e || e->finished || !e->req->idleTimeout) return;
    if (e->idleTimer) scheduler().cancelTimer(e->idleTimer);
    e->idleTimer = scheduler().startTimer(*e->req->idleTimeout, [weak] {
      if (auto x = weak.lock()) {
        // The timer has fired, so its id is cleared first and end() does not cancel it again.
        x->idleTimer = 0;
        x->abortWith(Stop::idleTimeout);
      }
    });
  };
  if (req->connectTimeout) {
    ex->connectTimer = scheduler().startTimer(*req->connectTimeout, [weak] {
      if (auto e = weak.lock()) {
        e->connectTimer = 0;
        e->abortWith(Stop::connectTimeout);
      }
    });
  }
  rearmIdle();

  // Runs when the connection is ready, after the TLS handshake for https. `sent` makes sure that
  // the request is written once.
  auto send = [weak, request, rearmIdle] {
    auto e = weak.lock();
    if (!e || e->finished || e->sent) return;
    e->sent = true;
    e->socket->write(request);
    rearmIdle();
  };
  auto readSome = [weak, rearmIdle] {
    auto e = weak.lock();
    if (!e || e->finished) return;
    const QByteArray bytes = e->socket->readAll();
    if (bytes.isEmpty()) return;
    if (!e->answered) {
      e->answered = true;
      // Here the connect timer runs until the first bytes of the answer, not merely until the
      // socket is connected.
      if (e->connectTimer) scheduler().cancelTimer(std::exchange(e->connectTimer, 0));
    }
    rearmIdle();
    e->reader.feed(bytes, [&](const char* d, qsizetype n) { e->take(d, n); });
    if (e->req->onProgress && e->reader.status() != 0) {
      // Progress counts bytes as they came, which is what content-length counts too; -1 tells the
      // listener that the total is unknown.
      const auto length = e->reader.headers().value("content-length");
      e->req->onProgress(e->rawReceived, length ? length->trimmed().toLongLong() : -1);
    }
    e->settle();
  };
  auto ended = [weak, readSome] {
    auto e = weak.lock();
    if (!e || e->finished) return;
    // Bytes that arrived together with the close are read first; only then is the reader told that
    // no more will come, since otherwise a complete reply could look cut.
    readSome();
    if (e->finished) return;
    e->reader.closed();
    e->settle();
  };

  // Works like the handler on Qt's path: the answer must be given before this returns, and a
  // refusal is noted for the error handler.
  QObject::connect(sock, &QSslSocket::sslErrors, sock, [this, weak, host, port](const QList<QSslError>& errors) {
    auto e = weak.lock();
    if (!e || e->finished) return;
    QSslCertificate cert;
    for (const auto& err : errors)
      if (!err.certificate().isNull()) {
        cert = err.certificate();
        break;
      }
    if (config_.allowBadCertificate && config_.allowBadCertificate(cert, host, port)) {
      e->socket->ignoreSslErrors();
    } else {
      e->certificateRefused = true;
    }
  });
  if (https) {
    QObject::connect(sock, &QSslSocket::encrypted, sock, send);
  } else {
    QObject::connect(sock, &QAbstractSocket::connected, sock, send);
  }
  QObject::connect(sock, &QIODevice::bytesWritten, sock, rearmIdle);
  QObject::connect(sock, &QIODevice::readyRead, sock, readSome);
  QObject::connect(sock, &QAbstractSocket::disconnected, sock, ended);
  QObject::connect(sock, &QAbstractSocket::errorOccurred, sock, [weak, ended, host](QAbstractSocket::SocketError err) {
    auto e = weak.lock();
    if (!e || e->finished) return;
    // After the request a close by the server is the expected end of the exchange, so the reader
    // judges whether the reply was whole.
    if (err == QAbstractSocket::RemoteHostClosedError && e->sent) return ended();
    const std::string text = e->socket->errorString().toStdString();
    switch (err) {
      case QAbstractSocket::HostNotFoundError:
        return e->fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::hostLookup,
                                   "Failed host lookup: '" + host.toStdString() + "'"));
      case QAbstractSocket::SocketTimeoutError:
        return e->fail(HttpFailure(HttpFailureKind::connectionTimeout, text, TransportError::timeout, text));
      case QAbstractSocket::SslHandshakeFailedError:
        if (e->certificateRefused)
          return e->fail(HttpFailure(HttpFailureKind::badCertificate, text, TransportError::tls, text));
        return e->fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::tls, text));
      case QAbstractSocket::SslInternalError:
      case QAbstractSocket::SslInvalidUserDataError:
        return e->fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::tls, text));
      default:
        // Once bytes of an answer have arrived this is a broken transfer; before that the server
        // could not be reached or used.
        if (e->answered) {
          const std::string cut = "the connection closed during the transfer (" + text + ")";
          return e->fail(HttpFailure(HttpFailureKind::connectionError, cut, TransportError::cut, cut));
        }
        return e->fail(HttpFailure(HttpFailureKind::connectionError, text, TransportError::socket, text));
    }
  });

  if (req->cancel) {
    ex->cancelHandle = req->cancel->onCancel([weak] {
      if (auto e = weak.lock()) e->abortWith(Stop::cancelled);
    });
  }
  // A token already cancelled has run its listener inside onCancel and ended the exchange;
  // connecting would then open a socket that is waiting to be deleted.
  if (!ex->finished) {
    if (https) {
      sock->connectToHostEncrypted(host, static_cast<quint16>(port));
    } else if (forward) {
      sock->connectToHost(proxy.hostName(), proxy.port());
    } else {
      sock->connectToHost(host, static_cast<quint16>(port));
    }
  }
  // The socket's handlers hold the exchange only weakly: this keeps it until it ends.
  QObject::connect(sock, &QObject::destroyed, [ex] { (void)ex; });
  return result;
}

namespace {

// Only http and https reach Qt's manager: it would serve file:, data: and
// qrc: itself, reading local files (a FIFO blocks the loop in open()).
bool isWebScheme(const QUrl& url) {
  // QUrl lowers the scheme when it parses, so an exact comparison is enough.
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

bool isWebUrl(const QUrl& url) { return url.isValid() && !url.host().isEmpty() && isWebScheme(url); }

}  // namespace

// Runs one sendOnce per hop and carries URL, method, body and headers over to the next. Only the
// last response is returned; a redirect that cannot be followed throws with the response that
// asked for it.
Task<HttpResponse> HttpClient::send(HttpRequest request) {
  auto req = std::make_shared<HttpRequest>(std::move(request));
  if (!isWebUrl(req->url)) {
    throw HttpFailure(HttpFailureKind::unknown,
                      "Unsupported URL: " + redactedUrl(req->url.toString().toStdString()));
  }
  const Duration deadline = req->totalTimeout ? scheduler().now() + *req->totalTimeout : Duration::max();
  QUrl url = req->url;
  HttpHeaders headers = req->headers;
  QByteArray method = req->method;
  QByteArray body = req->body;
  for (int hops = 0;; ++hops) {
    if (req->cancel && req->cancel->isCancelled())
      throw HttpFailure(HttpFailureKind::cancel, "The request was cancelled");
    // The whole-request timer spans every hop: each hop gets what is left.
    std::optional<Scheduler::TimerId> totalTimer;
    // A token for this hop alone: the total timeout must abort the transfer without cancelling the
    // caller's token, which other work may share. A cancel by the caller is passed on to it.
    auto hopCancel = CancelToken();
    bool timedOut = false;
    int outerHandle = 0;
    auto hopReq = std::make_shared<HttpRequest>(*req);
    if (req->totalTimeout) {
      // With 30 s in total and 12 s used up by the first hop, the second gets 18 s; the floor of 0
      // makes an overdue timer fire at once.
      const Duration left = std::max(Duration(0), deadline - scheduler().now());
      totalTimer = scheduler().startTimer(left, [hopCancel, &timedOut] {
        timedOut = true;
        hopCancel.cancel();
      });
      if (req->cancel) outerHandle = req->cancel->onCancel([hopCancel] { hopCancel.cancel(); });
      hopReq->cancel = hopCancel;
    }
    auto pending = sendOnce(hopReq, url, headers, method, body);
    std::optional<HttpResponse> got;
    std::exception_ptr error;
    try {
      got = co_await pending;
    } catch (const HttpFailure& f) {
      error = std::current_exception();
      // Both the timer and the caller end the hop as a cancel; the flag tells them apart, so that
      // running out of time is reported as a timeout.
      if (timedOut && f.kind() == HttpFailureKind::cancel) {
        error = std::make_exception_ptr(HttpFailure(
            HttpFailureKind::receiveTimeout,
            "Receiving timed out after " + std::to_string(req->totalTimeout->count()) + " ms"));
      }
    }
    if (totalTimer) scheduler().cancelTimer(*totalTimer);
    if (outerHandle) req->cancel->forget(outerHandle);
    if (error) std::rethrow_exception(error);
    HttpResponse r = std::move(*got);
    // With maxRedirects at 0 a 3xx is treated like any other status, which lets a caller follow
    // redirects itself. A redirect without a location also goes to the status check.
    if (isRedirect(r.statusCode) && req->maxRedirects > 0) {
      const auto location = r.headers.value("location");
      if (location && !location->trimmed().isEmpty()) {
        const QByteArray raw = location->trimmed();
        const QUrl ref = QUrl::fromEncoded(raw);
        // The raw bytes are tested beside the parsed URL: anything below 0x20, and 0x7f, is
        // refused even if QUrl could read the address.
        const bool controlBytes = std::any_of(raw.begin(), raw.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        if (!ref.isValid() || controlBytes) {
          throw HttpFailure(HttpFailureKind::connectionError,
                            "Redirected to an address that cannot be read from " +
                                redactedUrl(url.toString().toStdString()),
                            TransportError::redirectInvalid, "redirect to an unreadable address", r);
        }
        {
          // hops counts the redirects already followed: with a limit of 5 the sixth redirect finds
          // hops at 5, and 6 > 5 throws.
          if (hops + 1 > req->maxRedirects)
            throw HttpFailure(HttpFailureKind::connectionError,
                              "Too many redirects (more than " + std::to_string(req->maxRedirects) +
                                  "): " + redactedUrl(req->url.toString().toStdString()),
                              TransportError::tooManyRedirects, "too many redirects", r);
          // The location may be relative, so it is resolved against the URL of this hop, and the
          // checks below look at the result.
          const QUrl next = url.resolved(ref);
          if (isWebScheme(next) && next.host().isEmpty()) {
            throw HttpFailure(HttpFailureKind::connectionError,
                              "Redirected to an address with no host from " + redactedUrl(url.toString().toStdString()),
                              TransportError::redirectInvalid, "redirect to an address with no host", r);
          }
          if (!isWebUrl(next)) {
            const std::string scheme = next.scheme().isEmpty() ? "no scheme" : next.scheme().toStdString() + ":";
            throw HttpFailure(HttpFailureKind::connectionError,
                              "Redirected to an address that is not http or https (" + scheme +
                                  ") from " + redactedUrl(url.toString().toStdString()),
                              TransportError::redirectScheme, "redirect to " + scheme, r);
          }
          if (!sameOrigin(url, next)) {
            // Credentials and cookies belong to the origin that was asked.
            headers.remove("authorization");
            headers.remove("cookie");
          }
          // A redirected form post goes on as a GET without its body, and the headers that
          // described that body go with it. 307 and 308 keep method and body.
          if (r.statusCode == 303 || ((r.statusCode == 301 || r.statusCode == 302) && method == "POST")) {
            method = "GET";
            body.clear();
            headers.remove("content-type");
            headers.remove("content-length");
          }
          url = next;
          continue;
        }
      }
    }
    // acceptAnyStatus outranks the caller's own test, and without either only 200 to 299 passes.
    const bool ok = req->acceptAnyStatus ||
                    (req->acceptStatus ? req->acceptStatus(r.statusCode) : r.statusCode >= 200 && r.statusCode < 300);
    if (!ok) {
      const std::string message = "HTTP " + std::to_string(r.statusCode) + " " + r.statusText.toStdString();
      // The response travels inside the failure, so a caller can still read the status, headers
      // and body of a refused answer.
      throw HttpFailure(HttpFailureKind::badResponse, message, TransportError::none, {}, std::move(r));
    }
    co_return r;
  }
}

// Makes a URL fit for messages and logs: account, query and fragment are dropped, while scheme,
// host and path stay. Text that does not parse is replaced whole, since what it holds cannot be
// told.
std::string redactedUrl(const std::string& url) {
  const QUrl u(QString::fromStdString(url));
  if (!u.isValid() || u.scheme().isEmpty()) return "<invalid URL>";
  std::string out =
      u.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded)
          .toStdString();
  // The marker keeps it visible that a query was there without showing its values.
  if (u.hasQuery()) out += "?<redacted>";
  return out;
}

// Finds anything of the form scheme, "://" and text up to a space, quote or angle bracket, and
// rewrites each match with redactedUrl. The text between matches is copied unchanged.
std::string redactedUrlsIn(const std::string& text) {
  static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s<>"']+)"));
  const QString in = QString::fromStdString(text);
  QString out;
  qsizetype last = 0;
  for (auto it = url.globalMatch(in); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    QString found = m.captured();
    // Sentence punctuation after an address stays in the text.
    while (!found.isEmpty() && QStringLiteral(".,;:!?)]}").contains(found.back())) found.chop(1);
    out += in.mid(last, m.capturedStart() - last);
    out += QString::fromStdString(redactedUrl(found.toStdString()));
    // Counts the shortened match, so the punctuation cut off above is copied with the following
    // text: of "host/a)." the last two characters come after the redacted address.
    last = m.capturedStart() + found.size();
  }
  out += in.mid(last);
  return out.toStdString();
}

}  // namespace quorvex
