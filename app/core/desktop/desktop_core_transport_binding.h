// Holds the current pipe transport so that it can be replaced while the call
// client and the lifecycle keep one subscription to its events and frames.
#pragma once

#include "app/core/desktop/ipc_core_transport.h"

namespace quorvex {

class DesktopCoreTransportBinding : public std::enable_shared_from_this<DesktopCoreTransportBinding> {
 public:
  static std::shared_ptr<DesktopCoreTransportBinding> create(std::shared_ptr<IpcCoreTransport> first);
  DesktopCoreTransportBinding(const DesktopCoreTransportBinding&) = delete;
  DesktopCoreTransportBinding& operator=(const DesktopCoreTransportBinding&) = delete;

  Task<void> open() { return current_->open(); }
  void send(const QByteArray& frame) { current_->send(frame); }
  Task<TransportConnected> waitUntilConnected(Duration timeout) { return current_->waitUntilConnected(timeout); }
  DesktopTransportState state() const { return current_->state(); }
  const std::optional<TransportConnected>& connection() const { return current_->connection(); }
  bool acceptConnection(std::int64_t generation) { return current_->acceptConnection(generation); }
  bool rejectConnection(std::int64_t generation) { return current_->rejectConnection(generation); }
  const std::shared_ptr<IpcCoreTransport>& current() const { return current_; }

  // Whatever the current transport emits.
  EventStream<DesktopTransportEvent> events() const { return events_.stream(); }
  EventStream<QByteArray> frames() const { return frames_.stream(); }

  // Puts `next` in place of the current transport, closing that one. Calls
  // run one after the other, so each transport put in place is closed in
  // turn; one that would land after close() is closed instead.
  Task<void> replace(std::shared_ptr<IpcCoreTransport> next);
  Task<void> close();
  bool isClosed() const { return closed_; }

 private:
  explicit DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first);
  void bind(std::shared_ptr<IpcCoreTransport> transport);
  void unbind();
  Task<void> runReplace(Task<void> before, std::shared_ptr<IpcCoreTransport> next);
  Task<void> runClose();

  std::shared_ptr<IpcCoreTransport> current_;
  StreamController<DesktopTransportEvent> events_;
  StreamController<QByteArray> frames_;
  Subscription eventRelay_;
  Subscription frameRelay_;
  std::optional<Task<void>> closeOperation_;
  Task<void> replaceTail_ = Task<void>::done();  // the last replace, settled (never fails)
  bool closed_ = false;
};

}  // namespace quorvex
