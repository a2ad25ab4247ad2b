#include "app/providers/state/outbound_ip_probe.h"

#include "app/net/service_probes.h"
#include "app/providers/state/routed_probe_impl.h"

namespace quorvex::state {

template class RoutedProbe<std::string, IpInfo>;

const NotifierProvider<OutboundIpProbe> outboundIpProbeProvider("outboundIpProbeProvider");

auto OutboundIpProbe::probe(std::string name, RouteState route) -> Task<Answers> {
  CoreHandlerInterface* core = ref().read(coreHandlerProvider);
  auto looking = lookupOutboundIp(core, name.empty() && !route.proxied ? std::string("DIRECT") : name);
  const OutboundIpResult result = co_await looking;
  const std::optional<IpInfo> info = parseOutboundIp(result);
  Answers answers;
  Answer own;
  own.value = info;
  own.coreEpoch = result.coreEpoch;
  own.routeVersion = result.routeVersion;
  own.hits = result.hits;
  answers.emplace(name, std::move(own));
  // The node the traffic left through has the same address: its entry is
  // filled without a probe of its own.
  if (info && !result.chains.empty() && result.chains.front() != name) {
    Answer node;
    node.value = info;
    node.coreEpoch = result.coreEpoch;
    node.routeVersion = result.routeVersion;
    node.hits = result.nodeHits;
    answers.emplace(result.chains.front(), std::move(node));
  }
  co_return answers;
}

}  // namespace quorvex::state
