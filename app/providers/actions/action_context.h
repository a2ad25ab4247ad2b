// What the actions share while the app runs: the state container, the
// digest and counts of the configuration last handed to the core, the
// start-up's pending first run, the way to the dialog service, and the one
// guarded runner through which user commands run (a failure is logged and
// shown, never passed on; a cancellation is neither).
#pragma once

#include "app/common/common_print.h"
#include "app/common/dialog_service.h"
#include "app/common/task.h"
#include "app/common/timing.h"
#include "app/common/config_counts.h"
#include "app/models/enums.h"
#include "app/providers/state/cell.h"

#include <QString>

#include <exception>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvex {

class AppLocalizations;

// The explanation of a core start that the system's code integrity refused;
// none for any other failure.
std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr& error, const AppLocalizations& texts);

// The text shown to the user for a failure, the first rule that has one:
// network failures, blocked core starts, known exceptions, core failure
// codes, else the error's own text. Nothing for a cancellation.
QString userFacingErrorMessage(const std::exception_ptr& error, const AppLocalizations& texts);
// The same in the language in force.
std::string userFacingErrorMessage(const std::exception_ptr& error);

struct SafeRunOptions {
  // Shown as an error banner when true, else as an alert with the title.
  bool silence = true;
  std::optional<std::string> title;
  std::function<void()> onStart;
  std::function<void()> onEnd;
  // Shown in place of the error's own text; the error itself is logged.
  std::optional<std::string> failureText;
  // The run is a call to the core: a core that is down or does not answer
  // in time logs at debug, not warning.
  bool coreCall = false;
  // Where the failure shows; null: the installed dialog service.
  DialogService* dialogs = nullptr;
};

class ActionContext {
 public:
  explicit ActionContext(state::Container& container);

  state::Container& container;

  // The MD5 and counts of the configuration last handed to the core; none
  // at start-up, so the first apply always reaches the core.
  std::optional<std::string> appliedConfigMd5;
  std::optional<ConfigCounts> appliedConfigCounts;
  // True until the first start of the proxy that also applies the profile.
  bool initialRunPending = true;

  // What the actions ask of the UI (pickers, inputs, confirmations,
  // banners); null while no UI installed one, and then a question answers
  // "dismissed".
  DialogService* dialogs() const { return dialogService(); }

  void showBanner(const std::string& text, BannerLevel level = BannerLevel::info);
  void showAlert(const std::string& text, const std::optional<std::string>& title);
  void showAlert(const std::string& text, const std::optional<std::string>& title, DialogService* through);

  // Logs a failure at warning as "<title> ===> <error>" (or the error alone)
  // and shows its user-facing text (or the options' failure text).
  void reportFailure(const std::exception_ptr& error, const SafeRunOptions& options);

  // One failure as "<label>: <message>", several as "<n> items failed. Tap
  // to view" (opening the list); nothing for none.
  void showFailures(const std::vector<FailedItem>& failures);

  // Runs `task` for every item, at most `concurrency` (four) at once, under the
  // busy mark of `tag`. An item's failure is logged as "<label> ===> <error>"
  // and kept; after the last item the failures are shown once, in item
  // order, and answered. An item never stops the others.
  template <class I>
  Task<std::vector<FailedItem>> batchRun(std::vector<I> items, std::function<Task<void>(const I&)> task,
                                           std::function<std::string(const I&)> labelOf,
                                           std::optional<LoadingTag> tag = std::nullopt,
                                           int concurrency = kBatchSlots) {
    auto shared = std::make_shared<const std::vector<I>>(std::move(items));
    return batchRunImpl(
        shared->size(), [shared, task](std::size_t i) { return task((*shared)[i]); },
        [shared, labelOf](std::size_t i) { return labelOf((*shared)[i]); }, tag, concurrency);
  }
  static constexpr int kBatchSlots = 4;

  // Runs `op` (a function answering a Task); on failure reports it and
  // answers none (for a void task: false). onEnd runs either way.
  template <class F>
  auto safeRun(F op, SafeRunOptions options = {}) {
    using R = detail::TaskValueOf<F>;
    return runGuarded<R>(std::move(op), std::move(options));
  }

  // safeRun with the busy mark of `tag` on while it runs (no tag, no mark);
  // failures show as an alert unless `silence`.
  template <class F>
  auto loadingRun(F op, std::optional<LoadingTag> tag, bool silence = false,
                  std::optional<std::string> title = std::nullopt) {
    SafeRunOptions o;
    o.silence = silence;
    o.title = std::move(title);
    if (tag) {
      o.onStart = [this, tag] { startLoading(tag); };
      o.onEnd = [this, tag] { stopLoading(tag); };
    }
    return safeRun(std::move(op), std::move(o));
  }

 private:
  // Read by the runs that may outlive the context.
  std::shared_ptr<char> life_ = std::make_shared<char>();
  Task<std::vector<FailedItem>> batchRunImpl(std::size_t count, std::function<Task<void>(std::size_t)> task,
                                               std::function<std::string(std::size_t)> labelOf,
                                               std::optional<LoadingTag> tag, int concurrency);
  void startLoading(std::optional<LoadingTag> tag);
  void stopLoading(std::optional<LoadingTag> tag);

  template <class R, class F>
  auto runGuarded(F op, SafeRunOptions options)
      -> Task<std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>> {
    if (options.onStart) options.onStart();
    // The run may end after its context (a test or a screen that goes while
    // the operation waits, whose frame is then ended): nothing of the
    // context is touched once it is gone.
    const std::weak_ptr<char> life = life_;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
      try {
        auto running = op();
        co_await running;
      } catch (...) {
        failure = std::current_exception();
      }
      if (life.expired()) co_return false;
      if (failure) reportFailure(failure, options);
      if (options.onEnd) options.onEnd();
      co_return !failure;
    } else {
      std::optional<R> result;
      try {
        auto running = op();
        result.emplace(co_await running);
      } catch (...) {
        failure = std::current_exception();
      }
      if (life.expired()) co_return std::optional<R>();
      if (failure) reportFailure(failure, options);
      if (options.onEnd) options.onEnd();
      co_return result;
    }
  }
};

}  // namespace quorvex
