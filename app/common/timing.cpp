/*
 * Keeps the timers behind debounced and throttled jobs, and picks what runs a callback after a
 * frame. Both classes hold a map with one timer per key, and a key counts as pending for as long
 * as its entry is there. The destructors cancel what is still pending, since the timer callbacks
 * capture `this`.
 */
#include "app/common/timing.h"

#include "app/models/enums.h"

#include <tuple>

namespace quorvex {

// An empty item sorts before one with text, so a bare tag is a key of its own ahead of the tag's
// per-item keys.
bool TaskKey::operator<(const TaskKey& o) const { return std::tie(tag, item) < std::tie(o.tag, o.item); }

std::string toText(const TaskKey& key) {
  std::string tag = enumDebug(key.tag);
  if (!key.item) return tag;
  return "(" + tag + ", " + *key.item + ")";
}

namespace detail {

void logScheduledFailure(const TaskKey& key, const std::exception_ptr& error) {
  commonPrint().log("Scheduled task " + toText(key) + " failed: " + compactError(error), LogLevel::warning);
}

}  // namespace detail

Debouncer& debouncer() {
  // Never torn down: pending timers must not outlive the loop's scheduler.
  static auto* instance = new Debouncer;
  return *instance;
}

Throttler& throttler() {
  static auto* instance = new Throttler;
  return *instance;
}

Debouncer::~Debouncer() {
  for (const auto& [key, entry] : entries_) scheduler().cancelTimer(entry.timer);
}

Throttler::~Throttler() {
  for (const auto& [key, timer] : timers_) scheduler().cancelTimer(timer);
}

void Debouncer::schedule(const TaskKey& key, std::function<void()> job, Duration duration) {
  cancel(key);
  auto& s = scheduler();
  const auto timer = s.startTimer(duration, [this, key] {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    // The entry goes before the job runs, so the job can schedule its own key again and the new
    // entry survives.
    auto run = std::move(it->second.job);
    entries_.erase(it);
    if (run) run();
  });
  entries_[key] = Entry{timer, std::move(job)};
}

void Debouncer::cancel(const TaskKey& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  scheduler().cancelTimer(it->second.timer);
  entries_.erase(it);
}

bool Throttler::schedule(const TaskKey& key, std::function<void()> job, Duration duration, bool fire) {
  if (timers_.count(key)) return true;
  auto& s = scheduler();
  if (fire) {
    // The entry is in place before the job runs, so a call from inside the
    // job is dropped like any other within the window.
    timers_[key] = s.startTimer(duration, [this, key] { timers_.erase(key); });
    job();
  } else {
    // Here the entry goes after the job, so a call made from inside the job is still dropped.
    timers_[key] = s.startTimer(duration, [this, key, job = std::move(job)] {
      job();
      timers_.erase(key);
    });
  }
  return false;
}

namespace {
FrameCallbackHook frameHook;
}  // namespace

void setFrameCallbackHook(FrameCallbackHook hook) { frameHook = std::move(hook); }

void runAfterFrame(std::function<void()> callback) {
  // The hook gets a copy, so the callback is still whole for the timer when the hook answers
  // false.
  if (frameHook && frameHook(callback)) return;
  scheduler().startTimer(Duration(0), std::move(callback));
}

}  // namespace quorvex
