// Runs calls to the proxy core over the pipe: numbers them, matches replies
// by id, applies the time-outs, turns error replies into exceptions, passes
// the core's events on and fails every waiting call when the pipe goes away.
#pragma once

#include "app/common/task.h"
#include "app/core/core_call_transport.h"
#include "app/core/core_method.h"
#include "app/core/spilled_response.h"

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace quorvex {

inline constexpr Duration kDefaultCoreCallTimeout = std::chrono::seconds(180);
inline constexpr Duration kCoreConnectWaitLimit = std::chrono::seconds(10);
// Frames this large (a list of thousands of connections) are read off the
// loop, and a result model makes their records there too.
inline constexpr std::size_t kCoreFrameOffLoopFrom = 64 * 1024;

class CoreRpcClient {
 public:
  using EventSink = std::function<void(CoreEvent)>;

  // The transport and the spill reader must outlive the client.
  CoreRpcClient(CoreCallTransport& transport, const SpilledResponses& spills, EventSink events);
  ~CoreRpcClient();
  CoreRpcClient(const CoreRpcClient&) = delete;
  CoreRpcClient& operator=(const CoreRpcClient&) = delete;
  TaskScope& taskScope() { return tasks_; }

  // The reply's "result" (null allowed), a CoreMethodException or a
  // TimeoutException "Core method <wire> timed out".
  Task<CoreResult> invoke(Json arguments, CoreMethod method, std::optional<Duration> timeout = std::nullopt);

  // Closes once; waiting calls fail with "Core RPC client is closed".
  void close();
  bool isClosed() const { return closed_; }
  std::size_t pendingCount() const { return pending_.size(); }

 private:
  struct Pending {
    std::string id;
    CoreMethod method;
    Completer<CoreResult> result;
  };
  using PendingList = std::list<Pending>;

  Task<CoreResult> awaitResponse(Task<CoreResult> pending, Duration callStart, Duration t, CoreMethod method);
  void removePending(const std::string& id, const Completer<CoreResult>& result);
  PendingList::iterator find(const std::string& id);
  // A frame read (on the loop or off it), waiting for its turn: frames are
  // handled in the order they came.
  struct Incoming {
    bool ready = false;
    std::optional<CoreFrame> frame;
    std::any model;
    std::string error;
  };
  void handleFrame(const CoreFrameBytes& frame);
  void handleReadFrame(CoreFrame frame, std::any model);
  void drainIncoming();
  void handleResponse(CoreMethodResponse reply, std::any model = {});
  void handleMethodCall(const CoreMethodCall& call);
  void handleChange(const CoreTransportChange& change);
  void failPending(const CoreMethodException& e);

  CoreCallTransport& transport_;
  const SpilledResponses& spills_;
  EventSink events_;
  PendingList pending_;  // insertion order
  std::uint64_t nextId_ = 0;
  Duration lastReply_;  // the reply clock: time of the last reply frame
  bool closed_ = false;
  std::deque<std::shared_ptr<Incoming>> incoming_;
  // Held by the readers off the loop: a reading that ends after the client
  // went is dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  TaskScope tasks_;  // last: a call waiting when the client goes is abandoned (cancelled)
};

}  // namespace quorvex
