#include "app/views/icon_cache.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/task_pool.h"
#include "app/common/text_helpers.h"
#include "app/net/http_client.h"
#include "app/net/request.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

namespace quorvex::views {

namespace {

constexpr const char* kCacheKey = "libCachedImageData";
// Pictures claiming more pixels than this are not decoded at all: a small
// file can announce a huge canvas.
constexpr qint64 kDecodePixelBudget = 4096LL * 4096;
constexpr std::size_t kDecodedPictures = 256;

// Decoded pictures by content.
struct DecodedPictures {
  struct Item {
    QByteArray bytes;
    QImage image;
  };
  std::list<Item> items;  // oldest first

  std::optional<QImage> find(const QByteArray& bytes) {
    for (auto it = items.begin(); it != items.end(); ++it) {
      // Held buffers are shared, so the first test is usually a pointer match.
      if (it->bytes.constData() == bytes.constData() || it->bytes == bytes) {
        items.splice(items.end(), items, it);
        return items.back().image;
      }
    }
    return std::nullopt;
  }
  void put(const QByteArray& bytes, QImage image) {
    items.push_back({bytes, std::move(image)});
    while (items.size() > kDecodedPictures) items.pop_front();
  }
};

DecodedPictures& decodedPictures() {
  static DecodedPictures pictures;
  return pictures;
}

std::unique_ptr<IconFileCache>& fileCacheSlot() {
  static std::unique_ptr<IconFileCache> cache;
  return cache;
}

Task<QByteArray> fetchWithAppClient(std::string address) {
  HttpRequest r;
  r.url = QUrl(QString::fromStdString(address));
  r.totalTimeout = std::chrono::seconds(20);
  r.maxBodyBytes = kIconDownloadLimit;
  Task<HttpResponse> sending = request().generalClient().send(std::move(r));
  const HttpResponse response = co_await sending;
  co_return response.body.value_or(QByteArray());
}

bool looksLikeSvg(const std::string& address, const QByteArray& bytes) {
  if (isSvgIcon(address)) return true;
  const QByteArray head = bytes.left(512).trimmed().toLower();
  return head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg"));
}

}  // namespace

// ---- byte caches -------------------------------------------------------------------

std::optional<std::optional<QByteArray>> IconBytesCache::read(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  order_.splice(order_.end(), order_, it->second);
  return it->second->second;
}

void IconBytesCache::write(const std::string& key, std::optional<QByteArray> bytes) {
  remove(key);
  const std::int64_t size = bytes ? bytes->size() : 0;
  if (size > limit_) return;
  order_.emplace_back(key, std::move(bytes));
  index_[key] = std::prev(order_.end());
  total_ += size;
  while (total_ > limit_ && !order_.empty()) {
    const Entry& oldest = order_.front();
    total_ -= oldest.second ? oldest.second->size() : 0;
    index_.erase(oldest.first);
    order_.pop_front();
  }
}

void IconBytesCache::remove(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return;
  total_ -= it->second->second ? it->second->second->size() : 0;
  order_.erase(it->second);
  index_.erase(it);
}

void IconBytesCache::clear() {
  order_.clear();
  index_.clear();
  total_ = 0;
}

IconBytesCache& decodedIcons() {
  static IconBytesCache cache;
  return cache;
}

IconBytesCache& remoteIcons() {
  static IconBytesCache cache;
  return cache;
}

std::optional<QByteArray> decodeIcon(const std::string& text) {
  if (text.find("base64,") == std::string::npos) return std::nullopt;
  if (auto held = decodedIcons().read(text)) return *held;
  std::optional<QByteArray> bytes = getBase64(text);
  decodedIcons().write(text, bytes);
  return bytes;
}

bool isSvgIcon(const std::string& text) { return isSvg(text); }

bool isFetchableIconAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isSafeSvg(const QByteArray& bytes) {
  if (bytes.size() > kIconSvgLimit) return false;
  const QString text = QString::fromUtf8(bytes);
  // Entities and style imports can pull in outside content.
  static const QRegularExpression kEntity(QStringLiteral("<!ENTITY|@import"), QRegularExpression::CaseInsensitiveOption);
  if (kEntity.match(text).hasMatch()) return false;
  // Every reference must stay inside the picture: its own fragments or
  // inline data.
  static const QRegularExpression kRef(
      QStringLiteral(R"re((?:href\s*=\s*["']\s*([^"']*)["'])|(?:url\(\s*["']?\s*([^)"']*)))re"),
      QRegularExpression::CaseInsensitiveOption);
  auto it = kRef.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    const QString target = (m.captured(1).isNull() ? m.captured(2) : m.captured(1)).trimmed();
    if (target.isEmpty() || target.startsWith(QLatin1Char('#'))) continue;
    if (target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) continue;
    return false;
  }
  return true;
}

QByteArray svgWithCurrentColor(const QByteArray& bytes, const ui::Color& color) {
  QByteArray out = bytes;
  const QColor c = color.toQColor();
  const QByteArray value = QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
  out.replace("currentColor", value);
  out.replace("currentcolor", value);
  return out;
}

