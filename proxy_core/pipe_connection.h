#pragma once

#include "proxy_core/core_service.h"

#include <string>

namespace quorvex::core {

constexpr size_t kMaxFrameBytes = 64u * 1024 * 1024;

// Connects to the app's pipe socket and serves calls until the app closes
// it. Returns the process exit code: 0 after a clean close.
int runCore(const std::string& socketPath, const CoreServiceOptions& options);

}  // namespace quorvex::core
