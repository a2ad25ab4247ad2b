// The short texts and colours of an address's quality wherever it is shown
// (the dashboard's chips, the quality sheet, the IP text).
#pragma once

#include "app/models/enums.h"
#include "app/models/ip_info.h"
#include "app/ui_toolkit/color_scheme.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvex {
class AppLocalizations;
}

namespace quorvex::views {

QString ipTypeLabel(IpType type, const AppLocalizations& texts);
QString ipQualityLevelLabel(IpQualityLevel level, const AppLocalizations& texts);
// The success colour for good, the error colour for risky, none for normal.
std::optional<ui::Color> ipQualityLevelColor(IpQualityLevel level, const ui::ColorScheme& scheme);
QString ipQualitySourceStatusLabel(IpQualitySourceStatus status, const AppLocalizations& texts);
// The labels of the set flags: Tor, abuse history, VPN, proxy.
std::vector<QString> ipFlagLabels(const IpQuality& quality, const AppLocalizations& texts);

}  // namespace quorvex::views
