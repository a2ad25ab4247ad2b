// Polling of live figures, only while somebody can see them: the view is
// shown, the application is active, its page is the active page and its
// subtree's tickers are on. When any of these stops holding the schedule
// stops at once; when all hold again it starts with a new generation. The
// schedule is a fixed delay (the next poll starts one interval after the
// previous one ended) and a failure neither stops nor slows it.
//
// A view holds one as a member and hands it the fetch:
//   polling_(this, {.stateName = "_MemoryInfoState",
//                   .poll = [this](ActivePolling::StillCurrent current) { return fetch(current); },
//                   .pollInterval = [] { return Duration(2000); }})
// The fetch must ask `current()` before it applies what it fetched. Its
// coroutine is bound to the component's task scope: when the view goes, a
// poll still in flight never resumes into it.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/views/rebuild_view.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex::views {

class ActivePolling {
 public:
  // True while the poll that was handed it is still the current one.
  using StillCurrent = std::function<bool()>;
  struct Options {
    // Names the using view in the log line "<name> poll error: <error>".
    std::string stateName;
    std::function<Task<void>(StillCurrent)> poll;
    // Read each time a wait is scheduled.
    std::function<Duration()> pollInterval;
    // A stricter condition of the using view (the component's own always
    // applies too); none: no extra condition.
    std::function<bool()> canPollAlso = nullptr;
    // A new schedule waits one interval before its first poll.
    bool delayedFirstPoll = false;
  };

  ActivePolling(QWidget* host, Options options);
  ~ActivePolling();
  ActivePolling(const ActivePolling&) = delete;
  ActivePolling& operator=(const ActivePolling&) = delete;

  // Shown, resumed, active, and the using view's own condition.
  bool canPoll() const;
  // Starts a schedule when one may run and none does.
  void startPolling();
  // Ends the schedule: a new generation, no pending wait. A poll in flight
  // runs on but finds itself stale.
  void stopPolling();
  // Stops, then starts again when it may.
  void restartPolling();

  // The application's state changed: only Qt::ApplicationActive counts as
  // resumed. (Connected to QGuiApplication::applicationStateChanged.)
  void applicationStateChanged(Qt::ApplicationState state);
  // Re-reads the page activity and the ticker mode at the host.
  void dependenciesChanged();
  // Called on an application state change with whether polling was
  // possible before and is after (the tick builder's early rebuild).
  std::function<void(bool before, bool after)> onResumeChange;

  bool running() const { return running_; }
  std::uint64_t generation() const { return generation_; }
  bool resumed() const { return resumed_; }
  bool active() const { return active_; }
  bool shown() const { return shown_; }
  bool timerPending() const { return timer_.has_value(); }

  TaskScope& taskScope() { return tasks_; }

 private:
  class Watcher;
  void sync();
  bool isCurrentPoll(std::uint64_t generation) const;
  Task<void> runPoll(std::uint64_t generation);
  void schedulePoll(std::uint64_t generation);
  void cancelTimer();
  void watchPageActivity();

  QPointer<QWidget> host_;
  Options options_;
  std::unique_ptr<Watcher> watcher_;
  bool resumed_ = false;
  bool active_ = true;
  bool shown_ = false;
  bool running_ = false;
  bool disposed_ = false;
  std::uint64_t generation_ = 0;
  std::optional<Scheduler::TimerId> timer_;
  LifeToken life_;
  TaskScope tasks_;
};

// Rebuilds its child every interval with a growing tick, while it can be
// seen: the first rebuild comes one interval after a schedule starts, and
// one comes at once when the application returns from the background. The
// child is keyed on the tick; a builder may hand back the child it has.
class TickBuilder : public ValueRebuildView<int> {
 public:
  using Builder = std::function<QWidget*(QWidget* parent, int tick)>;
  TickBuilder(Duration interval, Builder builder, QWidget* parent = nullptr);

  // A new builder or interval: used from the next rebuild or wait on.
  void setBuilder(Builder builder);
  void setInterval(Duration interval) { interval_ = interval; }
  int tick() const { return tick_; }
  ActivePolling& polling() { return polling_; }

 protected:
  QWidget* build(const int& tick) override;

 private:
  Duration interval_;
  Builder builder_;
  int tick_ = 0;
  ActivePolling polling_;
};

}  // namespace quorvex::views
