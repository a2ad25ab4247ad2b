// What one apply of the current profile is made of: the profile's set-up
// state, the settings as they are applied, the providers a custom profile
// borrows, and the build's answer (with a profile base: the base file plus
// the overlay, and one digest for both).
#pragma once

#include "app/common/config_build.h"
#include "app/models/core_params.h"
#include "app/models/custom_proxy.h"
#include "app/models/date_time.h"
#include "app/models/network_settings.h"
#include "app/models/patch_config.h"
#include "app/models/profile.h"
#include "app/models/resources.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// A profile as the apply reads it, with the app's pieces a custom profile
// is made of; compared by value.
struct SetupState {
  std::optional<Int> profileId;
  std::optional<DateTime> profileLastUpdateDate;
  ProfileType profileType = ProfileType::file;
  ExtendType extendType = ExtendType::standard;
  RuleVector rules;
  ProxyGroupList proxyGroups;
  RuleVector addedRules;
  std::optional<Script> script;
  ProfileOverrides overrides;
  std::vector<DirarProvider> dirarProviders;
  // provider name -> id of the profile that serves as that proxy provider
  OrderedMap<std::string, Int> profileProviders;
  std::vector<CustomProxy> appProxies;
  // custom proxy id -> dialer proxy name
  std::map<Int, std::string> proxyDialers;
  std::optional<std::string> matchTarget;
  MitmModuleSourceList mitmModules;

  bool operator==(const SetupState&) const = default;
};

// The answer of one build: with a base, the core reads the base file and
// lays the overlay (yaml) over it.
struct SetupBuild {
  std::optional<SetupBase> base;
  ConfigCounts counts;
  std::string md5;
  std::string yaml;
  bool operator==(const SetupBuild&) const = default;
};

// Providers added to a custom profile's configuration: name -> definition.
struct InjectedProviders {
  Json proxies = Json::object();
  Json rules = Json::object();
};

// The inputs of the last apply that reached the core (or was skipped as
// unchanged); selections are left out of the params.
struct AppliedInputs {
  SetupState state;
  PatchDirarConfig patch;
  NetworkProps network;
  SetupParams params;
  bool operator==(const AppliedInputs&) const = default;
};

// The settings as an apply hands them on: in safe mode TUN off and the
// controller closed; otherwise TUN only once authorised, and no open
// controller without a secret.
PatchDirarConfig effectivePatchConfig(const PatchDirarConfig& patch, bool safeMode, TunAuthorizationState tun);
// The same for the parameters of a live update.
UpdateParams effectiveUpdateParams(const UpdateParams& params, bool safeMode, TunAuthorizationState tun);

// The configuration's "rule" value under "rules" (a core read gives "rule").
Json withRulesKey(Json config);


}  // namespace quorvex
