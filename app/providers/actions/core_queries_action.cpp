/*
 * Passes what a screen asks on to the core handler, which is looked up in the container anew on
 * each call and not kept between calls. None of these methods is a coroutine: without a handler
 * the StateError leaves the call itself, before there is a task to await, so a caller's try block
 * must enclose the call as well as the co_await.
 */
#include "app/providers/actions/core_queries_action.h"

#include "app/common/app_exception.h"
#include "app/core/core_handler.h"
#include "app/providers/state/runtime_cells.h"

namespace quorvex {

bool CoreQueriesAction::available() const { return cells_->read(state::coreHandlerProvider) != nullptr; }

// The reference is meant for the one call that follows. An earlier true from available() does not
// replace the check here, since the cell is read again.
CoreHandlerInterface& CoreQueriesAction::core() const {
  CoreHandlerInterface* core = cells_->read(state::coreHandlerProvider);
  if (!core) throw StateError("The core is not running");
  return *core;
}

Task<void> CoreQueriesAction::clearDnsCache() const { return core().clearDnsCache(); }

Task<std::shared_ptr<const std::vector<TrackerInfo>>> CoreQueriesAction::connections() const {
  return core().getConnectionList();
}

Task<Int> CoreQueriesAction::connectionCount() const { return core().getConnectionCount(); }

Task<void> CoreQueriesAction::closeConnections() const { return core().closeConnections(); }

Task<void> CoreQueriesAction::closeConnection(const std::string& id) const { return core().closeConnection(id); }

Task<std::optional<Json>> CoreQueriesAction::mitmExchange(Int id) const { return core().getMitmExchange(id); }

Task<std::optional<Json>> CoreQueriesAction::mitmBody(Int id, bool response) const {
  return core().getMitmBody(id, response);
}

Task<std::string> CoreQueriesAction::dumpRuleSet(const std::string& path) const { return core().dumpRuleSet(path); }

Task<CoreMemoryStats> CoreQueriesAction::memoryStats() const { return core().getMemoryStats(); }

Task<void> CoreQueriesAction::forceGc() const { return core().forceGc(); }

Task<std::map<Int, std::string>> CoreQueriesAction::validateFilters(const std::vector<std::string>& patterns) const {
  return core().validateFilters(patterns);
}

}  // namespace quorvex
