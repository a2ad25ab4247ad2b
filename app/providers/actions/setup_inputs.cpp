#include "app/providers/actions/setup_inputs.h"

namespace quorvex {

SetupState setupStateOfProfile(const std::optional<Profile>& profile) {
  SetupState s;
  if (!profile) return s;
  s.profileId = profile->id;
  s.profileLastUpdateDate = profile->lastUpdateDate;
  s.profileType = profile->type;
  s.extendType = profile->extendType;
  if (profile->scriptId) {
    Script script;
    script.id = *profile->scriptId;
    s.script = script;
  }
  s.overrides = profile->overrides;
  s.matchTarget = profile->matchTarget;
  return s;
}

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
