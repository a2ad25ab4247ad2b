// The app's end of the core pipe: a Unix stream socket in a private folder,
// one client at a time, frames of a 4-byte little-endian length and the
// payload. One thread per server does all socket work; events leave through
// the post function as encoded event messages.
#pragma once

#include "native_api/wire_codec.h"

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quorvex::native_api {

inline constexpr std::uint32_t kMaxFrameBytes = 64u * 1024u * 1024u;
// What send() may hold for a client that does not read.
inline constexpr std::size_t kMaxQueuedBytes = 4u * kMaxFrameBytes;

enum class PipeEventKind : std::uint32_t { connected = 0, message = 1, disconnected = 2, failed = 3 };

class PipeServer {
 public:
  using Post = std::function<void(std::int64_t port, const Bytes& message)>;

  // Listens on the socket for `pipeName`; throws std::exception with the text
  // for the app.
  static std::unique_ptr<PipeServer> bind(const std::string& pipeName, Post post);
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // Routes events to `port`; events raised before that are handed over now.
  // A previous port gets its end of stream.
  void attachEvents(std::int64_t port);
  // Queues one frame for the connected client; throws when there is none.
  void send(const std::uint8_t* data, std::size_t len);
  // Stops listening, drops the client and ends the event stream. Idempotent.
  void stop();

 private:
  PipeServer(std::string path, int listenFd, int wakeFd, ino_t inode, dev_t device, Post post);
  void run();
  void acceptClient();
  void readClient();
  void flushLocked();
  void disconnect(std::optional<std::string> reason);
  void emit(PipeEventKind kind, std::optional<std::uint32_t> pid, const std::uint8_t* payload, std::size_t len,
            std::optional<std::string> message);
  void wake();

  const std::string path_;
  int listenFd_;
  const int wakeFd_;
  const ino_t inode_;
  const dev_t device_;
  const Post post_;

  std::mutex stopMutex_;
  std::mutex mutex_;  // guards everything below that send() touches
  int clientFd_ = -1;
  std::deque<Bytes> outQueue_;
  std::size_t outOffset_ = 0;
  std::size_t outBytes_ = 0;
  std::int64_t eventsPort_ = -1;
  std::deque<Bytes> pendingEvents_;
  bool stopping_ = false;
  bool stopped_ = false;

  // Server thread only.
  std::uint8_t header_[4] = {};
  std::size_t headerGot_ = 0;
  Bytes payload_;
  std::size_t payloadGot_ = 0;
  bool inPayload_ = false;

  std::thread thread_;
};

}  // namespace quorvex::native_api
