// The members of RoutedProbe (routed_probe.h). Included by the file that
// instantiates one application's probe, and by the tests; nowhere else.
#pragma once

#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/models/enums.h"
#include "app/providers/state/routed_probe.h"
#include "app/providers/state/runtime_cells.h"

namespace quorvex::state {

namespace routed_probe_detail {

// The route moved in a way no "route.check" can confirm.
inline bool movedFrom(const RouteStamp& stamp, const RouteState& route) {
  // A differing routeVersion is left out on purpose: that alone can still be confirmed by a check.
  // With equal epochs and proxying, a stamp at version 5 against a route at version 6 has not
  // moved.
  return stamp.coreEpoch != route.coreEpoch || stamp.hostEpoch != route.hostEpoch || stamp.proxied != route.proxied;
}

inline void logFailure(const char* prefix, const std::exception_ptr& failure) {
  // A cancelled call is its owner going away, and a probe cut off by the
  // core stopping ends with the core: nothing to report.
  if (isCancellation(failure) || isCoreUnavailableError(failure)) return;
  commonPrint().log(std::string(prefix) + compactError(failure), coreFailureLevel(failure));
}

}  // namespace routed_probe_detail

template <class K, class V>
RouteTracker& RoutedProbe<K, V>::tracker() {
  return this->ref().container().notifier(routeTrackerProvider);
}

template <class K, class V>
bool RoutedProbe<K, V>::visible() {
  return this->ref().read(appVisibleProvider);
}

template <class K, class V>
void RoutedProbe<K, V>::publish(Entries entries) {
  this->setValue(State{std::move(entries)});
}

// Takes the current route before listening for changes, so onRoute and launch have a route_ to
// work from at once. The state starts empty; entries appear as keys are watched or refreshed.
template <class K, class V>
auto RoutedProbe<K, V>::buildProbe() -> State {
  this->ref().onDispose([this] {
    // Timers belong to the scheduler, so they are cancelled here, or they would stay queued after
    // the notifier is disposed.
    if (settleTimer_) scheduler().cancelTimer(*settleTimer_);
    settleTimer_.reset();
    for (const auto& [key, timer] : cooling_) scheduler().cancelTimer(timer);
    cooling_.clear();
    listening_.clear();
  });
  Container& c = this->ref().container();
  route_ = c.read(routeTrackerProvider);
  listening_.push_back(c.listen(routeTrackerProvider,
                                this->taskScope().guard([this](const RouteState* previous, const RouteState& next) {
                                  onRoute(previous, next);
                                })));
  listening_.push_back(c.listen(appVisibleProvider, this->taskScope().guard([this](const bool*, const bool& shown) {
    if (!shown) return;
    // launch and verify return early while the window is hidden and leave their keys queued.
    // Becoming visible is what picks those keys up again.
    if (!pending_.empty()) schedule();
    if (!toVerify_.empty()) quorvex::detach(verify());
  })));
  return State{};
}

template <class K, class V>
void RoutedProbe<K, V>::watch(const K& key) {
  int& count = watchers_[key];
  // Only the first watcher of a key goes further; later ones just raise the count. The size test
  // then holds only for the first watched key overall, which keeps attach paired with the detach
  // in unwatch.
  if (count++ >= 1) return;
  if (watchers_.size() == 1) tracker().attach();
  // A fresh entry needs no probe, and a held one is already waiting for its route check.
  if (this->state().entryOf(key).phase != ProbePhase::fresh && !isHeld(key)) mark(key, false, false);
}

template <class K, class V>
void RoutedProbe<K, V>::unwatch(const K& key) {
  auto it = watchers_.find(key);
  if (it == watchers_.end()) return;
  if (it->second >= 2) {
    --it->second;
    return;
  }
  watchers_.erase(it);
  // An unforced mark has no purpose without a watcher, while a forced one came from refresh and
  // still runs. The cleanup is posted, so a key watched again before it runs is seen by forget and
  // keeps its entry.
  if (const ProbeMark* m = pending_.find(key); m && !m->forced) {
    pending_.remove(key);
    scheduler().post(this->taskScope().guard([this, key] { forget(key); }));
  }
  if (watchers_.empty()) tracker().detach();
}

template <class K, class V>
void RoutedProbe<K, V>::forget(const K& key) {
  // Removes only a probing entry that nothing will complete. A key that is watched, marked,
  // running or held still has something to settle it, and a fresh or failed entry stays as a
  // cached result.
  if (isWatched(key) || pending_.contains(key) || isRunning(key) || isHeld(key)) return;
  auto it = this->state().entries.find(key);
  if (it == this->state().entries.end() || it->second.phase != ProbePhase::probing) return;
  Entries entries = this->state().entries;
  entries.erase(key);
  publish(std::move(entries));
}

template <class K, class V>
void RoutedProbe<K, V>::refresh(const std::vector<K>& keys) {
  for (const auto& key : keys) mark(key, true, true);
}

template <class K, class V>
void RoutedProbe<K, V>::mark(const K& key, bool forced, bool keepValue) {
  // A key already being probed is not marked again, so refreshing it joins the current run.
  if (isRunning(key)) return;
  const ProbeMark* existing = pending_.find(key);
  ProbeMark m;
  // Marks for one key merge: forced and keepValue stick once set. Clearing settle lets a new
  // request go without waiting for the settle timer, and supersede survives so that an outdated
  // run can still be replaced.
  m.forced = forced || (existing && existing->forced);
  m.keepValue = keepValue || (existing && existing->keepValue);
  m.settle = false;
  m.supersede = existing && existing->supersede;
  pending_.set(key, m);
  schedule();
}

// Any number of marks in one loop turn lead to one launch.
template <class K, class V>
void RoutedProbe<K, V>::schedule() {
  if (launchScheduled_) return;
  launchScheduled_ = true;
  scheduler().post(this->taskScope().guard([this] { launch(); }));
}

template <class K, class V>
void RoutedProbe<K, V>::launch() {
  launchScheduled_ = false;
  // The marks wait for the route to go live and the window to show.
  if (!route_.live || !visible()) return;
  const RouteState route = route_;
  Entries entries = this->state().entries;
  OrderedMap<K, ProbeMark> kept;
  std::vector<K> launched;
  for (const auto& [key, m] : pending_) {
    // Skipping a key here drops its mark for good, because only the kept marks replace pending_
    // below.
    if (!m.forced && !isWatched(key)) continue;
    if (isRunning(key) && !m.supersede) continue;
    // The cool-down limits ordinary marks only. For example, an unforced mark for a key probed a
    // moment ago is kept, and the cool-down timer schedules another launch; a forced mark for the
    // same key goes out now.
    const bool blocked = !m.forced && !m.supersede && isCooling(key);
    if ((m.settle && settleTimer_) || blocked) {
      kept.set(key, m);
      continue;
    }
    launched.push_back(key);
    // The new probe replaces any answer waiting for confirmation, so a later check must not bring
    // the old one back.
    held_.erase(key);
    toVerifyRemove(key);
    Entry probing;
    probing.phase = ProbePhase::probing;
    if (m.keepValue) {
      if (auto it = entries.find(key); it != entries.end()) probing.value = it->second.value;
    }
    entries[key] = std::move(probing);
  }
  pending_ = std::move(kept);
  if (launched.empty()) return;
  publish(std::move(entries));
  // All keys of one launch share a run id, and they are registered before the first run starts,
  // because one run's answers may also settle other keys.
  const Int runId = ++runSeq_;
  for (const auto& key : launched) {
    running_[key] = runId;
    cool(key);
  }
  for (const auto& key : launched) quorvex::detach(run(key, route, runId));
}

template <class K, class V>
void RoutedProbe<K, V>::cool(const K& key) {
  if (auto it = cooling_.find(key); it != cooling_.end()) scheduler().cancelTimer(it->second);
  cooling_[key] = scheduler().startTimer(kProbeCoolDown, this->taskScope().guard([this, key] {
    // The key has to leave cooling_ before the launch, or its mark would be held back once more
    // with no timer left to release it.
    cooling_.erase(key);
    if (pending_.contains(key)) schedule();
  }));
}

template <class K, class V>
RouteStamp RoutedProbe<K, V>::stampOf(const Answer& answer, const RouteState& route) const {
  RouteStamp s;
  // What the answer reports wins over the route the probe started under. With a route at core
  // epoch 3 and version 5, an answer naming only version 7 is stamped epoch 3, version 7.
  s.coreEpoch = answer.coreEpoch.value_or(route.coreEpoch);
  s.routeVersion = answer.routeVersion.value_or(route.routeVersion);
  s.hostEpoch = route.hostEpoch;
  s.proxied = route.proxied;
  s.hits = answer.hits;
  return s;
}

template <class K, class V>
auto RoutedProbe<K, V>::settledEntry(const std::optional<V>& value, const RouteStamp& stamp) const -> Entry {
  Entry e;
  e.phase = usable(value) ? ProbePhase::fresh : ProbePhase::failed;
  e.value = value;  // also when it is not usable: its content may say why
  e.stamp = stamp;
  return e;
}

template <class K, class V>
Task<void> RoutedProbe<K, V>::run(K key, RouteState route, Int runId) {
  using routed_probe_detail::movedFrom;
  // The probe; a failure is an empty answer.
  Answers answers;
  std::exception_ptr failure;
  try {
    auto probing = probe(key, route);
    answers = co_await probing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) routed_probe_detail::logFailure("probe failed: ", failure);
  // Only the key's current run counts (the frame resumes only while the
  // notifier lives).
  auto mine = running_.find(key);
  // If run 4 was superseded by run 5, or the key was dropped, the late result of run 4 ends here
  // and changes nothing.
  if (mine == running_.end() || mine->second != runId) co_return;
  running_.erase(mine);
  // The route is read again after the wait, since it may have changed while the probe ran; the
  // parameter still describes the route at launch.
  const RouteState now = route_;
  Entries entries = this->state().entries;
  const auto own = answers.find(key);
  const Answer answer = own == answers.end() ? Answer{} : own->second;
  const RouteStamp stamp = stampOf(answer, route);
  if (now.synced && !movedFrom(stamp, now)) {
    // Accepted: shown under the current route version, else held until
    // the route is confirmed.
    retriedAt_.erase(key);
    Entry settledOne = settledEntry(answer.value, stamp);
    // A stamp at version 5 is shown at once if the route is still at 5. If the route is at 6, the
    // answer is held and the key keeps its probing entry until verify decides.
    if (stamp.routeVersion == now.routeVersion) {
      entries[key] = std::move(settledOne);
    } else {
      held_[key] = std::move(settledOne);
      toVerifyAdd(key);
    }
  } else {
    // Stale: retried once per route state.
    auto retried = retriedAt_.find(key);
    // The first stale answer under a route state records that state and probes again. A second one
    // under the same state ends as failed, which stops an endless loop; any change of the route
    // allows another retry.
    if (retried != retriedAt_.end() && retried->second == now) {
      if (isWatched(key)) {
        Entry failed;
        failed.phase = ProbePhase::failed;
        failed.stamp = stamp;
        entries[key] = std::move(failed);
      } else {
        entries.erase(key);
      }
    } else {
      retriedAt_[key] = now;
      invalidate(key, entries);
    }
  }
  // Answers for other keys are shown only under exactly this route.
  for (const auto& [other, extra] : answers) {
    if (other == key || !extra.value || !usable(extra.value)) continue;
    const RouteStamp s = stampOf(extra, route);
    if (!now.synced || movedFrom(s, now) || s.routeVersion != now.routeVersion) continue;
    // Removing the other key's run id makes its own probe's later result be ignored, so it cannot
    // overwrite this answer.
    running_.erase(other);
    pending_.remove(other);
    held_.erase(other);
    toVerifyRemove(other);
    Entry fresh;
    fresh.phase = ProbePhase::fresh;
    fresh.value = extra.value;
    fresh.stamp = s;
    entries[other] = std::move(fresh);
  }
  publish(std::move(entries));
  // The answer has seen a newer core or route than the tracker has reported, so the tracker is
  // asked to subscribe again.
  if (now.coreEpoch < stamp.coreEpoch || now.routeVersion < stamp.routeVersion) quorvex::detach(tracker().subscribe());
  if (!pending_.empty()) schedule();
  if (!held_.empty()) quorvex::detach(verify());
}

template <class K, class V>
void RoutedProbe<K, V>::onRoute(const RouteState* previous, const RouteState& next) {
  using routed_probe_detail::movedFrom;
  route_ = next;
  // The loop walks this copy while invalidate edits the other, and comparing the two at the end
  // avoids publishing when nothing changed.
  const Entries before = this->state().entries;
  Entries entries = before;
  const bool resumed = previous && previous->resumes != next.resumes;
  const bool changed = previous && (previous->coreEpoch != next.coreEpoch || previous->hostEpoch != next.hostEpoch ||
                                    previous->proxied != next.proxied);
  // Held answers of a route that moved beyond confirmation.
  std::vector<K> stale;
  // Keys are collected first because invalidate erases from held_, which must not happen while it
  // is being iterated.
  for (const auto& [key, entry] : held_) {
    if (entry.stamp && movedFrom(*entry.stamp, next)) stale.push_back(key);
  }
  for (const auto& key : stale) invalidate(key, entries);
  for (const auto& [key, entry] : before) {
    if (isRunning(key)) {
      // A running probe is replaced only when an epoch or the proxying changed. After a mere
      // version change it carries on, and run judges its answer by the stamp.
      if (changed) invalidate(key, entries);
    } else if (!entry.stamp) {
      continue;
    } else if (movedFrom(*entry.stamp, next)) {
      invalidate(key, entries);
    } else if (resumed && entry.phase == ProbePhase::failed && isWatched(key)) {
      // A resume gives watched keys that failed another try even though the route itself has not
      // moved.
      pending_.set(key, ProbeMark{});
    } else if (entry.stamp->routeVersion != next.routeVersion) {
      toVerifyAdd(key);
    }
  }
  if (changed && settleTimer_) settleWithin(kProbeReprobeSettle);
  if (!toVerify_.empty()) settleWithin(kProbeVerifySettle);
  if (entries != before) publish(std::move(entries));
  if (!pending_.empty()) schedule();
}

// Used when an answer can no longer be confirmed. A watched key shows as probing and waits for the
// route to settle; for an unwatched key, erasing its run id also makes a probe in flight end
// without effect.
template <class K, class V>
void RoutedProbe<K, V>::invalidate(const K& key, Entries& entries) {
  held_.erase(key);
  toVerifyRemove(key);
  if (isWatched(key)) {
    Entry probing;
    probing.phase = ProbePhase::probing;
    entries[key] = std::move(probing);
    pending_.set(key, ProbeMark{false, false, true, true});
    settleWithin(kProbeReprobeSettle);
  } else {
    running_.erase(key);
    entries.erase(key);
  }
}

// Called by verify for a key that is neither running nor held, so unlike invalidate it has no such
// state to clear, and it starts no settle timer.
template <class K, class V>
void RoutedProbe<K, V>::reprobe(const K& key, Entries& entries) {
  if (isWatched(key)) {
    Entry probing;
    probing.phase = ProbePhase::probing;
    entries[key] = std::move(probing);
    pending_.set(key, ProbeMark{});
  } else {
    entries.erase(key);
  }
}

// The settle timer is only ever shortened, never extended.
template <class K, class V>
void RoutedProbe<K, V>::settleWithin(Duration delay) {
  // The comparison uses the delay the timer was started with, not the time it has left.
  if (settleTimer_ && settleDelay_ <= delay) return;
  if (settleTimer_) scheduler().cancelTimer(*settleTimer_);
  settleDelay_ = delay;
  settleTimer_ = scheduler().startTimer(delay, this->taskScope().guard([this] { settled(); }));
}

template <class K, class V>
void RoutedProbe<K, V>::settled() {
  // Reset before anything else, because verify and launch both hold keys back for as long as
  // settleTimer_ is set.
  settleTimer_.reset();
  if (!toVerify_.empty()) quorvex::detach(verify());
  if (!pending_.empty()) schedule();
}

template <class K, class V>
Task<RouteCheck> RoutedProbe<K, V>::checkRoutes(Routes routes) {
  CheckRoutesParams params;
  params.routes = std::move(routes);
  return this->ref().read(coreHandlerProvider)->checkRoutes(params);
}

template <class K, class V>
Task<void> RoutedProbe<K, V>::verify() {
  using routed_probe_detail::movedFrom;
  // One check runs at a time; a call made meanwhile is remembered and repeated once this one
  // finishes.
  if (verifying_) {
    verifyAgain_ = true;
    co_return;
  }
  if (!route_.live || !visible()) co_return;
  // The batch, in the order the keys were added.
  std::vector<std::pair<K, RouteStamp>> batch;
  // A copy, because toVerifyRemove changes the list during the loop.
  const std::vector<K> candidates = toVerify_;
  for (const auto& key : candidates) {
    if (!isHeld(key) && settleTimer_) continue;  // waits for the route to settle
    toVerifyRemove(key);
    const Entry* entry = nullptr;
    if (auto h = held_.find(key); h != held_.end()) {
      entry = &h->second;
    } else if (auto s = this->state().entries.find(key); s != this->state().entries.end()) {
      entry = &s->second;
    }
    if (!entry || !entry->stamp) continue;
    // A running key is taken off the list but not checked, as its new answer will carry its own
    // stamp.
    if (!isRunning(key)) batch.emplace_back(key, *entry->stamp);
  }
  if (batch.empty()) co_return;
  // One "route.check" for the whole batch.
  verifying_ = true;
  verifyAgain_ = false;
  std::optional<RouteCheck> check;
  std::exception_ptr failure;
  try {
    Routes routes;
    for (const auto& [key, stamp] : batch) routes.push_back(stamp.hits);
    auto checking = checkRoutes(std::move(routes));
    check = co_await checking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // verifying_ must be cleared even if logging throws, or later calls would do nothing but set
    // verifyAgain_.
    try {
      routed_probe_detail::logFailure("route check failed: ", failure);
    } catch (...) {
      verifying_ = false;
      throw;
    }
  }
  verifying_ = false;
  const RouteState now = route_;
  const Entries before = this->state().entries;
  Entries entries = before;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const K& key = batch[i].first;
    const RouteStamp& stamp = batch[i].second;
    std::optional<Entry> entry;
    if (auto h = held_.find(key); h != held_.end()) {
      entry = h->second;
    } else if (auto s = entries.find(key); s != entries.end()) {
      entry = s->second;
    }
    // The entry may have been replaced while the check was under way. The verdict applies only to
    // the exact stamp that was sent.
    if (!entry || entry->stamp != stamp || isRunning(key)) continue;
    held_.erase(key);
    if (movedFrom(stamp, now)) {
      // The index i ties the verdict to the route sent at the same place, so batch and routes must
      // keep one order. A failed check leaves check empty, and the key is probed again.
      invalidate(key, entries);
    } else if (check && check->coreEpoch == stamp.coreEpoch && check->holds(i)) {
      // The route still holds: the answer stands, its stamp advanced.
      const Int version = std::max(stamp.routeVersion, check->routeVersion);
      Entry confirmed;
      confirmed.phase = entry->phase;
      confirmed.value = entry->value;
      confirmed.stamp = stamp;
      confirmed.stamp->routeVersion = version;
      entries[key] = std::move(confirmed);
      // Another check is queued only if this one advanced the stamp, which prevents endless
      // rechecking. With a stamp at 5, a check at 7 and the route at 6, the stamp becomes 7 and
      // the key is queued again.
      if (now.routeVersion != version && stamp.routeVersion < version) toVerifyAdd(key);
    } else {
      reprobe(key, entries);
    }
  }
  if (entries != before) publish(std::move(entries));
  if (check && (now.coreEpoch < check->coreEpoch || now.routeVersion < check->routeVersion)) {
    quorvex::detach(tracker().subscribe());
  }
  if (!pending_.empty()) schedule();
  if (verifyAgain_) {
    quorvex::detach(verify());
  } else if (!toVerify_.empty()) {
    settleWithin(kProbeVerifySettle);
  }
}

}  // namespace quorvex::state
