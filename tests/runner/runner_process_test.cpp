// The real runner as a child process: first start, hand-over, missing app.
#include "platform/file_lock.h"
#include "platform/known_folders.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <thread>

using namespace quorvex::platform;
using namespace std::chrono_literals;

namespace {

// The test program sits beside the runner in bin/.
std::filesystem::path binDir() {
  if (const char* dir = std::getenv("QV_BIN_DIR"); dir && *dir) return dir;
  auto exe = executablePath();
  return exe ? exe->parent_path() : std::filesystem::path();
}

class RunnerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (binDir().empty()) GTEST_SKIP() << "QV_BIN_DIR is not set";
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-runner-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // A private runtime folder and system root: parallel tests never meet.
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    ::setenv("QUORVEX_SYSTEM_ROOT", (root_ / "system").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The app claims its data folder: keep it away from any other instance.
    ::setenv("QUORVEX_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("QUORVEX_CACHE_HOME", (root_ / "cache").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QT_SCALE_FACTOR");  // set by the test of the scaled window
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  static ChildProcess start(const std::filesystem::path& exe, std::vector<std::string> args) {
    ProcessStartOptions options{exe, std::move(args), std::nullopt};
    options.output = ProcessStdio::pipe;
    options.error = ProcessStdio::pipe;
    auto child = startProcess(options);
    if (!child) throw std::runtime_error(child.error().text());
    return std::move(*child);
  }

  // Reads until the text shows up or the time is over.
  static bool readUntil(ChildProcess& child, ProcessStream stream, const std::string& needle, std::string& seen,
                        std::chrono::milliseconds limit = 15000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.find(needle) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{static_cast<int>(child.streamHandle(stream)), POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
      char buffer[512];
      auto n = child.read(stream, buffer, sizeof buffer);
      if (!n || *n == 0) return seen.find(needle) != std::string::npos;
      seen.append(buffer, *n);
    }
    return true;
  }

  // Reads both streams to their end (so a talkative child never blocks on a
  // full pipe), then waits for the exit; the error stream is kept.
  static std::optional<int> drainUntilExit(ChildProcess& child, std::string& err, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p[2] = {{outOpen ? static_cast<int>(child.streamHandle(ProcessStream::output)) : -1, POLLIN, 0},
                     {errOpen ? static_cast<int>(child.streamHandle(ProcessStream::error)) : -1, POLLIN, 0}};
      if (::poll(p, 2, static_cast<int>(left.count())) <= 0) return std::nullopt;
      char buffer[4096];
      if (p[0].revents) {
        auto n = child.read(ProcessStream::output, buffer, sizeof buffer);
        if (!n || *n == 0) outOpen = false;
      }
      if (p[1].revents) {
        auto n = child.read(ProcessStream::error, buffer, sizeof buffer);
        if (!n || *n == 0) errOpen = false;
        else err.append(buffer, *n);
      }
    }
    auto code = child.wait(5000ms);
    if (!code) return std::nullopt;
    return *code;
  }

  std::filesystem::path root_;
};

TEST_F(RunnerProcessTest, SecondStartHandsItsLinkToTheFirstAndExitsZero) {
  const auto runner = binDir() / "Quorvex_Vimo";
  ChildProcess first = start(runner, {});
  std::string firstOut;
  ASSERT_TRUE(readUntil(first, ProcessStream::output, "Quorvex_Vimo: running", firstOut)) << firstOut;
  EXPECT_NE(firstOut.find("Quorvex_Vimo: window created hidden at (10, 10) size 1280x720"), std::string::npos) << firstOut;

  const std::string link = "quorvex://install-config?url=https%3A%2F%2Fexample.com%2Fsub%3Ftoken%3Dsecret";
  ChildProcess second = start(runner, {link});
  auto code = second.wait(15000ms);
  ASSERT_TRUE(code);
  EXPECT_EQ(code.value(), std::optional<int>(0));
  ASSERT_TRUE(readUntil(first, ProcessStream::output, "install link received", firstOut)) << firstOut;
  EXPECT_NE(firstOut.find("link handed over by a second start: quorvex://install-config"), std::string::npos);
  EXPECT_EQ(firstOut.find("secret"), std::string::npos);  // tokens never reach the log
  std::string secondOut;
  readUntil(second, ProcessStream::output, "\n", secondOut, 100ms);
  EXPECT_EQ(secondOut.find("[APP]"), std::string::npos);  // no app, no window in the second start
  EXPECT_NE(secondOut.find("Quorvex_Vimo: handed over to the running window"), std::string::npos) << secondOut;

  EXPECT_TRUE(isProcessAlive(first.pid()));
  first.kill();
  first.wait();
}

