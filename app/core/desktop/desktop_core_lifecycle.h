// Keeps one core process running for the app. Callers submit a target
// (start, restart, close); one worker reconciles the actual state with the
// latest target, and every submitted command learns whether it was applied,
// coalesced with a later equivalent one or superseded by another. A core
// counts as running only once the process that connected to the pipe is the
// one that was launched.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"
#include "app/core/desktop/core_process.h"
#include "app/core/desktop/desktop_core_transport_binding.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {

enum class DesktopCorePhase { idle, starting, running, stopping, failed, closed };
// "DesktopCorePhase.idle", ...
std::string toString(DesktopCorePhase phase);

enum class CoreLifecycleOutcome { applied, coalesced, superseded };
std::string toString(CoreLifecycleOutcome outcome);

struct CoreLifecycleResult {
  CoreLifecycleOutcome outcome = CoreLifecycleOutcome::applied;
};

// A started core that connected back and proved who it is.
struct DesktopCoreSession {
  std::string sessionId;
  std::shared_ptr<CoreProcessLease> lease;
  std::int64_t generation = 0;
  std::int64_t pid() const { return lease->pid(); }
  CoreProcessOwner owner() const { return lease->owner(); }
};

struct DesktopCoreState {
  DesktopCorePhase phase = DesktopCorePhase::idle;
  std::optional<DesktopCoreSession> session;  // while running
};

class DesktopCoreFailure : public AppException {
 public:
  DesktopCoreFailure(std::string code, DesktopCorePhase phase, std::int64_t revision,
                     std::optional<std::string> sessionId = std::nullopt,
                     std::optional<CoreProcessOwner> owner = std::nullopt, std::optional<std::int64_t> pid = std::nullopt,
                     std::optional<std::int64_t> generation = std::nullopt, std::exception_ptr cause = nullptr,
                     std::string stackTrace = {});

  const std::string& code() const { return code_; }
  DesktopCorePhase phase() const { return phase_; }
  std::int64_t revision() const { return revision_; }
  const std::optional<std::string>& sessionId() const { return sessionId_; }
  const std::optional<CoreProcessOwner>& owner() const { return owner_; }
  const std::optional<std::int64_t>& pid() const { return pid_; }
  const std::optional<std::int64_t>& generation() const { return generation_; }
  const std::exception_ptr& cause() const { return cause_; }
  const std::string& stackTrace() const { return stackTrace_; }
  // "DesktopCoreFailure(code, DesktopCorePhase.x, revision: n, session: s, owner: ..., pid: p, generation: g, cause: c)"
  std::string text() const { return what(); }

 private:
  std::string code_;
  DesktopCorePhase phase_;
  std::int64_t revision_;
  std::optional<std::string> sessionId_;
  std::optional<CoreProcessOwner> owner_;
  std::optional<std::int64_t> pid_;
  std::optional<std::int64_t> generation_;
  std::exception_ptr cause_;
  std::string stackTrace_;
};

struct DesktopCoreLifecycleOptions {
  // A new transport on the app's pipe name.
  std::function<std::shared_ptr<IpcCoreTransport>()> transportFactory;
  // The launcher for one start (HelperLauncherResolver::resolve in the app).
  std::function<Task<std::shared_ptr<CoreProcessLauncher>>()> resolveLauncher;
  std::function<std::string()> sessionIdSource;
  Duration openTimeout = std::chrono::seconds(10);
  Duration connectTimeout = std::chrono::seconds(10);
  Duration stopTimeout = std::chrono::seconds(10);
};

class DesktopCoreLifecycle : public std::enable_shared_from_this<DesktopCoreLifecycle> {
 public:
  static std::shared_ptr<DesktopCoreLifecycle> create(DesktopCoreLifecycleOptions options);
  DesktopCoreLifecycle(const DesktopCoreLifecycle&) = delete;
  DesktopCoreLifecycle& operator=(const DesktopCoreLifecycle&) = delete;

  Task<CoreLifecycleResult> start();
  Task<CoreLifecycleResult> restart();
  // The first call submits the close; later ones give the same result.
  Task<CoreLifecycleResult> close();

  EventStream<DesktopCoreState> states() const { return states_.stream(); }
  EventStream<DesktopCoreFailure> failures() const { return failures_.stream(); }
  const DesktopCoreState& state() const { return state_; }
  // Failed (the running session was lost, or the last command failed) or
  // closed, with no command pending: nothing starts the core until a command
  // arrives, so a call has nothing to wait for.
  bool isDown() const;
  const std::shared_ptr<DesktopCoreTransportBinding>& binding() const { return binding_; }

 private:
  enum class Target { running, restarted, stopped, closed };
  enum class Achievement { runningExisting, runningFresh, idle, closed };
  struct Intent {
    std::int64_t revision = 0;
    Target target = Target::stopped;
  };
  struct PendingCommand {
    Intent intent;
    Completer<CoreLifecycleResult> result;
  };
  struct DisconnectWatch {
    std::string sessionId;
    std::int64_t generation = 0;
    Completer<void> seen;
  };

  explicit DesktopCoreLifecycle(DesktopCoreLifecycleOptions options);
  Task<CoreLifecycleResult> submit(Target target);
  void ensureWorker();
  Task<void> runWorker();
  Task<Achievement> reconcile(Intent intent);
  Task<bool> startSession(std::int64_t revision);
  Task<bool> makeTransportReady();
  Task<void> stopSession(std::int64_t revision, bool closing);
  Task<void> releaseLease(std::shared_ptr<CoreProcessLease> lease, std::int64_t revision);
  void onTransportEvent(const DesktopTransportEvent& event);
  void handleUnexpectedDisconnect(const DesktopCoreSession& session, const std::string& code, std::exception_ptr cause,
                                  std::string trace);
  Task<void> stopLostLease(std::shared_ptr<CoreProcessLease> lease);
  void publish(DesktopCoreState state);
  bool wantsRunning() const;
  DesktopCoreFailure failure(std::string code, DesktopCorePhase phase, std::int64_t revision,
                             const std::shared_ptr<CoreProcessLease>& lease,
                             std::optional<std::int64_t> generation = std::nullopt, std::exception_ptr cause = nullptr,
                             std::string trace = {}) const;

  DesktopCoreLifecycleOptions options_;
  std::shared_ptr<DesktopCoreTransportBinding> binding_;
  StreamController<DesktopCoreState> states_;
  StreamController<DesktopCoreFailure> failures_;
  Subscription transportEvents_;
  std::list<PendingCommand> pending_;
  DesktopCoreState state_;
  std::optional<DesktopCoreSession> session_;
  std::optional<DisconnectWatch> disconnectWatch_;
  bool workerRunning_ = false;
  std::optional<Task<void>> disconnectHandling_;
  std::shared_ptr<CoreProcessLease> unconfirmedLease_;
  std::optional<Task<CoreLifecycleResult>> closeOperation_;
  std::int64_t revisionCounter_ = 0;
  Intent latest_;
  bool closeRequested_ = false;
  Completer<void> intentChanged_;
};

}  // namespace quorvex
