#include "app/core/desktop/launch_policy.h"

#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/desktop_core_lifecycle.h"
#include "platform/registry.h"

#include <regex>

namespace quorvex {

std::string toString(SmartAppControlState state) {
  switch (state) {
    case SmartAppControlState::off: return "SmartAppControlState.off";
    case SmartAppControlState::on: return "SmartAppControlState.on";
    case SmartAppControlState::evaluation: return "SmartAppControlState.evaluation";
    case SmartAppControlState::unknown: return "SmartAppControlState.unknown";
  }
  return "SmartAppControlState.unknown";
}

std::optional<std::int64_t> launchOsError(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const DesktopCoreFailure& f) {
    return launchOsError(f.cause());
  } catch (const ProcessStartException& e) {
    if (e.systemError().code == 0) return std::nullopt;
    return static_cast<std::int64_t>(e.systemError().code);
  } catch (const HelperException& e) {
    if (e.code() != "processLaunchFailed") return std::nullopt;
    if (e.details() && e.details()->is_object()) {
      const auto os = e.details()->find("osError");
      if (os != e.details()->end() && os->is_number_integer()) return os->get<std::int64_t>();
    }
    static const std::regex pattern(R"(os error (\d+))");
    std::smatch m;
    const std::string& message = e.message();
    if (std::regex_search(message, m, pattern)) {
      try {
        return std::stoll(m[1].str());
      } catch (...) {
        return std::nullopt;
      }
    }
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

bool isPolicyBlockedLaunch(const std::exception_ptr& error) {
  const auto code = launchOsError(error);
  return code && (*code == 225 || *code == 577 || *code == 1260);
}

SmartAppControlState readSmartAppControlState(const platform::Registry& registry) {
  const auto value = registry.dwordValue(platform::RegistryHive::localMachine,
                                         "SYSTEM\\CurrentControlSet\\Control\\CI\\Policy",
                                         "VerifiedAndReputablePolicyState");
  if (!value.ok()) return SmartAppControlState::unknown;
  switch (*value) {
    case 0: return SmartAppControlState::off;
    case 1: return SmartAppControlState::on;
    case 2: return SmartAppControlState::evaluation;
    default: return SmartAppControlState::unknown;
  }
}

SmartAppControlState readSmartAppControlState() { return readSmartAppControlState(platform::systemRegistry()); }

std::function<SmartAppControlState()>& smartAppControlStateReader() {
  static std::function<SmartAppControlState()> reader = [] { return readSmartAppControlState(); };
  return reader;
}

}  // namespace quorvex
