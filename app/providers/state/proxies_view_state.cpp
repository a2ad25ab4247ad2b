/*
 * Folds four watched values into the one state the proxies page applies, and works out from two
 * successive states which parts of the page must be rebuilt.
 */
#include "app/providers/state/proxies_view_state.h"

#include "app/models/view_states.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex::state {

ProxiesViewChange proxiesViewChange(const std::optional<ProxiesViewState>& was, const ProxiesViewState& now) {
  if (!was) return {true, true, now.hasGroups};
  const bool style = was->style != now.style;
  // A style change always redraws the bar too. Groups going away sets nothing here; only their
  // arrival is reported.
  return {style, style || was->loading != now.loading || was->testing != now.testing,
          now.hasGroups && !was->hasGroups};
}

const Provider<ProxiesViewState> proxiesViewStateProvider(
    "proxiesViewStateProvider",
    [](Ref& ref) {
      ProxiesViewState s;
      s.style = ref.watch(proxiesStyleSettingProvider);
      s.loading = ref.watch(loadingProvider(LoadingTag::proxies));
      s.testing = ref.watch(currentGroupDelayTestingProvider);
      // Only emptiness counts here, not which groups exist.
      s.hasGroups = !ref.watch(proxiesTabControllerStateProvider).groupNames.empty();
      return s;
    },
    false);

}  // namespace quorvex::state
