#include "app/core/lifecycle_call_transport.h"

#include "app/common/common_print.h"
#include "app/core/core_method.h"

namespace quorvex {

LifecycleCallTransport::LifecycleCallTransport(std::shared_ptr<DesktopCoreLifecycle> lifecycle)
    : lifecycle_(std::move(lifecycle)) {
  states_ = lifecycle_->states().listen([this](const DesktopCoreState& s) { onState(s); });
  events_ = lifecycle_->binding()->events().listen([this](const DesktopTransportEvent& e) { onEvent(e); });
  frames_ = lifecycle_->binding()->frames().listen(
      [this](const QByteArray& frame) {
        if (!frameHandler_) return;
        // A shared copy: the bytes stay where the pipe put them.
        auto kept = std::make_shared<const QByteArray>(frame);
        frameHandler_(CoreFrameBytes(std::string_view(kept->constData(), static_cast<std::size_t>(kept->size())), kept));
      },
      [this](std::exception_ptr e) {
        if (errorHandler_) errorHandler_(whatOf(e));
      });
}

LifecycleCallTransport::~LifecycleCallTransport() {
  for (auto& w : waiters_) scheduler().cancelTimer(w->timer);
}

bool LifecycleCallTransport::running() const { return lifecycle_->state().phase == DesktopCorePhase::running; }

Task<void> LifecycleCallTransport::waitUntilConnected(Duration limit) {
  if (running()) return Task<void>::done();
  // A lost core stays down until a command starts it: waiting out the limit
  // would only delay the same failure.
  if (lifecycle_->isDown()) {
    return Task<void>::fromError(std::make_exception_ptr(CoreMethodException(kCoreNotRunningCode, kCoreNotRunningText)));
  }
  auto waiter = std::make_shared<Waiter>();
  // A plain shared state, no owner object: the timer checks that the waiter is still there.
  std::weak_ptr<Waiter> weak = waiter;
  waiter->timer = scheduler().startTimer(limit, [weak] {
    if (auto w = weak.lock()) {
      w->done.completeError(std::make_exception_ptr(TimeoutException("Core transport connection timed out")));
    }
  });
  waiters_.push_back(waiter);
  return waiter->done.task();
}

void LifecycleCallTransport::send(const std::string& frame) {
  if (lifecycle_->binding()->isClosed()) throw StateError("IPC transport is closed");
  lifecycle_->binding()->send(QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
}

void LifecycleCallTransport::settleWaiters(std::exception_ptr error) {
  auto waiting = std::move(waiters_);
  waiters_.clear();
  for (auto& w : waiting) {
    scheduler().cancelTimer(w->timer);
    if (error) {
      w->done.completeError(error);
    } else {
      w->done.complete();
    }
  }
}

void LifecycleCallTransport::onState(const DesktopCoreState& state) {
  if (state.phase == DesktopCorePhase::running && state.session) {
    if (changeHandler_) {
      CoreTransportChange change;
      change.kind = CoreTransportChange::Kind::connected;
      change.pid = static_cast<int>(state.session->pid());
      change.generation = static_cast<int>(state.session->generation);
      changeHandler_(change);
    }
    settleWaiters(nullptr);
  } else if (state.phase == DesktopCorePhase::closed) {
    settleWaiters(std::make_exception_ptr(StateError("IPC transport is closed")));
  }
}

void LifecycleCallTransport::onEvent(const DesktopTransportEvent& event) {
  if (!changeHandler_) return;
  CoreTransportChange change;
  if (std::holds_alternative<TransportReady>(event)) {
    change.kind = CoreTransportChange::Kind::ready;
  } else if (const auto* d = std::get_if<TransportDisconnected>(&event)) {
    change.kind = CoreTransportChange::Kind::disconnected;
    change.generation = static_cast<int>(d->generation);
    change.errorText = whatOf(d->error);
  } else if (const auto* f = std::get_if<TransportFailed>(&event)) {
    change.kind = CoreTransportChange::Kind::failed;
    change.errorText = whatOf(f->error);
  } else {
    return;  // a raw connection counts only once the lifecycle accepted it
  }
  changeHandler_(change);
}

}  // namespace quorvex
