/*
 * Drives the core process towards the newest request. Each start, restart or close becomes a
 * numbered intent in a queue; a single worker reconciles towards the latest one and then answers
 * the queued commands it covers. A start readies the transport, launches the process and accepts
 * its connection once the process ids match; transport events report the later loss of a running
 * session. Waits let newer requests in, so the wish is checked again after them. A process whose
 * exit was not confirmed is kept in unconfirmedLease_ and dealt with before the next step.
 */
#include "app/core/desktop/desktop_core_lifecycle.h"

#include "app/common/common_print.h"
#include "app/core/desktop/pipe_name.h"

namespace quorvex {

namespace {

std::string errorText(const std::exception_ptr& e) { return e ? whatOf(e) : std::string("null"); }

template <class T>
std::string orNull(const std::optional<T>& v) {
  if (!v) return "null";
  if constexpr (std::is_same_v<T, std::string>) {
    return *v;
  } else if constexpr (std::is_same_v<T, CoreProcessOwner>) {
    return toString(*v);
  } else {
    return std::to_string(*v);
  }
}

// Completes once either task is done; never fails.
template <class A, class B>
Task<void> firstOf(const Task<A>& a, const Task<B>& b) {
  // With both tasks open, each relay may fire, so this relies on a Completer keeping its first
  // completion.
  if (a.isDone() || b.isDone()) return Task<void>::done();
  Completer<void> c;
  a.relay([c](const Task<A>&) { c.complete(); });
  b.relay([c](const Task<B>&) { c.complete(); });
  return c.task();
}

// Waits for the core's connection on the binding: the first connection, the
// first failure, the end of the events, or the time-out, whichever comes first.
class ConnectionWaiter {
 public:
  // Listening and the timer begin at construction, so events that come before anyone awaits the
  // task are kept. The callbacks hold a copy of the completer rather than this object.
  ConnectionWaiter(const DesktopCoreTransportBinding& binding, Duration timeout) {
    Completer<TransportConnected> c = result_;
    subscription_ = binding.events().listen(
        [c](const DesktopTransportEvent& event) {
          if (const auto* connected = std::get_if<TransportConnected>(&event)) {
            c.complete(*connected);
          } else if (const auto* failed = std::get_if<TransportFailed>(&event)) {
            c.completeError(failed->error);
          }
        },
        {},
        [c] { c.completeError(std::make_exception_ptr(StateError("Core transport closed before connection"))); });
    timer_ = scheduler().startTimer(timeout, [c] {
      c.completeError(std::make_exception_ptr(TimeoutException("Core transport connection timed out")));
    });
  }
  ~ConnectionWaiter() { cancel(); }
  ConnectionWaiter(const ConnectionWaiter&) = delete;
  ConnectionWaiter& operator=(const ConnectionWaiter&) = delete;

  Task<TransportConnected> task() const { return result_.task(); }
  // May be called repeatedly, as the timer id is swapped for 0. It does not complete the result: a
  // task still open after this stays open, so it must not be awaited any more.
  void cancel() {
    subscription_.cancel();
    if (timer_) scheduler().cancelTimer(std::exchange(timer_, 0));
  }

