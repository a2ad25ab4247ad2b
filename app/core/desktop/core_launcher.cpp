/*
 * Starts the core as a child process or through the helper, and gives back a lease whose stop ends
 * that process. The resolver asks for the helper's readiness and picks the launcher; the fallback
 * launcher tries the helper and turns to a direct start on two of its error codes. A direct
 * child's output is read on detached threads, cut into lines by OutputLines and logged. Each lease
 * remembers its last stop, so that repeated calls share one attempt where its outcome still holds.
 */
#include "app/core/desktop/core_launcher.h"

#include "app/common/common_print.h"
#include "app/models/enums.h"

#include <thread>

namespace quorvex {

std::string toString(CoreProcessOwner owner) {
  return owner == CoreProcessOwner::direct ? "CoreProcessOwner.direct" : "CoreProcessOwner.helper";
}

// The base is built first, so the text is read before the error is moved into the field.
ProcessStartException::ProcessStartException(platform::SystemError error)
    : AppException(error.text()), error_(std::move(error)) {}

Task<bool> isProcessAlive(std::int64_t pid) {
  // Zero and negative ids are answered here and do not reach the platform call.
  if (pid <= 0) return Task<bool>::fromValue(false);
  return Task<bool>::fromValue(platform::isProcessAlive(pid));
}

namespace {

// Removes one trailing CR and turns an empty rest into no line: "ok\r" gives "ok", "\r" gives
// nothing.
std::optional<std::string> lineOf(std::string_view text) {
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

}  // namespace

// Collects chunks in pending_ and takes lines off its front until what is left has no line break
// and fits the cap. With a cap of 4, "ab\ncd" returns "ab" and keeps "cd" for the next chunk.
std::vector<std::string> OutputLines::add(std::string_view chunk) {
  std::vector<std::string> lines;
  pending_.append(chunk);
  for (;;) {
    const std::size_t end = pending_.find('\n');
    std::size_t take = 0, drop = 0;
    // A break right at the cap still ends a whole line; one further on is left to the cut below.
    if (end != std::string::npos && end <= cap_) {
      take = end;
      drop = end + 1;
    } else if (pending_.size() > cap_) {
      // Steps back while the first byte left behind is a UTF-8 continuation byte. With a cap of 4,
      // "abc" followed by a two-byte character and "d" is cut after "abc", and the character opens
      // the next piece.
      take = cap_;
      while (take > 0 && (static_cast<unsigned char>(pending_[take]) & 0xC0) == 0x80) --take;
      // If the step back reached the start, there is no character boundary to use; cutting at the
      // cap keeps the loop moving.
      if (take == 0) take = cap_;
      drop = take;
    } else {
      break;
    }
    if (auto line = lineOf(std::string_view(pending_).substr(0, take))) lines.push_back(std::move(*line));
    pending_.erase(0, drop);
  }
  return lines;
}

// Call once the stream has ended: the buffer is emptied, so a second call returns nothing.
std::optional<std::string> OutputLines::finish() {
  auto line = lineOf(pending_);
  pending_.clear();
  return line;
}

// For "[info] up" the bracket closes at index 5, a space follows and the level is "info". "[info]"
// alone fails for want of the space, and "[Info] up" fails because case counts.
bool isCoreLogLine(std::string_view line) {
  if (line.size() < 3 || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != ' ') return false;
  const std::string_view level = line.substr(1, close - 1);
  for (std::string_view known : {"debug", "info", "warning", "error", "silent"})
    if (level == known) return true;
  return false;
}

namespace {

void logCoreOutput(const std::string& line) {
  if (isCoreLogLine(line)) printToConsole(line);
  else commonPrint().log(line, LogLevel::warning);
}

// Logs each line of one output stream of the child until the stream ends.
void readStreamInBackground(const std::shared_ptr<platform::ChildProcess>& child, platform::ProcessStream stream) {
  // A negative handle means there is no pipe to read for this stream, so no thread is started.
  if (child->streamHandle(stream) < 0) return;
  // The thread shares ownership of the child, which therefore lives until the stream ends even if
  // the lease goes earlier. Output and error have a thread each, so their lines may interleave in
  // the log.
  std::thread([child, stream] {
    char buffer[4096];
    OutputLines lines;
    for (;;) {
      auto n = child->read(stream, buffer, sizeof buffer);
      // A read error ends the loop just as the end of the stream does; the unfinished last line is
      // still logged below.
      if (!n.ok() || *n == 0) break;
      for (const std::string& line : lines.add(std::string_view(buffer, *n))) logCoreOutput(line);
    }
    if (auto rest = lines.finish()) logCoreOutput(*rest);
  }).detach();
}

class DirectCoreLease final : public CoreProcessLease, public std::enable_shared_from_this<DirectCoreLease> {
 public:
  // pid_ is declared after child_, so it is read through the pointer already moved into the field.
  // The id stays available without asking the child again.
  DirectCoreLease(std::string sessionId, std::shared_ptr<platform::ChildProcess> child)
      : sessionId_(std::move(sessionId)), child_(std::move(child)), pid_(child_->pid()) {}

