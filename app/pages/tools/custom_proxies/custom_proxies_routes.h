// "tools/advanced/proxies" (the list), "tools/advanced/proxies/new" and
// "tools/advanced/proxies/<id>" (the list with the editor's sheet over it).
#pragma once

namespace quorvex::pages {

void registerCustomProxiesRoutes();

}  // namespace quorvex::pages
