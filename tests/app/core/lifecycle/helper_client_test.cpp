// The helper client against a scripted HTTP server on loopback.
#include "app/common/task_wait.h"
#include "app/core/desktop/helper_client.h"
#include "tests/support/pipe_client/pipe_test_util.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;
using quorvex::testing::pumpUntil;

namespace {

// 32 lowercase hexadecimal digits, the 128-bit form that start and stop insist on.
const std::string kSession = "0123456789abcdef0123456789abcdef";
const std::string kDigest(64, 'e');
const std::string kHelperPath = "C:\\Program Files\\Quorvex\\QuorvexVimoHelperService.exe";

// Answers every request with the scripted answer, or never when silent.
class ScriptedHttpServer {
 public:
  // Port 0 lets the system pick a free port, which port() then reports. Requests are answered from
  // the event loop, so a test has to wait or pump for anything to be served.
  ScriptedHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (auto* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request may arrive in several pieces, so bytes are gathered until headers and body
          // are complete. The one buffer is shared by all connections, so requests must come one
          // after another; overlapping ones would be mixed.
          received_ += socket->readAll().toStdString();
          const auto end = received_.find("\r\n\r\n");
          if (end == std::string::npos) return;
          const auto lengthAt = received_.find("Content-Length: ");
          std::size_t length = 0;
          // The header counts only when it stands before the blank line, so the same text in a
          // body is ignored. 16 is the length of "Content-Length: "; without the header the length
          // stays 0, as for a GET.
          if (lengthAt != std::string::npos && lengthAt < end) length = std::stoul(received_.substr(lengthAt + 16));
          // With the blank line found at 100 and a length of 20, the request is complete at 100 +
          // 4 + 20 = 124 bytes.
          if (received_.size() < end + 4 + length) return;
          requests.push_back(received_);
          bodies.push_back(received_.substr(end + 4));
          received_.clear();
          // The request is already recorded here, so a test can wait for its arrival even though
          // no answer follows. The socket stays open, which leaves the client waiting until its
          // own deadline.
          if (silent) return;
          std::string answer = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
          if (protocol) answer += "x-quorvex-helper-protocol: " + *protocol + "\r\n";
          answer += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
          socket->write(answer.data(), static_cast<qint64>(answer.size()));
          // disconnectFromHost sends the pending bytes before it closes, so the answer is not cut
          // off.
          socket->disconnectFromHost();
        });
      }
    });
  }
  std::uint16_t port() const { return server_.serverPort(); }

  int status = 200;
  // Without a value the protocol header is left out of the answer altogether.
  std::optional<std::string> protocol = "8";
  std::string body;
  bool silent = false;
  std::vector<std::string> requests;
  std::vector<std::string> bodies;

 private:
  QTcpServer server_;
  std::string received_;
};

class HelperClientTest : public ::testing::Test {
 protected:
  // The port is fixed when the options are built, while the digest is read each time the client
  // asks for it. A test can therefore change digest after creating a client.
  HelperClientOptions options(std::optional<std::uint16_t> port) {
    HelperClientOptions o;
    o.port = [port] { return port; };
    o.coreDigest = [this] { return Task<std::optional<std::string>>::fromValue(digest); };
    o.expectedHelperPath = [] { return kHelperPath; };
    return o;
  }
  HelperClient client() { return HelperClient(options(server.port())); }

  // Turns an expected failure into a value to inspect. A task that succeeds ends in a
  // runtime_error, and other exceptions pass through, so neither can be mistaken for a
  // HelperException.
  template <class T>
  static HelperException helperFailure(const Task<T>& t) {
    try {
      waitFor(t, 20s);
    } catch (const HelperException& e) {
      return e;
    }
    throw std::runtime_error("no HelperException");
  }

  ScriptedHttpServer server;
  std::optional<std::string> digest = kDigest;
};

