// The user's words for the app's values: display labels of the enumerations
// the screens show, and the one sentence a banner or dialog gives for a
// failure. All read the localisation loaded last.
#pragma once

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/models/enums.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

namespace quorvex {

QString label(PageLabel value);
QString label(Mode value);
QString label(HotAction value);
QString label(ColorStyle value);
QString label(RestoreStrategy value);
QString label(DnsQueryInitiator value);
QString label(ProxyCardType value);
QString label(ProxiesType value);
// The seven supported locales by name; any other one as its text form.
QString label(const l10n::Locale& locale);

// "Timeout" for -1, else "Failed".
QString delayFailureText(std::int64_t delay, const AppLocalizations& texts);

}  // namespace quorvex
