#include "tests/real_window/app_under_test.h"

#include "tests/real_window/processes.h"
#include "tests/real_window/x_desk.h"

#include <QDir>
#include <QFile>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quorvex::real_window {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {
// Starts under heaptrack in this run, each recorded to a file of its own.
int heaptrackStarts = 0;
}  // namespace

std::string binDir() {
  if (const char* d = std::getenv("QV_BIN_DIR"); d && *d) return d;
  return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

AppUnderTest::AppUnderTest() {
  for (const char* sub : {"cache", "system", "temp", "downloads", "runtime"}) QDir(root_.path()).mkpath(sub);
  QFile::setPermissions(root_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

AppUnderTest::~AppUnderTest() {
  if (!running()) return;
  if (heaptrackOutput().empty()) {
    stopProcess(pid_, milliseconds(3000));
    return;
  }
  // Under heaptrack the record must end with what was live at the last
  // reading, not with what a clean exit frees: the program is killed, and
  // its children (the core) are then stopped by their ids.
  std::vector<pid_t> children;
  std::ifstream list("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  for (pid_t c; list >> c;) children.push_back(c);
  ::kill(pid_, SIGKILL);
  waitExit(pid_, milliseconds(3000));
  for (const pid_t c : children) ::kill(c, SIGTERM);
}

std::string AppUnderTest::heaptrackOutput() {
  const char* d = std::getenv("QV_STAGE_HEAPTRACK");
  return d && *d ? std::string(d) : std::string();
}

bool AppUnderTest::seed(const std::vector<std::string>& options) {
  std::vector<std::string> argv{binDir() + "/qv-devtool", "fixture", "seed", dataHome().toStdString()};
  argv.insert(argv.end(), options.begin(), options.end());
  // In the program's own folders: nothing of the seeding lands in the
  // shared temporary folder.
  const pid_t p = spawn(argv, folders(), {}, logFile().toStdString());
  const auto code = waitExit(p, milliseconds(30000));
  return code && *code == 0;
}

std::string AppUnderTest::start(const std::string& display, const std::vector<std::string>& arguments) {
  QDir().mkpath(dataHome());
  std::vector<std::string> argv{binDir() + "/Quorvex_Vimo"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto env = environment(display);
  if (const std::string out = heaptrackOutput(); !out.empty()) {
    // A checking aid: heaptrack's raw record of this start, for
    // heaptrack_interpret and heaptrack_print afterwards.
    const char* lib = std::getenv("QV_STAGE_HEAPTRACK_LIB");
    env["LD_PRELOAD"] = lib && *lib ? lib : "/usr/lib/heaptrack/libheaptrack_preload.so";
    env["DUMP_HEAPTRACK_OUTPUT"] = out + "/heaptrack." + std::to_string(::getpid()) + "." + std::to_string(++heaptrackStarts) + ".raw";
  }
  pid_ = spawn(argv, env, {}, logFile().toStdString());
  return pid_ > 0 ? std::string() : "the program did not start";
}

std::map<std::string, std::string> AppUnderTest::folders() const {
  const auto at = [this](const char* sub) { return root_.filePath(sub).toStdString(); };
  return {{"QUORVEX_DATA_HOME", dataHome().toStdString()},
          {"QUORVEX_CACHE_HOME", at("cache")},
          {"QUORVEX_SYSTEM_ROOT", at("system")},
          {"QUORVEX_TEMP_DIR", at("temp")},
          {"QUORVEX_DOWNLOAD_DIR", at("downloads")},
          {"XDG_RUNTIME_DIR", at("runtime")},
          {"XDG_CONFIG_HOME", at("runtime")}};
}

std::map<std::string, std::string> AppUnderTest::environment(const std::string& display) const {
  auto env = folders();
  // Not a GNOME session: the system proxy stays in the emulated registry and
  // never reaches the desktop settings of whoever runs the stage.
  env.insert({{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CURRENT_DESKTOP", "openbox"}});
  // No session bus either: without an address libdbus forks to start one,
  // and that child of the sanitized program can hang for good in the
  // allocator, leaving the program's main thread waiting on its D-Bus one.
  env.insert({"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root_.filePath("no-session-bus").toStdString()});
  return env;
}

std::optional<int> AppUnderTest::startAgain(const std::string& display, const std::vector<std::string>& arguments,
                                            milliseconds limit) {
  std::vector<std::string> argv{binDir() + "/Quorvex_Vimo"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const pid_t second = spawn(argv, environment(display), {}, logFile().toStdString());
  if (second <= 0) return std::nullopt;
  return waitExit(second, limit);
}

std::optional<QRect> AppUnderTest::waitForWindow(XHands& hands, QSize size, milliseconds limit) {
  const auto end = Clock::now() + limit;
  auto askAgain = Clock::now();
  while (Clock::now() < end && running()) {
    if (!window_) {
      if (auto w = hands.windowOf(pid_)) window_ = *w;
    }
    if (window_) {
      const auto g = hands.geometry(window_);
      if (g && g->size() == size) return g;
      // Asked again while it is not taken: the program may set its own size
      // after the first ask came.
      if (g && Clock::now() >= askAgain) {
        hands.resize(window_, size);
        askAgain = Clock::now() + milliseconds(1000);
      }
    }
    std::this_thread::sleep_for(milliseconds(50));
  }
  return std::nullopt;
}

std::optional<int> AppUnderTest::interrupt(milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  ::kill(pid_, SIGINT);
  const auto code = waitExit(pid_, limit);
  if (code) pid_ = 0;
  return code;
}

std::optional<int> AppUnderTest::waitForExit(milliseconds limit) {
  const auto code = waitExit(pid_, limit);
  if (code) pid_ = 0;
  return code;
}

bool AppUnderTest::running() const { return alive(pid_); }

std::string AppUnderTest::logTail(int lines) const {
  std::ifstream in(logFile().toStdString());
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (static_cast<int>(last.size()) > lines) last.pop_front();
  }
  std::string out;
  for (const auto& l : last) out += "    | " + l + "\n";
  return out;
}

}  // namespace quorvex::real_window
