#include "helper/service/hub/managed_core.h"

#include "helper_test_support.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

const std::string kCoreSession = "0123456789abcdef0123456789abcdef";
const std::string otherSession = "fedcba9876543210fedcba9876543210";
const std::string address = std::string(corePipePrefix) + kCoreSession;

// A helper folder with the stand-in core under the core's name.
class ManagedCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto fake = testing::binDir() / "qv_helper_fake_core";
    ASSERT_TRUE(std::filesystem::exists(fake)) << fake;
    core_ = dir_.path() / "QuorvexVimoCore.exe";
    std::filesystem::copy_file(fake, core_);
    std::filesystem::permissions(core_, std::filesystem::perms(0755));
    digest_ = testing::sha256OfFile(core_);
    log_ = std::make_shared<HelperLog>();
    ::unsetenv("QV_FAKE_CORE_MODE");
  }
  void TearDown() override { ::unsetenv("QV_FAKE_CORE_MODE"); }

  std::unique_ptr<CoreManager> manager(std::string digest = {}) {
    const auto self = dir_.path() / "QuorvexVimoHelperService.exe";
    return std::make_unique<CoreManager>(
        CoreSettings{digest.empty() ? digest_ : digest, [self] { return platform::Result<std::filesystem::path>(self); }, log_});
  }

  bool waitForLog(const std::string& line, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& l : log_->read())
        if (l == line) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  TempDir dir_;
  std::filesystem::path core_;
  std::string digest_;
  std::shared_ptr<HelperLog> log_;
};

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST_F(ManagedCoreTest, PingComparesOnlyTheDigestItIsGiven) {
  auto m = manager();
  auto reply = m->ping(digest_);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, (dir_.path() / "QuorvexVimoHelperService.exe").string());
  EXPECT_EQ(reply.header("x-quorvex-helper-protocol"), "8");

  std::string upper = digest_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& wrong : {upper, std::string("abc"), std::string()}) {
    reply = m->ping(wrong);
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.body, R"({"code":"coreSha256Mismatch","message":"Core SHA256 mismatch"})");
    EXPECT_EQ(reply.header("x-quorvex-helper-protocol"), "8");
  }
  EXPECT_EQ(log_->read().front(), "Helper ping rejected a Core SHA256 mismatch");

  std::filesystem::remove(core_);
  reply = m->ping(digest_);
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body, "No such file or directory (os error 2)");
  EXPECT_EQ(log_->read().back(), "Helper ping failed: No such file or directory (os error 2)");
}

TEST_F(ManagedCoreTest, StartAndStopValidateTheirFields) {
  auto m = manager();
  const std::string badAddress = R"({"code":"invalidRequest","message":"invalid Core address"})";
  const std::string badSession = R"({"code":"invalidRequest","message":"invalid Core session ID"})";
  std::string upperAddress = address;
  upperAddress.back() = 'F';
  EXPECT_EQ(m->start({upperAddress, kCoreSession}).body, badAddress);
  EXPECT_EQ(m->start({address + "0", kCoreSession}).body, badAddress);
  EXPECT_EQ(m->start({"\\\\.\\pipe\\Other_" + kCoreSession, "x"}).body, badAddress);
  EXPECT_EQ(m->start({address, kCoreSession.substr(1)}).body, badSession);
  EXPECT_EQ(m->start({address, "0123456789ABCDEF0123456789abcdef"}).body, badSession);
  EXPECT_EQ(m->stop({"nope"}).body, badSession);
  EXPECT_EQ(m->stop({kCoreSession}).body, R"({"sessionId":")" + kCoreSession + R"(","stopped":false,"reason":"notRunning"})");
  EXPECT_TRUE(log_->read().empty());
}

TEST_F(ManagedCoreTest, StartsTheVerifiedCoreLogsItsOutputAndStopsIt) {
  auto m = manager();
  auto reply = m->start({address, kCoreSession});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto pid = m->managedPid();
  ASSERT_TRUE(pid);
  EXPECT_EQ(reply.body, R"({"sessionId":")" + kCoreSession + R"(","pid":)" + std::to_string(*pid) + "}");
  // The core gets exactly one argument, the pipe address.
  EXPECT_TRUE(waitForLog("core started " + address + " argc 2"));
  EXPECT_EQ(::getpgid(static_cast<pid_t>(*pid)), static_cast<pid_t>(*pid));

  reply = m->stop({otherSession});
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body, R"({"sessionId":")" + otherSession + R"(","stopped":false,"reason":"sessionMismatch"})");
  EXPECT_TRUE(alive(static_cast<pid_t>(*pid)));

  reply = m->stop({kCoreSession});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"sessionId":")" + kCoreSession + R"(","stopped":true})");
  EXPECT_FALSE(alive(static_cast<pid_t>(*pid)));
  EXPECT_FALSE(m->managedPid());
  std::this_thread::sleep_for(100ms);
  for (const auto& line : log_->read()) EXPECT_EQ(line.find("Core exited on its own"), std::string::npos);
}

