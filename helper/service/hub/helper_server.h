// The running service's body: the loopback listener, the owner check on every
// accepted connection, HTTP/1.1 through the API filter, and the orderly stop.
#pragma once

#include "helper/service/hub/managed_core.h"
#include "helper/service/windows/helper_error.h"
#include "helper/service/windows/shutdown_signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvex::platform {
class Registry;
}

namespace quorvex::helper {

inline constexpr std::string_view helperServiceName = "QuorvexVimoHelperService";
inline constexpr std::string_view helperRuntimeKey = "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService\\Runtime";
inline constexpr std::string_view helperPortValue = "Port";

// The multi-threaded run time: I/O workers and a pool for blocking work.
class HelperRuntime {
 public:
  HelperRuntime();
  ~HelperRuntime();
  HelperRuntime(const HelperRuntime&) = delete;
  HelperRuntime& operator=(const HelperRuntime&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct ServeHooks {
  // The status reports to the service manager; an error fails the start.
  std::function<HelperStatus()> reportRunning = [] { return HelperStatus(); };
  std::function<void()> reportStopPending = [] {};
  // Where the port is published; null: the system registry.
  platform::Registry* registry = nullptr;
};

// Removes the published port; a missing key is no failure.
void deleteRuntimeKey(platform::Registry& registry);

// Runs until the signal is set and every connection has closed.
HelperStatus serveHelperApi(const std::string& ownerSid, const ShutdownSignal& signal, CoreManager& core,
                            HelperRuntime& runtime, const ServeHooks& hooks = {});

}  // namespace quorvex::helper
