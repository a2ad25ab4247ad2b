/*
 * Computes the routed address ranges and combines them with the network, core and VPN settings
 * into VpnOptions. The routes have their own provider because the subtraction runs in a worker;
 * the options provider watches its result and stays pending while that loads, fails if it failed,
 * and otherwise builds the record at once. Safe mode turns off both the VPN and its system proxy
 * here.
 */
#include "app/providers/state/vpn_options.h"

#include "app/models/cidr.h"
#include "app/models/core_params.h"
#include "app/models/tun_mitm.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

namespace quorvex::state {

namespace {

// Only the route fields: edits of MTU, stack and the like start no new
// subtraction.
Tun routeFieldsOf(const Tun& tun) {
  // The other fields keep their defaults, so two configurations that differ only there compare
  // equal.
  Tun reduced;
  reduced.routeAddress = tun.routeAddress;
  reduced.routeExcludeAddress = tun.routeExcludeAddress;
  return reduced;
}

// A task that completes never: the build is started again when the routes
// it waits for arrive (the dropped completer's failure belongs to an old
// generation and is ignored).
Task<VpnOptions> untilRoutesArrive(Ref& ref) {
  auto waiting = std::make_shared<Completer<VpnOptions>>();
  // The empty callback exists for its capture: it keeps the completer alive for as long as the
  // callback is registered.
  ref.onDispose([waiting] {});
  return waiting->task();
}

}  // namespace

const AsyncProvider<TextList> vpnRouteAddressProvider("vpnRouteAddressProvider", [](Ref& ref) -> Task<TextList> {
  const Tun tun = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) { return routeFieldsOf(p.tun); });
  const bool bypass = ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; });
  TextList excluded = excludedRoutes(tun, bypass);
  // With nothing to route and nothing to exclude the result is an empty list, and no worker is
  // started. Exclusions alone still go through the subtraction.
  if (tun.routeAddress.empty() && excluded.empty()) return Task<TextList>::fromValue({});
  // The worker gets its own copies of both lists, so it does not depend on this build's locals.
  return runInWorker([routes = tun.routeAddress, excluded = std::move(excluded)] { return subtractCidrs(routes, excluded); });
});

const AsyncProvider<VpnOptions> vpnOptionsProvider("vpnOptionsProvider", [](Ref& ref) -> Task<VpnOptions> {
  const auto network = ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) {
    // The first member tells whether any credentials are set; the second is the list of bypassed
    // domains.
    return std::make_pair(!credentials(n.authentication).empty(), n.bypassDomain);
  });
  const auto patch = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) {
    return std::make_pair(p.mixedPort, p.tun);
  });
  const VpnProps vpn = ref.watch(vpnSettingProvider);
  const bool safeMode = ref.watch(safeModeProvider);
  const AsyncValue<TextList>& routes = ref.watch(vpnRouteAddressProvider);
  // Loading is tested before the error, and both before routes.data is dereferenced below.
  if (routes.loading) return untilRoutesArrive(ref);
  if (routes.error) return Task<VpnOptions>::fromError(routes.error);
  VpnOptions o;
  o.enable = vpn.enable && !safeMode;
  // Credentials rule out the system proxy: with vpn.systemProxy on and one credential set, this is
  // false even outside safe mode.
  o.systemProxy = vpn.systemProxy && !network.first && !safeMode;
  o.port = patch.first;
  o.ipv6 = vpn.ipv6;
  o.dnsHijacking = vpn.dnsHijacking;
  o.accessControlProps = vpn.accessControlProps;
  o.allowBypass = vpn.allowBypass;
  o.bypassDomain = network.second;
  o.stack = std::string(enumName(patch.second.stack));
  o.routeAddress = *routes.data;
  o.mtu = patch.second.mtu;
  o.congestionController = patch.second.congestionController;
  return Task<VpnOptions>::fromValue(std::move(o));
});

}  // namespace quorvex::state