TEST_F(ManagedCoreTest, WrongDigestIsRefusedAndTheOldCoreIsGone) {
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  const auto old = *m->managedPid();
  // Replaced by another file (the running one cannot be written to).
  std::filesystem::remove(core_);
  std::filesystem::copy_file(testing::binDir() / "qv_helper_fake_core", core_);
  {
    std::ofstream out(core_, std::ios::app);
    out << "tampered";
  }
  std::filesystem::permissions(core_, std::filesystem::perms(0755));
  const auto reply = m->start({address, otherSession});
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body, R"({"code":"coreVerificationFailed","message":"Core executable SHA256 mismatch"})");
  EXPECT_FALSE(m->managedPid());
  EXPECT_FALSE(alive(static_cast<pid_t>(old)));
  // Ping only compares the digest it is given.
  EXPECT_EQ(m->ping(digest_).status, 200);
}

TEST_F(ManagedCoreTest, ASecondStartReplacesTheCore) {
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  const auto first = *m->managedPid();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  const auto second = *m->managedPid();
  EXPECT_NE(first, second);
  EXPECT_FALSE(alive(static_cast<pid_t>(first)));
  EXPECT_TRUE(alive(static_cast<pid_t>(second)));
}

TEST_F(ManagedCoreTest, ACoreThatEndsByItselfIsLoggedAndForgotten) {
  ::setenv("QV_FAKE_CORE_MODE", "lines", 1);
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  ASSERT_TRUE(waitForLog("Core exited on its own: exit code: 2"));
  EXPECT_EQ(log_->read(), (std::vector<std::string>{"a", "b", "", "middle\rkept", "last",
                                                    "Core exited on its own: exit code: 2"}));
  EXPECT_FALSE(m->managedPid());
  EXPECT_EQ(m->stop({kCoreSession}).body, R"({"sessionId":")" + kCoreSession + R"(","stopped":false,"reason":"notRunning"})");
}

TEST_F(ManagedCoreTest, OutputAfterInvalidUtf8IsNotLogged) {
  ::setenv("QV_FAKE_CORE_MODE", "badutf8", 1);
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  ASSERT_TRUE(waitForLog("Core exited on its own: exit code: 0"));
  EXPECT_EQ(log_->read(), (std::vector<std::string>{"good", "Core exited on its own: exit code: 0"}));
}

TEST_F(ManagedCoreTest, StoppingEndsWhatTheCoreStarted) {
  ::setenv("QV_FAKE_CORE_MODE", "spawn", 1);
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  pid_t child = 0;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!child && std::chrono::steady_clock::now() < end) {
    for (const auto& l : log_->read())
      if (l.rfind("child ", 0) == 0) child = std::atoi(l.c_str() + 6);
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(m->stop({kCoreSession}).status, 200);
  // The grandchild belonged to the core's group; killed, it is reaped by its
  // parent's parent (this process may be a subreaper) or by init.
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    ::waitpid(child, nullptr, WNOHANG);
    gone = !alive(child) || platform::isProcessAlive(child) == false;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
}

TEST_F(ManagedCoreTest, ACoreThatClosesItsOutputButRunsStaysManaged) {
  ::setenv("QV_FAKE_CORE_MODE", "quiet", 1);
  auto m = manager();
  ASSERT_EQ(m->start({address, kCoreSession}).status, 200);
  std::this_thread::sleep_for(1800ms);
  EXPECT_TRUE(m->managedPid());
  EXPECT_TRUE(log_->read().empty());
}

TEST(CoreOutputLines, CutsEndlessLinesAtTheCap) {
  std::vector<std::string> lines;
  CoreOutputLines reader([&](std::string l) { lines.push_back(std::move(l)); }, 8);
  EXPECT_TRUE(reader.feed("0123456789abc"));
  EXPECT_TRUE(reader.feed("def\nshort\n"));
  // A cut never splits a character: "é" is two bytes.
  EXPECT_TRUE(reader.feed("1234567\xc3\xa9xyz\n"));
  EXPECT_TRUE(reader.finish());
  EXPECT_EQ(lines, (std::vector<std::string>{"01234567", "short", "1234567"}));
  EXPECT_EQ(describeExitCode(3221225477u), "exit code: 0xc0000005");
}

}  // namespace
}  // namespace quorvex::helper
