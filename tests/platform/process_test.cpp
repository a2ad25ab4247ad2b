/*
 * Starts real child processes and checks what the parent can learn about them: output, exit code,
 * start error, liveness and owning account. Most children are a long sleep that the test kills and
 * then waits for, because an ended child keeps its pid until it is reaped. State changes in
 * another process are polled with a limit instead of being expected at once. The last test starts
 * nothing and checks the Windows command-line quoting and splitting against each other.
 */
#include "platform/account.h"
#include "platform/process.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorvex::platform;
using namespace std::chrono_literals;
using quorvex::platform::testing::TempDir;

namespace {

// Collects one stream until end of file. A read error also ends the loop, so the caller gets
// whatever arrived before it and can't tell the two apart.
std::string readAll(ChildProcess& child, ProcessStream stream) {
  std::string out;
  char buffer[256];
  while (true) {
    auto n = child.read(stream, buffer, sizeof buffer);
    if (!n || *n == 0) break;
    out.append(buffer, *n);
  }
  return out;
}

TEST(Process, StartsWithoutAShellAndReportsExitCodes) {
  TempDir dir;
  // The argument after the -c script becomes $0 in sh. Its space and semicolon would split or end
  // a command if the line went through another shell, so getting it back whole proves that none
  // did.
  ProcessStartOptions options{"/bin/sh", {"-c", "printf '%s|%s' \"$0\" \"$(pwd)\"; echo oops >&2; exit 7", "a b;c"}, dir.path()};
  options.output = ProcessStdio::pipe;
  options.error = ProcessStdio::pipe;
  auto child = startProcess(options);
  ASSERT_TRUE(child) << child.error().text();
  // Arguments arrive unsplit; the working directory is the one asked for.
  EXPECT_EQ(readAll(*child, ProcessStream::output), "a b;c|" + std::filesystem::canonical(dir.path()).string());
  // Reading output to its end first works because the error text is tiny. A child that filled the
  // error pipe would block before closing its output, and both sides would wait.
  EXPECT_EQ(readAll(*child, ProcessStream::error), "oops\n");
  auto code = child->wait();
  ASSERT_TRUE(code);
  EXPECT_EQ(code.value(), std::optional<int>(7));
  // The handle is still there after end of file and after wait.
  EXPECT_EQ(child->streamHandle(ProcessStream::output) >= 0, true);
}

TEST(Process, StartErrorKeepsTheSystemCode) {
  TempDir dir;
  auto missing = startProcess({dir.path() / "QuorvexVimoCore.exe", {"pipe"}, std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, static_cast<std::uint32_t>(ENOENT));
  EXPECT_NE(missing.error().text().find("(os error 2)"), std::string::npos);

  const auto plain = dir.path() / "not-executable";
  { std::ofstream(plain) << "data"; }
  // The file exists but was created without an execute bit, so the system code is EACCES and not
  // ENOENT.
  auto denied = startProcess({plain, {}, std::nullopt});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().code, static_cast<std::uint32_t>(EACCES));

  // The program is fine here; only the working directory is missing, and that must still fail the
  // start.
  auto badDir = startProcess({"/bin/true", {}, dir.path() / "nowhere"});
  EXPECT_FALSE(badDir);
}

TEST(Process, KillWaitAndAliveProbe) {
  auto child = startProcess({"/bin/sleep", {"30"}, std::nullopt});
  ASSERT_TRUE(child);
  const auto pid = child->pid();
  EXPECT_TRUE(isProcessAlive(pid));
  // Two layers of result: the outer one says the wait itself worked, the inner optional stays
  // empty while there is no exit code.
  auto early = child->wait(20ms);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early.value().has_value());  // time-out, still running

  ASSERT_TRUE(child->kill());
  // Ended but not yet reaped (a zombie) already counts as not alive.
  for (int i = 0; i < 200 && isProcessAlive(pid); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(isProcessAlive(pid));
  auto code = child->wait(5000ms);
  ASSERT_TRUE(code);
  // Death by a signal is reported as signalExitBase plus the signal number, which keeps it in the
  // same int as a normal exit code.
  EXPECT_EQ(code.value(), std::optional<int>(signalExitBase + SIGKILL));
  EXPECT_TRUE(child->kill());  // ended: nothing to do, no error
  EXPECT_FALSE(isProcessAlive(pid));

  EXPECT_TRUE(isProcessAlive(::getpid()));
  EXPECT_TRUE(isProcessAlive(1));  // not ours to signal, still alive
  // kill() takes 0 and negative ids as process groups, so a bare signal probe could call these
  // alive; they must be turned down as pids.
  EXPECT_FALSE(isProcessAlive(0));
  EXPECT_FALSE(isProcessAlive(-5));
}

TEST(AccountSid, OfThisProcessAChildAndAnEndedProcess) {
  const std::string own = "S-1-22-1-" + std::to_string(::geteuid());
  EXPECT_EQ(currentAccountSid(), own);
  EXPECT_EQ(processAccountSid(static_cast<std::uint32_t>(::getpid())).value(), own);

  auto child = startProcess({"/bin/sleep", {"30"}, std::nullopt});
  ASSERT_TRUE(child);
  EXPECT_EQ(processAccountSid(child->pid()).value(), own);
  child->kill();
  child->wait();
  // wait has reaped the child, so its pid no longer names a process and the lookup gives ESRCH.
  auto gone = processAccountSid(child->pid());
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, static_cast<std::uint32_t>(ESRCH));
}

TEST(AccountSid, OfAProcessOfAnotherAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to start a process as uid 65534";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the uid is dropped, the process no longer has the right to change
    // its gid.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  std::string sid;
  // The child is still root until its setuid call has run, so an early answer may name uid 0;
  // retry for about 1 s of sleep.
  for (int i = 0; i < 200; ++i) {
    auto r = processAccountSid(static_cast<std::uint32_t>(pid));
    if (r && *r == "S-1-22-1-65534") {
      sid = *r;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(sid, "S-1-22-1-65534");
}

TEST(WindowsCommandLine, QuotesAndSplitsByTheSameRules) {
  struct Case {
    std::string argument;
    std::string quoted;
  };
  // Backslashes are doubled only before a quote. The path ending in one gets two before its
  // closing quote, while a\\b without spaces stays as it is; an empty argument needs quotes to
  // exist at all.
  const std::vector<Case> cases{
      {"plain", "plain"},
      {"", "\"\""},
      {"with space", "\"with space\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"a\\\\b", "a\\\\b"},
  };
  std::string line = "\"C:\\Apps\\QuorvexVimoHelperService.exe\"";
  std::vector<std::string> expected{"C:\\Apps\\QuorvexVimoHelperService.exe"};
  for (const auto& c : cases) {
    EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted) << c.argument;
    line += " " + quoteWindowsArgument(c.argument);
    expected.push_back(c.argument);
  }
  // All quoted cases joined into one line must split back into the original list, program path
  // included.
  EXPECT_EQ(splitWindowsCommandLine(line), expected);
  EXPECT_EQ(splitWindowsCommandLine("\"C:\\x y\\svc.exe\" --owner-sid S-1-22-1-0"),
            (std::vector<std::string>{"C:\\x y\\svc.exe", "--owner-sid", "S-1-22-1-0"}));
}

}  // namespace
