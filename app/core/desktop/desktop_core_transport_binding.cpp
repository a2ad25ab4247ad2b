#include "app/core/desktop/desktop_core_transport_binding.h"

#include "app/common/app_exception.h"

namespace quorvex {

std::shared_ptr<DesktopCoreTransportBinding> DesktopCoreTransportBinding::create(
    std::shared_ptr<IpcCoreTransport> first) {
  return std::shared_ptr<DesktopCoreTransportBinding>(new DesktopCoreTransportBinding(std::move(first)));
}

DesktopCoreTransportBinding::DesktopCoreTransportBinding(std::shared_ptr<IpcCoreTransport> first) {
  bind(std::move(first));
}

void DesktopCoreTransportBinding::bind(std::shared_ptr<IpcCoreTransport> transport) {
  current_ = std::move(transport);
  // The controllers are shared handles: relaying needs no pointer to us.
  auto events = events_;
  auto frames = frames_;
  eventRelay_ = current_->events().listen([events](const DesktopTransportEvent& e) { events.add(e); },
                                          [events](std::exception_ptr e) { events.addError(e); });
  frameRelay_ = current_->frames().listen([frames](const QByteArray& f) { frames.add(f); },
                                          [frames](std::exception_ptr e) { frames.addError(e); });
}

void DesktopCoreTransportBinding::unbind() {
  eventRelay_.cancel();
  frameRelay_.cancel();
}

namespace {

Task<void> settled(Task<void> task) {
  try {
    co_await task;
  } catch (...) {
    // The replace's own caller has its failure.
  }
}

}  // namespace

Task<void> DesktopCoreTransportBinding::replace(std::shared_ptr<IpcCoreTransport> next) {
  if (closed_) return Task<void>::fromError(std::make_exception_ptr(StateError("IPC transport binding is closed")));
  auto running = runReplace(replaceTail_, std::move(next));
  replaceTail_ = settled(running);
  return running;
}

Task<void> DesktopCoreTransportBinding::runReplace(Task<void> before, std::shared_ptr<IpcCoreTransport> next) {
  auto self = shared_from_this();
  co_await before;
  if (closed_) {
    co_await next->close();
    throw StateError("IPC transport binding is closed");
  }
  if (current_->state() == DesktopTransportState::connected) {
    // A running session must notice that its connection is gone.
    events_.add(TransportFailed{std::make_exception_ptr(StateError("Connected IPC transport was replaced")),
                                "DesktopCoreTransportBinding.replace"});
  }
  unbind();
  auto previous = current_;
  std::exception_ptr error;
  try {
    co_await previous->close();
  } catch (...) {
    error = std::current_exception();
  }
  if (closed_) {
    // Closed while the old one was closing: the new one never comes in.
    co_await next->close();
    throw StateError("IPC transport binding is closed");
  }
  bind(std::move(next));
  if (error) std::rethrow_exception(error);
}

Task<void> DesktopCoreTransportBinding::close() {
  if (!closeOperation_) closeOperation_ = runClose();
  return *closeOperation_;
}

Task<void> DesktopCoreTransportBinding::runClose() {
  auto self = shared_from_this();
  closed_ = true;
  unbind();
  std::exception_ptr error;
  try {
    co_await current_->close();
  } catch (...) {
    error = std::current_exception();
  }
  events_.close();
  frames_.close();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvex
