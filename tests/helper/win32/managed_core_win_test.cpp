// The managed core on Windows: the verified file held shared for reading,
// CreateProcessW with the overlapped error pipe, the job object, and the
// output reader with its exit detection, in-process with the stand-in core.
#include "helper/service/hub/core_process.h"
#include "helper/service/hub/managed_core.h"
#include "platform/process.h"
#include "win_helper_support.h"

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

const std::string kSession = "0123456789abcdef0123456789abcdef";
const std::string address = std::string(corePipePrefix) + kSession;

// Each test gets its own folder, core copy, log and manager, so one test can alter or delete the
// core file without touching the next.
class WinManagedCore : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = dir_.path() / "QuorvexVimoCore.exe";
    std::filesystem::copy_file(testing::binDir() / "QuorvexVimoCore.exe", core_);
    digest_ = testing::sha256Hex(testing::readFile(core_));
    log_ = std::make_shared<HelperLog>();
    // Nothing is created at this path; it only tells the manager where the helper would be, in the
    // folder that holds the core copy.
    const auto self = dir_.path() / "QuorvexVimoHelperService.exe";
    manager_ = std::make_unique<CoreManager>(
        CoreSettings{digest_, [self] { return platform::Result<std::filesystem::path>(self); }, log_});
  }
  void TearDown() override {
    manager_.reset();
    SetEnvironmentVariableA("QV_FAKE_CORE_MODE", nullptr);
  }

  // The mode reaches the core through the environment it inherits.
  std::uint32_t startCore(const char* mode) {
    // Must be set before start, because a process gets its environment when it is created.
    SetEnvironmentVariableA("QV_FAKE_CORE_MODE", mode);
    const auto reply = manager_->start({address, kSession});
    EXPECT_EQ(reply.status, 200) << reply.body;
    // May be 0 for a mode that exits at once, since the slot can be cleared before this read; only
    // tests with a long-running core use the result.
    return manager_->managedPid().value_or(0);
  }

  // Compares whole lines, not parts of them, and gives up with false after the limit.
  bool waitForLog(const std::string& line, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (const auto& l : log_->read())
        if (l == line) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Declared first so that it is destroyed last, after the manager that works with files in the
  // folder.
  TempDir dir_;
  std::filesystem::path core_;
  std::string digest_;
  std::shared_ptr<HelperLog> log_;
  std::unique_ptr<CoreManager> manager_;
};

TEST_F(WinManagedCore, OutputLinesThenTheExitCodeAndTheSlotIsCleared) {
  startCore("lines");
  ASSERT_TRUE(waitForLog("Core exited on its own: exit code: 2")) << ::testing::PrintToString(log_->read());
  // The core writes "a\r\nb\n\nmiddle\rkept\nlast": the CR before a newline goes, a CR inside a
  // line stays, the empty line counts, and "last" is logged without a newline, ahead of the exit
  // line.
  EXPECT_EQ(log_->read(), (std::vector<std::string>{"a", "b", "", "middle\rkept", "last",
                                                    "Core exited on its own: exit code: 2"}));
  // Checked as soon as the exit line shows, so the slot has to be empty by the time that line is
  // logged.
  EXPECT_FALSE(manager_->managedPid());
  EXPECT_EQ(manager_->stop({kSession}).body,
            R"({"sessionId":")" + kSession + R"(","stopped":false,"reason":"notRunning"})");
}

TEST_F(WinManagedCore, CrashCodeInHexadecimal) {
  startCore("crash");
  ASSERT_TRUE(waitForLog("Core exited on its own: exit code: 0xc0000005")) << ::testing::PrintToString(log_->read());
  EXPECT_EQ(log_->read().front(), "crashing");
}

