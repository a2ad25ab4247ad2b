// What a page or sheet builder receives: the state container, the actions
// (cells of it) and the dialog service. Pages and sheets get it by
// argument, never from globalState(): a sheet's widgets are made with no
// parent, so a parent-chain lookup cannot find it.
#pragma once

#include "app/common/dialog_service.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/state/cell.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex::views {

// One job of AppServices::batchRun: what names it in a failure, and its work.
struct BatchJob {
  std::string label;
  std::function<Task<void>()> run;
};

struct AppServices {
  state::Container& cells;
  // Null: the installed one (dialogService()).
  DialogService* dialogService = nullptr;

  DialogService* dialogs() const { return dialogService ? dialogService : quorvex::dialogService(); }

  // An action by its cell: `services.action(state::profilesActionProvider)`.
  template <class P>
  auto& action(const P& provider) const {
    return *cells.read(provider);
  }

  // The one guarded runner: `op` answers a task; a failure is logged and
  // shown (a banner, or an alert when `silence` is off), a cancellation is
  // neither. Answers the value or none (a void task: whether it succeeded).
  template <class F>
  auto run(F op, SafeRunOptions options = {}) const {
    return cells.read(state::actionContextProvider)->safeRun(std::move(op), std::move(options));
  }
  // run() with the busy mark of `tag` on while it runs; failures show as an
  // alert titled `title` unless `silence`.
  template <class F>
  auto loadingRun(F op, std::optional<LoadingTag> tag, bool silence = false,
                  std::optional<std::string> title = std::nullopt) const {
    return cells.read(state::actionContextProvider)->loadingRun(std::move(op), tag, silence, std::move(title));
  }
  // Starts every job at once, in list order, and waits for all of them; a
  // failing job never stops the others. The failures are logged and shown
  // once after the last job (one as "<label>: <message>", several as a
  // count that opens the list), in job order; a cancelled job is neither.
  // Answers the failures.
  Task<std::vector<FailedItem>> batchRun(std::vector<BatchJob> jobs) const {
    const int all = static_cast<int>(std::max<std::size_t>(jobs.size(), 1));
    return cells.read(state::actionContextProvider)
        ->batchRun<BatchJob>(
            std::move(jobs), [](const BatchJob& job) { return job.run(); },
            [](const BatchJob& job) { return job.label; }, std::nullopt, all);
  }
};

}  // namespace quorvex::views
