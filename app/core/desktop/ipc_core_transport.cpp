#include "app/core/desktop/ipc_core_transport.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "app/native/ipc_server.h"

namespace quorvex {

namespace {

std::exception_ptr stateError(const std::string& text) { return std::make_exception_ptr(StateError(text)); }

class NativeTransportServer final : public TransportServer {
 public:
  explicit NativeTransportServer(IpcServer server) : server_(std::move(server)) {}
  EventStream<IpcEvent> events() override { return server_.events(); }
  void send(const QByteArray& frame) override { server_.send(frame); }
  Task<void> close() override { return server_.close(); }

 private:
  IpcServer server_;  // released when the transport lets go of it
};

Task<std::shared_ptr<TransportServer>> bindNative(const std::string& pipeName) {
  return relayAs<std::shared_ptr<TransportServer>>(IpcServer::bind(pipeName), [](const IpcServer& server) {
    return std::shared_ptr<TransportServer>(std::make_shared<NativeTransportServer>(server));
  });
}

}  // namespace

std::string toString(DesktopTransportState state) {
  switch (state) {
    case DesktopTransportState::idle: return "DesktopTransportState.idle";
    case DesktopTransportState::starting: return "DesktopTransportState.starting";
    case DesktopTransportState::ready: return "DesktopTransportState.ready";
    case DesktopTransportState::connected: return "DesktopTransportState.connected";
    case DesktopTransportState::failed: return "DesktopTransportState.failed";
    case DesktopTransportState::closed: return "DesktopTransportState.closed";
  }
  return "DesktopTransportState.unknown";
}

TransportBindFunction nativeIpcServerBind() {
  return [](const std::string& pipeName) { return bindNative(pipeName); };
}

std::shared_ptr<IpcCoreTransport> IpcCoreTransport::create(std::string windowsPipeName, TransportBindFunction bind) {
  return std::shared_ptr<IpcCoreTransport>(new IpcCoreTransport(std::move(windowsPipeName), std::move(bind)));
}

IpcCoreTransport::IpcCoreTransport(std::string windowsPipeName, TransportBindFunction bind)
    : windowsPipeName_(std::move(windowsPipeName)), bind_(std::move(bind)) {}

IpcCoreTransport::~IpcCoreTransport() { serverSubscription_.cancel(); }

Task<void> IpcCoreTransport::open() {
  if (state_ == DesktopTransportState::closed) return Task<void>::fromError(stateError("IPC transport is closed"));
  if (failure_) return Task<void>::fromError(failure_->error);
  if (!openOperation_) openOperation_ = runOpen();
  return *openOperation_;
}

Task<void> IpcCoreTransport::runOpen() {
  auto self = shared_from_this();
  state_ = DesktopTransportState::starting;
  std::shared_ptr<TransportServer> server;
  std::exception_ptr error;
  try {
    server = co_await bind_(windowsPipeName_);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    fail(error, "IpcCoreTransport.open (bind)");
    std::rethrow_exception(error);
  }
  if (state_ == DesktopTransportState::closed) {
    try {
      co_await server->close();
    } catch (...) {
      // The transport is gone already; the server only needs to stop.
    }
    throw StateError("IPC transport is closed");
  }
  try {
    server_ = server;
    state_ = DesktopTransportState::ready;
    commonPrint().log("IPC Ready", LogLevel::info);
    events_.add(TransportReady{});
    // Shared-owned, no scope holder: server events check that the transport still exists.
    std::weak_ptr<IpcCoreTransport> weak = self;
    serverSubscription_ = server_->events().listen(
        [weak](const IpcEvent& e) {
          if (auto t = weak.lock()) t->onServerEvent(e);
        },
        [weak](std::exception_ptr e) {
          if (auto t = weak.lock()) t->fail(e, "IpcCoreTransport server events");
        },
        [weak] {
          if (auto t = weak.lock()) t->fail(stateError("IPC server stopped unexpectedly"), "IpcCoreTransport server events");
        });
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    fail(error, "IpcCoreTransport.open");
    std::rethrow_exception(error);
  }
  // The listener above may have seen the stream end at once.
  if (failure_) std::rethrow_exception(failure_->error);
}

void IpcCoreTransport::clearConnection() {
  connection_.reset();
  accepted_ = false;
  rejected_ = false;
  heldFrames_.clear();
  heldBytes_ = 0;
}

void IpcCoreTransport::onServerEvent(const IpcEvent& event) {
  if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) return;
  switch (event.kind) {
    case IpcEventKind::connected: {
      std::string line = "IPC Connected";
      if (event.pid) line += ": " + std::to_string(*event.pid);
      commonPrint().log(line, LogLevel::info);
      clearConnection();
      connection_ = TransportConnected{event.pid, ++generationCounter_};
      state_ = DesktopTransportState::connected;
      events_.add(*connection_);
      break;
    }
    case IpcEventKind::message: {
      if (!connection_ || rejected_) break;
      if (accepted_) {
        frames_.add(event.payload);
        break;
      }
      // Held for the owner's decision; a peer that floods before it is
      // accepted loses the oldest frames, never the app's memory.
      heldFrames_.push_back(event.payload);
      heldBytes_ += static_cast<std::size_t>(event.payload.size());
      while (heldFrames_.size() > kMaxHeldFrames || heldBytes_ > kMaxHeldBytes) {
        heldBytes_ -= static_cast<std::size_t>(heldFrames_.front().size());
        heldFrames_.pop_front();
      }
      break;
    }
    case IpcEventKind::disconnected: {
      if (!connection_) break;
      if (event.message) {
        commonPrint().log("IPC Disconnected: " + *event.message, LogLevel::warning);
      } else {
        commonPrint().log("IPC Disconnected", LogLevel::info);
      }
      const std::int64_t generation = connection_->generation;
      clearConnection();
      state_ = DesktopTransportState::ready;
      events_.add(TransportDisconnected{generation, event.message ? stateError("IPC error: " + *event.message) : nullptr});
      break;
    }
    case IpcEventKind::failed:
      fail(stateError("IPC error: " + event.message.value_or("")), "IpcCoreTransport server events");
      break;
  }
}

