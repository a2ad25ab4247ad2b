// The app's own listening ports as the core will open them: values that
// cannot give a listener (a mixed port of 0, a port above 65535) or that
// would have two of the app's listeners on one port. The port form keeps
// such values out; a settings file or a restored backup can still carry them.
#pragma once

#include "app/models/patch_config.h"

#include <QString>

#include <optional>

namespace quorvex {

class AppLocalizations;

// The first problem in the order of the port form's rows, in the user's
// words; none when the core can listen as configured.
std::optional<QString> listeningPortIssue(const PatchDirarConfig& patch, const AppLocalizations& texts);
// The same, for the mixed port alone (what a live update moves).
std::optional<QString> mixedPortIssue(const PatchDirarConfig& patch, const AppLocalizations& texts);

}  // namespace quorvex
