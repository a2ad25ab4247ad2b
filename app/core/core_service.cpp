/*
 * Ties the lifecycle, the transport over it and the call client into one service with a single
 * outlet for events. A call goes from call or invoke to the client and on through the transport;
 * core events and lifecycle failures both come back through deliver. The constructor builds the
 * parts in the order in which each needs the one before. On close the lifecycle ends first, then
 * the client and the failure subscription.
 */
#include "app/core/core_service.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/core/core_event_manager.h"
#include "app/core/desktop/desktop_core_defaults.h"
#include "app/models/core_results.h"

namespace quorvex {

ResultModel connectionListResultModel() {
  // The any holds a shared_ptr to a const vector, so a reader must cast to exactly that type;
  // copying the any shares the records.
  return [](const Json& r) { return std::any(std::make_shared<const std::vector<TrackerInfo>>(trackerInfosOf(r))); };
}

CoreServiceOptions CoreServiceOptions::defaults(std::filesystem::path responsesDir) {
  CoreServiceOptions o;
  o.responsesDir = std::move(responsesDir);
  o.lifecycle = appDesktopCoreLifecycleOptions();
  return o;
}

CoreService::CoreService(CoreServiceOptions options)
    : events_(std::move(options.events)), spills_(std::move(options.responsesDir)) {
  // Connection lists become records where they are read, off the loop.
  spills_.setResultModel(CoreMethod::connectionList, connectionListResultModel());
  lifecycle_ = DesktopCoreLifecycle::create(std::move(options.lifecycle));
  transport_ = std::make_unique<LifecycleCallTransport>(lifecycle_);
  client_ = std::make_unique<CoreRpcClient>(*transport_, spills_, [this](CoreEvent e) { deliver(std::move(e)); });
  crashSubscription_ = lifecycle_->failures().listen([this](const DesktopCoreFailure& failure) {
    CoreEvent crash;
    crash.type = CoreEventType::crash;
    // A failure without a cause still gives the event a text, "core done".
    crash.data = failure.cause() ? Json(whatOf(failure.cause())) : Json("core done");
    deliver(std::move(crash));
  });
}

// The subscription captures this, so it is cancelled before any member goes; the client closes
// while the transport and the spill reader it refers to still exist.
CoreService::~CoreService() {
  crashSubscription_.cancel();
  client_->close();
}

// The sink is looked up at each event, so a changed sink takes effect with the next one; without a
// sink the event is dropped.
void CoreService::deliver(CoreEvent event) const {
  if (events_) events_(std::move(event));
}

CoreService& CoreService::instance() {
  // Kept for the life of the process: the app closes it on exit.
  static CoreService* service = [] {
    auto options = CoreServiceOptions::defaults({});
    options.events = [](CoreEvent e) { coreEventManager().sendEvent(std::move(e)); };
    auto* made = new CoreService(std::move(options));
    // The responses folder lies in the data folder, found on the loop: no
    // nested wait here. The core cannot answer before it started, which
    // itself waits for that folder.
    auto home = appPath().homeDirPath();
    // Capturing the bare pointer works because the instance is not deleted. If the folder lookup
    // fails, the responses folder stays unset.
    auto place = [made](const Task<std::string>& found) {
      if (!found.hasError()) made->spills_.setResponsesDir(std::filesystem::path(found.result()) / "responses");
    };
    if (home.isDone()) {
      place(home);
    } else {
      home.then(place);
    }
    return made;
  }();
  return *service;
}

CoreService& coreService() { return CoreService::instance(); }

Task<CoreLifecycleResult> CoreService::start() { return lifecycle_->start(); }
Task<CoreLifecycleResult> CoreService::restart() { return lifecycle_->restart(); }

Task<CoreLifecycleResult> CoreService::close() {
  // The stored task makes a second close join the first and get the same result or failure.
  if (!closing_) closing_ = runClose();
  return *closing_;
}

Task<CoreLifecycleResult> CoreService::runClose() {
  std::optional<CoreLifecycleResult> result;
  std::exception_ptr failure;
  try {
    auto closing = lifecycle_->close();
    result = co_await closing;
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached after a failed lifecycle close too, as the exception is held until both are closed.
  client_->close();
  crashSubscription_.cancel();
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

Task<CoreResult> CoreService::call(CoreMethod method, Json arguments, std::optional<Duration> timeout) {
  return client_->invoke(std::move(arguments), method, timeout);
}

Task<CoreResult> CoreService::invoke(Json arguments, CoreMethod method, std::optional<Duration> timeout) {
  return client_->invoke(std::move(arguments), method, timeout);
}

}  // namespace quorvex
