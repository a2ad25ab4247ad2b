// The settings pages another family opens: a profile's DNS, NTP, sniffer
// and TUN overrides and the global added rules. They are declared here so
// that the profiles pages reach them without including the settings family;
// the settings family builds them (app/pages/settings/settings_pages.cpp).
#pragma once

#include "app/views/app_services.h"

#include <cstdint>

class QWidget;

namespace quorvex::views {

QWidget* profileDnsPage(const AppServices& services, std::int64_t profileId);
QWidget* profileNtpPage(const AppServices& services, std::int64_t profileId);
QWidget* profileSnifferPage(const AppServices& services, std::int64_t profileId);
QWidget* profileTunPage(const AppServices& services, std::int64_t profileId);
QWidget* globalAddedRulesPage(const AppServices& services);

}  // namespace quorvex::views