QImage decodeIconImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  if (auto held = decodedPictures().find(bytes)) return *held;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage image;
  const QSize size = reader.size();
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() <= kDecodePixelBudget) {
    if (size.width() > kIconDecodeSide || size.height() > kIconDecodeSide)
      reader.setScaledSize(size.scaled(kIconDecodeSide, kIconDecodeSide, Qt::KeepAspectRatio));
    image = reader.read();
    // A decoder that ignored the scaled size is scaled here.
    if (!image.isNull() && (image.width() > kIconDecodeSide || image.height() > kIconDecodeSide))
      image = image.scaled(kIconDecodeSide, kIconDecodeSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  // A failure is remembered too, as a null picture.
  decodedPictures().put(bytes, image);
  return image;
}

std::optional<QImage> cachedIconImage(const QByteArray& bytes) { return decodedPictures().find(bytes); }

std::string loggableIconAddress(const std::string& address) {
  QUrl url(QString::fromStdString(address));
  if (!url.isValid() || url.scheme().isEmpty()) return "<icon>";
  url.setUserInfo(QString());
  url.setQuery(QString());
  url.setFragment(QString());
  return url.toString().toStdString();
}

// ---- file cache ----------------------------------------------------------------------

IconFileCache::IconFileCache(Options options) : options_(std::move(options)) {
  if (!options_.fetch) options_.fetch = fetchWithAppClient;
  if (!options_.nowMs) options_.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

IconFileCache::Options IconFileCache::defaults() {
  Options o;
  o.folder = []() -> Task<std::string> {
    const std::string cache = co_await appPath().cacheDirPath();
    co_return (QDir(QString::fromStdString(cache)).filePath(QString::fromLatin1(kCacheKey))).toStdString();
  };
  return o;
}

std::string IconFileCache::keyOf(const std::string& address) {
  return QCryptographicHash::hash(QByteArray::fromStdString(address), QCryptographicHash::Sha256).toHex().toStdString();
}

Task<void> IconFileCache::load() {
  if (loaded_) co_return;
  Task<std::string> finding = options_.folder();
  folder_ = co_await finding;
  if (loaded_) co_return;  // another caller loaded it meanwhile
  loaded_ = true;
  QDir().mkpath(QString::fromStdString(folder_));
  QFile file(QDir(QString::fromStdString(folder_)).filePath(QString::fromLatin1(kCacheKey) + ".json"));
  if (!file.open(QIODevice::ReadOnly)) co_return;
  const auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
  if (!json.is_object()) co_return;
  for (const auto& [key, value] : json.items()) {
    if (!value.is_object()) continue;
    Entry e;
    e.file = value.value("file", "");
    e.validTill = value.value("validTill", std::int64_t{0});
    e.touched = value.value("touched", std::int64_t{0});
    // Only names this cache made itself: no path in them.
    if (e.file.empty() || e.file.find('/') != std::string::npos || e.file.find('\\') != std::string::npos ||
        e.file.find("..") != std::string::npos)
      continue;
    entries_[key] = e;
  }
}

void IconFileCache::save() const {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, e] : entries_)
    json[key] = {{"file", e.file}, {"validTill", e.validTill}, {"touched", e.touched}};
  QSaveFile file(QDir(QString::fromStdString(folder_)).filePath(QString::fromLatin1(kCacheKey) + ".json"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QByteArray::fromStdString(json.dump()));
  file.commit();
}

void IconFileCache::evict() {
  while (entries_.size() > static_cast<std::size_t>(kIconCacheMaxFiles)) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.touched < b.second.touched; });
    QFile::remove(QDir(QString::fromStdString(folder_)).filePath(QString::fromStdString(oldest->second.file)));
    entries_.erase(oldest);
  }
}

Task<void> IconFileCache::getFileStream(std::string address, std::function<void(QByteArray)> onFile) {
  co_await load();
  const std::string key = keyOf(address);
  const QDir dir(QString::fromStdString(folder_));
  bool fresh = false;
  if (auto it = entries_.find(key); it != entries_.end()) {
    QFile file(dir.filePath(QString::fromStdString(it->second.file)));
    if (file.open(QIODevice::ReadOnly)) {
      it->second.touched = options_.nowMs();
      fresh = it->second.validTill > it->second.touched;
      onFile(file.readAll());
    } else {
      entries_.erase(it);
    }
  }
  if (fresh) co_return;
  if (!isFetchableIconAddress(address)) throw std::runtime_error("not an http or https address");
  Task<QByteArray> fetching = options_.fetch(address);
  QByteArray bytes = co_await fetching;
  if (bytes.size() > kIconDownloadLimit) throw std::runtime_error("the icon is larger than 2 MiB");
  if (bytes.isEmpty()) throw std::runtime_error("the icon is empty");
  if (looksLikeSvg(address, bytes) && !isSafeSvg(bytes))
    throw std::runtime_error("the SVG is too large or refers to outside content");
  {
    QSaveFile file(dir.filePath(QString::fromStdString(key)));
    if (file.open(QIODevice::WriteOnly)) {
      file.write(bytes);
      if (file.commit()) {
        const std::int64_t now = options_.nowMs();
        entries_[key] = Entry{key, now + kIconCacheStaleMs, now};
        evict();
        save();
      }
    }
  }
  onFile(std::move(bytes));
}

