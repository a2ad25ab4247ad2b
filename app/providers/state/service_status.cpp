#include "app/providers/state/service_status.h"

#include "app/providers/state/routed_probe_impl.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>

namespace quorvex::state {

template class RoutedProbe<ServiceTarget, ServiceCheck>;

const NotifierProvider<ServiceStatus> serviceStatusProvider("serviceStatusProvider");

const Provider<ServiceTargets> serviceTargetsProvider(
    "serviceTargetsProvider",
    [](Ref& ref) {
      const TextList order =
          ref.watchSelect(appSettingProvider, [](const AppSettingProps& s) { return s.serviceOrder; });
      return orderServiceTargets(order);
    },
    /*keepAlive=*/false);

const Provider<ServiceTargets> enabledServiceTargetsProvider(
    "enabledServiceTargetsProvider",
    [](Ref& ref) {
      const ServiceTargets& ordered = ref.watch(serviceTargetsProvider);
      const TextList disabled =
          ref.watchSelect(appSettingProvider, [](const AppSettingProps& s) { return s.disabledServices; });
      ServiceTargets out;
      for (ServiceTarget t : ordered) {
        const std::string_view id = serviceTargetId(t);
        if (std::find(disabled.begin(), disabled.end(), id) == disabled.end()) out.push_back(t);
      }
      return out.empty() ? ordered : out;
    },
    /*keepAlive=*/false);

const NotifierProvider<ShownServiceCount> shownServiceCountProvider("shownServiceCountProvider");

auto ServiceStatus::probe(ServiceTarget target, RouteState route) -> Task<Answers> {
  CoreHandlerInterface* core = ref().read(coreHandlerProvider);
  auto checking = checkServices(core, route.proxied ? "" : "DIRECT", {target});
  const std::map<ServiceTarget, ServiceCheck> checks = co_await checking;
  Answers answers;
  if (auto it = checks.find(target); it != checks.end()) {
    Answer a;
    a.value = it->second;
    a.coreEpoch = it->second.coreEpoch;
    a.routeVersion = it->second.routeVersion;
    a.hits = it->second.hits;
    answers.emplace(target, std::move(a));
  }
  co_return answers;
}

bool ServiceStatus::usable(const std::optional<ServiceCheck>& value) const {
  return value && value->status != ServiceProbeStatus::timeout && value->status != ServiceProbeStatus::failed;
}

}  // namespace quorvex::state