// Two data folders are two installations: each keeps its own window, a
// start hands over only to the window of its own folder, and a picture is
// never handed over: beside a window of its folder it stops with a message,
// beside another folder's window it is taken.
TEST_F(RunnerProcessTest, EachDataFolderHasItsOwnWindow) {
  const auto runner = binDir() / "Quorvex_Vimo";
  auto onFolder = [&](const char* name, std::vector<std::string> args) {
    ::setenv("QUORVEX_DATA_HOME", (root_ / name).c_str(), 1);
    return start(runner, std::move(args));
  };
  ChildProcess first = onFolder("a", {});
  std::string firstOut;
  ASSERT_TRUE(readUntil(first, ProcessStream::output, "Quorvex_Vimo: running", firstOut)) << firstOut;
  ChildProcess second = onFolder("b", {});
  std::string secondOut;
  ASSERT_TRUE(readUntil(second, ProcessStream::output, "Quorvex_Vimo: running", secondOut)) << secondOut;
  EXPECT_EQ(secondOut.find("handed over"), std::string::npos) << secondOut;

  ChildProcess again = onFolder("a", {});
  auto code = again.wait(15000ms);
  ASSERT_TRUE(code);
  EXPECT_EQ(code.value(), std::optional<int>(0));
  EXPECT_TRUE(readUntil(first, ProcessStream::output, "a second start handed over no link", firstOut)) << firstOut;

  const auto shot = root_ / "shot.png";
  ChildProcess refused = onFolder("a", {"--screenshot", shot.string()});
  std::string err;
  auto refusedCode = drainUntilExit(refused, err, 15000ms);
  ASSERT_TRUE(refusedCode);
  EXPECT_EQ(*refusedCode, 1);
  EXPECT_NE(err.find("another window runs on the data folder"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(shot));

  ChildProcess taken = onFolder("c", {"--screenshot", shot.string()});
  err.clear();
  auto takenCode = drainUntilExit(taken, err, 60000ms);
  ASSERT_TRUE(takenCode);
  EXPECT_EQ(*takenCode, 0) << err;
  EXPECT_TRUE(std::filesystem::exists(shot));

  EXPECT_TRUE(isProcessAlive(first.pid()));
  EXPECT_TRUE(isProcessAlive(second.pid()));
  for (ChildProcess* p : {&first, &second}) {
    p->kill();
    p->wait();
  }
}

// The data folder held by a window that no start can reach (one opened at a
// route): a picture run fails with a message instead of ending with 0 and
// no picture.
TEST_F(RunnerProcessTest, APictureRunFailsWhenAnotherWindowHoldsTheDataFolder) {
  std::filesystem::create_directories(root_ / "data");
  const FileLock held = FileLock::acquire(root_ / "data" / "Quorvex.lock");
  ASSERT_TRUE(held.isHeld());
  const auto shot = root_ / "shot.png";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--screenshot", shot.string()}, {"--screenshot-route", "tools", shot.string()}}) {
    ChildProcess run = start(binDir() / "Quorvex_Vimo", args);
    std::string err;
    auto code = drainUntilExit(run, err, 60000ms);
    ASSERT_TRUE(code) << args[0];
    EXPECT_EQ(*code, 1) << args[0] << ": " << err;
    EXPECT_NE(err.find("another window owns the data folder"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(shot)) << args[0];
  }
}

TEST_F(RunnerProcessTest, WindowIsScaledByTheScreensPixelRatio) {
  ::setenv("QT_SCALE_FACTOR", "1.25", 1);
  ChildProcess runner = start(binDir() / "Quorvex_Vimo", {});
  std::string out;
  EXPECT_TRUE(readUntil(runner, ProcessStream::output, "size", out)) << out;
  EXPECT_NE(out.find("window created hidden at (12, 12) size 1600x900"), std::string::npos) << out;
  runner.kill();
  runner.wait();
}

TEST_F(RunnerProcessTest, ARouteThatCannotOpenExitsTwoAndWritesNoPicture) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const auto shot = (root_ / "shot.png").string();
  const std::vector<Case> cases = {
      {{"--screenshot-route", "nowhere", shot}, "error: unknown route nowhere"},
      {{"--screenshot-route", "tools/nothing", shot}, "error: unknown route tools/nothing"},
      {{"--screenshot-route", "tools", shot, "--size", "500x"}, "error: bad size"},
      {{"--route", "tools", "--size", "0x900"}, "error: bad size"},
      // Named as given, never by the data folder's place.
      {{"--screenshot-route", "editor?file=profiles/missing.yaml", shot}, "error: no such file: profiles/missing.yaml"},
      // What the name holds is echoed escaped: a NUL does not cut it, a
      // reordering mark does not turn it around.
      {{"--screenshot-route", "editor?file=profiles/1.yaml%00.txt", shot}, "error: no such file: profiles/1.yaml\\x00.txt"},
      {{"--screenshot-route", "editor?file=a%E2%80%AEb.yaml", shot}, "error: no such file: a\\u{202E}b.yaml"},
  };
  for (const Case& c : cases) {
    ChildProcess runner = start(binDir() / "Quorvex_Vimo", c.args);
    std::string err;
    EXPECT_TRUE(readUntil(runner, ProcessStream::error, c.error, err)) << err;
    auto code = runner.wait(20000ms);
    ASSERT_TRUE(code) << c.error;
    EXPECT_EQ(code.value(), std::optional<int>(2)) << c.error;
    EXPECT_FALSE(std::filesystem::exists(shot)) << c.error;
  }
}

