#include "app/providers/state/profiles_view_state.h"

#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"

namespace quorvex::state {

ProfilesViewChange profilesViewChange(const std::optional<ProfilesViewState>& was, const ProfilesViewState& now) {
  if (!was) return {true, true};
  const bool list = was->profiles != now.profiles;
  // The bar shows its actions by whether there are profiles at all: a new
  // current profile or order leaves it (and the keys' place) alone.
  const bool emptied = was->profiles.profiles.empty() != now.profiles.profiles.empty();
  return {list || was->viewMode != now.viewMode, emptied || was->loading != now.loading};
}

const Provider<ProfilesViewState> profilesViewStateProvider(
    "profilesViewStateProvider",
    [](Ref& ref) {
      ProfilesViewState s;
      s.profiles = ref.watch(profilesStateProvider);
      s.loading = ref.watch(loadingProvider(LoadingTag::profiles));
      s.viewMode = ref.watch(viewModeProvider);
      return s;
    },
    false);

}  // namespace quorvex::state
