// Starting the core for one session, directly as a child process or through
// the helper service, and the leases through which it is stopped later.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/app_exception.h"
#include "app/common/task.h"
#include "app/core/desktop/core_process.h"
#include "app/core/desktop/helper_client.h"
#include "platform/process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {

// A direct start the system refused; the launch policy reads its code.
class ProcessStartException : public AppException {
 public:
  explicit ProcessStartException(platform::SystemError error);
  const platform::SystemError& systemError() const { return error_; }

 private:
  platform::SystemError error_;
};

// True when a process with that id exists and has not exited.
Task<bool> isProcessAlive(std::int64_t pid);

// Turns the chunks one read of the core's output gives into whole lines: a
// line split across reads is one entry, a read holding several lines is
// several. Line breaks (LF or CRLF) are dropped, empty lines skipped; a line
// longer than the cap is cut there (never inside a UTF-8 character), so an
// endless line cannot fill memory.
class OutputLines {
 public:
  explicit OutputLines(std::size_t cap = 64 * 1024) : cap_(cap) {}
  std::vector<std::string> add(std::string_view chunk);
  // What is left without a line break when the stream ends.
  std::optional<std::string> finish();

 private:
  std::size_t cap_;
  std::string pending_;
};
// Whether a line of the core's output is one of its log lines, "[level]
// text" with one of the core's levels. Those reach the log buffer as the
// core's log events, at their own level: the output copy only goes to the
// console, so the logs page shows each line once. Anything else the core
// writes (a crash, a start failure) is logged as a warning.
bool isCoreLogLine(std::string_view line);

using ProcessProbe = std::function<Task<bool>(std::int64_t pid)>;

using ProcessStarter = std::function<platform::Result<platform::ChildProcess>(const platform::ProcessStartOptions&)>;

class DirectCoreLauncher final : public CoreProcessLauncher {
 public:
  explicit DirectCoreLauncher(std::string corePath, ProcessStarter starter = platform::startProcess);
  Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) override;
  const std::string& corePath() const { return corePath_; }

 private:
  std::string corePath_;
  ProcessStarter starter_;
};

class HelperLauncher final : public CoreProcessLauncher {
 public:
  HelperLauncher(HelperServiceClient& client, ProcessProbe probe = isProcessAlive);
  Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) override;

 private:
  HelperServiceClient& client_;
  ProcessProbe probe_;
};

// The helper first; a direct start when the helper cannot verify or launch the core.
class FallbackCoreLauncher final : public CoreProcessLauncher {
 public:
  FallbackCoreLauncher(std::shared_ptr<HelperLauncher> helper, std::shared_ptr<DirectCoreLauncher> direct);
  Task<std::shared_ptr<CoreProcessLease>> start(std::string pipeName, std::string sessionId) override;

 private:
  std::shared_ptr<HelperLauncher> helper_;
  std::shared_ptr<DirectCoreLauncher> direct_;
};

class HelperLauncherResolver {
 public:
  using Readiness = std::function<Task<HelperReadiness>()>;
  HelperLauncherResolver(std::shared_ptr<DirectCoreLauncher> direct, std::shared_ptr<HelperLauncher> helper,
                         Readiness readiness);
  // Once per start attempt: the fallback launcher when the helper is ready, else the direct one.
  Task<std::shared_ptr<CoreProcessLauncher>> resolve();

 private:
  std::shared_ptr<DirectCoreLauncher> direct_;
  std::shared_ptr<HelperLauncher> helper_;
  Readiness readiness_;
};

}  // namespace quorvex
