// Target icons: marks, the byte caches, inline and downloaded pictures
// through the file cache against a loopback server, and what is refused.
#include "app/common/task_wait.h"
#include "app/views/icon_cache.h"
#include "app/views/target_icon.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvex::views {
namespace {

// A loopback HTTP server for the download tests, with one route per kind of answer. The routes
// count requests, so a test can tell a download from a cache hit. The handlers and the accept loop
// hold this, so the object must stay where it was built until its destructor has joined the
// thread.
class IconServer {
 public:
  IconServer() {
    server_.Get("/a.png", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content(png_.toStdString(), "image/png");
    });
    server_.Get("/gone.png", [this](const httplib::Request&, httplib::Response& res) {
      ++goneHits;
      res.status = 404;
    });
    server_.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      ++slowHits;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server's pace, on its own thread
      res.set_content(png_.toStdString(), "image/png");
    });
    server_.Get("/big.png", [](const httplib::Request&, httplib::Response& res) {
      // The body is 3,145,728 bytes under a PNG content type. A load of it has to throw and leave
      // nothing in the file cache.
      res.set_content(std::string(3 * 1024 * 1024, 'x'), "image/png");
    });
    server_.Get("/ok.svg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='4' height='4' "
                      "fill='currentColor'/></svg>",
                      "image/svg+xml");
    });
    server_.Get("/ext.svg", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                      "<image xlink:href='file:///etc/passwd'/></svg>",
                      "image/svg+xml");
    });
    // Twice as wide as high and larger than the icon bound, so the raster test sees both the
    // shrinking and the kept aspect. The bytes are complete before the server starts listening, so
    // no handler reads png_ half written.
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // One request a connection: a kept-alive connection holds stop() for
    // the keep-alive time-out (5 s) after the test is done.
    server_.set_keep_alive_max_count(1);
    // Binding happens on the test's thread, before the accept loop starts, so url() has the real
    // port as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~IconServer() {
    // stop() ends the accept loop and lets join() return. The join has to happen here, since
    // destroying a std::thread that is still joinable terminates the process.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Atomic because the handlers add to them on the server's threads while the test reads them on
  // its own.
  std::atomic<int> hits{0}, goneHits{0}, slowHits{0};

 private:
  QByteArray png_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Gives each test empty byte caches, a file cache in a temporary folder of its own and a clock
// that moves only when the test changes now_.
class IconCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remoteIcons().clear();
    decodedIcons().clear();
    IconFileCache::Options o;
    const std::string folder = dir_.filePath("libCachedImageData").toStdString();
    // The coroutine reads folder out of the closure, not out of its own frame, so the function
    // kept in the options has to outlive the task it returns.
    o.folder = [folder]() -> Task<std::string> { co_return folder; };
    // Reads now_ at each call, so a test ages the cached files by adding to now_ instead of
    // waiting.
    o.nowMs = [this] { return now_; };
    setIconFileCache(std::make_unique<IconFileCache>(o));
  }
  // The installed cache's clock points into this fixture, so the cache is taken down before now_
  // and dir_ go.
  void TearDown() override { setIconFileCache(nullptr); }

  // Returns each delivery in order, so the size tells how the bytes came: one for a download or a
  // fresh file, two for a stale file followed by its download. A refused address comes out as an
  // exception.
  std::vector<QByteArray> load(const std::string& address) {
    std::vector<QByteArray> got;
    waitFor(loadRemoteIcon(address, [&](const QByteArray& b) { got.push_back(b); }), std::chrono::seconds(20));
    return got;
  }

  QTemporaryDir dir_;
  std::int64_t now_ = 1'000'000;
};

TEST(icons, MonogramMarks) {
  EXPECT_EQ(groupMonogramMark(QStringLiteral("proxy")), QStringLiteral("P"));
  // A leading emoji is passed over when a letter follows, and the letter is put in upper case.
  EXPECT_EQ(groupMonogramMark(QStringLiteral("🚀 rocket")), QStringLiteral("R"));
  EXPECT_EQ(groupMonogramMark(QStringLiteral("  9 lives")), QStringLiteral("9"));
  // With no letter or digit to take, the mark is the first whole symbol. A flag is two code
  // points, four QChars, so cutting by either would split it.
  EXPECT_EQ(groupMonogramMark(QStringLiteral("🇯🇵🚀")), QStringLiteral("🇯🇵"));
  EXPECT_EQ(groupMonogramMark(QStringLiteral("!?")), QStringLiteral("!"));
  EXPECT_EQ(groupMonogramMark(QString()), QString());
  EXPECT_EQ(groupMonogramMark(QStringLiteral("ёлка")), QStringLiteral("Ё"));
}

