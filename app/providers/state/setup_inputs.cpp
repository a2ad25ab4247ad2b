#include "app/providers/state/setup_inputs.h"

namespace quorvex {

PatchDirarConfig effectivePatchConfig(const PatchDirarConfig& patch, bool safeMode, TunAuthorizationState tun) {
  PatchDirarConfig p = patch;
  if (safeMode) {
    p.tun.enable = false;
    p.externalController = ExternalControllerStatus::close;
    return p;
  }
  p.tun.enable = patch.tun.enable && tun == TunAuthorizationState::authorized;
  if (patch.secret.empty()) p.externalController = ExternalControllerStatus::close;
  return p;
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
