/*
 * Fetches files, text and release data through three HTTP clients and holds the helpers that
 * prepare requests and read answers. Ordinary downloads go from downloadTarget, which moves URL
 * credentials into a header, to the download client. For an update, latestRelease stores its
 * answer in lastRelease_, and downloadVerifiedRelease later takes its size cap from there,
 * provided the tag is the same. That download checks the names first, then gets the digest, then
 * the file, and gives out the path only after the hashes agree.
 */
#include "app/net/request.h"

#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/models/enums.h"
#include "app/net/release.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quorvex {

namespace {
std::string& versionSlot() {
  static std::string v = "0.0.0";
  return v;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a piece; a piece with a malformed escape stays as it is.
QByteArray decodeUserInfoPiece(const QByteArray& piece) {
  QByteArray out;
  for (qsizetype i = 0; i < piece.size(); ++i) {
    if (piece[i] != '%') {
      out.append(piece[i]);
      continue;
    }
    // An escape needs two characters after the "%": "a%40b" becomes "a@b", while "a%4" comes back
    // whole, with nothing decoded.
    if (i + 2 >= piece.size()) return piece;
    const int hi = hexValue(piece[i + 1]);
    const int lo = hexValue(piece[i + 2]);
    if (hi < 0 || lo < 0) return piece;
    out.append(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}
}  // namespace

std::string packageUa(const std::string& version) {
  return "Quorvex_Vimo/v" + version + " dirar-verge Platform/windows";
}
void setPackageVersion(std::string version) { versionSlot() = std::move(version); }
const std::string& packageVersion() { return versionSlot(); }

std::string globalUa(const std::optional<std::string>& patchUa) {
  if (patchUa) {
    // Trimming comes before the control test, so a line break at the end is dropped, while one in
    // the middle rejects the value and packageUa is used.
    const QString t = QString::fromStdString(*patchUa).trimmed();
    // Never a header with a line break or another control character in it.
    const bool clean = std::none_of(t.begin(), t.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (!t.isEmpty() && clean) return t.toStdString();
  }
  return packageUa(packageVersion());
}

DownloadTarget downloadTarget(const std::string& url) {
  std::optional<QUrl> parsed = webUri(url);
  if (!parsed) {
    QUrl general(QString::fromStdString(url), QUrl::StrictMode);
    if (!general.isValid() || general.scheme().isEmpty()) throw DownloadFormatError("Invalid URL: " + url);
    parsed = general;
  }
  QUrl uri = *parsed;
  const QString info = uri.userInfo(QUrl::FullyEncoded);
  if (info.isEmpty()) return DownloadTarget{{}, uri};
  QList<QByteArray> pieces;
  // Each piece is decoded on its own, so a malformed escape in the password leaves the user name
  // decoded. "user:p%40ss" is sent as the Base64 of "user:p@ss".
  for (const QByteArray& p : info.toUtf8().split(':')) pieces.push_back(decodeUserInfoPiece(p));
  const QByteArray joined = pieces.join(':');
  uri.setUserInfo(QString());
  return DownloadTarget{{{"authorization", "Basic " + joined.toBase64()}}, uri};
}

QByteArray decompressUnlabeled(const QByteArray& bytes, std::size_t limit) {
  if (bytes.size() < 2) return bytes;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  int windowBits = 0;
  if (b0 == 0x1F && b1 == 0x8B) {
    // Adding 16 makes zlib expect a gzip header and trailer instead of its own.
    windowBits = 16 + MAX_WBITS;
  } else if (b0 == 0x78 && (0x78 * 256 + b1) % 31 == 0) {
    // The two bytes of a zlib header, read as one big-endian number, are a multiple of 31: 0x789C
    // is 30876, or 31 * 996. Text starting with "x" passes this test only by chance.
    windowBits = MAX_WBITS;
  } else {
    return bytes;
  }
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  if (inflateInit2(&zs, windowBits) != Z_OK) throw std::runtime_error("zlib initialisation failed");
  QByteArray out;
  char chunk[64 * 1024];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = sizeof chunk - zs.avail_out;
    // Tested before the append, so the output never grows past the limit; exactly `limit` bytes
    // still pass. With a limit of 100000, a first chunk of 65536 is kept and a second of 40000
    // throws.
    if (static_cast<std::size_t>(out.size()) + produced > limit) {
      inflateEnd(&zs);
      throw DecompressLimitError("decompressed body exceeds " + std::to_string(limit) + " bytes");
    }
    out.append(chunk, static_cast<qsizetype>(produced));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) {
      inflateEnd(&zs);
      throw std::bad_alloc();
    }
    // Damaged or truncated data: the caller gets the raw bytes.
    if (rc != Z_OK || (zs.avail_in == 0 && zs.avail_out != 0)) {
      // Input used up while the chunk still has room means the stream stopped before its end. A
      // full chunk instead goes round again, as zlib may hold more output.
      inflateEnd(&zs);
      return bytes;
    }
  }
  inflateEnd(&zs);
  return out;
}

std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  // Parameters after the value, split at ";" outside quotes.
  std::vector<std::pair<std::string, std::string>> params;
  const std::string& h = *header;
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  // Example: attachment; filename="a;b.txt" splits into two parts, as the second ";" is inside
  // quotes.
  for (char c : h) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  auto trim = [](std::string s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
  };
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto eq = parts[i].find('=');
    if (eq == std::string::npos) continue;
    std::string name = trim(parts[i].substr(0, eq));
    std::string value = trim(parts[i].substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string unq;
      for (std::size_t k = 1; k + 1 < value.size(); ++k) {
        // A backslash gives way to the character after it, unless only the closing quote follows,
        // in which case the backslash is kept.
        if (value[k] == '\\' && k + 2 < value.size()) ++k;
        unq.push_back(value[k]);
      }
      value = unq;
    }
    for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    params.emplace_back(name, value);
  }
  auto find = [&](const std::string& n) -> std::optional<std::string> {
    for (const auto& [k, v] : params)
      if (k == n) return v;
    return std::nullopt;
  };
  // The extended form goes before the plain one: UTF-8''a%20b.txt gives "a b.txt". The charset in
  // front of the two quotes is not consulted, and a value without them falls back to "filename".
  if (auto star = find("filename*")) {
    const auto sep = star->find("''");
    if (sep != std::string::npos) {
      const std::string rest = star->substr(sep + 2);
      const auto next = rest.find("''");
      const std::string piece = next == std::string::npos ? rest : rest.substr(0, next);
      return QByteArray::fromPercentEncoding(QByteArray::fromStdString(piece)).toStdString();
    }
  }
  return find("filename");
}

