// Why a core start failed, in terms the user can act on: the system's error
// number of a failed launch, whether it is a code-integrity block, and the
// state of Smart App Control.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace quorvex::platform {
class Registry;
}

namespace quorvex {

enum class SmartAppControlState { off, on, evaluation, unknown };
// "SmartAppControlState.off", ...
std::string toString(SmartAppControlState state);

std::optional<std::int64_t> launchOsError(const std::exception_ptr& error);
// 225, 577 or 1260.
bool isPolicyBlockedLaunch(const std::exception_ptr& error);

SmartAppControlState readSmartAppControlState();
SmartAppControlState readSmartAppControlState(const platform::Registry& registry);

// Replaceable in tests; readSmartAppControlState by default.
std::function<SmartAppControlState()>& smartAppControlStateReader();

}  // namespace quorvex