 private:
  Completer<TransportConnected> result_;
  Subscription subscription_;
  Scheduler::TimerId timer_ = 0;
};

}  // namespace

std::string toString(DesktopCorePhase phase) {
  switch (phase) {
    case DesktopCorePhase::idle: return "DesktopCorePhase.idle";
    case DesktopCorePhase::starting: return "DesktopCorePhase.starting";
    case DesktopCorePhase::running: return "DesktopCorePhase.running";
    case DesktopCorePhase::stopping: return "DesktopCorePhase.stopping";
    case DesktopCorePhase::failed: return "DesktopCorePhase.failed";
    case DesktopCorePhase::closed: return "DesktopCorePhase.closed";
  }
  return "DesktopCorePhase.unknown";
}

std::string toString(CoreLifecycleOutcome outcome) {
  switch (outcome) {
    case CoreLifecycleOutcome::applied: return "CoreLifecycleOutcome.applied";
    case CoreLifecycleOutcome::coalesced: return "CoreLifecycleOutcome.coalesced";
    case CoreLifecycleOutcome::superseded: return "CoreLifecycleOutcome.superseded";
  }
  return "CoreLifecycleOutcome.unknown";
}

// The message is built in the base from the parameters, before the fields below take them over by
// move.
DesktopCoreFailure::DesktopCoreFailure(std::string code, DesktopCorePhase phase, std::int64_t revision,
                                       std::optional<std::string> sessionId, std::optional<CoreProcessOwner> owner,
                                       std::optional<std::int64_t> pid, std::optional<std::int64_t> generation,
                                       std::exception_ptr cause, std::string stackTrace)
    : AppException("DesktopCoreFailure(" + code + ", " + toString(phase) + ", revision: " + std::to_string(revision) +
                   ", session: " + orNull(sessionId) + ", owner: " + orNull(owner) + ", pid: " + orNull(pid) +
                   ", generation: " + orNull(generation) + ", cause: " + errorText(cause) + ")"),
      code_(std::move(code)),
      phase_(phase),
      revision_(revision),
      sessionId_(std::move(sessionId)),
      owner_(owner),
      pid_(pid),
      generation_(generation),
      cause_(std::move(cause)),
      stackTrace_(std::move(stackTrace)) {}

// Listening starts here and not in the constructor, because a weak pointer to the object can be
// had only once a shared_ptr owns it. A strong one would form a cycle, as the lifecycle itself
// stores the subscription.
std::shared_ptr<DesktopCoreLifecycle> DesktopCoreLifecycle::create(DesktopCoreLifecycleOptions options) {
  auto lifecycle = std::shared_ptr<DesktopCoreLifecycle>(new DesktopCoreLifecycle(std::move(options)));
  // Shared-owned, no scope holder: its callbacks check that the lifecycle still exists.
  std::weak_ptr<DesktopCoreLifecycle> weak = lifecycle;
  lifecycle->transportEvents_ = lifecycle->binding_->events().listen([weak](const DesktopTransportEvent& event) {
    if (auto self = weak.lock()) self->onTransportEvent(event);
  });
  return lifecycle;
}

DesktopCoreLifecycle::DesktopCoreLifecycle(DesktopCoreLifecycleOptions options) : options_(std::move(options)) {
  if (!options_.sessionIdSource) options_.sessionIdSource = createCoreSessionId;
  // The factory is called during construction, so the options must carry one.
  binding_ = DesktopCoreTransportBinding::create(options_.transportFactory());
}

Task<CoreLifecycleResult> DesktopCoreLifecycle::start() { return submit(Target::running); }
Task<CoreLifecycleResult> DesktopCoreLifecycle::restart() { return submit(Target::restarted); }

Task<CoreLifecycleResult> DesktopCoreLifecycle::close() {
  // Stored so that repeated closes get the same task; submit would refuse a second one, as
  // closeRequested_ is set by the first.
  if (!closeOperation_) closeOperation_ = submit(Target::closed);
  return *closeOperation_;
}

// Records the request as the latest intent, queues it and wakes whoever waits on intentChanged_.
// Once a close was requested, further requests fail at once with "lifecycle_closed".
Task<CoreLifecycleResult> DesktopCoreLifecycle::submit(Target target) {
  if (closeRequested_) {
    return Task<CoreLifecycleResult>::fromError(std::make_exception_ptr(
        DesktopCoreFailure("lifecycle_closed", DesktopCorePhase::closed, revisionCounter_)));
  }
  if (target == Target::closed) closeRequested_ = true;
  latest_ = Intent{++revisionCounter_, target};
  PendingCommand command{latest_, {}};
  // Taken before the command is moved into the queue.
  auto result = command.result.task();
  pending_.push_back(std::move(command));
  // The new completer is in place before the old one completes, so a waiter that wakes and waits
  // again gets one that is still open.
  auto previous = std::exchange(intentChanged_, Completer<void>());
  previous.complete();
  ensureWorker();
  return result;
}

// A settled phase is not enough: with a command queued or the worker running, the phase may still
// change.
bool DesktopCoreLifecycle::isDown() const {
  const bool settled = state_.phase == DesktopCorePhase::failed || state_.phase == DesktopCorePhase::closed;
  return settled && pending_.empty() && !workerRunning_;
}

// Looks at the latest request, not the one being worked on, so that a running step notices when
// its goal was dropped.
bool DesktopCoreLifecycle::wantsRunning() const {
  return latest_.target == Target::running || latest_.target == Target::restarted;
}

// Keeps a single worker. A command may come in after the worker's loop ended but before this
// callback ran; its submit saw the flag still set and started nothing, so the queue is checked
// again here.
void DesktopCoreLifecycle::ensureWorker() {
  if (workerRunning_ || pending_.empty()) return;
  workerRunning_ = true;
  auto worker = runWorker();
  worker.then([weak = weak_from_this()](const Task<void>&) {
    if (auto self = weak.lock()) {
      self->workerRunning_ = false;
      self->ensureWorker();
    }
  });
}

// Each round works on the newest intent and then settles the commands it covers, or goes round
// again if the goal changed meanwhile. The reference to self keeps the object alive across the
// waits.
Task<void> DesktopCoreLifecycle::runWorker() {
  auto self = shared_from_this();
  while (!pending_.empty()) {
    // The stop of a lost core must end first: it may still set unconfirmedLease_, which reconcile
    // looks at before anything else.
    if (disconnectHandling_ && !disconnectHandling_->isDone()) {
      auto handling = *disconnectHandling_;
      co_await handling;
    }
    const Intent intent = latest_;
    std::optional<Achievement> achieved;
    std::exception_ptr error;
    try {
      auto reconciling = reconcile(intent);
      achieved = co_await reconciling;
    } catch (...) {
      error = std::current_exception();
    }
    if (achieved) {
      const Intent now = latest_;
      // Measured against the newest intent, not the one the round began with. A core that was
      // already running satisfies a start but not a restart; a freshly started one satisfies both.
      const bool satisfied =
          (now.target == Target::running &&
           (*achieved == Achievement::runningExisting || *achieved == Achievement::runningFresh)) ||
          (now.target == Target::restarted && *achieved == Achievement::runningFresh) ||
          (now.target == Target::closed && *achieved == Achievement::closed);
      // Nothing is answered yet; the next round takes up the newer intent.
      if (!satisfied) continue;
      for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->intent.revision > now.revision) {
          ++it;
          continue;
        }
        const Target t = it->intent.target;
        const bool bothRunning = (t == Target::running || t == Target::restarted) &&
                                 (now.target == Target::running || now.target == Target::restarted);
        // Say start has revision 1 and restart revision 2 arrives while the core is starting: the
        // fresh core serves both, so 2 is applied and 1 coalesced. Had 2 been a close, 1 would be
        // superseded.
        CoreLifecycleOutcome outcome = CoreLifecycleOutcome::superseded;
        if (it->intent.revision == now.revision) {
          outcome = CoreLifecycleOutcome::applied;
        } else if (bothRunning || t == now.target) {
          outcome = CoreLifecycleOutcome::coalesced;
        }
        it->result.complete(CoreLifecycleResult{outcome});
        it = pending_.erase(it);
      }
      continue;
    }
    // A DesktopCoreFailure goes to the callers as it is; anything else is wrapped as
    // "lifecycle_error" with the original as its cause.
    std::exception_ptr failure = error;
    try {
      std::rethrow_exception(error);
    } catch (const DesktopCoreFailure&) {
    } catch (...) {
      failure = std::make_exception_ptr(
          DesktopCoreFailure("lifecycle_error", state_.phase, intent.revision, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, error));
    }
    const bool stillLatest = intent.revision == latest_.revision;
    if (!stillLatest && latest_.target == Target::closed) continue;  // completes with the close
    // With a newer intent waiting, the failed phase is not published, as the next round sets its
    // own.
    if (stillLatest) publish(DesktopCoreState{DesktopCorePhase::failed, std::nullopt});
    for (auto it = pending_.begin(); it != pending_.end();) {
      // Only commands up to the attempted revision fail. If attempt 3 fails while 4 waits, 1 to 3
      // get the error and 4 is tried next.
      if (it->intent.revision <= intent.revision) {
        it->result.completeError(failure);
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// Brings the core to the intent's target and reports what was reached. Idle means that the wish
// changed on the way, which sends runWorker round again.
Task<DesktopCoreLifecycle::Achievement> DesktopCoreLifecycle::reconcile(Intent intent) {
  auto self = shared_from_this();
  const bool closing = intent.target == Target::closed;
  // A process that may still run has to be gone before another is started. An error or an
  // unconfirmed exit ends this attempt and keeps the lease for the next one, except on close,
  // which lets go of it and carries on.
  if (unconfirmedLease_) {
    auto lease = unconfirmedLease_;
    std::exception_ptr error;
    CoreProcessStopResult r;
    try {
      auto stopping = lease->stop(options_.stopTimeout);
      r = co_await stopping;
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      if (!closing) std::rethrow_exception(error);
      unconfirmedLease_.reset();
    } else if (r.exitConfirmed || closing) {
      unconfirmedLease_.reset();
    } else {
      throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, latest_.revision, lease);
    }
  }

  switch (intent.target) {
    case Target::closed: {
      if (session_) {
        auto stopping = stopSession(intent.revision, true);
        co_await stopping;
      }
      // Cancelled before the binding closes, so that the disconnect this causes is not handled as
      // an event.
      transportEvents_.cancel();
      auto closingBinding = binding_->close();
      co_await closingBinding;
      // Published before the streams close, so that listeners still receive the closed phase.
      publish(DesktopCoreState{DesktopCorePhase::closed, std::nullopt});
      states_.close();
      failures_.close();
      co_return Achievement::closed;
    }
    case Target::restarted:
      if (session_) {
        auto stopping = stopSession(intent.revision, closeRequested_);
        co_await stopping;
      }
      // The wish may have changed during the stop; the old core is then gone and no new one is
      // started.
      if (!wantsRunning()) co_return Achievement::idle;
      break;
    case Target::running:
      if (session_ && state_.phase == DesktopCorePhase::running) co_return Achievement::runningExisting;
      // A session outside the running phase is left over, for example, from a stop that failed. It
      // is stopped again before a new start.
      if (session_) {
        auto stopping = stopSession(intent.revision, closeRequested_);
        co_await stopping;
        if (!wantsRunning()) co_return Achievement::idle;
      }
      break;
    case Target::stopped:
      co_return Achievement::idle;
  }
  auto starting = startSession(intent.revision);
  const bool started = co_await starting;
  co_return started ? Achievement::runningFresh : Achievement::idle;
}

// Returns true with a running session, false when the wish went away, and throws on failure. A
// process launched here either becomes the session or goes through a release.
Task<bool> DesktopCoreLifecycle::startSession(std::int64_t revision) {
  auto self = shared_from_this();
  const std::string sessionId = options_.sessionIdSource();
  publish(DesktopCoreState{DesktopCorePhase::starting, std::nullopt});
  std::shared_ptr<CoreProcessLease> lease;
  // Set before the release is awaited, so that a release which throws is not repeated by the
  // clean-up below.
  bool released = false;
  std::unique_ptr<ConnectionWaiter> waiter;
  std::exception_ptr error;
  try {
    auto readying = makeTransportReady();
    if (!co_await readying) co_return false;
    auto resolving = options_.resolveLauncher();
    auto launcher = co_await resolving;
    if (!wantsRunning()) co_return false;
    // Made before the launch, since the core may connect before the launcher returns. The connect
    // time-out therefore covers the launch as well.
    waiter = std::make_unique<ConnectionWaiter>(*binding_, options_.connectTimeout);
    auto launching = launcher->start(binding_->current()->windowsPipeName(), sessionId);
    lease = co_await launching;
    // The helper's lease carries the id from its reply, which may differ from the one asked for.
    if (lease->sessionId() != sessionId) {
      released = true;
      auto releasing = releaseLease(lease, revision);
      co_await releasing;
      throw failure("session_mismatch", DesktopCorePhase::starting, revision, lease);
    }
    auto connection = waiter->task();
    // Takes a new intentChanged_ task each turn, because submit replaces the completer. Another
    // start wakes the loop but leaves the wish in place, so waiting goes on; a close ends it.
    while (wantsRunning() && !connection.isDone()) {
      auto changed = intentChanged_.task();
      auto either = firstOf(connection, changed);
      co_await either;
    }
    if (wantsRunning()) {
      // Raises the waiter's error if the transport failed or the time ran out.
      const TransportConnected connected = co_await connection;
      if (wantsRunning()) {
        // The peer must be the process just launched, and a connection without a pid counts as a
        // mismatch. With lease pid 4120 and a peer of 988, the connection is rejected, the process
        // released and the cause reads "Expected Core PID 4120, connected 988".
        if (!connected.pid || static_cast<std::int64_t>(*connected.pid) != lease->pid()) {
          binding_->rejectConnection(connected.generation);
          released = true;
          auto releasing = releaseLease(lease, revision);
          co_await releasing;
          const std::string got = connected.pid ? std::to_string(*connected.pid) : std::string("null");
          throw failure("peer_pid_mismatch", DesktopCorePhase::starting, revision, lease, connected.generation,
                        std::make_exception_ptr(StateError("Expected Core PID " + std::to_string(lease->pid()) +
                                                           ", connected " + got)));
        }
        binding_->acceptConnection(connected.generation);
        waiter->cancel();
        // The session and its disconnect watch are in place before the running phase is published,
        // so listeners and transport events find them.
        session_ = DesktopCoreSession{sessionId, lease, connected.generation};
        disconnectWatch_ = DisconnectWatch{sessionId, connected.generation, {}};
        publish(DesktopCoreState{DesktopCorePhase::running, session_});
        co_return true;
      }
    }
    // The wish went away while we waited.
    waiter->cancel();
    released = true;
    auto releasing = releaseLease(lease, revision);
    co_await releasing;
    co_return false;
  } catch (...) {
    error = std::current_exception();
  }
  if (waiter) waiter->cancel();
  // An error after the launch, such as a connection time-out, leaves a process to stop. With no
  // lease the launch itself did not succeed, and there is nothing to release here.
  if (lease && !released) {
    std::exception_ptr releaseError;
    try {
      auto releasing = releaseLease(lease, revision);
      co_await releasing;
    } catch (const DesktopCoreFailure&) {
      releaseError = std::current_exception();
    } catch (...) {
    }
    // A failed release outranks the start error, as the process may still be running.
    if (releaseError) std::rethrow_exception(releaseError);
  }
  try {
    std::rethrow_exception(error);
  } catch (const DesktopCoreFailure&) {
    throw;
  } catch (...) {
    throw failure("start_failed", DesktopCorePhase::starting, revision, lease, std::nullopt, error);
  }
}

// Returns true when the transport can take a connection, false when the wish went away during the
// opening, and throws on a time-out.
Task<bool> DesktopCoreLifecycle::makeTransportReady() {
  auto self = shared_from_this();
  const auto st = binding_->state();
  // A failed or closed transport is replaced, and so is a connected one without a session, whose
  // peer does not belong to this start.
  if (st == DesktopTransportState::failed || st == DesktopTransportState::closed ||
      (st == DesktopTransportState::connected && !session_)) {
    auto replacing = binding_->replace(options_.transportFactory());
    co_await replacing;
  }
  const auto now = binding_->state();
  if (now == DesktopTransportState::ready || now == DesktopTransportState::connected) co_return true;
  auto opening = binding_->open();
  auto within = waitWithin(opening, options_.openTimeout);
  while (!within.isDone()) {
    auto changed = intentChanged_.task();
    auto either = firstOf(within, changed);
    co_await either;
    // Leaves without waiting for the open to end; a later start looks at the binding's state
    // afresh.
    if (!within.isDone() && !wantsRunning()) co_return false;
  }
  if (!within.result()) throw TimeoutException("Core transport open timed out");
  // Awaiting the finished open brings up its own error, if it had one.
  co_await opening;
  co_return true;
}

// Stops a process that did not become the session. If the stop fails or the exit stays
// unconfirmed, the lease goes to unconfirmedLease_ before the throw, so the next reconcile stops
// it first.
Task<void> DesktopCoreLifecycle::releaseLease(std::shared_ptr<CoreProcessLease> lease, std::int64_t revision) {
  auto self = shared_from_this();
  std::exception_ptr error;
  CoreProcessStopResult r;
  try {
    auto stopping = lease->stop(options_.stopTimeout);
    r = co_await stopping;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    unconfirmedLease_ = lease;
    throw failure("process_cleanup_failed", DesktopCorePhase::stopping, revision, lease, std::nullopt, error);
  }
  if (!r.exitConfirmed) {
    unconfirmedLease_ = lease;
    throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision, lease);
  }
  if (unconfirmedLease_ == lease) unconfirmedLease_.reset();
}

// Stops the current session's process and clears the session. Without closing, a failure is thrown
// and session_ stays set for another try; with closing, the session is dropped so that the close
// can go on.
Task<void> DesktopCoreLifecycle::stopSession(std::int64_t revision, bool closing) {
  auto self = shared_from_this();
  // A copy, because session_ is reset below while its values are still in use.
  const DesktopCoreSession session = *session_;
  // Leaving the running phase first keeps onTransportEvent from treating the coming disconnect as
  // unexpected.
  publish(DesktopCoreState{DesktopCorePhase::stopping, std::nullopt});
  if (!disconnectWatch_ || disconnectWatch_->sessionId != session.sessionId) {
    disconnectWatch_ = DisconnectWatch{session.sessionId, session.generation, {}};
  }
  // Fetched before the stop, so that a disconnect arriving during it is noticed.
  const Completer<void> seen = disconnectWatch_->seen;
  std::exception_ptr error;
  CoreProcessStopResult r;
  try {
    auto stopping = session.lease->stop(options_.stopTimeout);
    r = co_await stopping;
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const DesktopCoreFailure&) {
      throw;
    } catch (...) {
    }
    if (!closing) {
      throw failure("stop_failed", DesktopCorePhase::stopping, revision, session.lease, session.generation, error);
    }
    session_.reset();
    co_return;
  }
  if (!r.exitConfirmed) {
    if (!closing) {
      throw failure("process_exit_unconfirmed", DesktopCorePhase::stopping, revision, session.lease,
                    session.generation);
    }
    session_.reset();
    co_return;
  }
  // The process is gone, but its disconnect event may still be on the way; it gets one more turn
  // to arrive.
  if (!seen.isCompleted()) {
    auto turn = nextTurn();
    auto either = firstOf(seen.task(), turn);
    co_await either;
  }
  session_.reset();
  // On close no replacement is made, since the binding is closed next.
  if (!seen.isCompleted() && !closeRequested_) {
    // No stale connection of the stopped core may survive.
    auto replacing = binding_->replace(options_.transportFactory());
    co_await replacing;
  }
}

