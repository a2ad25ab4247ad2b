/*
 * Publishes delay results, the phase of each pending test and the groups under test as shared
 * values that are replaced, not edited. Each change is made on a copy or on private counts, and a
 * new value is published only if something differs. PendingDelayTests derives its phases from two
 * counts per key, so overlapping runs do not cancel each other.
 */
#include "app/providers/state/delay_cells.h"

#include <utility>

namespace quorvex::state {

const NotifierProvider<PendingDelayTests> pendingDelayTestsProvider("pendingDelayTestsProvider");
const NotifierProvider<DelayTestingGroups> delayTestingGroupsProvider("delayTestingGroupsProvider");

void DelayDataSource::setDelays(const std::vector<Delay>& delays) {
  // Copied on the first real change only, so a batch of known values costs
  // no copy and publishes nothing.
  std::shared_ptr<DelayMap> next;
  static const DelayMap empty;
  const DelayMap* current = state() ? state().get() : &empty;
  for (const Delay& d : delays) {
    // Compares with the batch as merged so far, not with the published map. With 50 stored, a
    // batch of 80 then 50 ends at 50; against the published map the second record would be skipped
    // and 80 would stay.
    const DelayMap& map = next ? *next : *current;
    // An absent entry counts as none: a failed test of an untested proxy adds nothing.
    std::optional<Int> known;
    if (auto url = map.find(d.url); url != map.end()) {
      if (auto name = url->second.find(d.name); name != url->second.end()) known = name->second;
    }
    if (known == d.value) continue;
    if (!next) next = std::make_shared<DelayMap>(*current);
    (*next)[d.url][d.name] = d.value;
  }
  if (next) setValue(std::move(next));
}

DelayPhaseMap PendingDelayTests::build() {
  acquired_.clear();
  started_.clear();
  phases_.clear();
  return std::make_shared<const std::map<std::string, DelayTestPhase>>();
}

// An entry is erased instead of reaching zero, because apply() reads the mere presence of a key as
// "held by some run". Unknown keys are ignored, so a count never goes negative.
void PendingDelayTests::decrement(std::map<std::string, int>& counts, const std::string& key) {
  auto it = counts.find(key);
  if (it == counts.end()) return;
  if (it->second <= 1) {
    counts.erase(it);
  } else {
    --it->second;
  }
}

// The four lists are applied in a fixed order, acquired first, so one progress may both acquire
// and start a key.
void PendingDelayTests::apply(const DelayTestProgress& progress) {
  std::vector<std::string> touched;
  std::set<std::string> seen;
  auto touch = [&](const std::string& key) {
    if (seen.insert(key).second) touched.push_back(key);
  };
  for (const auto& key : progress.acquired) {
    ++acquired_[key];
    touch(key);
  }
  for (const auto& key : progress.started) {
    // A start that no run holds is ignored.
    if (!acquired_.count(key)) continue;
    ++started_[key];
    touch(key);
  }
  // With two runs holding a key and one started, the key is running. When that one finishes, the
  // counts are 1 and 0 and it returns to queued; releasing the other removes it.
  for (const auto& key : progress.finished) {
    decrement(started_, key);
    decrement(acquired_, key);
    touch(key);
  }
  for (const auto& key : progress.released) {
    decrement(acquired_, key);
    touch(key);
  }
  bool changed = false;
  for (const auto& key : touched) {
    std::optional<DelayTestPhase> phase;
    if (acquired_.count(key)) phase = started_.count(key) ? DelayTestPhase::running : DelayTestPhase::queued;
    auto published = phases_.find(key);
    std::optional<DelayTestPhase> before;
    if (published != phases_.end()) before = published->second;
    // Only the net result counts: a key acquired and finished within one progress publishes
    // nothing.
    if (phase == before) continue;
    if (phase) {
      phases_[key] = *phase;
    } else {
      // The iterator is valid here: phase is empty and differs from before, so the key was found.
      phases_.erase(published);
    }
    changed = true;
  }
  if (changed) publish();
}

void PendingDelayTests::clear() {
  // No phase exists without an acquired count, so an empty acquired_ means there is nothing
  // published to withdraw.
  if (acquired_.empty()) return;
  acquired_.clear();
  started_.clear();
  phases_.clear();
  publish();
}

void PendingDelayTests::publish() { setValue(std::make_shared<const std::map<std::string, DelayTestPhase>>(phases_)); }

bool DelayTestingGroups::start(const std::string& group) {
  if (state()->count(group)) return false;
  // The published set is shared with watchers, so the name is added to a copy.
  auto next = std::make_shared<std::set<std::string>>(*state());
  next->insert(group);
  setValue(std::move(next));
  return true;
}

void DelayTestingGroups::stop(const std::string& group) {
  if (!state()->count(group)) return;
  auto next = std::make_shared<std::set<std::string>>(*state());
  next->erase(group);
  setValue(std::move(next));
}

Int SortNum::add() {
  const Int before = state();
  setValue(before + 1);
  return before;
}

}  // namespace quorvex::state
