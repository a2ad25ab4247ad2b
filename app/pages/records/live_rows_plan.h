// The live feed's rows as the worker that ranks a reading prepares them:
// each connection's small integer handle (kept while it stays open), its
// place in the last plan, and the connections that opened and closed. The
// loop then walks integers only, and touches the records and ids of the
// connections that changed.
#pragma once

#include "app/features/records/tracker_info_model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex::pages {

struct LiveRowsPlan {
  static constexpr std::size_t kNew = static_cast<std::size_t>(-1);
  static constexpr std::uint32_t kNoRow = static_cast<std::uint32_t>(-1);
  // The ranked rows this plan is for.
  std::shared_ptr<const std::vector<TrackerInfoPtr>> records;
  // Per row: its connection's handle, and its place in the last plan's
  // rows (kNew: not there).
  std::vector<std::uint32_t> handles;
  std::vector<std::size_t> lastIndex;
  // Per handle: the row it is at (kNoRow: none; a connection given twice:
  // its last row).
  std::vector<std::uint32_t> rowOfHandle;
  // The handles that are new here, with their connections' ids, and those
  // of the last plan that are gone (not reused before the next plan).
  std::vector<std::pair<std::uint32_t, std::string>> opened;
  std::vector<std::uint32_t> closed;
  // The last plan's connections, each once, in the same order: the rows'
  // keys stand as they were.
  bool sameOrder = false;
  // Counts the plans of one planner from 1.
  std::uint64_t sequence = 0;
};

// Makes a plan per ranked reading, in order; one plan at a time (the
// ranking's job, or the loop while none runs).
class LiveRowsPlanner {
 public:
  std::shared_ptr<const LiveRowsPlan> plan(std::shared_ptr<const std::vector<TrackerInfoPtr>> records);

 private:
  struct Known {
    std::uint32_t handle = 0;
    std::size_t row = 0;
    std::uint64_t sequence = 0;
  };
  std::unordered_map<std::string, Known> known_;
  std::vector<std::uint32_t> free_;
  std::uint32_t nextHandle_ = 0;
  std::uint64_t sequence_ = 0;
  std::size_t lastCount_ = 0;
};

}  // namespace quorvex::pages
