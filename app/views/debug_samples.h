// Developer samples of the shared views, reached only through the route
// facility (routes under "tools/debug/").
#pragma once

namespace quorvex::views {

// Registers the samples in the route table (idempotent).
void registerDebugRoutes();

}  // namespace quorvex::views
