// The "HTTP requests" tab of a connection's detail sheet belongs to the
// MITM screens, which install its builder here when they register their
// routes; the connection detail only asks for it.
#pragma once

#include "app/models/core_results.h"
#include "app/providers/state/cell.h"

#include <functional>

class QWidget;

namespace quorvex::views {

using HttpRequestsTab = std::function<QWidget*(const TrackerInfo& info, state::Container& cells)>;
// Empty until installed.
HttpRequestsTab& httpRequestsTab();

}  // namespace quorvex::views