  const std::string& sessionId() const override { return sessionId_; }
  std::int64_t pid() const override { return pid_; }
  CoreProcessOwner owner() const override { return CoreProcessOwner::direct; }

  // A stop still running, or one that confirmed the exit, is returned again, and the new time-out
  // is then ignored. After an error or an unconfirmed exit a fresh attempt is made: if the first
  // call ran out of time, the second kills and waits again with its own limit.
  Task<CoreProcessStopResult> stop(Duration timeout) override {
    if (pending_) {
      const bool confirmed = pending_->isDone() && !pending_->hasError() && pending_->result().exitConfirmed;
      if (!pending_->isDone() || confirmed) return *pending_;
    }
    pending_ = runStop(timeout);
    return *pending_;
  }

 private:
  // The wait blocks, so it runs in a worker, which holds its own reference to the child. The two
  // results are separate: a failed kill gives stopped false, yet the exit is confirmed if the
  // process ends in time. An empty wait value means the time ran out.
  Task<CoreProcessStopResult> runStop(Duration timeout) {
    auto child = child_;
    const bool stopped = child->kill().ok();
    auto work = [child, timeout] { return child->wait(timeout); };
    auto waiting = runInWorker(std::move(work));
    auto exited = co_await waiting;
    if (!exited.ok()) throw StateError("Unable to wait for the Core process: " + exited.error().text());
    co_return CoreProcessStopResult{stopped, exited->has_value()};
  }

  std::string sessionId_;
  std::shared_ptr<platform::ChildProcess> child_;
  std::int64_t pid_;
  std::optional<Task<CoreProcessStopResult>> pending_;
};

// Keeps a reference to the helper client, which must outlive the lease.
class HelperCoreLease final : public CoreProcessLease {
 public:
  HelperCoreLease(std::string sessionId, std::int64_t pid, HelperServiceClient& client, ProcessProbe probe)
      : sessionId_(std::move(sessionId)), pid_(pid), client_(client), probe_(std::move(probe)) {}

  const std::string& sessionId() const override { return sessionId_; }
  std::int64_t pid() const override { return pid_; }
  CoreProcessOwner owner() const override { return CoreProcessOwner::helper; }

  // The time-out is the helper client's own.
  Task<CoreProcessStopResult> stop(Duration) override {
    // Unlike the direct lease, this retries only after an error, since runStop reports a confirmed
    // exit whenever it returns.
    if (pending_ && !pending_->hasError()) return *pending_;
    pending_ = runStop();
    return *pending_;
  }

 private:
  // Reads members after its waits, so the caller has to hold the lease until the task ends.
  Task<CoreProcessStopResult> runStop() {
    std::optional<HelperException> unreachable;
    try {
      auto stopping = client_.stop(sessionId_);
      const HelperStopResponse r = co_await stopping;
      // Any reply from the helper counts as a confirmed exit, also when it reports that it stopped
      // nothing.
      co_return CoreProcessStopResult{r.stopped, true};
    } catch (const HelperException& e) {
      if (e.code() != "transportError") throw;
      // Kept for later, as co_await is not allowed inside a catch block.
      unreachable = e;
    }
    auto probing = probe_(pid_);
    const bool alive = co_await probing;
    // The process still runs and the helper cannot be reached, so the first error goes to the
    // caller and a later stop may try again.
    if (alive) throw *unreachable;
    commonPrint().log("Helper is unreachable and Core " + std::to_string(pid_) + " has already exited; session " +
                          sessionId_ + " is released",
                      LogLevel::warning);
    co_return CoreProcessStopResult{false, true};
  }