TEST_F(WinManagedCore, InvalidUtf8EndsTheLoggingAndLongLinesAreCut) {
  startCore("badutf8");
  ASSERT_TRUE(waitForLog("Core exited on its own: exit code: 0"));
  // "after" is valid text but is missing too: logging stops at the first bad line, while the exit
  // is still reported.
  EXPECT_EQ(log_->read(), (std::vector<std::string>{"good", "Core exited on its own: exit code: 0"}));

  // A fresh log, so that lines[0] below comes from the long run and not from "good".
  log_ = std::make_shared<HelperLog>();
  const auto self = dir_.path() / "QuorvexVimoHelperService.exe";
  manager_ = std::make_unique<CoreManager>(
      CoreSettings{digest_, [self] { return platform::Result<std::filesystem::path>(self); }, log_});
  startCore("long");  // 70000 bytes on one line, read 8192 at a time
  ASSERT_TRUE(waitForLog("next"));
  const auto lines = log_->read();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(coreOutputLineCap, 'x'));
}

TEST_F(WinManagedCore, ClosingTheJobEndsWhatTheCoreStarted) {
  const std::uint32_t pid = startCore("spawn");
  ASSERT_NE(pid, 0u);
  std::uint32_t child = 0;
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!child && std::chrono::steady_clock::now() < end) {
    // "child 1234" yields 1234: rfind at position 0 is a prefix test, and the prefix is 6
    // characters long.
    for (const auto& l : log_->read())
      if (l.rfind("child ", 0) == 0) child = static_cast<std::uint32_t>(std::stoul(l.substr(6)));
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_NE(child, 0u) << ::testing::PrintToString(log_->read());
  // Without this, a child that had ended by itself would pass the check at the end.
  EXPECT_TRUE(platform::isProcessAlive(child));
  const auto reply = manager_->stop({kSession});
  EXPECT_EQ(reply.body, R"({"sessionId":")" + kSession + R"(","stopped":true})");
  EXPECT_FALSE(platform::isProcessAlive(pid));
  bool gone = false;
  // The core must be gone when stop replies, but its child gets about 2 s; left alone it would
  // sleep for 60 s.
  for (int i = 0; i < 100 && !gone; ++i, std::this_thread::sleep_for(20ms)) gone = !platform::isProcessAlive(child);
  EXPECT_TRUE(gone) << "the core's own child survived its job";
}

TEST_F(WinManagedCore, CoreThatClosesItsOutputButRunsStaysManaged) {
  // The core closes its error handle and sleeps on, so the reader sees the end of output from a
  // live process.
  const std::uint32_t pid = startCore("quiet");
  std::this_thread::sleep_for(2s);  // past the reader's 1.5 s exit wait
  EXPECT_EQ(manager_->managedPid(), pid);
  EXPECT_TRUE(platform::isProcessAlive(pid));
  EXPECT_EQ(manager_->stop({kSession}).status, 200);
  EXPECT_FALSE(manager_->managedPid());
}

TEST_F(WinManagedCore, VerifiedFileCannotBeChangedWhileOpenAndAWrongDigestIsRefused) {
  {
    // The block ends the hold on the file; the rewrite after it needs write access.
    auto verified = detail::openVerifiedCore(core_, digest_);
    ASSERT_TRUE(std::holds_alternative<detail::CoreFile>(verified));
    // This open shares reading and writing itself, so the violation comes from what the verified
    // handle refuses to share.
    HANDLE writer = CreateFileW(core_.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(core_.wstring().c_str()));
  }
  testing::writeFile(core_, testing::readFile(core_) + "tampered");
  const auto reply = manager_->start({address, kSession});
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(reply.body, R"({"code":"coreVerificationFailed","message":"Core executable SHA256 mismatch"})");
  std::filesystem::remove(core_);
  const auto missing = manager_->start({address, kSession});
  EXPECT_EQ(missing.status, 409);
  // A missing file gives the same 409 as a wrong digest; only the system error, 2 for file not
  // found, tells them apart.
  EXPECT_NE(missing.body.find("(os error 2)"), std::string::npos) << missing.body;
}

}  // namespace
}  // namespace quorvex::helper
