#include "app/net/release.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::LoopbackServer;
using nettest::run;
using nettest::Seen;

const std::string kAsset = "Quorvex_Vimo-1.2.3-windows-amd64-setup.exe";
const std::string kInstaller(300000, 'i');

std::string sha256(const std::string& s) {
  return QCryptographicHash::hash(QByteArray::fromStdString(s), QCryptographicHash::Sha256).toHex().toStdString();
}

struct HostGuard {
  ReleaseHost saved = request().releaseHost;
  ~HostGuard() { request().releaseHost = saved; }
};

// Stands in for the release host: API, release page and release files.
struct FakeReleaseHost {
  Seen seen;
  int apiStatus = 200;
  std::string sums;
  LoopbackServer server{[this](httplib::Server& s) {
    s.Get("/repos/quorvex/quorvex-vimo/releases/latest", [this](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.status = apiStatus;
      res.set_content(apiStatus == 200 ? R"({"tag_name":"v1.2.3"})" : R"({"message":"rate limited"})",
                      "application/json");
    });
    s.Get("/quorvex/quorvex-vimo/releases/latest", [this](const httplib::Request& r, httplib::Response& res) {
      seen.add(r);
      res.set_redirect(redirectTo, 302);
    });
    s.Get(R"(/quorvex/quorvex-vimo/releases/download/([^/]+)/([^/]+))",
          [this](const httplib::Request& r, httplib::Response& res) {
            seen.add(r);
            if (r.matches[2] == "SHA256SUMS") res.set_content(sums, "text/plain");
            else if (r.matches[2] == kAsset) res.set_content(kInstaller, "application/octet-stream");
            else res.status = 404;
          });
  }};
  std::string redirectTo = "/quorvex/quorvex-vimo/releases/tag/v1.2.4";

  ReleaseHost host() const {
    ReleaseHost h;
    h.apiBase = QUrl(QString::fromStdString(server.url("")));
    h.webBase = h.apiBase;
    return h;
  }
};

TEST(ReleaseLookup, ApiAnswerOrRedirectFallback) {
  HostGuard guard;
  FakeReleaseHost fake;
  request().releaseHost = fake.host();
  auto latest = request().latestRelease();
  EXPECT_EQ(run(latest)["tag_name"], "v1.2.3");
  EXPECT_EQ(fake.seen.all()[0].header("User-Agent"), kBrowserUserAgent);

  fake.apiStatus = 403;
  auto fallback = request().latestRelease();
  EXPECT_EQ(run(fallback)["tag_name"], "v1.2.4");

  fake.redirectTo = "/quorvex/quorvex-vimo/releases/tag";
  auto noTag = request().latestRelease();
  EXPECT_THROW(run(noTag), DownloadFormatError);
}

TEST(ReleaseDownload, ChecksumListDecidesWhatIsKept) {
  HostGuard guard;
  FakeReleaseHost fake;
  request().releaseHost = fake.host();
  QTemporaryDir tmp;
  const QString folder = tmp.filePath("update");
  qint64 lastReceived = 0;
  auto progress = [&lastReceived](qint64 got, qint64) { lastReceived = got; };

  fake.sums = std::string(64, 'e') + "  other.exe\n" + sha256(kInstaller) + " *" + kAsset + "\n";
  auto ok = request().downloadVerifiedRelease(CancelToken(), folder, QString::fromStdString(kAsset), progress, "v1.2.3");
  const QString path = run(ok);
  EXPECT_EQ(path, QDir(folder).filePath(QString::fromStdString(kAsset)));
  EXPECT_EQ(fileSha256Sync(path), sha256(kInstaller));
  EXPECT_EQ(lastReceived, static_cast<qint64>(kInstaller.size()));

  // No line for the asset: the installer is never fetched.
  fake.sums = std::string(64, 'e') + "  other.exe\n";
  const auto before = fake.seen.all().size();
  auto missing = request().downloadVerifiedRelease(CancelToken(), folder, QString::fromStdString(kAsset), {}, "v1.2.3");
  EXPECT_EQ((failureOf<QString, ReleaseNotVerifiedException>(missing).assetName()), kAsset);
  EXPECT_EQ(fake.seen.all().size(), before + 1);

  fake.sums = std::string(64, 'a') + "  " + kAsset + "\n";
  auto mismatch = request().downloadVerifiedRelease(CancelToken(), folder, QString::fromStdString(kAsset), {}, "v1.2.3");
  EXPECT_THROW(run(mismatch), ReleaseNotVerifiedException);

  // A tag that could climb out of the folder or URL is refused before any request.
  const auto beforeUnsafe = fake.seen.all().size();
  auto unsafe = request().downloadVerifiedRelease(CancelToken(), folder, "..\\x.exe", {}, "../../x");
  EXPECT_THROW(run(unsafe), ReleaseNotVerifiedException);
  EXPECT_EQ(fake.seen.all().size(), beforeUnsafe);

  auto clearing = clearUpdateDownloads(folder);
  run(clearing);
  EXPECT_FALSE(QDir(folder).exists());
  auto again = clearUpdateDownloads(folder);
  run(again);
}

TEST(ReleaseBuild, InstalledMarker) {
  QTemporaryDir tmp;
  EXPECT_FALSE(isInstalledWindowsBuild(tmp.path()));
  QFile marker(tmp.filePath("unins000.exe"));
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  EXPECT_TRUE(isInstalledWindowsBuild(tmp.path()));
}

}  // namespace
}  // namespace quorvex
