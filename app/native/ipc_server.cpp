#include "app/native/ipc_server.h"

namespace quorvex {

Task<IpcServer> IpcServer::bind(const std::string& pipeName) {
  NativeLibApi& api = NativeLib::instance().api();
  NativeHandle handle = co_await api.ipcServerBind(pipeName);
  co_return IpcServer(std::move(handle));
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
