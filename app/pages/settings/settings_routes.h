// The settings screens' routes: "tools/advanced/dns" (the app-level DNS
// page) and "profiles/<id>/dns" (one profile's DNS overrides).
#pragma once

namespace quorvex::pages {

void registerSettingsRoutes();

}  // namespace quorvex::pages