IconFileCache& iconFileCache() {
  auto& slot = fileCacheSlot();
  if (!slot) slot = std::make_unique<IconFileCache>(IconFileCache::defaults());
  return *slot;
}

void setIconFileCache(std::unique_ptr<IconFileCache> cache) { fileCacheSlot() = std::move(cache); }

// ---- loading -------------------------------------------------------------------------

namespace {

// A load of one address in flight, shared by everyone who asks for that
// address meanwhile: a screen of twenty rows with one icon fetches it once.
struct SharedIconLoad {
  std::vector<std::function<void(const QByteArray&)>> listeners;
  std::vector<QByteArray> delivered;  // for those who join late
  std::optional<Task<void>> task;
};

std::map<std::string, std::shared_ptr<SharedIconLoad>>& iconLoadsInFlight() {
  static std::map<std::string, std::shared_ptr<SharedIconLoad>> loads;
  return loads;
}

// Addresses whose icon was refused (a bad status, a bad certificate, what
// the checks turn away), with why: not asked again while the app runs. A
// time-out or a lost connection is not remembered.
std::map<std::string, std::string>& refusedIcons() {
  static std::map<std::string, std::string> refused;
  return refused;
}

bool isRefusal(const std::exception_ptr& failure) {
  if (isCancellation(failure)) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const HttpFailure& e) {
    return e.kind() == HttpFailureKind::badResponse || e.kind() == HttpFailureKind::badCertificate;
  } catch (...) {
    return true;
  }
}

Task<void> runSharedIconLoad(std::string address, std::shared_ptr<SharedIconLoad> load) {
  std::exception_ptr failure;
  try {
    std::function<void(QByteArray)> onFile = [address, load](QByteArray bytes) {
      QByteArray shown = std::move(bytes);
      if (auto held = remoteIcons().read(address); held && *held && **held == shown) shown = **held;
      remoteIcons().write(address, shown);
      load->delivered.push_back(shown);
      const auto listeners = load->listeners;  // a listener may bring another
      for (const auto& l : listeners) l(shown);
    };
    Task<void> reading = iconFileCache().getFileStream(address, std::move(onFile));
    co_await reading;
  } catch (...) {
    failure = std::current_exception();
  }
  if (auto it = iconLoadsInFlight().find(address); it != iconLoadsInFlight().end() && it->second == load)
    iconLoadsInFlight().erase(it);
  if (failure) {
    if (isRefusal(failure)) refusedIcons()[address] = whatOf(failure);
    std::rethrow_exception(failure);
  }
}

}  // namespace

bool isRefusedIcon(const std::string& address) { return refusedIcons().count(address) > 0; }

Task<void> loadRemoteIcon(std::string address, std::function<void(const QByteArray&)> onBytes) {
  if (const auto r = refusedIcons().find(address); r != refusedIcons().end())
    throw std::runtime_error(r->second + " (refused before; not asked again)");
  std::shared_ptr<SharedIconLoad> load;
  if (const auto it = iconLoadsInFlight().find(address); it != iconLoadsInFlight().end()) {
    load = it->second;
    if (onBytes) {
      for (const QByteArray& b : load->delivered) onBytes(b);
      load->listeners.push_back(onBytes);
    }
  } else {
    load = std::make_shared<SharedIconLoad>();
    if (onBytes) load->listeners.push_back(onBytes);
    iconLoadsInFlight()[address] = load;
    load->task = runSharedIconLoad(address, load);
  }
  // Named, not a temporary of the awaited call: GCC 12 destroys such
  // temporaries twice across a suspension.
  Task<void> waiting = *load->task;
  co_await waiting;
}

namespace {

Task<void> precacheOne(std::string address) {
  try {
    std::function<void(const QByteArray&)> decodeAhead = [address](const QByteArray& bytes) {
      if (!isSvgIcon(address)) decodeIconImage(bytes);
    };
    Task<void> loading = loadRemoteIcon(address, std::move(decodeAhead));
    co_await loading;
  } catch (const TaskCancelled&) {
    throw;
  } catch (const std::exception& e) {
    commonPrint().log("Failed to precache icon " + loggableIconAddress(address) + ": " + redactedUrlsIn(e.what()));
  }
}

}  // namespace

Task<void> precacheTargetIcons(std::vector<std::string> icons) {
  std::set<std::string> seen;
  std::vector<Task<void>> running;
  auto pool = std::make_shared<TaskPool>(kIconPrecacheAtOnce);
  for (const std::string& icon : icons) {
    if (icon.empty() || icon.find("base64,") != std::string::npos || !seen.insert(icon).second) continue;
    if (remoteIcons().contains(icon) || isRefusedIcon(icon)) continue;
    running.push_back(pool->run([icon] { return precacheOne(icon); }));
  }
  for (auto& task : running) co_await task;
}

}  // namespace quorvex::views
