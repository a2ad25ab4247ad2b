/*
 * Defines the shared notifier that holds an optional locale.
 */
#include "app/providers/state/loaded_locale.h"

namespace quorvex::state {

const NotifierProvider<SimpleNotifier<std::optional<l10n::Locale>>> loadedLocaleProvider("loadedLocaleProvider");

}  // namespace quorvex::state
