// Processes through CreateProcessW under Wine: the quoting read back by the
// system's own splitter, piped streams, exit codes, kill and wait.
#include "platform/account.h"
#include "platform/process.h"
#include "win_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

namespace quorvex::platform {
namespace {

using namespace std::chrono_literals;

// Collects a stream until its end or a read error, which look the same to the caller. It blocks
// while the child keeps the stream open, so reading output to its end before error relies on the
// child writing little to error: here three bytes, which wait in the pipe.
std::string readAll(ChildProcess& child, ProcessStream stream) {
  std::string out;
  char buffer[512];
  for (;;) {
    auto n = child.read(stream, buffer, sizeof buffer);
    if (!n || *n == 0) break;
    // A read may bring fewer bytes than the buffer holds and ends in no NUL, so the count decides
    // what is appended.
    out.append(buffer, *n);
  }
  return out;
}

// "--child" has to come first: main looks for it there before it hands the arguments to
// GoogleTest.
ProcessStartOptions childOptions(std::vector<std::string> arguments) {
  ProcessStartOptions options;
  options.program = testing::selfPath();
  options.arguments = {"--child"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return options;
}

TEST(WinProcess, ArgumentsArriveAsGivenThroughTheSystemSplitter) {
  // These meet the quoting rules one by one: blanks and tabs need quotes, an empty argument needs
  // a pair of them to exist at all, and backslashes count only before a quote. So `tail space\`
  // must travel as "tail space\\", or its last backslash would escape the closing quote. The last
  // entry is UTF-8 beyond ASCII.
  const std::vector<std::string> tricky = {"plain", "with space", "", "q\"uote", "back\\slash", "tail\\",
                                           "tail space\\", "\\\\\"x", "tab\there", "\xc3\xbc" "n\xc3\xaf" "code"};
  auto options = childOptions({"echo"});
  // The child leaves out its first three arguments (program, "--child", "echo"), so just these
  // come back.
  options.arguments.insert(options.arguments.end(), tricky.begin(), tricky.end());
  options.output = ProcessStdio::pipe;
  options.error = ProcessStdio::pipe;
  auto child = startProcess(options);
  ASSERT_TRUE(child) << child.error().text();
  std::string expected;
  for (const auto& a : tricky) expected += a + "\n";
  EXPECT_EQ(readAll(*child, ProcessStream::output), expected);
  EXPECT_EQ(readAll(*child, ProcessStream::error), "err");
  auto code = child->wait(20s);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->value_or(-1), 7);
}

// Holds splitWindowsCommandLine against the system's own splitter. In `prog a\\"b c" d` the two
// backslashes before the quote become one and the quote opens a quoted part, which gives `prog`,
// `a\b c` and `d`.
TEST(WinProcess, SplitterAgreesWithCommandLineToArgvW) {
  for (const std::string line : {"prog a b", "prog \"a b\" c", "prog a\\\\\"b c\" d", "prog \"\" x",
                                 "prog a\\\\b \"c\\\\\"", "prog \t lead\t\ttrail "}) {
    int count = 0;
    // Widening char by char is enough because the lines are plain ASCII.
    const std::wstring wide(line.begin(), line.end());
    wchar_t** args = CommandLineToArgvW(wide.c_str(), &count);
    std::vector<std::string> system;
    for (int i = 0; i < count; ++i) {
      const std::wstring a(args[i]);
      system.emplace_back(a.begin(), a.end());
    }
    // The pointers and their strings are one block, so a single LocalFree ends them, after the
    // copies are made.
    LocalFree(args);
    EXPECT_EQ(splitWindowsCommandLine(line), system) << line;
  }
}

TEST(WinProcess, KillWaitAndAliveProbe) {
  auto child = startProcess(childOptions({"sleep"}));
  ASSERT_TRUE(child) << child.error().text();
  EXPECT_TRUE(isProcessAlive(child->pid()));
  EXPECT_EQ(processAccountSid(child->pid()).value(), currentAccountSid());
  // The child sleeps for a minute, so this wait runs out: that is a success with an empty
  // optional, not an error.
  auto early = child->wait(50ms);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->has_value());
  ASSERT_TRUE(child->kill());
  auto code = child->wait(10s);
  ASSERT_TRUE(code);
  // kill ends the process with code 1, which tells it from the 0 the sleeper returns by itself.
  EXPECT_EQ(code->value_or(-1), 1);
  EXPECT_TRUE(child->kill());  // an ended process is no failure
  child = ChildProcess();      // the last handle goes, and with it the process
  EXPECT_FALSE(isProcessAlive(0));
}

TEST(WinProcess, MissingProgramKeepsTheSystemCode) {
  ProcessStartOptions options;
  // The folder exists and just the file does not, hence "file not found" and not "path not found".
  options.program = testing::selfPath().parent_path() / "no-such-program.exe";
  auto child = startProcess(options);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().code, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST(WinProcess, AccountOfAnUnknownProcessIsAnInvalidParameter) {
  const auto sid = currentAccountSid();
  EXPECT_EQ(sid.rfind("S-1-5-", 0), 0u) << sid;
  EXPECT_EQ(processAccountSid(GetCurrentProcessId()).value(), sid);
  auto none = processAccountSid(0xfffffff0u);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
  // 14 is the length of " (os error 87)"; 87 is ERROR_INVALID_PARAMETER.
  EXPECT_EQ(none.error().text().substr(none.error().text().size() - 14), " (os error 87)");
}

}  // namespace
}  // namespace quorvex::platform
