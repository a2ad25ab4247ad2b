#include "app/net/http_client.h"
#include "app/l10n/app_localizations.h"
#include "app/net/http_overrides.h"
#include "app/net/network_error.h"
#include "app/net/profile_update.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/net/reader_reset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace quorvex {
namespace {

using nettest::failureOf;
using nettest::LoopbackServer;
using nettest::run;
using nettest::Seen;

using nettest::ReaderReset;

TEST(RequestProxy, DownloadGoesThroughTheCoreWhileItRunsAndDirectFor127) {
  Seen originSeen, coreSeen;
  LoopbackServer origin([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request& r, httplib::Response& res) {
      originSeen.add(r);
      res.set_content("direct", "text/plain");
    });
  });
  // Stands in for the core's mixed port: answers every proxied request itself.
  LoopbackServer core([&](httplib::Server& s) {
    s.Get(".*", [&](const httplib::Request& r, httplib::Response& res) {
      coreSeen.add(r);
      res.set_content("via core", "text/plain");
    });
  });
  ReaderReset reset;
  HttpStateSnapshot state;
  state.coreRunning = true;
  state.mixedPort = core.port();
  state.globalUa = "  ";
  setPackageVersion("9.9.9");
  setHttpStateReader([&state] { return state; });

  auto viaCore = request().getFileResponseForUrl(origin.url("/sub.yaml", "localhost"));
  EXPECT_EQ(run(viaCore).body.value_or(""), "via core");
  ASSERT_EQ(coreSeen.all().size(), 1u);
  EXPECT_NE(coreSeen.all()[0].target.find("localhost:" + std::to_string(origin.port()) + "/sub.yaml"),
            std::string::npos)
      << coreSeen.all()[0].target;
  EXPECT_EQ(coreSeen.all()[0].header("User-Agent"), "Quorvex_Vimo/v9.9.9 dirar-verge Platform/windows");

  auto direct = request().getFileResponseForUrl(origin.url("/sub.yaml"));
  EXPECT_EQ(run(direct).body.value_or(""), "direct");
  EXPECT_EQ(originSeen.all().size(), 1u);

  state.coreRunning = false;
  auto stopped = request().getTextResponseForUrl(origin.url("/sub.yaml", "localhost"));
  EXPECT_EQ(run(stopped).body.value_or(""), "direct");
  EXPECT_EQ(coreSeen.all().size(), 1u);
}

TEST(RequestRedirects, CredentialsStayWithTheirOrigin) {
  Seen otherSeen, homeSeen;
  LoopbackServer other([&](httplib::Server& s) {
    s.Get("/land", [&](const httplib::Request& r, httplib::Response& res) {
      otherSeen.add(r);
      res.set_content("landed", "text/plain");
    });
  });
  LoopbackServer home([&](httplib::Server& s) {
    s.Get("/away", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      res.set_redirect("http://localhost:" + std::to_string(other.port()) + "/land", 302);
    });
    s.Get("/same", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      res.set_redirect("/here", 301);
    });
    s.Get("/here", [&](const httplib::Request& r, httplib::Response& res) {
      homeSeen.add(r);
      res.set_content("here", "text/plain");
    });
  });
  const std::string base = "http://alice:s%40cret@127.0.0.1:" + std::to_string(home.port());
  auto away = request().getFileResponseForUrl(base + "/away");
  EXPECT_EQ(run(away).body.value_or(""), "landed");
  ASSERT_EQ(otherSeen.all().size(), 1u);
  EXPECT_FALSE(otherSeen.all()[0].has("Authorization"));
  EXPECT_EQ(homeSeen.all()[0].header("Authorization"), "Basic " + QByteArray("alice:s@cret").toBase64().toStdString());

  auto same = request().getFileResponseForUrl(base + "/same");
  EXPECT_EQ(run(same).body.value_or(""), "here");
  const auto seen = homeSeen.all();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[2].has("Authorization"));
}

TEST(RequestLimits, DownloadsPastTheCapFail) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(4096, 'x'), "text/plain");
    });
  });
  const qint64 before = request().downloadMaxBytes;
  request().downloadMaxBytes = 1024;
  auto big = request().getFileResponseForUrl(server.url("/big"));
  EXPECT_ANY_THROW(run(big));
  request().downloadMaxBytes = 8192;
  auto fits = request().getFileResponseForUrl(server.url("/big"));
  EXPECT_EQ(run(fits).body.value_or("").size(), 4096u);
  request().downloadMaxBytes = before;
}

TEST(RequestFailures, StatusAndRedirectLoopsFail) {
  LoopbackServer server([](httplib::Server& s) {
    s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop", 302); });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(100000, 'x'), "text/plain");
    });
  });
  auto gone = request().getFileResponseForUrl(server.url("/gone"));
  const auto f = failureOf<HttpResponse, HttpFailure>(gone);
  EXPECT_EQ(f.kind(), HttpFailureKind::badResponse);
  EXPECT_EQ(f.responseStatusCode(), 404);

  auto loop = request().getFileResponseForUrl(server.url("/loop"));
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(loop).transport()), TransportError::tooManyRedirects);

  HttpRequest capped;
  capped.url = QUrl(QString::fromStdString(server.url("/big")));
  capped.maxBodyBytes = 1000;
  auto big = request().generalClient().send(capped);
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(big).kind()), HttpFailureKind::connectionError);

  auto refused = request().getFileResponseForUrl("http://127.0.0.1:1/nothing");
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(refused).kind()), HttpFailureKind::connectionError);
}

