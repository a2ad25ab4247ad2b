// Child processes started without a shell, with the system's start error kept
// (the launch policy reads its code), plus the probes and controls on them.
#pragma once

#include "platform/system_error.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::platform {

enum class ProcessStdio { inherit, null, pipe };
enum class ProcessStream { output, error };

struct ProcessStartOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // without the program itself
  std::optional<std::filesystem::path> workingDirectory;
  ProcessStdio input = ProcessStdio::null;  // pipe is not offered for input: it reads as null
  ProcessStdio output = ProcessStdio::inherit;
  ProcessStdio error = ProcessStdio::inherit;
};

// Exit status of a process killed by a signal: 128 + the signal, as shells report it.
inline constexpr int signalExitBase = 128;

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Closes the handles; a still running process is left running.
  ~ChildProcess();

  std::uint32_t pid() const { return pid_; }
  bool isValid() const { return pid_ != 0; }

  // Forced termination (SIGKILL / TerminateProcess with 1). Succeeds for an
  // already ended process.
  Status kill();
  // The exit code once the process has ended, nullopt when the time-out passes.
  // No time-out waits for ever.
  Result<std::optional<int>> wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // The pipe's read end (fd / HANDLE) for polling; -1 when that stream is not piped.
  std::intptr_t streamHandle(ProcessStream stream) const;
  // Blocking read from a piped stream; 0 at its end.
  Result<std::size_t> read(ProcessStream stream, void* buffer, std::size_t size);

 private:
  friend Result<ChildProcess> startProcess(const ProcessStartOptions& options);
  void closeAll();

  std::uint32_t pid_ = 0;
  std::intptr_t process_ = -1;  // pidfd on Linux (or -1), process HANDLE on Windows
  std::intptr_t output_ = -1;
  std::intptr_t error_ = -1;
  std::optional<int> exitCode_;
};

Result<ChildProcess> startProcess(const ProcessStartOptions& options);

// True when a process with this id exists and has not ended. A process that
// cannot be probed for want of rights counts as alive; pid 0 or less never is.
bool isProcessAlive(std::int64_t pid);

// Windows command-line quoting of one argument (the rules CommandLineToArgvW reads).
std::string quoteWindowsArgument(const std::string& argument);
// Splits a command line by the same rules.
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine);

}  // namespace quorvex::platform
