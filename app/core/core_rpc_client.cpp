#include "app/core/core_rpc_client.h"

#include "app/common/common_print.h"
#include "app/common/freed_memory.h"
#include "app/models/enums.h"

#include <algorithm>

namespace quorvex {

using namespace std::chrono_literals;

namespace {

CoreMethodException closedException() {
  return CoreMethodException("transport_disconnected", "Core RPC client is closed");
}

std::string timedOutText(CoreMethod method) { return "Core method " + std::string(wireName(method)) + " timed out"; }

}  // namespace

CoreRpcClient::CoreRpcClient(CoreCallTransport& transport, const SpilledResponses& spills, EventSink events)
    : transport_(transport), spills_(spills), events_(std::move(events)), lastReply_(scheduler().now()) {
  transport_.setFrameHandler([this](const CoreFrameBytes& frame) { handleFrame(frame); });
  transport_.setChangeHandler([this](const CoreTransportChange& c) { handleChange(c); });
  transport_.setFrameErrorHandler([](const std::string& error) {
    commonPrint().log("Transport data stream error: " + error, LogLevel::debug);
  });
}

CoreRpcClient::~CoreRpcClient() {
  alive_.reset();
  close();
}

void CoreRpcClient::close() {
  if (closed_) return;
  closed_ = true;
  failPending(closedException());
  transport_.setFrameHandler({});
  transport_.setChangeHandler({});
  transport_.setFrameErrorHandler({});
}

CoreRpcClient::PendingList::iterator CoreRpcClient::find(const std::string& id) {
  return std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.id == id; });
}

void CoreRpcClient::removePending(const std::string& id, const Completer<CoreResult>& result) {
  auto it = find(id);
  if (it == pending_.end()) return;
  pending_.erase(it);
  // Nothing may be left waiting on a call that gave up.
  if (!result.isCompleted()) result.complete(CoreResult{});
}

Task<CoreResult> CoreRpcClient::invoke(Json arguments, CoreMethod method, std::optional<Duration> timeout) {
  if (closed_) throw closedException();
  const std::string id = std::to_string(++nextId_);
  Completer<CoreResult> result;
  pending_.push_back(Pending{id, method, result});
  const Duration t = timeout.value_or(kDefaultCoreCallTimeout);
  const Duration start = scheduler().now();

  std::exception_ptr failure;
  try {
    Task<void> connected = transport_.waitUntilConnected(std::min(kCoreConnectWaitLimit, t));
    Completer<void> race;
    connected.relay([race](const Task<void>&) { race.complete(); });
    result.task().relay([race](const Task<CoreResult>&) { race.complete(); });
    Task<void> first = race.task();
    co_await first;
    Task<CoreResult> pending = result.task();
    if (result.isCompleted()) co_return co_await pending;
    connected.result();
    if (scheduler().now() - start >= t) throw TimeoutException(timedOutText(method));
    transport_.send(encodeCoreCall(CoreMethodCall{id, method, std::move(arguments)}));
    // Frames are never logged: they carry secrets and keys.
    Task<CoreResult> answer = awaitResponse(pending, start, t, method);
    co_return co_await answer;
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    std::rethrow_exception(failure);
  } catch (const TimeoutException&) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler().now() - start).count();
    commonPrint().log(
        "Core method " + std::string(wireName(method)) + " timed out after " + std::to_string(elapsed) + "ms",
        LogLevel::warning);
    removePending(id, result);
    throw;
  } catch (const CoreMethodException&) {
    if (auto it = find(id); it != pending_.end()) pending_.erase(it);
    throw;
  } catch (const std::exception& e) {
    removePending(id, result);
    throw CoreMethodException("transport_error", "Unable to send " + std::string(wireName(method)) + " to Core",
                              Json(e.what()));
  }
}

Task<CoreResult> CoreRpcClient::awaitResponse(Task<CoreResult> pending, Duration callStart, Duration t,
                                              CoreMethod method) {
  const Duration cap = std::min(3 * t, t + Duration(30s));
  for (;;) {
    const Duration now = scheduler().now();
    const Duration callWatch = now - callStart;
    // The deadline moves with the core's activity: t after the later of the
    // call's start and the last reply to any call, but never past the cap.
    const Duration idle = t - std::min(now - lastReply_, callWatch);
    const Duration capLeft = cap - callWatch;
    const Duration slice = std::min(idle, capLeft);
    if (slice <= Duration(0)) break;
    Task<bool> within = waitWithin(pending, slice);
    const bool done = co_await within;
    if (done) co_return co_await pending;
  }
  throw TimeoutException(timedOutText(method));
}

