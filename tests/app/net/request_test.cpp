#include "app/net/http_client.h"
#include "app/net/http_overrides.h"
#include "app/net/request.h"
#include "tests/app/net/net_test_support.h"
#include "tests/app/net/reader_reset.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(loop).transport()), TransportError::protocol);

  HttpRequest capped;
  capped.url = QUrl(QString::fromStdString(server.url("/big")));
  capped.maxBodyBytes = 1000;
  auto big = request().generalClient().send(capped);
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(big).kind()), HttpFailureKind::connectionError);

  auto refused = request().getFileResponseForUrl("http://127.0.0.1:1/nothing");
  EXPECT_EQ((failureOf<HttpResponse, HttpFailure>(refused).kind()), HttpFailureKind::connectionError);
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
