// The two holds of the dashboard's status views, as plain objects on the
// scheduler so that tests step them on virtual time:
// - ConnectingHold keeps "connecting" on the core status button for at
//   least 600 ms after each switch into it; a disconnection cuts it short.
// - ProbeStartHold shows a failed probe as still probing for 5 s after
//   traffic starts going through the proxy.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/models/enums.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/routed_probe.h"
#include "app/views/cell_bindings.h"

#include <functional>
#include <optional>

namespace quorvex::pages {

inline constexpr Duration kConnectingHold{600};
inline constexpr Duration kProbeStartHold{5000};

class ConnectingHold {
 public:
  // `onChange` runs when the displayed status changes (a timer end too).
  ConnectingHold(CoreStatus initial, std::function<void()> onChange);
  ~ConnectingHold();
  ConnectingHold(const ConnectingHold&) = delete;
  ConnectingHold& operator=(const ConnectingHold&) = delete;

  // A new status from the core.
  void take(CoreStatus status);
  CoreStatus shown() const { return shown_; }
  bool holding() const { return timer_.has_value(); }
  CoreStatus displayed() const { return holding() ? CoreStatus::connecting : shown_; }

 private:
  void cancel();
  CoreStatus shown_;
  std::function<void()> onChange_;
  std::optional<Scheduler::TimerId> timer_;
  TaskScope tasks_;
};

class ProbeStartHold {
 public:
  explicit ProbeStartHold(std::function<void()> onChange);
  ~ProbeStartHold();
  ProbeStartHold(const ProbeStartHold&) = delete;
  ProbeStartHold& operator=(const ProbeStartHold&) = delete;

  // Listens to the route's proxied flag (not called for the value at
  // subscription time).
  void listen(state::Container& cells);
  // (Re)starts the hold when proxied, else ends it.
  void rearm(bool proxied);
  bool holding() const { return timer_.has_value(); }
  // The phase a card shows: failed reads as probing while holding.
  state::ProbePhase shownPhase(state::ProbePhase phase) const {
    return holding() && phase == state::ProbePhase::failed ? state::ProbePhase::probing : phase;
  }

 private:
  void cancel();
  std::function<void()> onChange_;
  std::optional<Scheduler::TimerId> timer_;
  // Made by listen(), on the cells its card hands it after construction.
  std::optional<views::CellBindings> proxied_;
  TaskScope tasks_;
};

}  // namespace quorvex::pages
