// The settings record's side of the preferences, apart so that code that
// only needs the store does not pull in the record codecs.
#include "app/common/preferences.h"

#include "app/models/config.h"

namespace quorvex {

Task<bool> Preferences::saveConfig(const Config& config) { return saveConfigJson(config.toJson()); }

}  // namespace quorvex
