#include "app/providers/actions/updating_action.h"

#include "app/common/common_print.h"

#include <vector>

namespace quorvex {

UpdatingAction::UpdatingAction(state::Container& container) : container_(container) {
  marks_ = container_.listen(state::updatingKeysProvider, tasks_.guard([this](const state::KeySet*, const state::KeySet& next) {
    follow(next);
  }));
  follow(container_.read(state::updatingKeysProvider));
}

UpdatingAction::~UpdatingAction() {
  marks_.reset();
  cancelSweep();
}

void UpdatingAction::follow(const state::KeySet& keys) {
  for (auto it = ages_.begin(); it != ages_.end();) {
    if (!keys || !keys->count(it->first)) it = ages_.erase(it);
    else ++it;
  }
  if (!keys || keys->empty()) {
    cancelSweep();
    return;
  }
  if (!timer_) arm();
}

void UpdatingAction::arm() {
  timer_ = scheduler().startTimer(kUpdatingSweepPeriod, tasks_.guard([this] {
    timer_.reset();
    sweep();
    const state::KeySet keys = container_.read(state::updatingKeysProvider);
    if (!timer_ && keys && !keys->empty()) arm();
  }));
}

void UpdatingAction::cancelSweep() {
  if (timer_) scheduler().cancelTimer(*timer_);
  timer_.reset();
}

void UpdatingAction::sweep() {
  state::UpdatingKeys& marks = container_.notifier(state::updatingKeysProvider);
  const state::KeySet keys = marks.state();
  if (!keys) return;
  std::vector<std::string> stale;
  for (const std::string& key : *keys) {
    // Local work always ends its own mark; only the core's reports can get lost.
    if (marks.scopeOf(key) != UpdatingScope::core) continue;
    Duration& age = ages_[key];
    age += kUpdatingSweepPeriod;
    if (age >= kUpdatingStaleAge) stale.push_back(key);
  }
  if (stale.empty()) return;
  std::string joined;
  for (const auto& k : stale) joined += (joined.empty() ? "" : ", ") + k;
  commonPrint().log("discard stale updating state: " + joined, LogLevel::warning);
  marks.stopKeys(stale);
}

}  // namespace quorvex
