#include "app/providers/state/setup_inputs.h"

namespace quorvex {

namespace {

// One rule for both forms the settings reach the core in.
template <class Settings>
Settings effective(const Settings& settings, bool safeMode, TunAuthorizationState tun) {
  Settings s = settings;
  if (safeMode) {
    s.tun.enable = false;
    s.externalController = ExternalControllerStatus::close;
    return s;
  }
  s.tun.enable = settings.tun.enable && tun == TunAuthorizationState::authorized;
  if (settings.secret.empty()) s.externalController = ExternalControllerStatus::close;
  return s;
}

}  // namespace

PatchDirarConfig effectivePatchConfig(const PatchDirarConfig& patch, bool safeMode, TunAuthorizationState tun) {
  return effective(patch, safeMode, tun);
}

UpdateParams effectiveUpdateParams(const UpdateParams& params, bool safeMode, TunAuthorizationState tun) {
  return effective(params, safeMode, tun);
}

Json withRulesKey(Json config) {
  if (!config.is_object()) return config;
  if (auto it = config.find("rule"); it != config.end()) {
    Json rules = std::move(*it);
    config.erase("rule");
    config["rules"] = std::move(rules);
  }
  return config;
}

}  // namespace quorvex
