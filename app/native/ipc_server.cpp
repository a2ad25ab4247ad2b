#include "app/native/ipc_server.h"

#include <optional>

namespace quorvex {

// Settled from the library's reply itself: the core's start waits on it.
Task<IpcServer> IpcServer::bind(const std::string& pipeName) {
  std::optional<Task<NativeHandle>> binding;
  try {
    binding = NativeLib::instance().api().ipcServerBind(pipeName);
  } catch (...) {
    return Task<IpcServer>::fromError(std::current_exception());
  }
  return relayAs<IpcServer>(*binding, [](const NativeHandle& handle) { return IpcServer(handle); });
}

EventStream<IpcEvent> IpcServer::events() const { return NativeLib::instance().api().ipcServerEvents(handle_); }

void IpcServer::send(const QByteArray& frame) const { NativeLib::instance().api().ipcServerSend(handle_, frame); }

void IpcServer::send(const std::vector<int>& frame) const {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(frame.size()));
  for (int v : frame) {
    if (v < 0 || v > 255) throw NativeBridgeError("frame holds " + std::to_string(v) + ", which is not a byte");
    bytes.append(static_cast<char>(v));
  }
  send(bytes);
}

Task<void> IpcServer::close() const {
  NativeLibApi& api = NativeLib::instance().api();
  co_await api.ipcServerClose(handle_);
}

}  // namespace quorvex
