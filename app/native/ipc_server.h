// The app's end of the core pipe, served by the native library: bind on a
// pipe name, one event stream of connection changes and frames, send one
// frame at a time, close.
#pragma once

#include "app/common/task.h"
#include "app/native/event_stream.h"
#include "app/native/ipc_event.h"
#include "app/native/native_lib.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace quorvex {

class IpcServer {
 public:
  // A listening server, or the library's error text as NativeLibraryError.
  static Task<IpcServer> bind(const std::string& pipeName);

  // A new stream on every call; listen before returning to the loop.
  EventStream<IpcEvent> events() const;
  // Hands one frame to the library; its error text is raised at once.
  void send(const QByteArray& frame) const;
  void send(const std::vector<int>& frame) const;
  // Stops listening and ends the connection.
  Task<void> close() const;

  // Releases the native reference now; the server cannot be used afterwards.
  void dispose() { handle_.dispose(); }
  bool isDisposed() const { return handle_.isDisposed(); }
  const NativeHandle& handle() const { return handle_; }

 private:
  explicit IpcServer(NativeHandle handle) : handle_(std::move(handle)) {}
  NativeHandle handle_;
};

}  // namespace quorvex
