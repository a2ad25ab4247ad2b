// The one process-wide object that the start-up fills and every action
// uses: the state container, the package information, values the core
// set-up shares with start-up, the readiness flag that turns on the in-app
// log buffer, and the guarded runners through which user-triggered work
// runs (every failure is caught, logged and shown).
#pragma once

#include "app/common/common_print.h"
#include "app/common/task.h"
#include "app/common/task_pool.h"
#include "app/dialog_service.h"
#include "app/l10n/app_localizations.h"
#include "app/localized_labels.h"
#include "app/models/enums.h"
#include "app/providers/cell.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

struct PackageInfo {
  std::string appName = "Quorvex_Vimo";
  std::string packageName = "com.ostrel.quorvex_vimo";
  std::string version;
  std::string buildNumber;
  bool operator==(const PackageInfo&) const = default;
};
// The running build's name and version.
PackageInfo currentPackageInfo();

struct AppliedConfigCounts {
  std::int64_t groups = 0;
  std::int64_t proxies = 0;
  std::int64_t rules = 0;
  bool operator==(const AppliedConfigCounts&) const = default;
};

struct GuardedRunOptions {
  std::optional<QString> title;
  std::function<void()> onStart;
  std::function<void()> onEnd;
  // true: a banner; false: an alert dialog.
  bool silence = true;
};

class GlobalState {
 public:
  GlobalState();
  ~GlobalState();

  std::string appEnv;
  std::optional<PackageInfo> packageInfo;
  bool startPending = true;
  std::optional<std::string> appliedConfigMd5;
  std::optional<AppliedConfigCounts> appliedConfigCounts;

  // Set once by the start-up; reading it earlier is a programming error.
  state::Container& container() const;
  bool hasContainer() const { return container_ != nullptr; }
  void setContainer(std::unique_ptr<state::Container> container);

  bool isReady() const { return isReady_; }
  // Turns the in-app log buffer on (once).
  void setReady();

  // Logs, tells the user and swallows the failure: absent result.
  template <class T>
  Task<std::optional<T>> safeRun(std::function<Task<T>()> work, GuardedRunOptions options = {});
  // void work: true when it succeeded.
  Task<bool> safeRunVoid(std::function<Task<void>()> work, GuardedRunOptions options = {});

  // safeRun with a dialog by default and the tag's busy state around it.
  template <class T>
  Task<std::optional<T>> loadingRun(std::function<Task<T>()> work, std::optional<LoadingTag> tag,
                                    bool silence = false, std::optional<QString> title = std::nullopt);
  Task<bool> loadingRunVoid(std::function<Task<void>()> work, std::optional<LoadingTag> tag, bool silence = false,
                            std::optional<QString> title = std::nullopt);

  // At most four items at once; each failure is reported once, in item order.
  template <class I>
  Task<void> batchRun(std::vector<I> items, std::function<Task<void>(const I&)> task,
                      std::function<QString(const I&)> labelOf, std::optional<LoadingTag> tag);

  // The patch's globalUa when not blank, else the app's own user agent.
  std::string ua() const;
  static constexpr bool canCrashCore = false;

  // The failure half of safeRun: log and tell.
  void reportFailure(const std::exception_ptr& error, const std::optional<QString>& title, bool silence) const;
  static void logFailure(const std::exception_ptr& error, const std::optional<QString>& title);

 private:
  Task<bool> batchRunImpl(std::size_t count, std::function<Task<void>(std::size_t)> task,
                          std::function<QString(std::size_t)> labelOf, std::optional<LoadingTag> tag);
  std::pair<std::function<void()>, std::function<void()>> busyCallbacks(std::optional<LoadingTag> tag);

  std::unique_ptr<state::Container> container_;
  bool isReady_ = false;
};

GlobalState& globalState();

// "Quorvex_Vimo/v<version> <client token> Platform/windows".
std::string defaultUserAgent(const PackageInfo& info);

// ---- templates ------------------------------------------------------------------

template <class T>
Task<std::optional<T>> GlobalState::safeRun(std::function<Task<T>()> work, GuardedRunOptions options) {
  if (options.onStart) options.onStart();
  std::exception_ptr failure;
  try {
    auto t = work();
    T value = co_await t;
    if (options.onEnd) options.onEnd();
    co_return std::optional<T>(std::move(value));
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    reportFailure(failure, options.title, options.silence);
  } catch (...) {
    if (options.onEnd) options.onEnd();
    throw;
  }
  if (options.onEnd) options.onEnd();
  co_return std::nullopt;
}

template <class T>
Task<std::optional<T>> GlobalState::loadingRun(std::function<Task<T>()> work, std::optional<LoadingTag> tag,
                                               bool silence, std::optional<QString> title) {
  auto [start, end] = busyCallbacks(tag);
  GuardedRunOptions options{std::move(title), std::move(start), std::move(end), silence};
  auto run = safeRun<T>(std::move(work), std::move(options));
  co_return co_await run;
}

template <class I>
Task<void> GlobalState::batchRun(std::vector<I> items, std::function<Task<void>(const I&)> task,
                                 std::function<QString(const I&)> labelOf, std::optional<LoadingTag> tag) {
  auto shared = std::make_shared<std::vector<I>>(std::move(items));
  auto run = batchRunImpl(
      shared->size(), [shared, task](std::size_t i) { return task((*shared)[i]); },
      [shared, labelOf](std::size_t i) { return labelOf((*shared)[i]); }, tag);
  co_await run;
}

}  // namespace quorvex
