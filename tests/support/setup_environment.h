// Set-up environments for the tests that apply a profile: the side roads
// answered at once, and a single stored profile set up over the cells.
#pragma once

#include "app/models/profile.h"
#include "app/providers/actions/setup_action.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_values.h"

#include <vector>

namespace quorvex::testing_support {

// The defaults over `cells`, but no traffic update, no authorisation to
// ask for, and a restart of the core that succeeds.
inline SetupEnvironment quietSetupEnvironment(state::Container& cells) {
  SetupEnvironment env = SetupEnvironment::defaults(cells);
  env.updateTraffic = [] { return Task<void>::done(); };
  env.authorizeCore = [] { return Task<AuthorizeCode>::fromValue(AuthorizeCode::none); };
  env.restartCore = [] { return Task<bool>::fromValue(true); };
  return env;
}

// quietSetupEnvironment() where `profile` is the one stored profile (a
// store of it changes nothing), set up with the overrides the cells' patch
// gives it at the time, and no proxy selected.
inline SetupEnvironment oneProfileSetupEnvironment(state::Container& cells, const Profile& profile) {
  SetupEnvironment env = quietSetupEnvironment(cells);
  env.profiles = [profile] { return std::vector<Profile>{profile}; };
  env.putProfile = [](const Profile&) {};
  env.setupState = [profile, c = &cells](std::optional<Int>) {
    return Task<SetupState>::fromValue(state::profileSetupState(
        profile.id, profile, state::setupOverrides(profile, c->read(state::patchDirarConfigProvider))));
  };
  env.selectedMap = [] { return TextMap{}; };
  return env;
}

}  // namespace quorvex::testing_support
