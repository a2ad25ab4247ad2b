// CoreQueriesAction: what screens ask of the running core outside its
// lifecycle, through the container they see (a scope may hold a core of
// its own): the connections and their closing, the DNS cache, MITM
// exchanges and bodies, rule-set dumps, memory and its collection, and the
// check of filter patterns. Screens reach it through its cell
// (state::coreQueriesActionProvider); it is a small value, so a coroutine
// may keep a copy. Each call hands back the core's own task, so the action
// may go before it ends.
#pragma once

#include "app/common/task.h"
#include "app/models/core_results.h"
#include "app/models/json.h"
#include "app/providers/state/cell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;

class CoreQueriesAction {
 public:
  explicit CoreQueriesAction(state::Container& cells) : cells_(&cells) {}

  // Whether there is a core to ask; every call below fails without one.
  bool available() const;

  Task<void> clearDnsCache() const;
  Task<std::shared_ptr<const std::vector<TrackerInfo>>> connections() const;
  Task<Int> connectionCount() const;
  Task<void> closeConnections() const;
  Task<void> closeConnection(const std::string& id) const;
  Task<std::optional<Json>> mitmExchange(Int id) const;
  Task<std::optional<Json>> mitmBody(Int id, bool response) const;
  Task<std::string> dumpRuleSet(const std::string& path) const;
  Task<CoreMemoryStats> memoryStats() const;
  Task<void> forceGc() const;
  // Pattern index -> why the core refuses it.
  Task<std::map<Int, std::string>> validateFilters(const std::vector<std::string>& patterns) const;

 private:
  // Throws StateError without one.
  CoreHandlerInterface& core() const;

  state::Container* cells_;
};

}  // namespace quorvex
