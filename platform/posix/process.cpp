#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvex::platform {
namespace {

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return signalExitBase + WTERMSIG(status);
  return -1;
}

void closeFd(std::intptr_t& fd) {
  if (fd >= 0) ::close(static_cast<int>(fd));
  fd = -1;
}

int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    closeAll();
    pid_ = other.pid_;
    process_ = other.process_;
    output_ = other.output_;
    error_ = other.error_;
    exitCode_ = other.exitCode_;
    other.pid_ = 0;
    other.process_ = other.output_ = other.error_ = -1;
    other.exitCode_.reset();
  }
  return *this;
}

ChildProcess::~ChildProcess() { closeAll(); }

void ChildProcess::closeAll() {
  closeFd(process_);
  closeFd(output_);
  closeFd(error_);
}

Status ChildProcess::kill() {
  if (pid_ == 0) return systemError(ESRCH);
  if (exitCode_) return Status::success();
  if (::kill(static_cast<pid_t>(pid_), SIGKILL) != 0 && errno != ESRCH) return lastSystemError();
  return Status::success();
}

Result<std::optional<int>> ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (pid_ == 0) return systemError(ECHILD);
  if (exitCode_) return exitCode_;
  const auto deadline = timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
  while (true) {
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, timeout ? WNOHANG : 0);
    if (r == static_cast<pid_t>(pid_)) {
      exitCode_ = decodeStatus(status);
      closeFd(process_);
      return exitCode_;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      return lastSystemError();
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return std::optional<int>();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
    if (process_ >= 0) {
      pollfd p{static_cast<int>(process_), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 10)));
    }
  }
}

std::intptr_t ChildProcess::streamHandle(ProcessStream stream) const {
  return stream == ProcessStream::output ? output_ : error_;
}

Result<std::size_t> ChildProcess::read(ProcessStream stream, void* buffer, std::size_t size) {
  const std::intptr_t fd = streamHandle(stream);
  if (fd < 0) return systemError(EBADF);
  while (true) {
    const ssize_t n = ::read(static_cast<int>(fd), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return lastSystemError();
  }
}

Result<ChildProcess> startProcess(const ProcessStartOptions& options) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  auto cleanup = [&] {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      if (fd >= 0) ::close(fd);
  };

  // The child starts with default signal handling and an empty mask, whatever ours are.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  auto route = [&](ProcessStdio mode, int target, int (&pipeFds)[2], bool isInput) -> int {
    if (mode == ProcessStdio::null)
      return posix_spawn_file_actions_addopen(&actions, target, "/dev/null", isInput ? O_RDONLY : O_WRONLY, 0);
    if (mode == ProcessStdio::pipe) {
      if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
      return posix_spawn_file_actions_adddup2(&actions, pipeFds[1], target);
    }
    return 0;
  };
  int dummy[2] = {-1, -1};
  int rc = route(options.input == ProcessStdio::pipe ? ProcessStdio::null : options.input, 0, dummy, true);
  if (rc == 0) rc = route(options.output, 1, outPipe, false);
  if (rc == 0) rc = route(options.error, 2, errPipe, false);
  if (rc == 0 && options.workingDirectory)
    rc = posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());
  if (rc != 0) {
    cleanup();
    return systemError(static_cast<std::uint32_t>(rc));
  }

  std::vector<std::string> argStorage;
  argStorage.push_back(options.program.string());
  for (const auto& a : options.arguments) argStorage.push_back(a);
  std::vector<char*> argv;
  for (auto& a : argStorage) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn (not spawnp): no PATH search, no shell; glibc reports the exec error.
  rc = ::posix_spawn(&pid, options.program.c_str(), &actions, &attr, argv.data(), environ);
  if (rc != 0) {
    cleanup();
    return systemError(static_cast<std::uint32_t>(rc));
  }
  ChildProcess child;
  child.pid_ = static_cast<std::uint32_t>(pid);
  child.process_ = openPidFd(pid);
  if (outPipe[0] >= 0) {
    child.output_ = outPipe[0];
    outPipe[0] = -1;
  }
  if (errPipe[0] >= 0) {
    child.error_ = errPipe[0];
    errPipe[0] = -1;
  }
  cleanup();
  return child;
}

bool isProcessAlive(std::int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno != ESRCH;
  // An ended process not yet reaped is a zombie: it has exited.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  if (close != std::string::npos && close + 2 < stat.size()) return stat[close + 2] != 'Z';
  return true;
}

}  // namespace quorvex::platform
