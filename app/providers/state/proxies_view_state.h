// What the proxies page shows, in one value: the stored style, the busy
// mark of proxy jobs, whether the current group's delay test runs, and
// whether the core has answered with groups yet. The page applies it as a
// whole; applying the same value twice changes nothing.
#pragma once

#include "app/models/theme_window.h"

#include <optional>

namespace quorvex::state {

template <class T>
class Provider;

struct ProxiesViewState {
  ProxiesStyleProps style;
  bool loading = false;
  bool testing = false;
  bool hasGroups = false;
  bool operator==(const ProxiesViewState&) const = default;
};

// What a new state asks of the page after `was` (none: nothing shown yet):
// the body of the style again when the style changed; the bar again when
// the style, the busy mark or the test changed; the wait for groups ends
// when they first arrive.
struct ProxiesViewChange {
  bool style = false;
  bool bar = false;
  bool groupsArrived = false;
  bool operator==(const ProxiesViewChange&) const = default;
};
ProxiesViewChange proxiesViewChange(const std::optional<ProxiesViewState>& was, const ProxiesViewState& now);

extern const Provider<ProxiesViewState> proxiesViewStateProvider;

}  // namespace quorvex::state