TEST_F(HelperClientTest, PingAnswersDecideReadiness) {
  struct Case {
    int status;
    std::optional<std::string> protocol;
    std::string body;
    HelperReadiness expected;
  };
  // Ready needs status 200, protocol "8" and the expected path together; each later case breaks
  // one of these. The first two paths differ from the expected one only in slashes, case, dot
  // segments and a trailing line break, so they still match.
  const std::vector<Case> cases = {
      {200, "8", "c:/program files/quorvex/./QuorvexVimoHelperService.EXE\r\n", HelperReadiness::ready},
      {200, "8", "C:\\Program Files\\Other\\..\\Quorvex\\QuorvexVimoHelperService.exe", HelperReadiness::ready},
      {200, std::nullopt, kHelperPath, HelperReadiness::notReady},
      {200, "7", kHelperPath, HelperReadiness::notReady},
      {200, "8", "C:\\Users\\mallory\\QuorvexVimoHelperService.exe", HelperReadiness::notReady},
      {409, "8", R"({"code":"coreSha256Mismatch"})", HelperReadiness::notReady},
      {500, "8", "", HelperReadiness::notReady},
  };
  for (const auto& c : cases) {
    server.status = c.status;
    server.protocol = c.protocol;
    server.body = c.body;
    // A new client for each case keeps an earlier answer from influencing the next one.
    auto helper = client();
    EXPECT_EQ(waitFor(helper.readiness()), c.expected) << c.status << " " << c.body;
  }
  // One request per case: a poor answer is not retried, and a good one is not asked for twice.
  ASSERT_EQ(server.requests.size(), cases.size());
  // rfind with start position 0 can only match at the very beginning, so this is a prefix check.
  EXPECT_EQ(server.requests[0].rfind("GET /ping?coreSha256=" + kDigest + " HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HelperClientTest, NoManifestOrNoTrustedPortSendsNothing) {
  // The ping carries the digest, so without one there is nothing to ask and the result is
  // manifestMissing, not notReady.
  digest.reset();
  auto withoutManifest = client();
  EXPECT_EQ(waitFor(withoutManifest.readiness()), HelperReadiness::manifestMissing);
  digest = kDigest;
  // This client has a digest but no port: readiness reports that quietly as notReady, whereas
  // start fails with transportError.
  HelperClient unpublished(options(std::nullopt));
  EXPECT_EQ(waitFor(unpublished.readiness()), HelperReadiness::notReady);
  EXPECT_FALSE(unpublished.baseUrl().has_value());
  EXPECT_EQ(helperFailure(unpublished.start("pipe", kSession)).code(), "transportError");
  EXPECT_TRUE(server.requests.empty());
  EXPECT_EQ(client().baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
}

TEST_F(HelperClientTest, StartAnswersAreChecked) {
  auto helper = client();
  // The answer has to repeat the session ID that was sent and carry a positive numeric pid.
  server.body = R"({"sessionId":")" + kSession + R"(","pid":321})";
  const auto ok = waitFor(helper.start("\\\\.\\pipe\\QuorvexVimoCore_x", kSession));
  EXPECT_EQ(ok.pid, 321);
  EXPECT_EQ(ok.sessionId, kSession);
  // Compared as parsed JSON, so the order of the keys and the spacing in the body do not matter.
  EXPECT_EQ(nlohmann::json::parse(server.bodies.back()),
            nlohmann::json({{"address", "\\\\.\\pipe\\QuorvexVimoCore_x"}, {"sessionId", kSession}}));
  EXPECT_EQ(server.requests.back().rfind("POST /start HTTP/1.1\r\n", 0), 0u);

  // All of these come with status 200, so only the content can reject them: a pid of 0, another
  // session's ID, a pid given as text, an array instead of an object, and text that does not
  // parse.
  const std::vector<std::string> invalid = {
      R"({"sessionId":")" + kSession + R"(","pid":0})",
      R"({"sessionId":"ffffffffffffffffffffffffffffffff","pid":321})",
      R"({"sessionId":")" + kSession + R"(","pid":"321"})",
      R"([1,2])",
      "not json",
  };
  for (const auto& body : invalid) {
    server.body = body;
    const auto e = helperFailure(helper.start("p", kSession));
    EXPECT_EQ(e.code(), "invalidResponse") << body;
    EXPECT_EQ(e.message(), "Helper returned an invalid start response");
  }

  server.status = 500;
  // An error status with a JSON body passes on the helper's own code and details. When the body
  // does not parse, the client falls back to transportError with a general message.
  server.body = R"J({"code":"processLaunchFailed","message":"CreateProcess failed (os error 1260)","details":{"osError":1260}})J";
  const auto launch = helperFailure(helper.start("p", kSession));
  EXPECT_EQ(launch.code(), "processLaunchFailed");
  EXPECT_EQ(launch.details()->at("osError"), 1260);
  server.body = "gateway trouble";
  const auto plain = helperFailure(helper.start("p", kSession));
  EXPECT_EQ(plain.code(), "transportError");
  EXPECT_EQ(plain.message(), "Helper start request failed");
  // 202 is a success status in HTTP, but start accepts only 200 and names the unexpected status in
  // its message.
  server.status = 202;
  EXPECT_EQ(helperFailure(helper.start("p", kSession)).message(), "Helper start returned HTTP 202");
}

TEST_F(HelperClientTest, StopAnswersAreChecked) {
  auto helper = client();
  const std::string id = R"("sessionId":")" + kSession + R"(")";
  server.body = "{" + id + R"(,"stopped":true})";
  EXPECT_TRUE(waitFor(helper.stop(kSession)).stopped);
  // A core that was not running counts as a valid answer, so the call succeeds with stopped set to
  // false.
  server.body = "{" + id + R"(,"stopped":false,"reason":"notRunning"})";
  EXPECT_FALSE(waitFor(helper.stop(kSession)).stopped);
  // A mismatch reported with status 200 contradicts itself and is invalid, as is a reason beside
  // stopped set to true. The same mismatch body becomes a proper refusal only with status 409,
  // checked at the end.
  server.body = "{" + id + R"(,"stopped":false,"reason":"sessionMismatch"})";
  EXPECT_EQ(helperFailure(helper.stop(kSession)).message(), "Helper returned an invalid stop response");
  server.body = "{" + id + R"(,"stopped":true,"reason":"notRunning"})";
  EXPECT_EQ(helperFailure(helper.stop(kSession)).code(), "invalidResponse");
  server.status = 409;
  server.body = "{" + id + R"(,"stopped":false,"reason":"sessionMismatch"})";
  const auto refused = helperFailure(helper.stop(kSession));
  EXPECT_EQ(refused.code(), "sessionMismatch");
  EXPECT_EQ(refused.message(), "Helper refused to stop the requested Core session");
}

TEST_F(HelperClientTest, MalformedSessionIdsFailBeforeAnyRequest) {
  auto helper = client();
  // Uppercase digits, too few digits and a last character outside a to f are all refused. The
  // check covers start and stop alike, and the empty request list below shows that it comes before
  // any network traffic.
  for (const std::string id : {"0123456789ABCDEF0123456789ABCDEF", "0123", "", "0123456789abcdef0123456789abcdeg"}) {
    const auto start = helperFailure(helper.start("p", id));
    EXPECT_EQ(start.code(), "invalidSessionId");
    EXPECT_EQ(start.message(), "Core session ID must be 128-bit lowercase hexadecimal");
    EXPECT_EQ(helperFailure(helper.stop(id)).code(), "invalidSessionId");
  }
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(HelperClientTest, TimeOutsHoldOnVirtualTime) {
  // Only timers follow this clock; the socket traffic still runs in real time. Each step therefore
  // pumps until the server has the request and only then moves the clock, or the deadline could
  // pass before anything was sent.
  VirtualScheduler clock;
  ScopedScheduler scope(clock);
  server.silent = true;
  auto helper = client();

  auto start = helper.start("p", kSession);
  ASSERT_TRUE(pumpUntil([&] { return server.requests.size() == 1; }));
  // The deadline for start is 15 seconds: still waiting at 14999 ms, failed at 15000 ms.
  clock.advance(14999ms);
  EXPECT_FALSE(start.isDone());
  clock.advance(1ms);
  ASSERT_TRUE(start.isDone());
  const auto e = helperFailure(start);
  EXPECT_EQ(e.code(), "transportError");
  EXPECT_EQ(e.message(), "Helper start request failed");
  EXPECT_EQ(e.details(), nlohmann::json("receive timed out"));

  auto stop = helper.stop(kSession);
  ASSERT_TRUE(pumpUntil([&] { return server.requests.size() == 2; }));
  // Stop has a shorter deadline of its own, 6 seconds: 5999 ms is still in time and one more is
  // not.
  clock.advance(5999ms);
  EXPECT_FALSE(stop.isDone());
  clock.advance(1ms);
  EXPECT_EQ(helperFailure(stop).code(), "transportError");

  // The ping deadline cancels the request, and its timer ends with the probe.
  auto ping = helper.readiness(500ms, false);
  ASSERT_TRUE(pumpUntil([&] { return server.requests.size() == 3; }));
  // The limit given to readiness is 500 ms. Unlike start and stop, running out of time here gives
  // notReady instead of an exception.
  clock.advance(499ms);
  EXPECT_FALSE(ping.isDone());
  clock.advance(1ms);
  clock.runUntilIdle();
  ASSERT_TRUE(ping.isDone());
  EXPECT_EQ(ping.result(), HelperReadiness::notReady);
  // A timer left behind would keep the virtual clock from becoming idle and could fire after its
  // probe has ended.
  EXPECT_EQ(clock.pendingTimers(), 0u);
  // With no time to spend the answer is notReady at once, and the request count stays at 3.
  EXPECT_EQ(waitFor(helper.readiness(0ms)), HelperReadiness::notReady);
  EXPECT_EQ(server.requests.size(), 3u);
}

TEST(HelperPaths, WindowsPathEquality) {
  // "b\.." cancels out, leaving C:\A\C.exe, which equals c:/a/c.EXE once case and slash direction
  // are ignored.
  EXPECT_TRUE(sameWindowsPath("C:\\A\\b\\..\\C.exe", "c:/a/c.EXE"));
  EXPECT_TRUE(sameWindowsPath("C:\\A\\.\\C.exe", "C:\\A\\C.exe"));
  EXPECT_FALSE(sameWindowsPath("C:\\A\\C.exe", "C:\\A\\D.exe"));
  EXPECT_FALSE(sameWindowsPath("C:\\A\\C.exe", "D:\\A\\C.exe"));
}

}  // namespace
