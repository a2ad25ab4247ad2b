#include "app/providers/state/profiles_view_state.h"

#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"

namespace quorvex::state {

ProfilesViewChange profilesViewChange(const std::optional<ProfilesViewState>& was, const ProfilesViewState& now) {
  if (!was) return {true, true};
  const bool list = was->profiles != now.profiles;
  return {list || was->viewMode != now.viewMode, list || was->loading != now.loading};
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
