// POSIX side of the managed core. The Windows job object becomes a process
// group led by the core: the core sets it up itself before exec and asks for
// SIGKILL when the service's thread that started it dies; closing the "job"
// kills the whole group before the leader is reaped.
#ifndef _WIN32
#include "helper/service/hub/core_process.h"

#include <openssl/evp.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvex::helper::detail {
namespace fs = std::filesystem;
namespace {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

HelperError errnoError(int code) { return HelperError::system(platform::systemError(static_cast<std::uint32_t>(code))); }

// The exit status in the Windows sense: the exit code, or 128 + the signal.
std::uint32_t exitCodeOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return static_cast<std::uint32_t>(info.si_status);
  return static_cast<std::uint32_t>(128 + info.si_status);
}

}  // namespace

CoreFile& CoreFile::operator=(CoreFile&& o) noexcept {
  if (this != &o) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(o.handle_, -1);
    directory_ = std::move(o.directory_);
  }
  return *this;
}

CoreFile::~CoreFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// Closing the "job": the group goes first, while the unreaped leader still
// holds its id, then the leader is reaped.
CoreProcess::~CoreProcess() {
  const auto pid = static_cast<pid_t>(pid_);
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

platform::Result<std::optional<std::uint32_t>> CoreProcess::exitCode() const {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return platform::lastSystemError();
  if (info.si_pid == 0) return std::optional<std::uint32_t>();
  return std::optional<std::uint32_t>(exitCodeOf(info));
}

void CoreProcess::terminate() { ::kill(static_cast<pid_t>(pid_), SIGKILL); }

// The child leads its own group from before exec; here it is only checked.
HelperStatus CoreProcess::confine() {
  errno = 0;
  if (::getpgid(static_cast<pid_t>(pid_)) == static_cast<pid_t>(pid_)) return {};
  if (errno) return HelperError::system(platform::lastSystemError());
  return HelperError("the Core is not in its own process group");
}

platform::Status probeCoreFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return platform::lastSystemError();
  ::close(fd);
  return platform::Status::success();
}

platform::Result<std::size_t> readCoreOutputStream(std::intptr_t stream, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(stream), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return platform::lastSystemError();
  }
}

void closeCoreOutputStream(std::intptr_t stream) { ::close(static_cast<int>(stream)); }

std::variant<CoreFile, HelperError> openVerifiedCore(const fs::path& path, const std::string& expected) {
  const fs::path directory = path.parent_path();
  if (directory.empty()) return HelperError("Core executable has no parent directory");
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errnoError(errno);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      EVP_MD_CTX_free(ctx);
      return errnoError(error);
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(n));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx, digest, &size);
  EVP_MD_CTX_free(ctx);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  if (text.size() != 64 || text != expected) return HelperError("Core executable SHA256 mismatch");
  return CoreFile(file.release(), directory);
}

// Starts the verified file itself (fexecve), so nothing can be swapped in
// between the hash and the start.
std::variant<LaunchedCore, HelperError> launchCore(const CoreFile& core, const fs::path& path,
                                                   const std::string& address) {
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errnoError(errno);
  Fd errRead(errorPipe[0]), errWrite(errorPipe[1]);
  int execPipe[2];
  if (::pipe2(execPipe, O_CLOEXEC) != 0) return errnoError(errno);
  Fd execRead(execPipe[0]), execWrite(execPipe[1]);
  // A service has no standard input or output; the core then gets /dev/null.
  Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const int input = ::fcntl(0, F_GETFD) >= 0 ? 0 : devNull.get();
  const int output = ::fcntl(1, F_GETFD) >= 0 ? 1 : devNull.get();

  const std::string program = path.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(address.c_str()), nullptr};
  const std::string dir = core.directory().string();
  const pid_t parent = ::getpid();
  const int fileFd = static_cast<int>(core.handle());
  const int errFd = errWrite.get();
  const int execFd = execWrite.get();

  const pid_t pid = ::fork();
  if (pid < 0) return errnoError(errno);
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    const int sources[3] = {input, output, errFd};
    for (int target = 0; target < 3; ++target) {
      if (sources[target] < 0) continue;
      if (sources[target] == target)
        ::fcntl(target, F_SETFD, 0);
      else
        ::dup2(sources[target], target);
    }
    ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
    int error = 0;
    if (::chdir(dir.c_str()) != 0) {
      error = errno;
    } else {
      ::fexecve(fileFd, argv.data(), environ);
      error = errno;
    }
    [[maybe_unused]] const ssize_t w = ::write(execFd, &error, sizeof error);
    ::_exit(127);
  }
  execWrite.reset();
  errWrite.reset();
  int childError = 0;
  ssize_t n;
  while ((n = ::read(execRead.get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  if (n > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return errnoError(childError);
  }
  return LaunchedCore{std::make_unique<CoreProcess>(static_cast<std::uint32_t>(pid), -1, -1), errRead.release()};
}

}  // namespace quorvex::helper::detail
#endif
