#include <QApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

// True when process `pid` was started with `marker` in its environment.
bool carries(pid_t pid, const std::string& marker) {
  const std::string path = "/proc/" + std::to_string(pid) + "/environ";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string env;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) env.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  for (std::size_t at = 0; at < env.size();) {
    const std::size_t end = env.find('\0', at);
    if (env.compare(at, (end == std::string::npos ? env.size() : end) - at, marker) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// Whatever this test program starts ends with it, however it ends (a
// time-out's kill included): every program it starts inherits a marker in
// its environment, and a watcher outside the program's process tree (so a
// kill of that tree passes it by) waits for the program's end, then kills
// each process still carrying the marker (a service started detached, its
// parent gone) and removes the runtime folder the program made.
void endWhatTheTestStartsWithIt(const std::string& runtime) {
  std::random_device random;
  const std::string value = std::to_string(::getpid()) + "-" + std::to_string(random()) + std::to_string(random());
  int life[2];
  if (::pipe2(life, O_CLOEXEC) != 0) return;
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(life[0]);
    ::close(life[1]);
    return;
  }
  if (middle == 0) {
    ::setsid();
    if (::fork() != 0) ::_exit(0);
    ::close(life[1]);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
    }
    char byte;
    while (::read(life[0], &byte, 1) < 0 && errno == EINTR) {
    }
    const std::string marker = "QV_TEST_LIFE=" + value;
    // A process a kill ends may have started another meanwhile: a few rounds.
    for (int round = 0; round < 5; ++round) {
      bool found = false;
      if (DIR* proc = ::opendir("/proc")) {
        while (dirent* e = ::readdir(proc)) {
          char* end = nullptr;
          const long pid = std::strtol(e->d_name, &end, 10);
          if (pid <= 1 || *end || pid == ::getpid() || !carries(static_cast<pid_t>(pid), marker)) continue;
          ::kill(static_cast<pid_t>(pid), SIGKILL);
          found = true;
        }
        ::closedir(proc);
      }
      if (!found) break;
      ::usleep(100000);
    }
    std::error_code ec;
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
    ::_exit(0);
  }
  ::close(life[0]);
  ::waitpid(middle, nullptr, 0);
  // Held until this process ends; the write end closes on every exec.
  setenv("QV_TEST_LIFE", value.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Tests never need a real display; a caller may still choose one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QV_BIN_DIR", QV_TEST_BIN_DIR, 0);
  setenv("QV_SOURCE_DIR", QV_TEST_SOURCE_DIR, 0);
  // A private runtime folder per test process, so pipes and sockets of tests
  // running side by side never meet.
  std::string runtime = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/qv-test-XXXXXX";
  if (mkdtemp(runtime.data())) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  } else {
    runtime.clear();
  }
  // Before any thread starts: the watcher is forked.
  endWhatTheTestStartsWithIt(runtime);
  std::error_code ec0;
  // The app's folders too: a test never reads or writes the user's own
  // profiles and settings (a test that needs them set points them itself).
  if (!runtime.empty()) {
    for (const char* name : {"QUORVEX_DATA_HOME", "QUORVEX_CACHE_HOME", "QUORVEX_TEMP_DIR", "QUORVEX_DOWNLOAD_DIR",
                             "QUORVEX_SYSTEM_ROOT"}) {
      const std::string dir = runtime + "/app/" + name;
      std::filesystem::create_directories(dir, ec0);
      setenv(name, dir.c_str(), 0);
    }
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int rc = RUN_ALL_TESTS();
  // Work a test handed to the global pool and no longer waits for ends
  // before the application does: a job still queued at exit is leaked.
  QThreadPool::globalInstance()->waitForDone(10000);
  std::error_code ec;
  if (!runtime.empty()) std::filesystem::remove_all(runtime, ec);
  return rc;
}
