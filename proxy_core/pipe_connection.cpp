#include "proxy_core/pipe_connection.h"

#include "proxy_core/call_pool.h"

#include <asio.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace quorvex::core {

namespace {

using Socket = asio::local::stream_protocol::socket;

constexpr size_t kTrimAfterReplyBytes = 512 * 1024;
// How long a core whose app has gone waits for its work to end.
constexpr auto kExitGrace = std::chrono::milliseconds(1200);

class Connection {
 public:
  Connection(asio::io_context& io, const CoreServiceOptions& options)
      : socket_(io), options_(options) {}

  bool connect(const std::string& path) {
    // The app listens before it starts the core; allow it a moment anyway.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      asio::error_code ec;
      socket_.connect(asio::local::stream_protocol::endpoint(path), ec);
      if (!ec) {
        // Made once connected: the app accepts and checks the connection
        // meanwhile, so a start waits for neither alone.
        service_.emplace(options_, [this](const Json& events) { sendEvent(events); });
        return true;
      }
      socket_.close();
      if (std::chrono::steady_clock::now() >= until) {
        std::cerr << "Unable to connect to " << path << ": " << ec.message() << std::endl;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  int serve() {
    int code = 0;
    for (;;) {
      std::string payload;
      asio::error_code ec;
      unsigned char header[4];
      asio::read(socket_, asio::buffer(header), ec);
      if (ec) break;  // the app closed the pipe
      const uint32_t length = static_cast<uint32_t>(header[0]) | (static_cast<uint32_t>(header[1]) << 8) |
                              (static_cast<uint32_t>(header[2]) << 16) | (static_cast<uint32_t>(header[3]) << 24);
      if (length > kMaxFrameBytes) {
        std::cerr << "Frame of " << length << " bytes exceeds the limit; closing" << std::endl;
        code = 1;
        break;
      }
      payload.resize(length);
      asio::read(socket_, asio::buffer(payload), ec);
      if (ec) break;
      onFrame(payload);
    }
    closed_ = true;
    service_->stop();
    // The app has gone: what still runs answers nobody. Downloads give up at
    // once and files are written whole by a rename, so the calls and the
    // background work get a moment to end; a call still waiting on a slow
    // peer (a probe, a delay test) is left to the process's end, so that a
    // restart never meets this core beside the next one.
    const auto until = std::chrono::steady_clock::now() + kExitGrace;
    {
      std::unique_lock lock(runningMutex_);
      callsEnded_.wait_until(lock, until, [this] { return running_ == 0; });
    }
    service_->waitForBackground(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(std::chrono::steady_clock::duration{}, until - std::chrono::steady_clock::now())));
    if (running_ == 0) {
      quick_.join();
      slow_.join();
    }
    asio::error_code ignored;
    socket_.close(ignored);
    return code;
  }

 private:
  void onFrame(const std::string& payload) {
    Json message = Json::parse(payload, nullptr, false);
    if (!message.is_object()) {
      std::cerr << "Dropped a frame that is not a JSON object" << std::endl;
      return;
    }
    if (!message.contains("method")) return;  // the app never sends replies; ignore strays
    Json id = message.contains("id") ? message["id"] : Json(nullptr);
    if (!id.is_string()) {
      std::cerr << "Dropped a call without a text id" << std::endl;
      return;
    }
    if (!message["method"].is_string()) {
      reply(id.get<std::string>(), Json{{"error", {{"code", "invalid_request"}, {"message", "\"method\" must be a text"}}}});
      return;
    }
    const std::string method = message["method"].get<std::string>();
    Json arguments = message.contains("arguments") ? message["arguments"] : Json(nullptr);
    ++running_;
    auto job = [this, id = id.get<std::string>(), method, arguments = std::move(arguments)] {
      struct Done {
        Connection& c;
        ~Done() {
          if (--c.running_ > 0) return;
          // Notified under the lock: the exit cannot miss the last call ending
          // between its look at the count and its sleep.
          std::lock_guard lock(c.runningMutex_);
          c.callsEnded_.notify_all();
        }
      } done{*this};
      const size_t sent = reply(id, service_->handle(method, arguments));
      // A large reply (a list of thousands of connections, polled every
      // second) was built and freed on this worker's heap, between blocks
      // that live on: give the pages back, or they stay with the process.
      if (sent >= kTrimAfterReplyBytes) ::malloc_trim(0);
      if (method == "core.crash" && service_->crashRequested()) {
        sendEvent(Json::array({Json{{"type", "crash"}, {"data", "core.crash was called"}}}));
        std::cerr << "Crashing on request" << std::endl;
        std::_Exit(2);
      }
    };
    const bool first = std::exchange(firstCall_, false);
    if (CoreService::isSlowMethod(method)) {
      slow_.post(std::move(job));
    } else if (first) {
      // The first call (the app's "core.init") is answered on this thread:
      // a worker made for it would put a thread's start, on a busy machine
      // a wait for a free processor, before the core's first answer. Frames
      // sent meanwhile wait in the pipe until it is done.
      job();
    } else {
      quick_.post(std::move(job));
    }
  }

  // The size of the reply as built, before any spill.
  size_t reply(const std::string& id, Json outcome) {
    Json message = Json::object();
    message["id"] = id;
    for (auto& [k, v] : outcome.items()) message[k] = v;
    std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    const size_t built = text.size();
    if (text.size() > service_->spillBytes() && outcome.contains("result")) {
      // Large results travel as a file in the app's responses folder.
      try {
        const std::string file =
            service_->spill(Json{{"result", outcome["result"]}}.dump(-1, ' ', false, Json::error_handler_t::replace),
                           ".json");
        text = Json{{"id", id}, {"file", file}}.dump();
      } catch (const std::exception& e) {
        text = Json{{"id", id}, {"error", {{"code", "spill_failed"}, {"message", e.what()}}}}.dump();
      }
    }
    if (text.size() > kMaxFrameBytes) {
      text = Json{{"id", id}, {"error", {{"code", "reply_too_large"}, {"message", "The reply is too large"}}}}.dump();
    }
    send(text);
    return built;
  }

  void sendEvent(const Json& events) {
    Json call = Json::object();
    call["method"] = "message";
    call["arguments"] = events;
    send(call.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

  void send(const std::string& payload) {
    std::lock_guard lock(writeMutex_);
    if (closed_ || payload.size() > kMaxFrameBytes) return;
    const auto n = static_cast<uint32_t>(payload.size());
    unsigned char header[4] = {static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>((n >> 8) & 0xff),
                               static_cast<unsigned char>((n >> 16) & 0xff), static_cast<unsigned char>(n >> 24)};
    std::array<asio::const_buffer, 2> buffers = {asio::buffer(header), asio::buffer(payload)};
    asio::error_code ec;
    asio::write(socket_, buffers, ec);
    if (ec) closed_ = true;
  }

  Socket socket_;
  CoreServiceOptions options_;
  std::optional<CoreService> service_;
  std::mutex writeMutex_;
  std::atomic<bool> closed_{false};
  // Calls posted and not yet ended; the exit waits on `callsEnded_` for none.
  std::atomic<int> running_{0};
  std::mutex runningMutex_;
  std::condition_variable callsEnded_;
  bool firstCall_ = true;  // read on the reading thread only
  // Their threads are made as calls need them: a start answers its first
  // call without waiting for a dozen threads it may never need.
  CallPool quick_{4};
  CallPool slow_{8};
};

}  // namespace

int runCore(const std::string& socketPath, const CoreServiceOptions& options) {
  // Fixed heap thresholds: left to adapt, glibc raises them after each
  // large reply it frees, so the next ones come from the threads' heaps and
  // the pages freed at the top of those heaps are never given back (a trim
  // leaves a thread heap's top alone). Two heaps, not one per thread: what
  // thousands of connections leave in use (asio keeps each socket's
  // reactor record for reuse) pins fewer pages.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
  ::mallopt(M_ARENA_MAX, 2);
  // Both are left to the end of the process: a provider download that is
  // still leaving (a slow name lookup) may touch them after serve() returns.
  auto* io = new asio::io_context;
  auto* connection = new Connection(*io, options);
  if (!connection->connect(socketPath)) return 1;
  return connection->serve();
}

}  // namespace quorvex::core
