// Service status: per internet service, whether it is reachable
// through the route the core takes now. A routed probe keyed by service,
// with the ordered and enabled service lists and the dashboard card's count.
#pragma once

#include "app/net/service_probes.h"
#include "app/providers/state/routed_probe.h"
#include "app/providers/state/runtime_cells.h"

#include <vector>

namespace quorvex::state {

extern template class RoutedProbe<ServiceTarget, ServiceCheck>;

class ServiceStatus final : public RoutedProbe<ServiceTarget, ServiceCheck> {
 protected:
  // Through the current route while it is proxied, else "DIRECT"; answers
  // only the asked target, or nothing when the core left it out.
  Task<Answers> probe(ServiceTarget target, RouteState route) override;
  // A check whose status is neither `timeout` nor `failed`.
  bool usable(const std::optional<ServiceCheck>& value) const override;
};

// How many of the enabled targets the dashboard card shows; 2 until the card
// first sets it.
struct ShownServiceCount : SimpleNotifier<Int> {
  ShownServiceCount() : SimpleNotifier<Int>(2) {}
};

using ServiceTargets = std::vector<ServiceTarget>;

extern const NotifierProvider<ServiceStatus> serviceStatusProvider;
// orderServiceTargets of the setting "serviceOrder".
extern const Provider<ServiceTargets> serviceTargetsProvider;
// The ordered targets not in "disabledServices"; all of them when that
// leaves none.
extern const Provider<ServiceTargets> enabledServiceTargetsProvider;
extern const NotifierProvider<ShownServiceCount> shownServiceCountProvider;

}  // namespace quorvex::state
