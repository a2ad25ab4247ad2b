// What the start-up wires into the network utilities once the state
// container exists: the core's root certificates, the state reader behind
// every proxy and certificate decision, the reading of the core's request
// failures, and the app's URL scheme.
#pragma once

#include "app/common/task.h"
#include "app/net/http_overrides.h"
#include "app/net/network_error.h"

#include <exception>
#include <optional>
#include <string>

namespace quorvex {

namespace state {
class Container;
}

// Asset key of the roots the core itself trusts (PEM).
inline constexpr const char* kCoreRootsAsset = "core/Dirar.Meta/component/ca/ca-certificates.crt";
// The file of an asset in the bundle beside the executable.
std::string assetFilePath(const std::string& asset);

// Reads the core's roots off the loop and adds them to the default TLS
// configuration. Never fails: a missing or unreadable asset is logged.
Task<void> trustCoreRootsFromAssets();

// One snapshot of the cells a proxy or certificate decision reads.
HttpStateSnapshot readHttpState(state::Container& container);
// The core layer's method failures as the error texts need them.
std::optional<CoreRequestFailure> coreRequestFailureOf(const std::exception_ptr& failure);

// The start-up's one call, after the container is built and before the first
// screen: trusts the core's roots, then sets the state reader and the core
// failure extractor. The container must outlive the process's requests.
Task<void> installNetworkServices(state::Container& container);

// Registers "quorvex-vimo" for the running executable with the current
// user's registry; fails with std::runtime_error carrying the registry's error.
void registerAppScheme();

}  // namespace quorvex