  std::string sessionId_;
  std::int64_t pid_;
  HelperServiceClient& client_;
  ProcessProbe probe_;
  std::optional<Task<CoreProcessStopResult>> pending_;
};

}  // namespace

DirectCoreLauncher::DirectCoreLauncher(std::string corePath, ProcessStarter starter)
    : corePath_(std::move(corePath)), starter_(std::move(starter)) {}

// The core gets the pipe name as its one argument; the session id is only kept in the lease. A
// refused start comes back as a failed task, not as a throw from this call.
Task<std::shared_ptr<CoreProcessLease>> DirectCoreLauncher::start(std::string pipeName, std::string sessionId) {
  platform::ProcessStartOptions options;
  options.program = corePath_;
  options.arguments = {pipeName};
  options.output = platform::ProcessStdio::pipe;
  options.error = platform::ProcessStdio::pipe;
  auto started = starter_(options);
  if (!started.ok()) {
    return Task<std::shared_ptr<CoreProcessLease>>::fromError(
        std::make_exception_ptr(ProcessStartException(started.error())));
  }
  auto child = std::make_shared<platform::ChildProcess>(std::move(started.value()));
  readStreamInBackground(child, platform::ProcessStream::output);
  readStreamInBackground(child, platform::ProcessStream::error);
  std::shared_ptr<CoreProcessLease> lease = std::make_shared<DirectCoreLease>(std::move(sessionId), child);
  return Task<std::shared_ptr<CoreProcessLease>>::fromValue(std::move(lease));
}

HelperLauncher::HelperLauncher(HelperServiceClient& client, ProcessProbe probe)
    : client_(client), probe_(std::move(probe)) {}

// The lease carries the session id and pid the helper replied with, so the caller can compare the
// id with the one it asked for.
Task<std::shared_ptr<CoreProcessLease>> HelperLauncher::start(std::string pipeName, std::string sessionId) {
  std::exception_ptr failure;
  try {
    auto starting = client_.start(pipeName, sessionId);
    const HelperStartResponse r = co_await starting;
    std::shared_ptr<CoreProcessLease> lease = std::make_shared<HelperCoreLease>(r.sessionId, r.pid, client_, probe_);
    co_return lease;
  } catch (...) {
    failure = std::current_exception();
  }
  // The helper may have started a core before the failure: release it.
  try {
    // Without a reply there is just the requested id to release. A failure here is logged, and the
    // start's own error is what the caller gets.
    auto stopping = client_.stop(sessionId);
    co_await stopping;
  } catch (const std::exception& e) {
    commonPrint().log(
        "Failed to release Helper session " + sessionId + " after a start failure: " + compactError(e),
        LogLevel::warning);
  }
  std::rethrow_exception(failure);
}

FallbackCoreLauncher::FallbackCoreLauncher(std::shared_ptr<HelperLauncher> helper,
                                           std::shared_ptr<DirectCoreLauncher> direct)
    : helper_(std::move(helper)), direct_(std::move(direct)) {}

// By the time an error arrives here, the helper launcher has already tried to release the session,
// so the direct start uses the same pipe name and session id. Helper errors with other codes are
// passed on without a second start.
Task<std::shared_ptr<CoreProcessLease>> FallbackCoreLauncher::start(std::string pipeName, std::string sessionId) {
  std::string fallbackReason;
  try {
    auto starting = helper_->start(pipeName, sessionId);
    auto lease = co_await starting;
    co_return lease;
  } catch (const HelperException& e) {
    if (e.code() != "coreVerificationFailed" && e.code() != "processLaunchFailed") throw;
    fallbackReason = e.text();
  }
  commonPrint().log("Helper could not start the Core (" + fallbackReason + "); falling back to direct Core",
                    LogLevel::warning);
  auto direct = direct_->start(pipeName, sessionId);
  auto lease = co_await direct;
  co_return lease;
}

HelperLauncherResolver::HelperLauncherResolver(std::shared_ptr<DirectCoreLauncher> direct,
                                               std::shared_ptr<HelperLauncher> helper, Readiness readiness)
    : direct_(std::move(direct)), helper_(std::move(helper)), readiness_(std::move(readiness)) {}

Task<std::shared_ptr<CoreProcessLauncher>> HelperLauncherResolver::resolve() {
  auto asking = readiness_();
  const HelperReadiness r = co_await asking;
  // Any answer other than ready leads to the plain direct launcher, with no attempt through the
  // helper.
  if (r == HelperReadiness::ready) {
    std::shared_ptr<CoreProcessLauncher> fallback = std::make_shared<FallbackCoreLauncher>(helper_, direct_);
    co_return fallback;
  }
  std::shared_ptr<CoreProcessLauncher> direct = direct_;
  co_return direct;
}

}  // namespace quorvex
