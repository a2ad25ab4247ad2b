// What the profiles page shows, in one value: the stored profiles with the
// current id, the busy mark of profile jobs and the view mode (the card
// spacing). The page applies it as a whole; applying the same value twice
// changes nothing.
#pragma once

#include "app/models/enums.h"
#include "app/models/view_states.h"

#include <optional>

namespace quorvex::state {

template <class T>
class Provider;

struct ProfilesViewState {
  ProfilesState profiles;
  bool loading = false;
  ViewMode viewMode = ViewMode::mobile;
  bool operator==(const ProfilesViewState&) const = default;
};

// What a new state asks of the page after `was` (none: nothing shown yet):
// the grid or empty state again when the list, the current profile or the
// spacing changed; the bar again when the list became empty or stopped
// being so, or the busy mark changed.
struct ProfilesViewChange {
  bool body = false;
  bool bar = false;
  bool operator==(const ProfilesViewChange&) const = default;
};
ProfilesViewChange profilesViewChange(const std::optional<ProfilesViewState>& was, const ProfilesViewState& now);

extern const Provider<ProfilesViewState> profilesViewStateProvider;

}  // namespace quorvex::state