void IpcCoreTransport::fail(std::exception_ptr error, std::string where) {
  if (state_ == DesktopTransportState::failed || state_ == DesktopTransportState::closed) return;
  commonPrint().log("IPC error: " + compactError(error), LogLevel::debug);
  failure_ = TransportFailed{error, std::move(where)};
  clearConnection();
  state_ = DesktopTransportState::failed;
  events_.add(*failure_);
}

bool IpcCoreTransport::acceptConnection(std::int64_t generation) {
  if (!connection_ || connection_->generation != generation || rejected_) return false;
  if (accepted_) return true;
  accepted_ = true;
  auto held = std::move(heldFrames_);
  heldFrames_.clear();
  heldBytes_ = 0;
  for (const auto& f : held) {
    // A listener may close or replace us while we hand these on.
    if (!accepted_ || !connection_ || connection_->generation != generation) break;
    frames_.add(f);
  }
  return true;
}

bool IpcCoreTransport::rejectConnection(std::int64_t generation) {
  if (!connection_ || connection_->generation != generation) return false;
  accepted_ = false;
  rejected_ = true;
  heldFrames_.clear();
  heldBytes_ = 0;
  return true;
}

void IpcCoreTransport::send(const QByteArray& frame) {
  if (state_ == DesktopTransportState::closed) throw StateError("IPC transport is closed");
  if (!server_) throw StateError("IPC transport is not open");
  if (connection_ && !accepted_) throw StateError("IPC client has not been accepted");
  server_->send(frame);
}

Task<TransportConnected> IpcCoreTransport::waitUntilConnected(Duration timeout) {
  if (connection_) return Task<TransportConnected>::fromValue(*connection_);
  if (failure_) return Task<TransportConnected>::fromError(failure_->error);
  if (state_ == DesktopTransportState::closed) {
    return Task<TransportConnected>::fromError(stateError("IPC transport is closed"));
  }
  Completer<TransportConnected> done;
  auto subscription = std::make_shared<Subscription>();
  const auto timer = scheduler().startTimer(timeout, [done, subscription, timeout] {
    subscription->cancel();
    done.completeError(std::make_exception_ptr(TimeoutException(
        "Timed out after " + std::to_string(timeout.count()) + " ms waiting for the core to connect")));
  });
  *subscription = events_.stream().listen(
      [done, subscription, timer](const DesktopTransportEvent& e) {
        if (const auto* c = std::get_if<TransportConnected>(&e)) {
          done.complete(*c);
        } else if (const auto* f = std::get_if<TransportFailed>(&e)) {
          done.completeError(f->error);
        } else {
          return;
        }
        scheduler().cancelTimer(timer);
        subscription->cancel();
      },
      {},
      [done, subscription, timer] {
        scheduler().cancelTimer(timer);
        done.completeError(stateError("IPC transport closed while waiting for a connection"));
        subscription->cancel();
      });
  return done.task();
}

Task<void> IpcCoreTransport::close() {
  if (!closeOperation_) closeOperation_ = runClose();
  return *closeOperation_;
}

Task<void> IpcCoreTransport::runClose() {
  auto self = shared_from_this();
  state_ = DesktopTransportState::closed;
  clearConnection();
  std::exception_ptr error;
  if (server_) {
    try {
      co_await server_->close();
    } catch (...) {
      error = std::current_exception();
    }
  }
  serverSubscription_.cancel();
  events_.close();
  frames_.close();
  if (error) std::rethrow_exception(error);
}

}  // namespace quorvex
