#include "helper/service/hub/helper_server.h"
#include "helper/service/hub/helper_log.h"

#include "helper_test_support.h"
#include "platform/account.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <thread>

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

const std::string session = "0123456789abcdef0123456789abcdef";

// One complete reply from an open connection (by its content-length).
// Bytes past that reply stay in pending for the next call.
std::string readReply(int fd, std::string& pending) {
  std::string& out = pending;
  char buf[4096];
  for (;;) {
    const auto end = out.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto at = out.find("Content-Length: ");
      const std::size_t length = at == std::string::npos || at > end ? 0 : std::stoul(out.substr(at + 16));
      if (out.size() >= end + 4 + length) {
        std::string reply = out.substr(0, end + 4 + length);
        out.erase(0, end + 4 + length);
        return reply;
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) != 1) return std::exchange(out, {});
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::exchange(out, {});
    out.append(buf, static_cast<std::size_t>(n));
  }
}

bool peerClosed(int fd) {
  char c;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1 && ::recv(fd, &c, 1, 0) <= 0;
}

class HelperServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("QV_FAKE_CORE_MODE");
    // The service's log is the process's and keeps only its newest lines:
    // earlier tests of this run left theirs there, and a full log drops one
    // for each new one, so this test's lines are the ones after its mark.
    logMark_ = "test mark " + std::to_string(++marks_);
    helper::appendHelperLog(logMark_);
    std::filesystem::copy_file(testing::binDir() / "qv_helper_fake_core", dir_.path() / "QuorvexVimoCore.exe");
    std::filesystem::permissions(dir_.path() / "QuorvexVimoCore.exe", std::filesystem::perms(0755));
    const auto self = dir_.path() / "QuorvexVimoHelperService.exe";
    core_ = std::make_unique<CoreManager>(CoreSettings{testing::sha256OfFile(dir_.path() / "QuorvexVimoCore.exe"),
                                                       [self] { return platform::Result<std::filesystem::path>(self); },
                                                       nullptr});
    registry_ = std::make_unique<platform::Registry>(platform::RegistryOptions{
        dir_.path() / "system", [] { return std::string("boot"); }, [this] { return privileged_; }});
  }

  void TearDown() override {
    stopServer();
    ::unsetenv("QV_FAKE_CORE_MODE");
  }

  void startServer() {
    hooks_.registry = registry_.get();
    hooks_.reportRunning = [this]() -> HelperStatus {
      std::lock_guard lock(mutex_);
      reports_.push_back("running");
      return {};
    };
    hooks_.reportStopPending = [this] {
      std::lock_guard lock(mutex_);
      reports_.push_back("stopPending");
    };
    server_ = std::thread([this] {
      result_ = serveHelperApi(platform::currentAccountSid(), signal_, *core_, runtime_, hooks_);
      done_ = true;
    });
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!done_ && std::chrono::steady_clock::now() < end) {
      if (auto p = port(); p && !reports().empty()) {
        port_ = *p;
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
  }

  void stopServer() {
    signal_.set();
    if (server_.joinable()) server_.join();
  }

  std::vector<std::string> reports() {
    std::lock_guard lock(mutex_);
    return reports_;
  }

  std::optional<std::uint16_t> port() const {
    auto v = registry_->dwordValue(platform::RegistryHive::localMachine, helperRuntimeKey, "Port");
    if (!v) return std::nullopt;
    return static_cast<std::uint16_t>(*v);
  }

  TempDir dir_;
  bool privileged_ = true;
  std::unique_ptr<CoreManager> core_;
  std::unique_ptr<platform::Registry> registry_;
  HelperRuntime runtime_;
  ShutdownSignal signal_;
  ServeHooks hooks_;
  std::mutex mutex_;
  std::vector<std::string> reports_;
  std::thread server_;
  std::atomic<bool> done_{false};
  HelperStatus result_;
  std::uint16_t port_ = 0;
  std::string logMark_;
  static inline int marks_ = 0;

  // The lines of a /logs reply this test added.
  std::string newLogLines(const std::string& reply) const {
    const std::string text = "\n" + testing::body(reply) + "\n";
    const std::string mark = "\n" + logMark_ + "\n";
    const auto at = text.find(mark);
    if (at == std::string::npos) return "(the mark of this test is gone from the log)";
    std::string mine = text.substr(at + mark.size());
    if (!mine.empty()) mine.pop_back();
    return mine;
  }
};