TEST(icons, AddressesAndSvgChecks) {
  EXPECT_TRUE(isFetchableIconAddress("https://example.com/a.png"));
  EXPECT_FALSE(isFetchableIconAddress("file:///etc/passwd"));
  EXPECT_FALSE(isFetchableIconAddress("ftp://example.com/a.png"));
  // The extension counts in any letter case and with a query after it.
  EXPECT_TRUE(isSvgIcon("https://x.org/Icon.SVG?size=2"));
  EXPECT_TRUE(isSvgIcon("data:image/svg+xml;base64,AAAA"));
  // References within the document and inline data are allowed; the cases below each reach outside
  // it, through an attribute, a style or an entity.
  EXPECT_TRUE(isSafeSvg("<svg><use href='#a'/><rect fill='url(#g)'/><image href='data:image/png;base64,AA'/></svg>"));
  EXPECT_FALSE(isSafeSvg("<svg><image href='https://evil.example/x.png'/></svg>"));
  EXPECT_FALSE(isSafeSvg("<svg><rect style='fill:url(http://x/y)'/></svg>"));
  EXPECT_FALSE(isSafeSvg("<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><svg>&x;</svg>"));
  EXPECT_FALSE(isSafeSvg(QByteArray(kIconSvgLimit + 1, ' ')));
  // Only the scheme, host and path stay; the user part and the query are dropped.
  EXPECT_EQ(loggableIconAddress("https://user:pw@host.example/i.png?token=s3cret"), "https://host.example/i.png");
}

TEST(icons, DataTextsDecodeOnce) {
  decodedIcons().clear();
  const std::string text = "data:image/png;base64,aGVsbG8=";
  // Holding first keeps its buffer alive, so the equal pointers below mean a shared buffer and not
  // memory used again.
  const auto first = decodeIcon(text);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, QByteArray("hello"));
  EXPECT_EQ(decodeIcon(text)->constData(), first->constData());  // the held buffer, not a new decode
  EXPECT_FALSE(decodeIcon("https://x/y.png"));
  EXPECT_FALSE(decodeIcon("data:image/png;base64,@@@"));
  EXPECT_TRUE(decodedIcons().contains("data:image/png;base64,@@@"));  // remembered as none
}

TEST_F(IconCacheTest, RasterThroughTheFileCacheAndASecondShowingInTheFirstFrame) {
  IconServer server;
  const std::string address = server.url("/a.png");
  const auto got = load(address);
  ASSERT_EQ(got.size(), 1u);
  const QImage image = decodeIconImage(got[0]);
  // 400 x 200 is scaled by 192 / 400 = 0.48, which gives 192 x 96.
  EXPECT_EQ(image.size(), QSize(192, 96));  // within 192 x 192, aspect kept
  EXPECT_EQ(iconFileCache().fileCount(), 1u);
  EXPECT_TRUE(QFile::exists(dir_.filePath("libCachedImageData/libCachedImageData.json")));
  EXPECT_TRUE(QFile::exists(dir_.filePath(QString::fromStdString("libCachedImageData/" + IconFileCache::keyOf(address)))));

  // Held: drawn at once, the fresh file read without a download.
  CommonTargetIcon icon(QString::fromStdString(address), QStringLiteral("Proxy"));
  // Read straight after construction with no wait between, so this passes only if the bytes held
  // since the load above are used at once.
  EXPECT_EQ(icon.shown(), CommonTargetIcon::Shown::raster);
  const auto again = load(address);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].constData(), remoteIcons().read(address)->value().constData());  // one object per content
  EXPECT_EQ(server.hits.load(), 1);

  // Stale after 30 days: the cached file first, then a download.
  now_ += kIconCacheStaleMs + 1;
  // One millisecond past the limit makes the file stale. The old bytes are delivered before the
  // new ones, hence two.
  EXPECT_EQ(load(address).size(), 2u);
  EXPECT_EQ(server.hits.load(), 2);
}

TEST_F(IconCacheTest, OversizedAndUnsafeDownloadsAreRefused) {
  IconServer server;
  EXPECT_THROW(load(server.url("/big.png")), std::exception);
  EXPECT_THROW(load(server.url("/ext.svg")), std::exception);
  EXPECT_THROW(load("file:///etc/hostname"), std::exception);
  // Checked before the good SVG is loaded, since that load may add a file of its own.
  EXPECT_EQ(iconFileCache().fileCount(), 0u);
  const auto svg = load(server.url("/ok.svg"));
  ASSERT_EQ(svg.size(), 1u);
  EXPECT_TRUE(isSafeSvg(svg[0]));
}