// ---- Request ----

namespace {
std::string findProxyWithReader(const QUrl& uri) {
  // The reader is looked up on each call, so one installed after the clients were built is used;
  // until then the answer is a direct connection.
  const auto& reader = httpStateReader();
  if (!reader) return "DIRECT";
  return QuorvexHttpOverrides::findProxyForReader(reader, uri);
}
bool overridesCertificate(const QSslCertificate& c, const QString& host, int port) {
  return QuorvexHttpOverrides::allowBadCertificateForReader(httpStateReader(), c, host, port);
}
}  // namespace

Request::Request()
    : general_(HttpClientConfig{{{"user-agent", kBrowserUserAgent}}, findProxyWithReader, overridesCertificate, {}}),
      download_(HttpClientConfig{{},
                                 findProxyWithReader,
                                 overridesCertificate,
                                 [] {
                                   // A function rather than a fixed header: each run reads the
                                   // current state, so a changed patch or package version shows in
                                   // the agent.
                                   const auto& reader = httpStateReader();
                                   return QByteArray::fromStdString(
                                       globalUa(reader ? reader().globalUa : std::nullopt));
                                 }}),
      release_(HttpClientConfig{{{"user-agent", kBrowserUserAgent}},
                                findProxyWithReader,
                                [](const QSslCertificate&, const QString&, int) { return false; },
                                {}}) {
  // The clients outlive the application (this object is destroyed at exit):
  // they end with it instead, while Qt can still free their network threads.
  qAddPostRoutine([] {
    Request& r = request();
    r.general_.shutDown();
    r.download_.shutDown();
    r.release_.shutDown();
  });
}

std::string Request::findProxy(const QUrl& uri) const { return findProxyWithReader(uri); }

// Both public fetches end here. logName is kept as a bare pointer across the await, so it must
// outlive the task, as a string literal does. url is taken by value for the same reason: the
// coroutine owns it.
Task<HttpResponse> Request::download(std::string url, const char* logName) {
  std::exception_ptr error;
  try {
    DownloadTarget target = downloadTarget(url);
    HttpRequest r;
    r.url = target.uri;
    r.headers = target.headers;
    r.totalTimeout = downloadTimeout;
    r.maxBodyBytes = downloadMaxBytes;
    // Read by the app's own reader: a broken framing fails, and a hostile head holds no other fetch.
    r.strictFraming = true;
    r.cancel = CancelToken();
    auto sending = download_.send(std::move(r));
    HttpResponse response = co_await sending;
    co_return response;
  } catch (...) {
    // Logged and then thrown again below, so callers still see the original exception type, such
    // as DownloadFormatError from downloadTarget.
    error = std::current_exception();
  }
  commonPrint().log(std::string(logName) + " error " + compactError(error), LogLevel::warning);
  std::rethrow_exception(error);
}

Task<HttpResponse> Request::getFileResponseForUrl(std::string url) {
  return download(std::move(url), "getFileResponseForUrl");
}

Task<HttpResponse> Request::getTextResponseForUrl(std::string url) {
  return download(std::move(url), "getTextResponseForUrl");
}

