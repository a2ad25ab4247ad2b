// The typed events and states of the core pipe transport, and what the
// transport needs of a bound pipe server (the native one, or a test fake).
#pragma once

#include "app/common/task.h"
#include "app/native/event_stream.h"
#include "app/native/ipc_event.h"

#include <QByteArray>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quorvex {

struct TransportReady {};

struct TransportConnected {
  std::optional<std::uint32_t> pid;  // the client's process id, when the socket told it
  std::int64_t generation = 0;
  bool operator==(const TransportConnected&) const = default;
};

struct TransportDisconnected {
  std::int64_t generation = 0;
  std::exception_ptr error;  // a StateError "IPC error: ..." when the pipe broke
};

struct TransportFailed {
  std::exception_ptr error;
  std::string stackTrace;  // where the failure was noticed
};

using DesktopTransportEvent = std::variant<TransportReady, TransportConnected, TransportDisconnected, TransportFailed>;

enum class DesktopTransportState { idle, starting, ready, connected, failed, closed };
// "DesktopTransportState.idle", ...
std::string toString(DesktopTransportState state);

// A bound pipe server as the transport uses it.
class TransportServer {
 public:
  virtual ~TransportServer() = default;
  virtual EventStream<IpcEvent> events() = 0;
  // Raises the server's error text.
  virtual void send(const QByteArray& frame) = 0;
  virtual Task<void> close() = 0;
};

using TransportBindFunction = std::function<Task<std::shared_ptr<TransportServer>>(const std::string& pipeName)>;

// Binds the native library's IpcServer.
TransportBindFunction nativeIpcServerBind();

}  // namespace quorvex
