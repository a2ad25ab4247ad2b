// One pipe transport over one server: open and close once, connection
// changes as typed events with a generation and the peer's pid, received
// frames as bytes, frames sent one by one.
//
// Frames are handed on only from a connection that its owner accepted:
// whoever connects first gets a TransportConnected, but what it sends is held
// back (and nothing can be sent to it) until acceptConnection() names its
// generation. rejectConnection() drops what it sent and everything it will.
#pragma once

#include "app/core/desktop/desktop_transport.h"

#include <deque>

namespace quorvex {

class IpcCoreTransport : public std::enable_shared_from_this<IpcCoreTransport> {
 public:
  // Frames held back for a connection not yet accepted.
  static constexpr std::size_t kMaxHeldFrames = 256;
  static constexpr std::size_t kMaxHeldBytes = 64u * 1024u * 1024u;

  static std::shared_ptr<IpcCoreTransport> create(std::string windowsPipeName,
                                                  TransportBindFunction bind = nativeIpcServerBind());
  ~IpcCoreTransport();
  IpcCoreTransport(const IpcCoreTransport&) = delete;
  IpcCoreTransport& operator=(const IpcCoreTransport&) = delete;

  const std::string& windowsPipeName() const { return windowsPipeName_; }

  // Started by the first call and shared by every later one.
  Task<void> open();
  // Throws StateError when closed, not open, or the peer is not accepted;
  // the server's error text passes through.
  void send(const QByteArray& frame);
  Task<TransportConnected> waitUntilConnected(Duration timeout);
  Task<void> close();

  EventStream<DesktopTransportEvent> events() const { return events_.stream(); }
  EventStream<QByteArray> frames() const { return frames_.stream(); }
  DesktopTransportState state() const { return state_; }
  const std::optional<TransportConnected>& connection() const { return connection_; }
  const std::optional<TransportFailed>& failure() const { return failure_; }

  // For the current connection of that generation only; false otherwise.
  bool acceptConnection(std::int64_t generation);
  bool rejectConnection(std::int64_t generation);
  bool isConnectionAccepted() const { return connection_.has_value() && accepted_; }

 private:
  IpcCoreTransport(std::string windowsPipeName, TransportBindFunction bind);
  Task<void> runOpen();
  Task<void> runClose();
  void onServerEvent(const IpcEvent& event);
  void fail(std::exception_ptr error, std::string where);
  void clearConnection();

  const std::string windowsPipeName_;
  TransportBindFunction bind_;
  StreamController<DesktopTransportEvent> events_;
  StreamController<QByteArray> frames_;
  std::shared_ptr<TransportServer> server_;
  Subscription serverSubscription_;
  std::optional<Task<void>> openOperation_;
  std::optional<Task<void>> closeOperation_;
  DesktopTransportState state_ = DesktopTransportState::idle;
  std::optional<TransportConnected> connection_;
  std::optional<TransportFailed> failure_;
  std::int64_t generationCounter_ = 0;

  bool accepted_ = false;
  bool rejected_ = false;
  std::deque<QByteArray> heldFrames_;
  std::size_t heldBytes_ = 0;
};

}  // namespace quorvex
