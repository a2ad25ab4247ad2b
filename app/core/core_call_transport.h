// What the call client needs of the pipe: a way to wait for the core to be
// connected, to send a frame, and to hear frames and connection changes.
// The desktop transport binding provides it; tests use a scripted fake.
#pragma once

#include "app/common/task.h"

#include <functional>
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

class CoreCallTransport {
 public:
  virtual ~CoreCallTransport() = default;

  // The connection, or a TimeoutException after `limit`, or the transport's failure.
  virtual Task<void> waitUntilConnected(Duration limit) = 0;
  // Throws when the transport is closed or not open.
  virtual void send(const std::string& frame) = 0;

  using FrameHandler = std::function<void(std::string_view frame)>;
  using ChangeHandler = std::function<void(const CoreTransportChange& change)>;
  using ErrorHandler = std::function<void(const std::string& error)>;
  // One subscriber each; an empty function unsubscribes.
  virtual void setFrameHandler(FrameHandler handler) = 0;
  virtual void setChangeHandler(ChangeHandler handler) = 0;
  virtual void setFrameErrorHandler(ErrorHandler handler) = 0;
};

}  // namespace quorvex
