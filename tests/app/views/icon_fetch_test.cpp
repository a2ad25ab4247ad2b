// Group icons from outside: a reply that never ends, or a small gzip body
// that unpacks without end, fails at the icon cap and leaves no cache entry.
#include "app/common/task_wait.h"
#include "app/views/icon_cache.h"
#include "tests/app/net/endless_server.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvex::views {
namespace {

TEST(endless_reply, AnIconFetchFailsAtItsCapAndStoresNothing) {
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip bomb" : "plain");
    nettest::EndlessServer server(gzip);
    QTemporaryDir dir;
    IconFileCache::Options options = IconFileCache::defaults();
    const std::string folder = dir.filePath("icons").toStdString();
    options.folder = [folder] { return Task<std::string>::fromValue(folder); };
    IconFileCache cache(std::move(options));
    nettest::resetPeak();
    const std::uint64_t before = nettest::resident();
    bool got = false;
    auto fetching = cache.getFileStream(server.url("/icon.png"), [&](QByteArray) { got = true; });
    EXPECT_ANY_THROW(waitFor(fetching, std::chrono::seconds(15)));
    if (nettest::kResidentSizeTells) {
      EXPECT_LT(nettest::peakResident(), before + kIconDownloadLimit + (64ull << 20));
    }
    EXPECT_FALSE(got);
    EXPECT_EQ(cache.fileCount(), 0u);
    // Only the index may be there, and it names nothing.
    const QStringList files = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
    for (const QString& f : files) EXPECT_TRUE(f.endsWith(QLatin1String(".json"))) << f.toStdString();
  }
}

}  // namespace
}  // namespace quorvex::views