// Every route that names a profile refuses one that is not there (this
// data folder has none) the same way, before any page is built.
TEST_F(RunnerProcessTest, EveryRouteThatNamesAProfileRefusesAMissingOne) {
  const auto shot = (root_ / "shot.png").string();
  const std::vector<std::string> routes = {
      "profiles/99/edit",           "profiles/99/extend",          "profiles/99/extend?page=global",
      "profiles/99/qr",             "profiles/99/preview",         "profiles/99/custom",
      "profiles/99/custom/more",    "profiles/99/custom/dialers",  "profiles/99/custom/providers",
      "profiles/99/custom/rules",   "profiles/99/custom/rules/new", "profiles/99/custom/groups/new",
      "profiles/99/dns",            "profiles/99/tun",             "profiles/99/sniffer",
      "profiles/99/ntp",            "custom-profile?id=99",        "tools/debug/group-members?profile=99&group=1",
      "editor?file=profiles/99.yaml",
  };
  for (const std::string& route : routes) {
    ChildProcess runner = start(binDir() / "Quorvex_Vimo", {"--screenshot-route", route, shot});
    std::string err;
    EXPECT_TRUE(readUntil(runner, ProcessStream::error, "error: no such profile: 99", err)) << route << ": " << err;
    auto code = runner.wait(20000ms);
    ASSERT_TRUE(code) << route;
    EXPECT_EQ(code.value(), std::optional<int>(2)) << route;
    EXPECT_FALSE(std::filesystem::exists(shot)) << route;
  }
}

TEST_F(RunnerProcessTest, MissingAppLibraryExitsOneWithAClearMessage) {
  // The runner alone in a folder without data/libapp.so.
  const auto lonely = root_ / "bin" / "Quorvex_Vimo";
  std::filesystem::create_directories(lonely.parent_path());
  std::filesystem::copy_file(binDir() / "Quorvex_Vimo", lonely);
  ChildProcess runner = start(lonely, {"quorvex://install-config?url=x"});
  std::string err;
  readUntil(runner, ProcessStream::error, "view controller", err);
  auto code = runner.wait(15000ms);
  ASSERT_TRUE(code);
  EXPECT_EQ(code.value(), std::optional<int>(1));
  EXPECT_NE(err.find("the application library"), std::string::npos) << err;
  EXPECT_NE(err.find("is missing"), std::string::npos) << err;
  EXPECT_NE(err.find("libapp.so"), std::string::npos) << err;
}

// Without a display: a screenshot runs offscreen, anything else stops with
// one line; a screenshot that cannot be written fails the run.
struct NoDisplayCase {
  const char* name;
  bool screenshot;
  bool writable;
  int code;
};

class RunnerWithoutDisplay : public RunnerProcessTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(RunnerWithoutDisplay, ExitsAsAScriptExpects) {
  const NoDisplayCase& c = GetParam();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(name);
  const auto shot = c.writable ? root_ / "shot.png" : root_ / "missing" / "shot.png";
  std::vector<std::string> args;
  if (c.screenshot) args = {"--screenshot", shot.string()};
  ChildProcess runner = start(binDir() / "Quorvex_Vimo", args);
  std::string err;
  const auto code = drainUntilExit(runner, err, 60000ms);
  ASSERT_TRUE(code.has_value()) << err;
  EXPECT_EQ(*code, c.code) << err;
  if (c.screenshot) {
    EXPECT_EQ(std::filesystem::exists(shot), c.writable);
  } else {
    EXPECT_NE(err.find("xvfb-run -a"), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunnerWithoutDisplay,
                         ::testing::Values(NoDisplayCase{"PlainStart", false, true, 1},
                                           NoDisplayCase{"Screenshot", true, true, 0},
                                           NoDisplayCase{"UnwritableScreenshot", true, false, 1}),
                         [](const ::testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
