// Replies that never end: every reader of outside bytes stops at its cap as
// the bytes arrive, and what it read is freed; memory stays near the cap.
#include "app/common/app_exception.h"
#include "app/models/profile.h"
#include "app/net/dav_client.h"
#include "app/net/http_client.h"
#include "app/net/ip_quality_lookup.h"
#include "app/net/profile_update.h"
#include "app/net/release.h"
#include "app/net/request.h"
#include "tests/app/net/endless_server.h"
#include "tests/app/net/net_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace quorvex {
namespace {

using nettest::run;
using nettest::EndlessServer;
using nettest::peakResident;
using nettest::resident;
using nettest::resetPeak;

// What a capped read may hold beyond its cap: the read-ahead, one unpacked
// piece, the loop's own allocations.
constexpr std::uint64_t kSlack = 64ull * 1024 * 1024;

// The caps are what these tests check: on a loaded machine (a sanitized
// build beside other tests) reading to a 64 MB cap can outlast the usual
// time-out, which would end the read for another reason.
struct GenerousTimeout {
  Duration saved = request().downloadTimeout;
  GenerousTimeout() { request().downloadTimeout = std::chrono::minutes(4); }
  ~GenerousTimeout() { request().downloadTimeout = saved; }
};

// Runs `read` against a fresh endless server and checks that it fails, that
// the server stopped soon after the cap and that memory stayed near it.
// `connections`: how many requests the read makes to the server, each of
// which may have its socket buffers filled before it stops.
template <class Read>
void expectStopsAtCap(const char* what, bool gzip, std::uint64_t cap, Read read, std::uint64_t connections = 1) {
  SCOPED_TRACE(std::string(what) + (gzip ? " (gzip)" : " (plain)"));
  EndlessServer server(gzip);
  resetPeak();
  const std::uint64_t before = resident();
  read(server);
  const std::uint64_t peak = peakResident();
  if (nettest::kResidentSizeTells) {
    EXPECT_LT(peak, before + cap + kSlack) << "peak " << (peak >> 20) << " MB from " << (before >> 20) << " MB";
  }
  // The transfer ended: nothing more is read once the cap is passed.
  const std::uint64_t sent = server.sent();
  EXPECT_LT(sent, connections * (cap + kSlack));
}

TEST(endless_reply, TheSubscriptionUpdateFailsAtItsCapAndKeepsTheStoredProfile) {
  GenerousTimeout timeout;
  QTemporaryDir dir;
  const std::string profiles = dir.filePath("profiles").toStdString();
  QDir().mkpath(QString::fromStdString(profiles));
  for (bool gzip : {false, true}) {
    expectStopsAtCap("subscription", gzip, kMaxProfileBytes, [&](EndlessServer& server) {
      const Profile profile = Profile::normal(std::string("Sub"), server.url("/sub"));
      auto updating = update(profile, [](std::string, std::string) -> Task<std::optional<std::string>> {
        co_return std::nullopt;
      }, {profiles});
      try {
        run(updating);
        ADD_FAILURE() << "an endless profile was taken";
      } catch (const FormatException& e) {
        EXPECT_STREQ(e.what(), "The profile is larger than 64 MB");
      }
    });
  }
  EXPECT_TRUE(QDir(QString::fromStdString(profiles)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(endless_reply, TheOtherReadersOfOutsideBytesStopAtTheirCaps) {
  constexpr qint64 cap = 4 * 1024 * 1024;
  GenerousTimeout timeout;
  // The app's shared downloads: custom-profile import, MITM resources, icon sets, scripts.
  const qint64 saved = request().downloadMaxBytes;
  request().downloadMaxBytes = cap;
  for (bool gzip : {false, true}) {
    expectStopsAtCap("download", gzip, cap, [](EndlessServer& server) {
      auto getting = request().getFileResponseForUrl(server.url("/import.yaml"));
      const HttpFailure failure = nettest::failureOf<HttpResponse, HttpFailure>(getting);
      EXPECT_EQ(failure.kind(), HttpFailureKind::connectionError);
    });
    expectStopsAtCap("WebDAV", gzip, cap, [](EndlessServer& server) {
      QTemporaryDir dir;
      DAVProps props;
      props.uri = server.url("/dav");
      DAVClient dav(props);
      dav.transport().maxDownloadBytes = cap;
      const QString local = dir.filePath("backup.zip");
      auto downloading = dav.download(local);
      EXPECT_THROW(run(downloading), HttpFailure);
      EXPECT_FALSE(QFile::exists(local));
    });
    expectStopsAtCap("IP lookup", gzip, 1 << 20, [](EndlessServer& server) {
      HttpClient client;
      const QUrl to(QString::fromStdString(server.url("/ip")));
      auto looking = lookupIpQuality(
          [&client, to](HttpRequest r) {
            r.url = to;
            return client.send(std::move(r));
          },
          "203.0.113.7", CancelToken());
      // Every source failed: no answer, or one that knows nothing.
      try {
        EXPECT_FALSE(run(looking).organization.has_value());
      } catch (const std::exception&) {
      }
    }, 6);  // one request per source
  }
  request().downloadMaxBytes = saved;
}

// The release host of one endless server: the checksum list whole, the installer without end.
struct EndlessRelease {
  static constexpr const char* kAsset = "Quorvex_Vimo-1.2.3-windows-amd64-setup.exe";
  static std::map<std::string, std::string> fixedPaths(std::optional<qint64> statedSize) {
    nlohmann::json latest{{"tag_name", "v1.2.3"}};
    if (statedSize) latest["assets"] = {{{"name", kAsset}, {"size", *statedSize}}};
    return {{"/quorvex/quorvex-vimo/releases/download/v1.2.3/SHA256SUMS", std::string(64, 'a') + "  " + kAsset + "\n"},
            {"/repos/quorvex/quorvex-vimo/releases/latest", latest.dump()}};
  }
  ReleaseHost saved = request().releaseHost;
  qint64 savedCap = request().releaseMaxBytes;
  explicit EndlessRelease(EndlessServer& server) {
    request().releaseHost.apiBase = QUrl(QString::fromStdString(server.url("")));
    request().releaseHost.webBase = request().releaseHost.apiBase;
  }
  ~EndlessRelease() {
    request().releaseHost = saved;
    request().releaseMaxBytes = savedCap;
  }
};

TEST(endless_reply, TheUpdateDownloadStopsAtItsCapAndRemovesThePartialFile) {
  constexpr qint64 cap = 32 * 1024 * 1024;
  for (bool gzip : {false, true}) {
    SCOPED_TRACE(gzip ? "gzip" : "plain");
    QTemporaryDir dir;
    const QString folder = dir.filePath("update");
    EndlessServer release(gzip, {}, EndlessRelease::fixedPaths(std::nullopt));
    EndlessRelease host(release);
    request().releaseMaxBytes = cap;
    auto downloading = request().downloadVerifiedRelease(CancelToken(), folder, EndlessRelease::kAsset, {}, "v1.2.3");
    const HttpFailure failure = nettest::failureOf<QString, HttpFailure>(downloading);
    EXPECT_EQ(std::string(failure.what()).rfind("Response body too large", 0), 0u) << failure.what();
    // Stopped as the bytes came; packed, far fewer than the cap came at all,
    // so the unpacked count is what stopped it.
    EXPECT_LT(release.sent(), gzip ? static_cast<std::uint64_t>(cap) : cap + kSlack);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}

TEST(endless_reply, TheUpdateDownloadStopsAtTheSizeTheReleaseStates) {
  constexpr qint64 stated = 1024 * 1024;
  QTemporaryDir dir;
  const QString folder = dir.filePath("update");
  EndlessServer release(false, {}, EndlessRelease::fixedPaths(stated));
  EndlessRelease host(release);
  auto latest = request().latestRelease();
  EXPECT_EQ(run(latest)["tag_name"], "v1.2.3");
  qint64 received = 0;
  auto downloading = request().downloadVerifiedRelease(
      CancelToken(), folder, EndlessRelease::kAsset, [&received](qint64 got, qint64) { received = got; }, "v1.2.3");
  const HttpFailure failure = nettest::failureOf<QString, HttpFailure>(downloading);
  EXPECT_EQ(std::string(failure.what()).rfind("Response body too large", 0), 0u) << failure.what();
  // Far below the fixed bound (512 MB): the stated size stopped it. What
  // arrived past it is the read-ahead and whatever one read handed over at
  // once, which grows on a loaded machine.
  EXPECT_LT(received, stated + 16 * 1024 * 1024);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
}  // namespace quorvex
