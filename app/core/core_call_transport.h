// What the call client needs of the pipe: a way to wait for the core to be
// connected, to send a frame, and to hear frames and connection changes.
// The desktop transport binding provides it; tests use a scripted fake.
#pragma once

#include "app/common/task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

struct CoreTransportChange {
  enum class Kind { ready, connected, disconnected, failed };
  Kind kind = Kind::ready;
  std::optional<int> pid;   // connected
  int generation = 0;       // connected, disconnected
  std::string errorText;    // failed (and disconnected with an error)
};

// A frame as the pipe hands it over: its bytes and, where the pipe can share
// them, what keeps them valid after the call, so that a frame read off the
// loop is held there rather than copied (a connection list runs to
// megabytes). Without a keeper the bytes last for the call only.
struct CoreFrameBytes {
  CoreFrameBytes(std::string_view view, std::shared_ptr<const void> keeper = {})
      : bytes(view), keeper(std::move(keeper)) {}
  CoreFrameBytes(const std::string& text) : bytes(text) {}
  CoreFrameBytes(const char* text) : bytes(text) {}
  std::string_view bytes;
  std::shared_ptr<const void> keeper;
};

class CoreCallTransport {
 public:
  virtual ~CoreCallTransport() = default;

  // The connection, or a TimeoutException after `limit`, or the transport's failure.
  virtual Task<void> waitUntilConnected(Duration limit) = 0;
  // Throws when the transport is closed or not open.
  virtual void send(const std::string& frame) = 0;

  using FrameHandler = std::function<void(const CoreFrameBytes& frame)>;
  using ChangeHandler = std::function<void(const CoreTransportChange& change)>;
  using ErrorHandler = std::function<void(const std::string& error)>;
  // One subscriber each; an empty function unsubscribes.
  virtual void setFrameHandler(FrameHandler handler) = 0;
  virtual void setChangeHandler(ChangeHandler handler) = 0;
  virtual void setFrameErrorHandler(ErrorHandler handler) = 0;
};

}  // namespace quorvex
