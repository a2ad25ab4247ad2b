// Service probes and the outbound-IP lookup: the services the
// dashboard checks, their order, the two core requests ("probe.services",
// "probe.outboundIp") and the reading of the core's answers. The checks run
// inside the proxy core, so they take exactly the core's route.
#pragma once

#include "app/common/task.h"
#include "app/models/core_params.h"
#include "app/models/date_time.h"
#include "app/models/enum_table.h"
#include "app/models/group_results.h"
#include "app/models/ip_info.h"
#include "app/models/ordered.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;

// The probed services in their default order; the wire name is the id that
// goes to the core and into the settings "serviceOrder" and "disabledServices".
#define QV_SERVICE_TARGET_VALUES(V, W)                                                        \
  V(google)                                                                                   \
  V(github) V(youtube) V(chatgpt) V(claude) V(gemini) V(netflix) W(disneyPlus, "disney-plus") \
      W(primeVideo, "prime-video") V(spotify) V(tiktok) V(discord) V(bilibili)
QV_ENUM(ServiceTarget, QV_SERVICE_TARGET_VALUES)

inline std::string_view serviceTargetId(ServiceTarget t) { return enumWire(t); }
std::string_view serviceTargetLabel(ServiceTarget t);
// The file name (without ".svg") under "assets/images/services/".
std::string_view serviceTargetIcon(ServiceTarget t);
std::optional<ServiceTarget> serviceTargetById(std::string_view id);

#define QV_SERVICE_PROBE_STATUS_VALUES(V, W)                                                                     \
  V(available)                                                                                                   \
  V(unavailable) V(restricted) W(disallowedIsp, "disallowed-isp") V(blocked)                                     \
      W(unsupportedRegion, "unsupported-region") W(originalsOnly, "originals-only") W(comingSoon, "coming-soon") \
          V(timeout) V(failed)
QV_ENUM(ServiceProbeStatus, QV_SERVICE_PROBE_STATUS_VALUES)

inline std::string_view serviceProbeStatusId(ServiceProbeStatus s) { return enumWire(s); }
// The first status with that id; any other text (an empty one too) is `failed`.
ServiceProbeStatus serviceProbeStatusById(std::string_view id);

// The app's result for one service.
struct ServiceCheck {
  ServiceProbeStatus status = ServiceProbeStatus::failed;
  std::optional<Int> delay;  // milliseconds
  // The proxies the connection passed, outermost first.
  std::vector<std::string> chains;
  std::optional<std::string> region;
  std::optional<DateTime> checkedAt;  // local time
  Int coreEpoch = 0;
  Int routeVersion = 0;
  std::vector<RouteHit> hits;

  bool operator==(const ServiceCheck&) const = default;
  // Over the same fields as the equality.
  std::size_t hash() const;
  // The first entry of `chains`.
  std::optional<std::string> node() const;
  // "ServiceCheck(<status id>, delay: <delay>, node: <node>, region: <region>)"
  std::string toString() const;
  static ServiceCheck of(const ServiceCheckItem& item);
};

// Saved ids first, in their order (unknown ids skipped, each target once),
// then every other target in the default order.
std::vector<ServiceTarget> orderServiceTargets(const std::vector<std::string>& savedIds);

// Asks the core to check `targets` through `proxyName` (the empty text for
// the current route, "DIRECT" for the direct one) within 10 s. Answers for
// ids that name no target are dropped; a later answer for a target wins.
Task<std::map<ServiceTarget, ServiceCheck>> checkServices(CoreHandlerInterface* core, std::string proxyName,
                                                          std::vector<ServiceTarget> targets);

// ---- outbound IP --------------------------------------------------------------------

// A source's answer body read into an address; throws FormatException when
// the body is not what the source sends.
using IpInfoParser = std::function<IpInfo(const std::string& body)>;
// Source URL -> parser, in the order the URLs go to the core.
using IpInfoSources = OrderedMap<std::string, IpInfoParser>;

// The sources the lookup asks (the built-in table unless a test installed
// another with ScopedIpInfoSources).
const IpInfoSources& ipInfoSources();
const IpInfoSources& defaultIpInfoSources();

// Replaces the source table while it lives, so that tests can point the
// lookup at loopback servers.
class ScopedIpInfoSources {
 public:
  explicit ScopedIpInfoSources(IpInfoSources sources);
  ~ScopedIpInfoSources();
  ScopedIpInfoSources(const ScopedIpInfoSources&) = delete;
  ScopedIpInfoSources& operator=(const ScopedIpInfoSources&) = delete;

 private:
  IpInfoSources sources_;
  const IpInfoSources* previous_;
};

// The core fetches the sources in order through `proxyName` within 6 s
// each and reports which one answered, with its body.
Task<OutboundIpResult> lookupOutboundIp(CoreHandlerInterface* core, std::string proxyName);
// The address in the answer, or none (an error, an empty body, a URL that
// is no source, a body the source's parser cannot read).
std::optional<IpInfo> parseOutboundIp(const OutboundIpResult& result);

}  // namespace quorvex
