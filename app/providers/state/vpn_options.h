// What the core's TUN/VPN listener is started with: the routed address
// ranges (computed in a worker) and the whole VPN options record.
#pragma once

#include <string>
#include <vector>

namespace quorvex {

struct VpnOptions;

namespace state {

template <class T>
class AsyncProvider;

// Both kept alive once used.
extern const AsyncProvider<std::vector<std::string>> vpnRouteAddressProvider;
extern const AsyncProvider<VpnOptions> vpnOptionsProvider;

}  // namespace state
}  // namespace quorvex
