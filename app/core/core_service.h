// The one object per process that runs the proxy core: the lifecycle that
// starts, watches and stops the core process, and the call client that
// carries the calls to it. Unexpected ends of the core become "crash" events.
#pragma once

#include "app/common/task.h"
#include "app/core/core_handler.h"
#include "app/core/core_rpc_client.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "app/core/lifecycle_call_transport.h"
#include "app/core/spilled_response.h"

#include <functional>
#include <memory>
#include <optional>

namespace quorvex {

// Makes a "connection.list" result into shared records where the reply is
// read (off the loop for large and spilled replies).
ResultModel connectionListResultModel();

struct CoreServiceOptions {
  DesktopCoreLifecycleOptions lifecycle;
  std::filesystem::path responsesDir;
  // The core's events and the service's crash events, in order.
  CoreRpcClient::EventSink events;

  // The app's pipe name, the direct and helper launchers chosen per start,
  // and the "responses" folder in the data folder.
  static CoreServiceOptions defaults(std::filesystem::path responsesDir);
};

class CoreService final : public CoreHandlerInterface {
 public:
  explicit CoreService(CoreServiceOptions options);
  ~CoreService() override;
  CoreService(const CoreService&) = delete;
  CoreService& operator=(const CoreService&) = delete;

  // The process's instance, made on first use.
  static CoreService& instance();

  Task<CoreLifecycleResult> start();
  Task<CoreLifecycleResult> restart();
  // Once: closes the lifecycle, then the call client and the crash watch
  // (also when the lifecycle's close failed, whose failure is then raised).
  Task<CoreLifecycleResult> close();

  // Every typed operation of the handler comes here, to the call client.
  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override;
  Task<CoreResult> invoke(Json arguments, CoreMethod method, std::optional<Duration> timeout = std::nullopt);

  // Where core events go from now on.
  void setEventSink(CoreRpcClient::EventSink sink) { events_ = std::move(sink); }

  DesktopCoreLifecycle& lifecycle() { return *lifecycle_; }
  CoreRpcClient& client() { return *client_; }
  const SpilledResponses& spills() const { return spills_; }

 private:
  Task<CoreLifecycleResult> runClose();
  void deliver(CoreEvent event) const;

  CoreRpcClient::EventSink events_;
  SpilledResponses spills_;
  std::shared_ptr<DesktopCoreLifecycle> lifecycle_;
  std::unique_ptr<LifecycleCallTransport> transport_;
  std::unique_ptr<CoreRpcClient> client_;
  Subscription crashSubscription_;
  std::optional<Task<CoreLifecycleResult>> closing_;
};

// The process-wide core service.
CoreService& coreService();

}  // namespace quorvex
