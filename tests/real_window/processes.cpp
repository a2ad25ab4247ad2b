/*
 * Starts, watches and ends child processes, and reads their state from /proc. A pid from spawn()
 * has to be reaped once: waitExit() and stopProcess() do that, while waitEnded() only looks, so it
 * comes first when the ended child's /proc entries are still wanted. Of the two reports,
 * threadsReport reads /proc and stacksReport runs gdb as one more child through spawn() and
 * waitExit().
 */
#include "tests/real_window/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quorvex::real_window {

// `argv` must hold at least the program. Close-on-exec is cleared for `keep` in this process and
// stays cleared, so later children inherit those descriptors too.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::vector<int>& keep, const std::string& log) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // A name in `env` replaces the inherited entry instead of standing beside it; an empty value
    // gives "NO_PROXY=", which is set but empty, not removed.
    if (!env.count(name)) envText.push_back(entry);
  }
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Taken only once envText is complete: a later push_back could move the strings and leave these
  // pointers dangling.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log.empty()) {
    // The log is opened as 1 first and then copied to 2; the other way round, 2 would get the
    // stage's own output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  // Descriptors opened with close-on-exec stay shut; those asked for are kept.
  for (int fd : keep) ::fcntl(fd, F_SETFD, 0);
  pid_t pid = -1;
  const int rc = argv[0].find('/') == std::string::npos
                     ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data())
                     : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return std::nullopt;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    // Exit code 3 gives 3; a death by SIGKILL (9) gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return std::nullopt;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool waitEnded(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return false;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    siginfo_t info{};
    // With WNOHANG the call also succeeds while the child runs, leaving si_pid at 0; WNOWAIT
    // leaves an ended child for waitExit() to reap.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    if (info.si_pid == pid) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void stopProcess(pid_t pid, std::chrono::milliseconds grace) {
  // kill() with 0 or -1 would signal a whole group or every process it may reach.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (waitExit(pid, grace)) return;
  ::kill(pid, SIGKILL);
  waitExit(pid, std::chrono::milliseconds(2000));
}

bool alive(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The name in parentheses may itself hold spaces or ')', so the last one counts: in "42 (a b) Z
  // 1" it is at 7 and the state at 9.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

namespace {
std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

void reportThreads(pid_t pid, std::ostringstream& out, int depth) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(dir + "/task", error)) {
    const std::string t = task.path().string();
    const std::string stat = firstLine(t + "/stat");
    const auto close = stat.rfind(')');
    const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    long long ran = 0, waited = 0;
    // Both counters are in nanoseconds and print as whole milliseconds: 2500000 shows as 2. A
    // thread gone meanwhile leaves them at 0.
    std::istringstream(firstLine(t + "/schedstat")) >> ran >> waited;
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << task.path().filename().string() << ' '
        << firstLine(t + "/comm") << ": " << state << ", in " << firstLine(t + "/wchan") << ", ran "
        << ran / 1000000 << " ms, waited " << waited / 1000000 << " ms for a processor\n";
  }
  if (depth > 0) return;
  // These are the children the main thread started; the depth check above keeps grandchildren out.
  std::istringstream children(firstLine(dir + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; children >> child;) {
    out << "  child " << child << ":\n";
    reportThreads(child, out, depth + 1);
  }
}
}  // namespace

std::string stacksReport(pid_t pid, const std::string& log) {
  if (pid <= 0 || ::access("/usr/bin/gdb", X_OK) != 0) return {};
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(log).parent_path(), error);
  // spawn() appends to the log, so an old report would be mixed into this one.
  std::filesystem::remove(log, error);
  const pid_t gdb = spawn({"/usr/bin/gdb", "-batch", "-nx", "-p", std::to_string(pid), "-ex", "thread apply all bt 40"}, {}, {},
                          log);
  if (gdb <= 0) return "gdb could not be started\n";
  if (!waitExit(gdb, std::chrono::milliseconds(90000))) {
    stopProcess(gdb, std::chrono::milliseconds(2000));
    return "gdb did not answer\n";
  }
  std::ifstream in(log);
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Thread ", 0) == 0 || line.rfind("#", 0) == 0) out += line + "\n";
  return out;
}

std::string threadsReport(pid_t pid) {
  if (pid <= 0) return {};
  std::ostringstream out;
  reportThreads(pid, out, 0);
  return out.str();
}

}  // namespace quorvex::real_window
