// The settings screens' routes: "tools/advanced/dns" (the app-level DNS
// page), "tools/general" and "tools/general/ports" (the general settings and
// the port form), and "profiles/<id>/dns", "/tun", "/sniffer", "/ntp" (one
// profile's overrides).
#pragma once

namespace quorvex::pages {

void registerSettingsRoutes();

}  // namespace quorvex::pages
