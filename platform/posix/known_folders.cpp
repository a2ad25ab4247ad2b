#include "platform/known_folders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::platform {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> envPath(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return fs::path(v);
  return std::nullopt;
}

fs::path homeFolder() {
  if (auto h = envPath("HOME")) return *h;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return fs::path(pw->pw_dir);
  return fs::path("/");
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a line XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::optional<fs::path> xdgDownloadDir(const fs::path& home) {
  const fs::path config = envPath("XDG_CONFIG_HOME").value_or(home / ".config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("XDG_DOWNLOAD_DIR=", 0) != 0) continue;
    std::string value = line.substr(17);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) return home / value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> knownFolderPath(KnownFolder folder) {
  const fs::path home = homeFolder();
  switch (folder) {
    case KnownFolder::roamingAppData: return envPath("XDG_DATA_HOME").value_or(home / ".local" / "share");
    case KnownFolder::localAppData: return envPath("XDG_CACHE_HOME").value_or(home / ".cache");
    case KnownFolder::downloads: {
      const fs::path dir = xdgDownloadDir(home).value_or(home / "Downloads");
      std::error_code ec;
      if (fs::is_directory(dir, ec)) return dir;
      return std::nullopt;
    }
    case KnownFolder::temporary: return envPath("TMPDIR").value_or(fs::path("/tmp"));
    case KnownFolder::home: return home;
  }
  return std::nullopt;
}

Result<fs::path> privateRuntimeDirectory() {
  const uid_t uid = ::geteuid();
  fs::path dir;
  if (auto runtime = envPath("XDG_RUNTIME_DIR")) {
    dir = *runtime / "quorvex";
  } else {
    dir = fs::path("/tmp") / ("quorvex-" + std::to_string(uid));
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return lastSystemError();
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return lastSystemError();
  // Someone else's folder (or a planted symlink) would let them see or take our sockets.
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid) return SystemError{EPERM, "runtime folder " + dir.string() + " is not owned by this user"};
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return lastSystemError();
  return dir;
}

Result<fs::path> executablePath() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n < 0) return lastSystemError();
  return fs::path(std::string(buffer, static_cast<std::size_t>(n)));
}

}  // namespace quorvex::platform
