// Delay results and the bookkeeping of running delay tests: what the proxy
// screens show while and after tests run.
#pragma once

#include "app/common/compute.h"
#include "app/models/core_results.h"
#include "app/providers/state/cell.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvex::state {

// Published maps are never changed afterwards: a merge publishes a new one,
// so a watcher (or a worker) holding an earlier map reads a stable value.
using DelayData = std::shared_ptr<const DelayMap>;

class DelayDataSource : public Notifier<DelayData> {
 public:
  DelayData build() override { return std::make_shared<const DelayMap>(); }
  // Merges one batch in order (a later record wins); publishes once, and
  // only when some value changed.
  void setDelays(const std::vector<Delay>& delays);
};

enum class DelayTestPhase { queued, running };

// Delay-test key (delayTestKey) -> phase.
using DelayPhaseMap = std::shared_ptr<const std::map<std::string, DelayTestPhase>>;

struct DelayTestProgress {
  std::vector<std::string> acquired{};
  std::vector<std::string> started{};
  std::vector<std::string> finished{};
  std::vector<std::string> released{};
};

// Overlapping runs may hold the same key; it stays pending until every run
// that acquired it has finished or released it.
class PendingDelayTests : public Notifier<DelayPhaseMap> {
 public:
  DelayPhaseMap build() override;
  void apply(const DelayTestProgress& progress);
  // Forgets every pending test; notifies nobody when none was pending.
  void clear();

 private:
  static void decrement(std::map<std::string, int>& counts, const std::string& key);
  void publish();
  std::map<std::string, int> acquired_;
  std::map<std::string, int> started_;
  std::map<std::string, DelayTestPhase> phases_;
};

using GroupNameSet = std::shared_ptr<const std::set<std::string>>;

// Groups whose whole-group test runs; a second test of one is refused.
class DelayTestingGroups : public Notifier<GroupNameSet> {
 public:
  GroupNameSet build() override { return std::make_shared<const std::set<std::string>>(); }
  // False (and nothing changes) when the group is already under test.
  bool start(const std::string& group);
  void stop(const std::string& group);
};

// Counts finished test runs; the proxies view re-sorts when it moves.
class SortNum : public Notifier<Int> {
 public:
  Int build() override { return 0; }
  // Returns the count before the call.
  Int add();
};

extern const NotifierProvider<PendingDelayTests> pendingDelayTestsProvider;
extern const NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider;

}  // namespace quorvex::state
