/*
 * Forwards calls in the views namespace to the settings pages, so callers need only the one header
 * and none of the pages' own.
 */
#include "app/views/settings_pages.h"

#include "app/pages/settings/added_rules_page.h"
#include "app/pages/settings/dns_view.h"
#include "app/pages/settings/ntp_view.h"
#include "app/pages/settings/sniffer_view.h"
#include "app/pages/settings/tun_view.h"

namespace quorvex::views {

// Takes profileDnsView, not dnsView: the latter is built from the services alone and serves the
// app-level DNS route.
QWidget* profileDnsPage(const AppServices& services, std::int64_t profileId) {
  return pages::profileDnsView(services, profileId);
}
QWidget* profileNtpPage(const AppServices& services, std::int64_t profileId) {
  return pages::ntpView(services, profileId);
}
QWidget* profileSnifferPage(const AppServices& services, std::int64_t profileId) {
  return pages::snifferView(services, profileId);
}
QWidget* profileTunPage(const AppServices& services, std::int64_t profileId) {
  return pages::tunView(services, profileId);
}
QWidget* globalAddedRulesPage(const AppServices& services) { return pages::addedRulesView(services); }

}  // namespace quorvex::views