TEST_F(IconCacheTest, RefusedIconsShowTheMonogram) {
  CommonTargetIcon file(QStringLiteral("file:///etc/hostname"), QStringLiteral("Proxy"));
  // Gives the load up to 50 waits of 10 ms, about half a second, and stops as soon as the icon
  // leaves its loading state.
  for (int i = 0; i < 50 && file.shown() == CommonTargetIcon::Shown::loading; ++i) waitFor(delay(std::chrono::milliseconds(10)));
  EXPECT_EQ(file.shown(), CommonTargetIcon::Shown::monogram);

  // An inline SVG pointing outside itself is not drawn.
  const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg'><image href='http://x.example/a.png'/></svg>";
  CommonTargetIcon inlineSvg(QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64()),
                             QStringLiteral("Auto"));
  EXPECT_EQ(inlineSvg.shown(), CommonTargetIcon::Shown::monogram);
  // Without a name there is no letter for a monogram either. Braces are needed here: with
  // parentheses the line would declare a function.
  CommonTargetIcon none{QString(), QString()};
  EXPECT_EQ(none.shown(), CommonTargetIcon::Shown::placeholder);
}

// A screen of rows with one refused icon asks for it once, and not again
// while the app runs.
TEST_F(IconCacheTest, ARefusedIconIsFetchedOnceUntilTheAppRestarts) {
  IconServer server;
  const std::string gone = server.url("/gone.png");
  EXPECT_THROW(load(gone), std::exception);
  EXPECT_TRUE(isRefusedIcon(gone));
  EXPECT_THROW(load(gone), std::exception);
  std::vector<std::unique_ptr<CommonTargetIcon>> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(std::make_unique<CommonTargetIcon>(QString::fromStdString(gone), QStringLiteral("Proxy")));
  for (int i = 0; i < 50 && rows.back()->shown() == CommonTargetIcon::Shown::loading; ++i)
    waitFor(delay(std::chrono::milliseconds(10)));
  for (const auto& r : rows) EXPECT_EQ(r->shown(), CommonTargetIcon::Shown::monogram);
  // Precaching a refused address has to end quietly, as an exception here would fail the test.
  waitFor(precacheTargetIcons({gone}), std::chrono::seconds(20));
  // Two loads, four rows and one precache ask for the address seven times, and the server sees one
  // request.
  EXPECT_EQ(server.goneHits.load(), 1);
}

TEST_F(IconCacheTest, LoadsOfOneAddressAtOnceShareOneDownload) {
  IconServer server;
  const std::string slow = server.url("/slow.png");
  std::vector<QByteArray> a, b;
  // Both loads are created before either is waited for, and the route's 300 ms pause leaves time
  // for them to overlap. The callbacks write to a and b by reference, so those are declared first.
  Task<void> first = loadRemoteIcon(slow, [&](const QByteArray& bytes) { a.push_back(bytes); });
  Task<void> second = loadRemoteIcon(slow, [&](const QByteArray& bytes) { b.push_back(bytes); });
  waitFor(first, std::chrono::seconds(20));
  waitFor(second, std::chrono::seconds(20));
  EXPECT_EQ(server.slowHits.load(), 1);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].constData(), b[0].constData());
  // Once it has ended, the next load reads the cached file, fresh.
  EXPECT_EQ(load(slow).size(), 1u);
  EXPECT_EQ(server.slowHits.load(), 1);
}

TEST_F(IconCacheTest, PrecacheDecodesAheadAndSkipsHeldAndInline) {
  IconServer server;
  const std::string a = server.url("/a.png");
  // The address given twice makes one request; the empty and inline entries must not make the
  // whole call fail.
  waitFor(precacheTargetIcons({a, a, "", "data:image/png;base64,aGVsbG8=", server.url("/ok.svg")}),
          std::chrono::seconds(20));
  EXPECT_EQ(server.hits.load(), 1);
  ASSERT_TRUE(remoteIcons().read(a));
  // The decoded picture is already held under these bytes, so precaching covers the decode as well
  // as the download.
  EXPECT_TRUE(cachedIconImage(remoteIcons().read(a)->value()));
  // Already held: not read again.
  waitFor(precacheTargetIcons({a}), std::chrono::seconds(20));
  EXPECT_EQ(server.hits.load(), 1);
}

}  // namespace
}  // namespace quorvex::views
