/*
 * Turns the quality enums and flags of an address into localized texts and theme colours. The
 * functions keep no state, so the sheet and the address text can call them on each build.
 */
#include "app/views/ip_quality_labels.h"

#include "app/l10n/app_localizations.h"

namespace quorvex::views {

QString ipTypeLabel(IpType type, const AppLocalizations& t) {
  switch (type) {
    case IpType::residential: return t.ipTypeResidential();
    case IpType::mobile: return t.ipTypeMobile();
    case IpType::business: return t.ipTypeBusiness();
    case IpType::hosting: return t.ipTypeHosting();
  }
  // Reached only by a value that none of the cases names; it gives a null QString.
  return {};
}

QString ipQualityLevelLabel(IpQualityLevel level, const AppLocalizations& t) {
  switch (level) {
    case IpQualityLevel::good: return t.ipQualityGood();
    case IpQualityLevel::normal: return t.ipQualityNormal();
    case IpQualityLevel::risky: return t.ipQualityRisky();
  }
  return {};
}

std::optional<ui::Color> ipQualityLevelColor(IpQualityLevel level, const ui::ColorScheme& scheme) {
  switch (level) {
    case IpQualityLevel::good: return scheme.success();
    // No colour tells the caller to leave the text's own colour in place.
    case IpQualityLevel::normal: return std::nullopt;
    case IpQualityLevel::risky: return scheme.error;
  }
  return std::nullopt;
}

QString ipQualitySourceStatusLabel(IpQualitySourceStatus status, const AppLocalizations& t) {
  switch (status) {
    case IpQualitySourceStatus::noType: return t.ipSourceNoType();
    case IpQualitySourceStatus::timeout: return t.timeout();
    case IpQualitySourceStatus::rateLimited: return t.ipSourceRateLimited();
    case IpQualitySourceStatus::failed: return t.serviceFailed();
    case IpQualitySourceStatus::ipMismatch: return t.ipSourceIpMismatch();
  }
  return {};
}

std::vector<QString> ipFlagLabels(const IpQuality& q, const AppLocalizations& t) {
  std::vector<QString> out;
  // The checks set the order of the chips: an address with isProxy and isTor gives two labels, Tor
  // first, and one without flags gives an empty list.
  if (q.isTor) out.push_back(t.ipFlagTor());
  if (q.isAbuser) out.push_back(t.ipFlagAbuser());
  if (q.isVpn) out.push_back(t.ipFlagVpn());
  if (q.isProxy) out.push_back(t.ipFlagProxy());
  return out;
}

}  // namespace quorvex::views
