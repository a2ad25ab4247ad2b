// Child processes of the stage: started with a few variables changed, and
// stopped by their own ids only (a signal, a grace period, then SIGKILL).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quorvex::real_window {

// Starts `argv` (found on PATH unless it has a slash) with the stage's
// environment plus `env`; the descriptors in `keep` stay open in the child,
// the child's output goes to `log` when given. Returns the pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
            const std::vector<int>& keep = {}, const std::string& log = {});

// Waits for `pid` to end; its exit code (128 + signal when killed), or none
// when it still runs after `limit`.
std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds limit);

// SIGTERM, then SIGKILL after `grace`; reaps the child.
void stopProcess(pid_t pid, std::chrono::milliseconds grace);

// Whether a process of that id exists (not reaped, not a zombie).
// Waits until the process has ended without reaping it, so its /proc entry
// (its schedstat) can still be read; false once the limit passes.
bool waitEnded(pid_t pid, std::chrono::milliseconds limit);
bool alive(pid_t pid);

// Each thread of `pid` and of its children: name, state, where it sleeps and
// how long it ran and waited for a processor, one line each; for telling a
// stalled program from a starved one when a wait runs out.
std::string threadsReport(pid_t pid);
// The program's threads' stacks as gdb reads them, where gdb is installed
// (nothing otherwise); `log` is a file the report may be written to.
std::string stacksReport(pid_t pid, const std::string& log);

}  // namespace quorvex::real_window
