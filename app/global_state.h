// The one process-wide object that the start-up fills: the state container,
// the package information, the readiness flag that turns on the in-app log
// buffer, and the way to the guarded runner through which user-triggered
// work runs (every failure is caught, logged and shown). Widgets never reach
// for it: a screen gets the container through its builder (app/views).
#pragma once

#include "app/common/common_print.h"
#include "app/common/task.h"
#include "app/l10n/app_localizations.h"
#include "app/models/enums.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/state/cell.h"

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

class GlobalState {
 public:
  GlobalState();
  ~GlobalState();

  std::string appEnv;
  std::optional<PackageInfo> packageInfo;

  // Set once by the start-up; reading it earlier is a programming error.
  state::Container& container() const;
  bool hasContainer() const { return container_ != nullptr; }
  void setContainer(std::unique_ptr<state::Container> container);

  bool isReady() const { return isReady_; }
  // Turns the in-app log buffer on (once).
  void setReady();

  // The guarded runners of user commands: the actions' one runner (a
  // failure is logged and shown, a cancellation is neither), reached here
  // under their usual names. safeRun answers the value or none (a void
  // task: whether it succeeded).
  ActionContext& runner() const;
  template <class F>
  auto safeRun(F op, SafeRunOptions options = {}) {
    return runner().safeRun(std::move(op), std::move(options));
  }
  // safeRun with an alert by default and the tag's busy mark around it.
  template <class F>
  auto loadingRun(F op, std::optional<LoadingTag> tag, bool silence = false,
                  std::optional<std::string> title = std::nullopt) {
    return runner().loadingRun(std::move(op), tag, silence, std::move(title));
  }
  // At most four items at once; the failures are shown once, in item order.
  template <class I>
  Task<std::vector<FailedItem>> batchRun(std::vector<I> items, std::function<Task<void>(const I&)> task,
                                         std::function<std::string(const I&)> labelOf,
                                         std::optional<LoadingTag> tag = std::nullopt) {
    return runner().batchRun(std::move(items), std::move(task), std::move(labelOf), tag);
  }

  // The patch's globalUa when not blank, else the app's own user agent.
  std::string ua() const;

 private:
  std::unique_ptr<state::Container> container_;
  bool isReady_ = false;
};

GlobalState& globalState();

// "Quorvex_Vimo/v<version> <client token> Platform/windows".
std::string defaultUserAgent(const PackageInfo& info);

}  // namespace quorvex
