#include "platform/elevation.h"

#include "platform/privilege.h"
#include "platform/process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace quorvex::platform {
namespace {
// The shell's codes: above 32 means started; 2 file not found, 5 access denied.
constexpr std::intptr_t shellStarted = 42;
constexpr std::intptr_t shellFileNotFound = 2;
constexpr std::intptr_t shellAccessDenied = 5;
}  // namespace

ElevatedStartResult startElevated(const std::filesystem::path& file, const std::vector<std::string>& arguments,
                                  bool showWindow) {
  (void)showWindow;  // nothing to show or hide here
  ElevatedStartResult result;
  if (!isPrivileged()) {
    result.status = ElevatedStartStatus::notElevated;
    result.shellCode = shellAccessDenied;
    result.error = {EACCES, "not elevated: administrator rights are needed and this system has no elevation prompt"};
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  // Its own session: it outlives us and is not hit by signals to our group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::vector<std::string> storage{file.string()};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    result.status = ElevatedStartStatus::failed;
    result.shellCode = rc == ENOENT ? shellFileNotFound : shellAccessDenied;
    result.error = systemError(static_cast<std::uint32_t>(rc));
    return result;
  }
  // Nobody waits for it; reap it so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  result.status = ElevatedStartStatus::started;
  result.shellCode = shellStarted;
  return result;
}

}  // namespace quorvex::platform
