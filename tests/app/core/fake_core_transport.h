// A scripted pipe for call-client tests: records what was sent, lets the
// test deliver frames and connection changes, and connects on command.
#pragma once

#include "app/core/core_call_transport.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace quorvex::testing {

class FakeCoreTransport : public CoreCallTransport {
 public:
  bool connected = false;
  bool sendFails = false;
  std::vector<std::string> sent;

  Task<void> waitUntilConnected(Duration limit) override {
    if (connected) return Task<void>::done();
    Completer<void> c;
    waiters_.push_back(c);
    scheduler().startTimer(limit, [c] { c.completeError(std::make_exception_ptr(TimeoutException("connect timed out"))); });
    return c.task();
  }
  void send(const std::string& frame) override {
    if (sendFails) throw StateError("IPC transport is not open");
    sent.push_back(frame);
  }
  void setFrameHandler(FrameHandler h) override { frames_ = std::move(h); }
  void setChangeHandler(ChangeHandler h) override { changes_ = std::move(h); }
  void setFrameErrorHandler(ErrorHandler h) override { errors_ = std::move(h); }

  void connect() {
    connected = true;
    for (auto& w : waiters_) w.complete();
    waiters_.clear();
    if (changes_) changes_({CoreTransportChange::Kind::connected, 1234, 1, {}});
  }
  void deliver(const std::string& frame) {
    if (frames_) frames_(frame);
  }
  // As the pipe hands its frames over: the bytes shared, not copied.
  void deliverShared(const std::shared_ptr<const std::string>& frame) {
    if (frames_) frames_(CoreFrameBytes(*frame, frame));
  }
  void change(CoreTransportChange c) {
    if (changes_) changes_(c);
  }
  bool subscribed() const { return static_cast<bool>(frames_); }

 private:
  std::vector<Completer<void>> waiters_;
  FrameHandler frames_;
  ChangeHandler changes_;
  ErrorHandler errors_;
};

}  // namespace quorvex::testing