Task<nlohmann::json> Request::latestRelease() {
  bool fallBack = false;
  try {
    HttpRequest r;
    r.url = latestReleaseApiUri(releaseHost);
    r.headers.set("accept", "application/json");
    r.maxBodyBytes = 1024 * 1024;
    auto asking = general_.send(std::move(r));
    HttpResponse response = co_await asking;
    if (!response.body || response.body->isEmpty()) throw DownloadFormatError("Empty latest-release answer");
    nlohmann::json value = nlohmann::json::parse(response.body->toStdString());
    if (!value.is_object()) throw DownloadFormatError("The latest-release answer is not an object");
    lastRelease_ = value;
    co_return value;
  } catch (const HttpFailure& f) {
    commonPrint().log("latest release API failed: " + compactError(f), LogLevel::warning);
    // Only an HttpFailure leads to the release page; an empty, unparsable or non-object answer
    // leaves the function as an exception. co_await cannot stand inside a handler, so the second
    // request is sent after it.
    fallBack = true;
  }
  (void)fallBack;
  HttpRequest page;
  page.url = latestReleasePageUri(releaseHost);
  // The redirect itself is the answer wanted: it is not followed, and statuses below 400 are
  // accepted so that the "location" header can be read.
  page.maxRedirects = 0;
  page.acceptStatus = [](int s) { return s < 400; };
  page.maxBodyBytes = 1024 * 1024;
  auto asking = general_.send(std::move(page));
  HttpResponse response = co_await asking;
  const QByteArray location = response.headers.value("location").value_or(QByteArray());
  const QUrl target = QUrl::fromEncoded(location.trimmed());
  const QStringList segments = target.path().split(u'/', Qt::SkipEmptyParts);
  const auto at = segments.indexOf(QStringLiteral("tag"));
  // For /o/r/releases/tag/v1.2.0 "tag" is at index 3 of 5 segments, so segment 4 is the tag. A
  // path that ends in "tag" has none.
  if (at >= 0 && at + 1 < segments.size()) {
    // This answer has no assets, so releaseAssetSize finds nothing in it and the cap stays at
    // releaseMaxBytes.
    lastRelease_ = nlohmann::json{{"tag_name", segments[at + 1].toStdString()}};
    co_return lastRelease_;
  }
  throw DownloadFormatError("No release tag in the redirect: " + location.toStdString());
}

std::optional<qint64> releaseAssetSize(const nlohmann::json& release, const std::string& assetName) {
  if (!release.is_object()) return std::nullopt;
  const auto assets = release.find("assets");
  if (assets == release.end() || !assets->is_array()) return std::nullopt;
  for (const auto& a : *assets) {
    if (!a.is_object() || a.value("name", nlohmann::json()) != assetName) continue;
    const auto size = a.find("size");
    if (size != a.end() && size->is_number_integer() && size->get<std::int64_t>() > 0) return size->get<qint64>();
    // The first entry with the name decides: a missing, non-integer, zero or negative size is not
    // made up for by a later entry.
    return std::nullopt;
  }
  return std::nullopt;
}

Task<QString> Request::downloadVerifiedRelease(CancelToken token, QString folder, QString assetName,
                                               std::function<void(qint64, qint64)> progress, QString tag) {
  const std::string asset = assetName.toStdString();
  // The tag and the name come from the release host: nothing else may reach a path.
  if (!isSafeReleaseTag(tag.toStdString()) || !isSafeReleaseTag(asset)) throw ReleaseNotVerifiedException(asset);
  HttpRequest sums;
  sums.url = releaseAssetUri(releaseHost, tag.toStdString(), "SHA256SUMS");
  sums.cancel = token;
  sums.maxBodyBytes = 1024 * 1024;
  auto askingSums = release_.send(std::move(sums));
  HttpResponse sumsResponse = co_await askingSums;
  const std::string sumsText = sumsResponse.body ? sumsResponse.body->toStdString() : std::string();
  const auto digest = releaseChecksum(sumsText, asset);
  // Without a listed digest the update fails here, before a folder or file is made.
  if (!digest) throw ReleaseNotVerifiedException(asset);
  if (!QDir().mkpath(folder)) throw UpdateDownloadFailedException("cannot create " + folder.toStdString());
  const QString path = QDir(folder).filePath(assetName);
  HttpRequest file;
  file.url = releaseAssetUri(releaseHost, tag.toStdString(), asset);
  file.cancel = token;
  file.onProgress = std::move(progress);
  file.saveToFile = path;
  // Counted as the bytes arrive, packed and unpacked: an endless or inflating
  // body fails at its cap instead of filling the disk.
  qint64 cap = releaseMaxBytes;
  // A size stated for another tag must not cap this one; until latestRelease has stored an answer,
  // lastRelease_ is null and is skipped. With the default of 512 MiB, a stated 80 MiB gives a cap
  // of 80 MiB and a stated 600 MiB leaves 512 MiB.
  if (lastRelease_.is_object() && lastRelease_.value("tag_name", nlohmann::json()) == tag.toStdString())
    if (const auto stated = releaseAssetSize(lastRelease_, asset)) cap = std::min(cap, *stated);
  file.maxBodyBytes = cap;
  auto downloading = release_.send(std::move(file));
  std::exception_ptr failure;
  try {
    co_await downloading;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    QFile::remove(path);
    std::rethrow_exception(failure);
  }
  auto hashing = fileSha256(path);
  const std::string actual = co_await hashing;
  if (actual != *digest) throw ReleaseNotVerifiedException(asset);
  co_return path;
}

Request& request() {
  static Request instance;
  return instance;
}

}  // namespace quorvex
