/*
 * Fills the route table with the settings screens, tying each name to a builder that makes its
 * page on demand. The tools builders written here ignore their route arguments; the rules route
 * passes its own builder instead. The profiles entry is different: it wraps the builder already
 * registered, answers four override pages itself and leaves the rest to that builder.
 */
#include "app/pages/settings/settings_routes.h"

#include "app/pages/settings/added_rules_page.h"
#include "app/pages/settings/dns_view.h"
#include "app/pages/settings/general_view.h"
#include "app/pages/settings/ntp_view.h"
#include "app/pages/settings/port_form.h"
#include "app/pages/settings/sniffer_view.h"
#include "app/pages/settings/tun_view.h"
#include "app/pages/settings/filters_page.h"
#include "app/pages/settings/network_page.h"
#include "app/pages/settings/on_demand_page.h"
#include "app/pages/settings/user_agents_page.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

namespace quorvex::pages {

void registerSettingsRoutes() {
  views::routeTable().add({"tools/advanced/dns", [](const views::AppServices& services, const views::RouteArgs&) {
                             return dnsView(services);
                           }});
  views::routeTable().add({"tools/advanced/rules", addedRulesRoute});
  views::routeTable().add({"tools/general", [](const views::AppServices& services, const views::RouteArgs&) {
                             return generalView(services);
                           }});
  views::routeTable().add({"tools/general/ports", [](const views::AppServices& services, const views::RouteArgs&) {
                             return static_cast<QWidget*>(new PortForm(services));
                           }});
  views::routeTable().add({"tools/advanced/network", [](const views::AppServices& services, const views::RouteArgs&) {
                             return networkView(services);
                           }});
  views::routeTable().add({"tools/advanced/filters", [](const views::AppServices& services, const views::RouteArgs&) {
                             return filtersView(services);
                           }});
  views::routeTable().add({"tools/general/on-demand", [](const views::AppServices& services, const views::RouteArgs&) {
                             return onDemandView(services);
                           }});
  views::routeTable().add({"tools/general/user-agents", [](const views::AppServices& services, const views::RouteArgs&) {
                             return userAgentsView(services);
                           }});
  // A profile's pages hang under the profiles destination, which keeps its
  // own page for the bare name.
  views::RouteEntry profiles;
  // Copied, not pointed to, so the fields set below leave the registered entry as it is until
  // add(). An entry registered only after this call is not wrapped.
  if (const views::RouteEntry* existing = views::routeTable().find("profiles")) profiles = *existing;
  profiles.name = "profiles";
  profiles.takesSubPages = true;
  // base takes the old builder before the assignment replaces it; a builder that captured the
  // entry itself would end up calling itself.
  profiles.builder = [base = profiles.builder](const views::AppServices& services,
                                               const views::RouteArgs& args) -> QWidget* {
    // "profiles/7/dns" comes as the sub-pages "7" and "dns". With the size asked first, "profiles"
    // alone never reads a missing element.
    if (args.subPages.size() == 2 && args.subPages[1] == "dns") {
      return profileDnsView(services, views::routeProfileId(services, args.subPages[0]));
    }
    if (args.subPages.size() == 2 && (args.subPages[1] == "tun" || args.subPages[1] == "sniffer" ||
                                      args.subPages[1] == "ntp")) {
      // The id is looked up only once the page name has matched, so other two-part paths reach
      // base without it.
      const Int id = views::routeProfileId(services, args.subPages[0]);
      if (args.subPages[1] == "tun") return tunView(services, id);
      if (args.subPages[1] == "sniffer") return snifferView(services, id);
      return ntpView(services, id);
    }
    // The profiles family answers its own pages and sub-pages.
    if (!base) throw views::RouteError("no such profile page");
    // "profiles/7" and longer or unknown paths end here.
    return base(services, args);
  };
  views::routeTable().add(std::move(profiles));
}

}  // namespace quorvex::pages
