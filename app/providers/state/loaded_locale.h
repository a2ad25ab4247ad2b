// The locale whose messages the view tree has drawn at least one frame
// with; none before the first. The tray follows it.
#pragma once

#include "app/l10n/locale.h"
#include "app/providers/state/cell.h"

#include <optional>

namespace quorvex::state {

extern const NotifierProvider<SimpleNotifier<std::optional<l10n::Locale>>> loadedLocaleProvider;

}  // namespace quorvex::state
