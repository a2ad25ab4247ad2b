/*
 * Finds a program in PATH, starts it without a shell and collects its standard output until that
 * closes, then waits for the exit code. One deadline, fixed after the start, bounds the reading; a
 * non-zero exit code is still a successful result, so callers must check it.
 */
#include "desktop_command.h"

#include "platform/process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace quorvex::platform::posix {

std::optional<std::filesystem::path> findInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string dirs = path;
  std::size_t start = 0;
  // With "/a:/b" (size 5) the entries start at 0 and 3; the last sets start to 6, which ends the
  // loop.
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    // An empty entry, which shells take as the current directory, is skipped.
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

Result<CommandOutput> runCommand(const std::string& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit) {
  const auto found = findInPath(program);
  if (!found) return systemError(ENOENT);
  ProcessStartOptions options;
  options.program = *found;
  options.arguments = arguments;
  options.output = ProcessStdio::pipe;
  options.error = ProcessStdio::null;
  auto started = startProcess(options);
  if (!started) return started.error();
  ChildProcess& child = started.value();

  CommandOutput result;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const int fd = static_cast<int>(child.streamHandle(ProcessStream::output));
  char buffer[4096];
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    // A signal only interrupts the wait; the time left is worked out again, so repeated signals
    // cannot extend the limit.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = ready == 0;
      if (!timedOut) return lastSystemError();
      break;
    }
    auto n = child.read(ProcessStream::output, buffer, sizeof buffer);
    if (!n) return n.error();
    if (*n == 0) break;  // the program closed its output: it is ending
    result.output.append(buffer, *n);
  }
  if (timedOut) {
    child.kill();
    // Waiting after the kill collects the ended child; the bound keeps this call from hanging.
    child.wait(std::chrono::milliseconds(1000));
    return systemError(ETIMEDOUT);
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // Closed output does not mean the process has ended. It gets the rest of the limit but at least
  // 100 ms, so with 20 ms left the call may overrun by 80 ms.
  auto code = child.wait(std::max(left, std::chrono::milliseconds(100)));
  if (!code) return code.error();
  if (!*code) {
    child.kill();
    child.wait(std::chrono::milliseconds(1000));
    return systemError(ETIMEDOUT);
  }
  result.exitCode = **code;
  return result;
}

}  // namespace quorvex::platform::posix