// A disconnect counts only for the generation it names: with a session on generation 3, a late one
// for 2 changes nothing. A transport failure is not matched by generation and hits whichever
// session is running.
void DesktopCoreLifecycle::onTransportEvent(const DesktopTransportEvent& event) {
  if (const auto* d = std::get_if<TransportDisconnected>(&event)) {
    if (disconnectWatch_ && disconnectWatch_->generation == d->generation) disconnectWatch_->seen.complete();
    if (state_.phase == DesktopCorePhase::running && session_ && session_->generation == d->generation) {
      handleUnexpectedDisconnect(*session_, "unexpected_disconnect", d->error, {});
    }
  } else if (const auto* f = std::get_if<TransportFailed>(&event)) {
    if (state_.phase == DesktopCorePhase::running && session_) {
      handleUnexpectedDisconnect(*session_, "transport_failed", f->error, f->stackTrace);
    }
  }
}

// Marks the running session as lost, reports it and begins stopping its process in the background.
void DesktopCoreLifecycle::handleUnexpectedDisconnect(const DesktopCoreSession& session, const std::string& code,
                                                      std::exception_ptr cause, std::string trace) {
  if (disconnectHandling_ && !disconnectHandling_->isDone()) return;
  if (!session_ || session_->sessionId != session.sessionId) return;
  // The parameter may refer to the object inside session_, so it is copied before the reset
  // destroys that.
  const DesktopCoreSession lost = session;
  session_.reset();
  const DesktopCoreFailure lostFailure =
      failure(code, DesktopCorePhase::running, revisionCounter_, lost.lease, lost.generation, std::move(cause),
              std::move(trace));
  // The phase changes before the failure is sent, so a failure listener that reads the state finds
  // it failed.
  publish(DesktopCoreState{DesktopCorePhase::failed, std::nullopt});
  failures_.add(lostFailure);
  // Stored so that runWorker can wait for this stop before its next attempt.
  disconnectHandling_ = stopLostLease(lost.lease);
}