// A FIFO whose writer end waits in a thread: it learns whether anyone
// opened the FIFO for reading before the test itself does.
class WatchedFifo {
 public:
  explicit WatchedFifo(const std::string& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    writer_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_WRONLY);
      openedByOther_ = !closing_;
      if (fd >= 0) ::close(fd);
    });
  }
  ~WatchedFifo() { opened(); }
  // Unblocks the writer with a reader of our own; true when another reader came first.
  bool opened() {
    if (writer_.joinable()) {
      closing_ = true;
      const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
      writer_.join();
      if (fd >= 0) ::close(fd);
    }
    return openedByOther_;
  }

 private:
  std::string path_;
  std::thread writer_;
  std::atomic<bool> closing_{false};
  std::atomic<bool> openedByOther_{false};
};

TEST(RequestFailures, RedirectsLeaveTheWebOnlyForHttpAndHttpsAndSaySo) {
  QTemporaryDir dir;
  const std::string local = dir.filePath("secret.yaml").toStdString();
  {
    QFile f(QString::fromStdString(local));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies: [local]\n");
  }
  WatchedFifo fifo(dir.filePath("pipe").toStdString());
  std::atomic<int> hops{0};
  LoopbackServer server([&](httplib::Server& s) {
    s.Get("/to", [](const httplib::Request& r, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", r.get_param_value("target"));
    });
    s.Get(R"(/hop/(\d+))", [&](const httplib::Request& r, httplib::Response& res) {
      ++hops;
      const int n = std::stoi(r.matches[1].str());
      if (n < 30) res.set_redirect("/hop/" + std::to_string(n + 1), 302);
      else res.set_content("proxies: []\n", "text/plain");
    });
  });
  const AppLocalizations& texts = currentAppLocalizations();
  const auto via = [&](const std::string& target) {
    return server.url("/to?target=" + QUrl::toPercentEncoding(QString::fromStdString(target)).toStdString());
  };
  const std::string fifoUrl = QUrl::fromLocalFile(dir.filePath("pipe")).toString().toStdString();
  const std::vector<std::string> targets = {
      QUrl::fromLocalFile(QString::fromStdString(local)).toString().toStdString(),
      "data:text/plain;base64,cHJveGllczogW2RhdGFdCg==",
      "qrc:/qt-project.org/qmessagebox/images/qtlogo-64.png",
      fifoUrl,
      "ftp://127.0.0.1/x",
  };
  QTemporaryDir profilesDir;
  const std::string profiles = profilesDir.path().toStdString();
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    auto fetch = request().getFileResponseForUrl(via(target));
    const auto f = failureOf<HttpResponse, HttpFailure>(fetch);
    EXPECT_EQ(f.transport(), TransportError::redirectScheme) << f.what();
    EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(f), texts), texts.networkRedirectSchemeError());
    EXPECT_EQ(texts.networkRedirectSchemeError().toStdString(),
              "The server redirected to an address that is not http or https. The redirect was not followed");

    // A subscription answering with it keeps the file it had.
    Profile sub = Profile::normal(std::string("Sub"), via(target));
    const std::string stored = sub.filePath(profiles);
    {
      QFile f(QString::fromStdString(stored));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("proxies: [old]\n");
    }
    auto updating = update(sub, [](std::string, std::string) { return Task<std::optional<std::string>>::fromValue(std::nullopt); },
                           {profiles});
    EXPECT_EQ((failureOf<Profile, HttpFailure>(updating)).transport(), TransportError::redirectScheme);
    QFile back(QString::fromStdString(stored));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll().toStdString(), "proxies: [old]\n");
  }
  EXPECT_FALSE(fifo.opened());

  auto chain = request().getFileResponseForUrl(server.url("/hop/1"));
  const auto many = failureOf<HttpResponse, HttpFailure>(chain);
  EXPECT_EQ(many.transport(), TransportError::tooManyRedirects);
  EXPECT_EQ(networkErrorMessage(std::make_exception_ptr(many), texts).value_or("").toStdString(),
            "Too many redirects. Check that the URL is correct");
  EXPECT_LE(hops.load(), 6);
}

TEST(RequestTimeouts, SilentServerTimesOutAfterTwentySecondsOfVirtualTime) {
  LoopbackServer* me = nullptr;
  LoopbackServer slow([&](httplib::Server& s) {
    s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
      me->holdUntilReleased();
      res.set_content("late", "text/plain");
    });
  });
  me = &slow;
  VirtualScheduler clock;
  ScopedScheduler use(clock);
  auto pending = request().getFileResponseForUrl(slow.url("/slow"));
  ASSERT_TRUE(nettest::pumpUntil(clock, [&] { return slow.isHeld(); }));
  clock.advance(std::chrono::milliseconds(19999));
  EXPECT_FALSE(pending.isDone());
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(nettest::pumpUntil(clock, [&] { return pending.isDone(); }));
  try {
    pending.result();
    ADD_FAILURE() << "no time-out";
  } catch (const HttpFailure& f) {
    EXPECT_EQ(f.kind(), HttpFailureKind::receiveTimeout);
  }
  slow.release();
}

TEST(RequestCancel, TokenAbortsTheRequest) {
  LoopbackServer* me = nullptr;
  LoopbackServer slow([&](httplib::Server& s) {
    s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
      me->holdUntilReleased();
      res.set_content("late", "text/plain");
    });
  });
  me = &slow;
  CancelToken token;
  HttpRequest r;
  r.url = QUrl(QString::fromStdString(slow.url("/slow")));
  r.cancel = token;
  auto pending = request().releaseClient().send(r);
  for (int i = 0; i < 1000 && !slow.isHeld(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(slow.isHeld());
  token.cancel();
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(pending).kind()), HttpFailureKind::cancel);
  slow.release();
}

}  // namespace
}  // namespace quorvex
