// The routed probe: a keyed set of network checks whose answers
// depend on the route the proxy core takes. Each answer is stamped with the
// route it was taken under, kept while that route holds, confirmed with one
// batched "route.check" when the route may have moved, and probed again only
// when needed. An application supplies the probe of one key and which
// values count as usable (ServiceStatus, OutboundIpProbe).
//
// Timing, all on the Scheduler: marks made in one loop turn give one launch;
// a key is re-probed automatically at most once per 5 s cool-down; route
// invalidations wait for a 300 ms settle, verifications for 1500 ms; the
// settle timer is shared and only ever shortened.
//
// The members are defined in routed_probe_impl.h, which each application
// includes once to instantiate its probe.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/models/core_params.h"
#include "app/models/group_results.h"
#include "app/models/ordered.h"
#include "app/providers/state/cell.h"
#include "app/providers/state/route_tracker.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace quorvex::state {

enum class ProbePhase { empty, probing, failed, fresh };

// The route under which an answer was taken.
struct RouteStamp {
  Int coreEpoch = 0;
  Int routeVersion = 0;
  // Of the route state under which the probe was launched.
  Int hostEpoch = 0;
  bool proxied = false;
  // The route decisions the core recorded while answering.
  std::vector<RouteHit> hits;
  bool operator==(const RouteStamp&) const = default;
};

template <class V>
struct ProbeEntry {
  ProbePhase phase = ProbePhase::empty;
  std::optional<V> value;
  std::optional<RouteStamp> stamp;
  bool operator==(const ProbeEntry&) const = default;
};

// What one probe call answers for one key; all absent is the empty answer.
template <class V>
struct ProbeAnswer {
  std::optional<V> value;
  std::optional<Int> coreEpoch;
  std::optional<Int> routeVersion;
  std::vector<RouteHit> hits;
};

template <class K, class V>
struct RoutedProbeState {
  std::map<K, ProbeEntry<V>> entries;
  bool operator==(const RoutedProbeState&) const = default;

  // The key's entry, or an `empty` one.
  ProbeEntry<V> entryOf(const K& key) const {
    auto it = entries.find(key);
    return it == entries.end() ? ProbeEntry<V>{} : it->second;
  }
  bool isLoading(const K& key) const { return entryOf(key).phase == ProbePhase::probing; }
};

// Why a key waits for a launch.
struct ProbeMark {
  // Asked for by the user: needs no watcher, skips the cool-down, survives
  // the last unwatch.
  bool forced = false;
  // The launch shows the previous value while probing.
  bool keepValue = false;
  // Waits while the settle timer is armed.
  bool settle = false;
  // Launched even while the previous probe runs (the new run wins); skips
  // the cool-down.
  bool supersede = false;
  bool operator==(const ProbeMark&) const = default;
};

inline constexpr Duration kProbeReprobeSettle{300};
inline constexpr Duration kProbeVerifySettle{1500};
inline constexpr Duration kProbeCoolDown{5000};

template <class K, class V>
class RoutedProbe : public Notifier<RoutedProbeState<K, V>> {
 public:
  using State = RoutedProbeState<K, V>;
  using Entry = ProbeEntry<V>;
  using Answer = ProbeAnswer<V>;
  using Answers = std::map<K, Answer>;
  using Entries = std::map<K, Entry>;

  State build() override { return buildProbe(); }
  State buildProbe();

  // One more user of the key; the first watched key attaches the tracker.
  void watch(const K& key);
  // One user less; the last watched key detaches the tracker.
  void unwatch(const K& key);
  // A user-asked re-check of each key, keeping the shown values.
  void refresh(const std::vector<K>& keys);
  // "route.check" for the hit lists, one per route.
  Task<RouteCheck> checkRoutes(Routes routes);

  // For tests and diagnostics.
  bool isWatched(const K& key) const { return watchers_.count(key) != 0; }
  bool isRunning(const K& key) const { return running_.count(key) != 0; }
  bool isHeld(const K& key) const { return held_.count(key) != 0; }
  bool isCooling(const K& key) const { return cooling_.count(key) != 0; }
  const ProbeMark* pendingMark(const K& key) const { return pending_.find(key); }
  std::optional<Duration> settleDelay() const {
    return settleTimer_ ? std::optional<Duration>(settleDelay_) : std::nullopt;
  }
  Int runSeq() const { return runSeq_; }

 protected:
  // The application's probe of one key under the launch route. It may
  // answer for other keys too, or for none; it may fail.
  virtual Task<Answers> probe(K key, RouteState route) = 0;
  virtual bool usable(const std::optional<V>& value) const = 0;

 private:
  RouteTracker& tracker();
  bool visible();
  void publish(Entries entries);
  void mark(const K& key, bool forced, bool keepValue);
  void schedule();
  void launch();
  void cool(const K& key);
  Task<void> run(K key, RouteState route, Int runId);
  void onRoute(const RouteState* previous, const RouteState& next);
  void invalidate(const K& key, Entries& entries);
  void reprobe(const K& key, Entries& entries);
  void settleWithin(Duration delay);
  void settled();
  Task<void> verify();
  void forget(const K& key);
  RouteStamp stampOf(const Answer& answer, const RouteState& route) const;
  Entry settledEntry(const std::optional<V>& value, const RouteStamp& stamp) const;

  bool toVerifyHas(const K& key) const { return std::find(toVerify_.begin(), toVerify_.end(), key) != toVerify_.end(); }
  void toVerifyAdd(const K& key) {
    if (!toVerifyHas(key)) toVerify_.push_back(key);
  }
  void toVerifyRemove(const K& key) {
    toVerify_.erase(std::remove(toVerify_.begin(), toVerify_.end(), key), toVerify_.end());
  }

  std::map<K, int> watchers_;
  OrderedMap<K, ProbeMark> pending_;
  std::map<K, Int> running_;
  Int runSeq_ = 0;
  // The route state under which a stale answer of the key was last re-probed.
  std::map<K, RouteState> retriedAt_;
  // Keys whose route must be confirmed with the core, in insertion order.
  std::vector<K> toVerify_;
  // Answers held back until their route is confirmed.
  std::map<K, Entry> held_;
  std::map<K, Scheduler::TimerId> cooling_;
  bool launchScheduled_ = false;
  bool verifying_ = false;
  bool verifyAgain_ = false;
  std::optional<Scheduler::TimerId> settleTimer_;
  Duration settleDelay_{0};
  RouteState route_;
  std::vector<Subscription> listening_;
};

}  // namespace quorvex::state
