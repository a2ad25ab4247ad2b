#include "app/pages/records/live_rows_plan.h"

#include <algorithm>

namespace quorvex::pages {

std::shared_ptr<const LiveRowsPlan> LiveRowsPlanner::plan(std::shared_ptr<const std::vector<TrackerInfoPtr>> records) {
  auto out = std::make_shared<LiveRowsPlan>();
  if (!records) records = std::make_shared<const std::vector<TrackerInfoPtr>>();
  const std::uint64_t sequence = ++sequence_;
  out->sequence = sequence;
  const std::size_t n = records->size();
  out->handles.reserve(n);
  out->lastIndex.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& id = (*records)[i]->id;
    auto [at, added] = known_.try_emplace(id);
    Known& k = at->second;
    if (added) {
      if (free_.empty()) {
        k.handle = nextHandle_++;
      } else {
        k.handle = free_.back();
        free_.pop_back();
      }
      out->opened.emplace_back(k.handle, id);
      out->lastIndex.push_back(LiveRowsPlan::kNew);
    } else {
      // Given twice in this reading: its first place is the one that moved.
      out->lastIndex.push_back(k.sequence + 1 == sequence ? k.row : LiveRowsPlan::kNew);
    }
    if (k.sequence != sequence) k.row = i;
    k.sequence = sequence;
    out->handles.push_back(k.handle);
  }
  std::vector<std::uint32_t> closed;
  std::erase_if(known_, [&](const auto& entry) {
    if (entry.second.sequence == sequence) return false;
    closed.push_back(entry.second.handle);
    return true;
  });
  out->sameOrder = sequence > 1 && out->opened.empty() && closed.empty() && n == lastCount_;
  for (std::size_t i = 0; out->sameOrder && i < n; ++i) out->sameOrder = out->lastIndex[i] == i;
  lastCount_ = n;
  out->rowOfHandle.assign(nextHandle_, LiveRowsPlan::kNoRow);
  for (std::size_t i = 0; i < n; ++i) out->rowOfHandle[out->handles[i]] = static_cast<std::uint32_t>(i);
  // Free for the next plan's new connections, not this one's.
  free_.insert(free_.end(), closed.begin(), closed.end());
  out->closed = std::move(closed);
  out->records = std::move(records);
  return out;
}

}  // namespace quorvex::pages