TEST_F(HelperServerTest, ServesTheOwnerOverKeepAliveAndClosesWhereAsked) {
  startServer();
  ASSERT_NE(port_, 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"running"});
  const int fd = testing::connectLoopback(port_);
  ASSERT_GE(fd, 0);
  const std::string ping = "GET /ping?coreSha256=" + std::string(64, '0') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const std::string logs = "GET /logs HTTP/1.1\r\nHost: localhost:1\r\n\r\n";
  const std::string both = ping + logs;  // pipelined
  std::string pending;
  ::send(fd, both.data(), both.size(), MSG_NOSIGNAL);
  const auto first = readReply(fd, pending);
  EXPECT_EQ(testing::status(first), 409) << first;
  EXPECT_NE(first.find("x-quorvex-helper-protocol: 8\r\n"), std::string::npos);
  const auto second = readReply(fd, pending);
  EXPECT_EQ(testing::status(second), 200) << second;
  EXPECT_EQ(newLogLines(second), "Helper ping rejected a Core SHA256 mismatch");
  // 413 is answered before any body byte is read, then the connection closes.
  const std::string big = "POST /start HTTP/1.1\r\nContent-Length: 4097\r\n\r\n";
  ::send(fd, big.data(), big.size(), MSG_NOSIGNAL);
  const auto refused = readReply(fd, pending);
  EXPECT_EQ(testing::status(refused), 413);
  EXPECT_NE(refused.find("connection: close\r\n"), std::string::npos);
  EXPECT_TRUE(peerClosed(fd));
  ::close(fd);

  const auto forbidden = testing::exchange(port_, "GET /nowhere HTTP/1.1\r\nOrigin: null\r\n\r\n");
  EXPECT_EQ(testing::status(forbidden), 403);
}

TEST_F(HelperServerTest, ConnectionsOfOtherAccountsGetNoByte) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another account";
  startServer();
  ASSERT_NE(port_, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      const int fd = testing::connectLoopback(port_);
      if (fd < 0) ::_exit(4);
      const char request[] = "GET /logs HTTP/1.1\r\n\r\n";
      ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
      char c;
      pollfd p{fd, POLLIN, 0};
      const int ready = ::poll(&p, 1, 5000);
      const ssize_t n = ready == 1 ? ::recv(fd, &c, 1, 0) : 1;
      ::_exit(n <= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const auto logs = testing::exchange(port_, "GET /logs HTTP/1.1\r\nConnection: close\r\n\r\n");
  // The line comes once a service process: a repeat of this test in the same
  // process adds none.
  static bool refusedBefore = false;
  EXPECT_EQ(newLogLines(logs), refusedBefore ? "" : "Helper refused a connection from an account other than its owner");
  refusedBefore = true;
}

TEST_F(HelperServerTest, StopAnswersThenRemovesThePortAndTheCore) {
  startServer();
  ASSERT_NE(port_, 0);
  const std::string start = "{\"address\":\"\\\\\\\\.\\\\pipe\\\\QuorvexVimoCore_" + session + "\",\"sessionId\":\"" +
                            session + "\"}";
  const auto reply = testing::exchange(port_, "POST /start HTTP/1.1\r\nContent-Type: application/json\r\n"
                                              "Connection: close\r\nContent-Length: " +
                                                  std::to_string(start.size()) + "\r\n\r\n" + start);
  ASSERT_EQ(testing::status(reply), 200) << reply;
  const auto pid = core_->managedPid();
  ASSERT_TRUE(pid);
  // An idle keep-alive connection does not hold the stop up.
  const int idle = testing::connectLoopback(port_);
  stopServer();
  EXPECT_TRUE(result_.ok());
  EXPECT_EQ(reports(), (std::vector<std::string>{"running", "stopPending"}));
  EXPECT_FALSE(port());
  EXPECT_FALSE(core_->managedPid());
  EXPECT_NE(::kill(static_cast<pid_t>(*pid), 0), 0);
  EXPECT_TRUE(peerClosed(idle));
  ::close(idle);
}

TEST_F(HelperServerTest, APortThatCannotBePublishedFailsTheStart) {
  privileged_ = false;
  startServer();
  if (server_.joinable()) server_.join();
  ASSERT_FALSE(result_.ok());
  EXPECT_EQ(result_.error().message(), "publish helper server port: Access is denied. (os error 5)");
  EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace quorvex::helper
