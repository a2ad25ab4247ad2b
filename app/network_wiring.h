// What the start-up wires into the network utilities once the state
// container exists: the core's root certificates, the state reader behind
// every proxy and certificate decision and the reading of the core's request
// failures. It sits above both the network utilities and the state, which
// must not know each other.
#pragma once

#include "app/common/task.h"
#include "app/net/http_overrides.h"
#include "app/net/network_error.h"

#include <exception>
#include <optional>

namespace quorvex {

namespace state {
class Container;
}

// One snapshot of the cells a proxy or certificate decision reads.
HttpStateSnapshot readHttpState(state::Container& container);
// The core layer's method failures as the error texts need them.
std::optional<CoreRequestFailure> coreRequestFailureOf(const std::exception_ptr& failure);

// The start-up's one call, after the container is built and before the first
// screen: trusts the core's roots, then sets the state reader and the core
// failure extractor. The container must outlive the process's requests.
Task<void> installNetworkServices(state::Container& container);

}  // namespace quorvex
