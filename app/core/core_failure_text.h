// The user's sentence for a failure of the core itself (not running, its
// start, stop or session failed, a port it could not listen on): the
// exception's own text is a debug form for the log, in English, never for a
// banner.
#pragma once

#include "app/l10n/app_localizations.h"

#include <QString>

#include <exception>
#include <optional>

namespace quorvex {

// None for any other error.
std::optional<QString> coreFailureText(const std::exception_ptr& error, const AppLocalizations& texts);

}  // namespace quorvex
