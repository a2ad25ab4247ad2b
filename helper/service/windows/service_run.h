// The service role: the dispatcher, the service body with its status
// reports, and the control handler.
#pragma once

#include "helper/service/windows/helper_error.h"
#include "helper/service/windows/shutdown_signal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::helper {

// The owner account, set once before the dispatcher starts; a second set is ignored.
void setOwnerSid(std::string sid);
std::optional<std::string> ownerSid();

// Stores the owner and runs the dispatcher until the service has stopped.
HelperStatus runHelperServiceDispatcher(const std::string& sid, const std::string& coreDigest);

// The service entry that the dispatcher runs; its failures are discarded.
void runHelperService(std::vector<std::string> arguments);

// STOP sets the signal; STOP and INTERROGATE answer 0, every other control 120.
std::uint32_t serviceControlHandler(std::uint32_t control, ShutdownSignal& signal);

}  // namespace quorvex::helper
