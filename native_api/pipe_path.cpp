/*
 * Maps a pipe name in Windows form to a Unix socket path below a per-user runtime folder, and
 * readies what a socket needs to use it. The path answered by pipeSocketPath feeds both other
 * public functions: one creates its two folder levels and keeps them private, the other copies it
 * into a socket address. No state is kept between calls, and failures are thrown as exceptions.
 */
#include "native_api/pipe_path.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quorvex::native_api {

namespace {

constexpr const char* kWindowsPrefix = "\\\\.\\pipe\\";
constexpr const char* kBaseName = "QuorvexVimoCore_";
constexpr std::size_t kIdLength = 32;

bool isLowerHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string runtimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quorvex";
  return "/tmp/quorvex-" + std::to_string(::getuid());
}

std::string errnoText(int err) { return std::strerror(err); }

// Makes `dir` (mode 0700) unless it exists, then checks that it is a real
// folder of ours that nobody else can enter.
void ensurePrivateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("Cannot create pipe folder " + dir + ": " + errnoText(errno));
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link under this name fails the directory test
  // below.
  if (::lstat(dir.c_str(), &st) != 0) {
    throw std::runtime_error("Cannot inspect pipe folder " + dir + ": " + errnoText(errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    throw std::runtime_error("Pipe folder " + dir + " is not a directory");
  }
  if (st.st_uid != ::geteuid()) {
    throw std::runtime_error("Pipe folder " + dir + " belongs to another user");
  }
  // 0755 & 077 is 055, so such a folder is narrowed to 0700; one already at 0700 gives zero and is
  // left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    throw std::runtime_error("Cannot make pipe folder " + dir + " private: " + errnoText(errno));
  }
}

}  // namespace

std::string pipeSocketPath(const std::string& pipeName) {
  const std::string prefix = std::string(kWindowsPrefix) + kBaseName;
  if (pipeName.size() != prefix.size() + kIdLength || pipeName.compare(0, prefix.size(), prefix) != 0 ||
      !isLowerHex(pipeName.substr(prefix.size()))) {
    throw std::invalid_argument("Not a core pipe name: " + pipeName);
  }
  // Dropping the nine-character prefix leaves a 48-character file name: 16 of base name and 32 of
  // id.
  std::string path = runtimeFolder() + "/pipe/" + pipeName.substr(std::strlen(kWindowsPrefix));
  if (path.size() > kMaxSocketPathBytes) {
    throw std::invalid_argument("Pipe socket path is too long (" + std::to_string(path.size()) +
                                " bytes, at most " + std::to_string(kMaxSocketPathBytes) + "): " + path);
  }
  return path;
}

void preparePrivateSocketFolder(const std::string& socketPath) {
  const auto slash = socketPath.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    throw std::invalid_argument("Pipe socket path has no folder: " + socketPath);
  }
  const std::string pipeDir = socketPath.substr(0, slash);
  const auto parentSlash = pipeDir.rfind('/');
  // mkdir makes one level at a time, so the parent has to come first; it is skipped when it would
  // be the root.
  if (parentSlash != std::string::npos && parentSlash > 0) ensurePrivateFolder(pipeDir.substr(0, parentSlash));
  ensurePrivateFolder(pipeDir);
}

void fillSocketAddress(const std::string& socketPath, sockaddr_un& addr) {
  static_assert(sizeof(addr.sun_path) == kMaxSocketPathBytes + 1);
  if (socketPath.empty() || socketPath.size() > kMaxSocketPathBytes) {
    throw std::invalid_argument("Pipe socket path does not fit a socket address: " + socketPath);
  }
  // Zeroing supplies the terminating NUL, which memcpy does not copy; the size check above keeps
  // at least one byte free for it.
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
}

}  // namespace quorvex::native_api