// Swallows errors, so runWorker can await it outside a try block. An error counts as an
// unconfirmed exit, which leaves the process to the next reconcile.
Task<void> DesktopCoreLifecycle::stopLostLease(std::shared_ptr<CoreProcessLease> lease) {
  auto self = shared_from_this();
  bool confirmed = false;
  try {
    auto stopping = lease->stop(options_.stopTimeout);
    const CoreProcessStopResult r = co_await stopping;
    confirmed = r.exitConfirmed;
  } catch (...) {
  }
  if (!confirmed) unconfirmedLease_ = lease;
}

void DesktopCoreLifecycle::publish(DesktopCoreState state) {
  // Stored before it is sent, so that a listener asking for the state sees the new one.
  state_ = std::move(state);
  states_.add(state_);
}

// Fills in the process details from the current session, or from the given lease when there is
// none. A generation passed by the caller wins over the session's; with neither session nor lease
// the details stay empty and the message shows "null" for them.
DesktopCoreFailure DesktopCoreLifecycle::failure(std::string code, DesktopCorePhase phase, std::int64_t revision,
                                                 const std::shared_ptr<CoreProcessLease>& lease,
                                                 std::optional<std::int64_t> generation, std::exception_ptr cause,
                                                 std::string trace) const {
  std::optional<std::string> sessionId;
  std::optional<CoreProcessOwner> owner;
  std::optional<std::int64_t> pid;
  if (session_) {
    sessionId = session_->sessionId;
    owner = session_->owner();
    pid = session_->pid();
    if (!generation) generation = session_->generation;
  } else if (lease) {
    sessionId = lease->sessionId();
    owner = lease->owner();
    pid = lease->pid();
  }
  return DesktopCoreFailure(std::move(code), phase, revision, std::move(sessionId), owner, pid, generation,
                            std::move(cause), std::move(trace));
}

}  // namespace quorvex
