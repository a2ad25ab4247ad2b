#include "app/providers/actions/core_action.h"

#include "app/core/core_controller.h"
#include "app/core/core_method.h"
#include "app/core/core_service.h"
#include "app/providers/state/runtime_cells.h"

namespace quorvex {

using namespace state;

CoreActionEnvironment CoreActionEnvironment::defaults() {
  CoreActionEnvironment e;
  e.startLifecycle = [] { return coreService().start(); };
  e.restartLifecycle = [] { return coreService().restart(); };
  e.initCore = [](Int version) { return coreController().init(version); };
  e.refreshGroups = [] { return Task<void>::done(); };
  return e;
}

CoreAction::CoreAction(ActionContext& context, SetupAction& setup, CoreActionEnvironment environment)
    : ctx_(context), container_(context.container), setup_(setup), env_(std::move(environment)) {}

CoreHandlerInterface& CoreAction::core() const { return *container_.read(coreHandlerProvider); }

Task<bool> untilCoreSettled(state::Container& cells, Duration limit) {
  if (cells.read(coreStatusProvider) != CoreStatus::connecting) return Task<bool>::fromValue(true);
  Completer<bool> done;
  // The watch lives until the first answer; it lets go of itself then.
  auto watch = std::make_shared<state::Subscription>();
  const auto timer = scheduler().startTimer(limit, [done, watch] {
    if (done.complete(false)) watch->reset();
  });
  *watch = cells.listen(coreStatusProvider, [done, watch, timer](const auto&, const CoreStatus& now) {
    if (now == CoreStatus::connecting) return;
    if (done.complete(true)) scheduler().cancelTimer(timer);
    // Not from inside its own notification: the next turn ends the watch.
    scheduler().startTimer(Duration(0), [watch] { watch->reset(); });
  });
  return done.task();
}

void CoreAction::setStatus(CoreStatus status) { container_.notifier(coreStatusProvider).setValue(status); }

Task<void> CoreAction::startCore() {
  setStatus(CoreStatus::connecting);
  std::exception_ptr failure;
  try {
    auto starting = env_.startLifecycle();
    const CoreLifecycleResult result = co_await starting;
    auto applying = applyLifecycleResult(result, false);
    co_await applying;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    setStatus(CoreStatus::disconnected);
    // The banner says it plainly; the log keeps the cause.
    commonPrint().log("core start failed: " + compactError(failure), LogLevel::warning);
    ctx_.showBanner(userFacingErrorMessage(failure), BannerLevel::error);
  }
}

Task<bool> CoreAction::restartCore() {
  ++restartRequests_;
  if (restartWorker_ && workerRestarted_ && container_.read(coreStatusProvider) == CoreStatus::disconnected) {
    // The core went down again after the running worker had restarted it:
    // joining that worker would bring nothing back, so a restart follows it.
    restartWorker_ = followWorker(*restartWorker_, ++workerGeneration_);
  } else if (!restartWorker_) {
    restartWorker_ = runRestartWorker(++workerGeneration_);
  }
  return *restartWorker_;
}

Task<bool> CoreAction::followWorker(Task<bool> previous, std::uint64_t generation) {
  try {
    co_await previous;
  } catch (...) {
    // Its callers have its failure.
  }
  auto next = runRestartWorker(generation);
  co_return co_await next;
}

Task<bool> CoreAction::runRestartWorker(std::uint64_t generation) {
  // Starts on the next turn, so the worker is registered before it can end.
  co_await quorvex::detail::NextTurnAwaiter{};
  workerRestarted_ = false;
  // Only the current worker lets go of itself.
  auto release = [this, generation] {
    if (workerGeneration_ == generation) restartWorker_.reset();
  };
  std::exception_ptr failure;
  bool answer = true;
  try {
    setStatus(CoreStatus::connecting);
    auto restarting = env_.restartLifecycle();
    const CoreLifecycleResult result = co_await restarting;
    workerRestarted_ = true;
    auto applying = applyLifecycleResult(result, true);
    if (!co_await applying) {
      release();
      co_return false;
    }
    // Requests that came during the restart are served by the first pass;
    // any that come during a pass cause exactly one more pass.
    // A worker that another one follows leaves the later requests to it.
    int handled = 0;
    while (handled < restartRequests_ && workerGeneration_ == generation) {
      const int noted = restartRequests_;
      if (container_.read(runTimeProvider)) {
        auto starting = setup_.run(true, true);
        answer = co_await starting;
      } else {
        SetupAction::ApplyOptions o;
        o.force = true;
        auto reapplying = setup_.applyProfile(o);
        answer = co_await reapplying;
      }
      handled = noted;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  release();
  if (failure) {
    setStatus(CoreStatus::disconnected);
    std::rethrow_exception(failure);
  }
  co_return answer;
}

Task<bool> CoreAction::applyLifecycleResult(CoreLifecycleResult result, bool statusFirst) {
  if (result.outcome == CoreLifecycleOutcome::superseded) co_return false;
  if (statusFirst) setStatus(CoreStatus::connected);
  auto initialising = initCore();
  co_await initialising;
  if (!statusFirst) setStatus(CoreStatus::connected);
  co_return true;
}

Task<void> CoreAction::initCore() {
  auto asking = core().isInit();
  const bool initialised = co_await asking;
  const Int version = container_.read(versionProvider);
  if (initialised) {
    auto groups = env_.refreshGroups();
    co_await groups;
    auto providers = container_.notifier(providersProvider).syncProviders();
    co_await providers;
    co_return;
  }
  auto initialising = env_.initCore(version);
  co_await initialising;
}

Task<void> CoreAction::crash() {
  auto crashing = core().crash();
  co_await crashing;
}

Task<void> CoreAction::reportNetworkChange() {
  if (container_.read(coreStatusProvider) != CoreStatus::connected) co_return;
  std::exception_ptr failure;
  try {
    auto reporting = core().reportNetworkChange();
    co_await reporting;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const LogLevel level = coreFailureLevel(failure);
    commonPrint().log("reportNetworkChange error: " + compactError(failure), level);
  }
}

}  // namespace quorvex