void CoreRpcClient::handleFrame(const CoreFrameBytes& frame) {
  const std::string_view bytes = frame.bytes;
  if (bytes.size() < kCoreFrameOffLoopFrom && incoming_.empty()) {
    try {
      handleReadFrame(readCoreFrame(bytes), {});
    } catch (const std::exception& e) {
      commonPrint().log(std::string("Failed to parse transport data: ") + e.what(), LogLevel::error);
    }
    return;
  }
  auto slot = std::make_shared<Incoming>();
  incoming_.push_back(slot);
  if (bytes.size() < kCoreFrameOffLoopFrom) {
    // Behind a large frame still being read: read now, handled after it.
    try {
      slot->frame = readCoreFrame(bytes);
    } catch (const std::exception& e) {
      slot->error = e.what();
    }
    slot->ready = true;
    drainIncoming();
    return;
  }
  // The models of the calls waiting now: the reply is one of theirs.
  std::vector<std::pair<std::string, ResultModel>> models;
  for (const Pending& p : pending_)
    if (ResultModel m = spills_.modelFor(p.method)) models.emplace_back(p.id, std::move(m));
  // The worker holds the pipe's bytes; a frame without a keeper is copied.
  std::shared_ptr<const void> keeper = frame.keeper;
  std::string_view text = bytes;
  if (!keeper) {
    auto copy = std::make_shared<const std::string>(bytes);
    text = *copy;
    keeper = std::move(copy);
  }
  auto reading = runInWorker([keeper = std::move(keeper), text, models = std::move(models)]() mutable {
    auto out = std::make_shared<Incoming>();
    out->ready = true;
    try {
      out->frame = readCoreFrame(text);
      if (auto* r = std::get_if<CoreMethodResponse>(&*out->frame); r && r->id && !r->error && !r->file)
        for (const auto& [id, model] : models)
          if (id == *r->id) {
            // A result the model refuses is made on the loop, where its
            // failure reaches the caller.
            try {
              out->model = model(r->result);
              // The records stand for it; the loop neither copies nor frees it.
              r->result = Json();
            } catch (...) {
            }
          }
    } catch (const std::exception& e) {
      out->error = e.what();
    }
    // Read: the bytes go here, off the loop, and the freed tree's blocks
    // are sorted here, not by the loop's next allocation.
    keeper.reset();
    settleFreedBlocks();
    return out;
  });
  std::weak_ptr<int> alive = alive_;
  reading.then([this, alive, slot](const Task<std::shared_ptr<Incoming>>& done) {
    if (alive.expired()) return;
    if (done.hasError()) {
      slot->ready = true;
      slot->error = "unreadable frame";
    } else {
      Incoming& read = *done.result();
      slot->frame = std::move(read.frame);
      slot->model = std::move(read.model);
      slot->error = std::move(read.error);
      slot->ready = true;
    }
    drainIncoming();
  });
}

void CoreRpcClient::drainIncoming() {
  while (!incoming_.empty() && incoming_.front()->ready) {
    const std::shared_ptr<Incoming> next = incoming_.front();
    incoming_.pop_front();
    if (closed_) continue;
    if (!next->error.empty() || !next->frame) {
      commonPrint().log("Failed to parse transport data: " + next->error, LogLevel::error);
      continue;
    }
    try {
      handleReadFrame(std::move(*next->frame), std::move(next->model));
    } catch (const std::exception& e) {
      commonPrint().log(std::string("Failed to parse transport data: ") + e.what(), LogLevel::error);
    }
  }
}

void CoreRpcClient::handleReadFrame(CoreFrame frame, std::any model) {
  if (auto* call = std::get_if<CoreMethodCall>(&frame)) {
    handleMethodCall(*call);
  } else {
    handleResponse(std::get<CoreMethodResponse>(std::move(frame)), std::move(model));
  }
}

void CoreRpcClient::handleResponse(CoreMethodResponse reply, std::any model) {
  lastReply_ = scheduler().now();
  std::optional<Pending> entry;
  if (reply.id) {
    if (auto it = find(*reply.id); it != pending_.end()) {
      entry = std::move(*it);
      pending_.erase(it);
    }
  }
  if (!entry || entry->result.isCompleted()) {
    spills_.discardResponse(reply);
    return;
  }
  auto complete = [](const Completer<CoreResult>& result, const CoreMethodResponse& r, std::any model) {
    if (result.isCompleted()) return;
    if (r.error) {
      result.completeError(std::make_exception_ptr(CoreMethodException::fromError(*r.error)));
    } else {
      result.complete(CoreResult{r.result, std::move(model)});
    }
  };
  if (!reply.file) {
    complete(entry->result, reply, std::move(model));
    return;
  }
  Completer<CoreResult> result = entry->result;
  spills_.resolve(std::move(reply), entry->method).then([result, complete](const Task<ResolvedResponse>& t) {
    // resolve never fails; it answers with a "spill_error" reply instead.
    const ResolvedResponse& r = t.result();
    complete(result, r.response, r.model);
  });
}

void CoreRpcClient::handleMethodCall(const CoreMethodCall& call) {
  if (call.method != CoreMethod::message) {
    commonPrint().log("Unknown core callback method: " + std::string(wireName(call.method)), LogLevel::warning);
    return;
  }
  CoreEventsRead read = readCoreEvents(call.arguments);
  for (const auto& error : read.errors) commonPrint().log("Unable to parse Core event: " + error, LogLevel::error);
  if (!events_) return;
  for (auto& event : read.events) events_(std::move(event));
}

void CoreRpcClient::handleChange(const CoreTransportChange& change) {
  switch (change.kind) {
    case CoreTransportChange::Kind::disconnected:
      failPending(CoreMethodException("transport_disconnected", "Core transport disconnected"));
      break;
    case CoreTransportChange::Kind::failed:
      failPending(CoreMethodException("transport_error", "Core transport failed", Json(change.errorText)));
      break;
    default:
      break;
  }
}

void CoreRpcClient::failPending(const CoreMethodException& e) {
  PendingList copy;
  copy.swap(pending_);
  for (auto& p : copy) {
    if (!p.result.isCompleted()) p.result.completeError(std::make_exception_ptr(e));
  }
}

}  // namespace quorvex
