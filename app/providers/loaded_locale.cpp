#include "app/providers/loaded_locale.h"

namespace quorvex::state {

const NotifierProvider<ValueNotifier<std::optional<l10n::Locale>>> loadedLocaleProvider("loadedLocaleProvider");

}  // namespace quorvex::state
