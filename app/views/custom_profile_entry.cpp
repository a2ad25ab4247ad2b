/*
 * Builds the route text of the custom profile editor and opens the page it names, either pushed as
 * a page or inside a sheet with paged navigation of its own. Both ways first look the bare name up
 * in the route table and open nothing until it is registered. The page itself is made by
 * buildRoute() from the full route.
 */
#include "app/views/custom_profile_entry.h"

#include "app/common/task.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/views/route_table.h"

namespace quorvex::views {

std::string customProfileRoute(std::int64_t profileId, bool isNew) {
  // Appended step by step: GCC 12's -O2 takes the chained operator+ for an
  // out-of-bounds copy (-Warray-bounds) and the release check fails.
  std::string route(kCustomProfileRoute);
  route += "?id=";
  route += std::to_string(profileId);
  if (isNew) route += "&new=1";
  return route;
}

void openCustomProfile(QWidget* context, const AppServices& services, std::int64_t profileId, bool isNew) {
  if (!routeTable().find(kCustomProfileRoute)) return;
  // The page builder may run after this call has returned, so it captures copies, never the
  // caller's reference.
  const AppServices s = services;
  const std::string route = customProfileRoute(profileId, isNew);
  detach(ui::pushPage(context, [s, route]() -> QWidget* { return buildRoute(s, route); }));
}

bool showCustomProfileSheet(QWidget* context, const AppServices& services, std::int64_t profileId) {
  if (!routeTable().find(kCustomProfileRoute)) return false;
  const AppServices s = services;
  // A sheet never opens the editor as new, so its route carries the id alone.
  const std::string route = customProfileRoute(profileId, false);
  detach(ui::showSnapSheet(context, [s, route]() -> QWidget* {
    return new ui::NestedPagedSheet([s, route]() -> QWidget* { return buildRoute(s, route); });
  }));
  return true;
}

}  // namespace quorvex::views
