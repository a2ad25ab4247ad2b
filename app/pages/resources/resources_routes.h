// The routes of the downloaded resources: "resources", the library pages
// "tools/advanced/rule-providers" and "tools/advanced/scripts", and
// "tools/debug/external-providers" (the external resources section on a
// page of its own). Also installs the editor pages the external resources
// section opens.
#pragma once

class QWidget;

namespace quorvex::views {
struct AppServices;
}

namespace quorvex::pages {

QWidget* externalProvidersPage(const views::AppServices& services);
void registerResourcesRoutes();

}  // namespace quorvex::pages
