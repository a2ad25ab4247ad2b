// The call client's view of the pipe: connected means the lifecycle runs a
// core that proved who it is, so no call reaches a process the app did not
// launch. Frames and connection changes come from the lifecycle's binding.
#pragma once

#include "app/core/core_call_transport.h"
#include "app/core/desktop/desktop_core_lifecycle.h"

#include <vector>

namespace quorvex {

class LifecycleCallTransport final : public CoreCallTransport {
 public:
  explicit LifecycleCallTransport(std::shared_ptr<DesktopCoreLifecycle> lifecycle);
  ~LifecycleCallTransport() override;
  LifecycleCallTransport(const LifecycleCallTransport&) = delete;
  LifecycleCallTransport& operator=(const LifecycleCallTransport&) = delete;

  Task<void> waitUntilConnected(Duration limit) override;
  void send(const std::string& frame) override;
  void setFrameHandler(FrameHandler handler) override { frameHandler_ = std::move(handler); }
  void setChangeHandler(ChangeHandler handler) override { changeHandler_ = std::move(handler); }
  void setFrameErrorHandler(ErrorHandler handler) override { errorHandler_ = std::move(handler); }

 private:
  struct Waiter {
    Completer<void> done;
    Scheduler::TimerId timer = 0;
  };
  void onState(const DesktopCoreState& state);
  void onEvent(const DesktopTransportEvent& event);
  void settleWaiters(std::exception_ptr error);
  bool running() const;

  std::shared_ptr<DesktopCoreLifecycle> lifecycle_;
  FrameHandler frameHandler_;
  ChangeHandler changeHandler_;
  ErrorHandler errorHandler_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
  Subscription states_;
  Subscription events_;
  Subscription frames_;
};

}  // namespace quorvex
