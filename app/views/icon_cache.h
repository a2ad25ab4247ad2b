// The bytes behind target icons: two bounded LRU byte caches (icons decoded
// from "data:" texts, downloaded icons by address), the file cache of
// downloads on disk ("libCachedImageData": at most 200 files, fetched again
// after 30 days), the decoded-picture cache and the precache of all group
// icons. Everything runs on the event loop.
//
// Outside input is kept small and local: only http and https addresses are
// fetched, a download is capped at 2 MiB and an SVG at 512 KiB, an SVG that
// refers to anything but inline "data:" content or its own fragments is
// refused, and addresses are logged without user info or query.
#pragma once

#include "app/common/task.h"
#include "app/ui_toolkit/color.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvex::views {

inline constexpr std::int64_t kIconBytesLimit = 16LL * 1024 * 1024;
inline constexpr std::int64_t kIconDownloadLimit = 2LL * 1024 * 1024;
inline constexpr std::int64_t kIconSvgLimit = 512LL * 1024;
inline constexpr int kIconCacheMaxFiles = 200;
inline constexpr std::int64_t kIconCacheStaleMs = 30LL * 24 * 3600 * 1000;
inline constexpr int kIconDecodeSide = 192;
inline constexpr int kIconPrecacheAtOnce = 6;

// Key -> bytes or none (a remembered failure, 0 bytes), least recently read
// first out once the total passes the limit.
class IconBytesCache {
 public:
  explicit IconBytesCache(std::int64_t limit = kIconBytesLimit) : limit_(limit) {}
  // Present: the entry (moved to the recent end); absent: none.
  std::optional<std::optional<QByteArray>> read(const std::string& key);
  // Replaces any entry; a value over the limit is not kept.
  void write(const std::string& key, std::optional<QByteArray> bytes);
  void remove(const std::string& key);
  bool contains(const std::string& key) const { return index_.count(key) > 0; }
  std::int64_t totalBytes() const { return total_; }
  std::size_t size() const { return order_.size(); }
  void clear();

 private:
  using Entry = std::pair<std::string, std::optional<QByteArray>>;
  std::int64_t limit_;
  std::list<Entry> order_;  // oldest first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::int64_t total_ = 0;
};

IconBytesCache& decodedIcons();
IconBytesCache& remoteIcons();

// The bytes of a "data:...base64," text, decoded once per text; none for
// other texts or bad Base64.
std::optional<QByteArray> decodeIcon(const std::string& text);
// Whether the text is drawn as SVG (a "data:image/svg+xml" text, or an
// address whose path ends in ".svg").
bool isSvgIcon(const std::string& text);
// Only http and https with a host are fetched.
bool isFetchableIconAddress(const std::string& address);
// Within the SVG size cap and referring to nothing outside itself.
bool isSafeSvg(const QByteArray& bytes);
// The SVG with "currentColor" painted in `color`.
QByteArray svgWithCurrentColor(const QByteArray& bytes, const ui::Color& color);

// A raster picture decoded to fit within 192 x 192; a null image when the
// bytes are no picture or claim a size past the decoding budget. Equal
// bytes are decoded once (the picture is kept in a small cache).
QImage decodeIconImage(const QByteArray& bytes);
// The kept picture of these bytes, if decoded before.
std::optional<QImage> cachedIconImage(const QByteArray& bytes);

// The file cache of downloaded icons.
class IconFileCache {
 public:
  struct Options {
    // The cache folder (the app's cache folder + "libCachedImageData").
    std::function<Task<std::string>()> folder;
    // Fetches an address; fails on any error. Default: the app's HTTP client.
    std::function<Task<QByteArray>(std::string address)> fetch;
    std::function<std::int64_t()> nowMs;
  };
  explicit IconFileCache(Options options);
  static Options defaults();

  // Gives the cached file (when there is one), then a fresh download when
  // there was none or it is stale; fails when the download fails.
  Task<void> getFileStream(std::string address, std::function<void(QByteArray)> onFile);
  // Files the index holds (after the first use).
  std::size_t fileCount() const { return entries_.size(); }
  static std::string keyOf(const std::string& address);

  Options& options() { return options_; }

 private:
  struct Entry {
    std::string file;
    std::int64_t validTill = 0;
    std::int64_t touched = 0;
  };
  Task<void> load();
  void save() const;
  void evict();
  Options options_;
  std::string folder_;
  bool loaded_ = false;
  std::unordered_map<std::string, Entry> entries_;
  TaskScope tasks_;
};

IconFileCache& iconFileCache();
// Tests put their own (a temporary folder, a local server).
void setIconFileCache(std::unique_ptr<IconFileCache> cache);

// Each buffer of the address as it arrives (cached file, then download); a
// buffer equal to the one already held is passed on as that held object.
// Loads of one address at the same time share one read; an address whose
// icon was refused fails at once until the app restarts.
Task<void> loadRemoteIcon(std::string address, std::function<void(const QByteArray&)> onBytes);
bool isRefusedIcon(const std::string& address);

// Fetches and decodes ahead every distinct web address among `icons` that
// is neither held nor refused yet, six at a time; failures are logged per
// address.
Task<void> precacheTargetIcons(std::vector<std::string> icons);

// An address as it may be logged.
std::string loggableIconAddress(const std::string& address);

}  // namespace quorvex::views
