// Developer samples of the form pages and edit views (routes under
// "tools/debug/").
#pragma once

namespace quorvex::views {

// "tools/debug/forms" and "tools/debug/edit-views?kind=list|map".
void registerFormRoutes();

}  // namespace quorvex::views
