// The outbound-IP probe: the public address (and
// country) that traffic leaves from, per proxy name. The empty name stands
// for the current route while traffic goes through the core, and for the
// direct route otherwise.
#pragma once

#include "app/models/ip_info.h"
#include "app/providers/state/routed_probe.h"

#include <string>

namespace quorvex::state {

extern template class RoutedProbe<std::string, IpInfo>;

class OutboundIpProbe final : public RoutedProbe<std::string, IpInfo> {
 protected:
  // Answers the asked name (no value when no address could be read) and,
  // with an address, the first proxy of the answer's chain when that is
  // another name.
  Task<Answers> probe(std::string name, RouteState route) override;
  bool usable(const std::optional<IpInfo>& value) const override { return value.has_value(); }
};

extern const NotifierProvider<OutboundIpProbe> outboundIpProbeProvider;

}  // namespace quorvex::state
