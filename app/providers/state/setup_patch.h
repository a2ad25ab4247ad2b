// The set-up patch record (see setup_values.h).
#pragma once

#include "app/models/patch_config.h"

namespace quorvex::state {

struct SetupPatch {
  bool appendSystemDns = false;
  bool bypassPrivateRoute = false;
  PatchDirarConfig patchConfig;
  bool operator==(const SetupPatch&) const = default;
};

}  // namespace quorvex::state
