// The two stored records override targets edit: the app's patch over every
// profile (its settings cell) and one profile's overrides (through the
// profile list, which stores the profile).
#pragma once

#include "app/features/overrides/override_machinery.h"
#include "app/models/patch_config.h"
#include "app/models/profile_overrides.h"

namespace quorvex::state {
class Container;
}

namespace quorvex::overrides {

std::shared_ptr<RecordStore<PatchDirarConfig>> patchConfigStore(state::Container& cells);
// A profile that is gone reads as none and takes no writes.
std::shared_ptr<RecordStore<ProfileOverrides>> profileOverridesStore(state::Container& cells, Int profileId);

}  // namespace quorvex::overrides
