// The effective configuration build: one profile's configuration map plus
// the app's own settings give the YAML text the core runs, its MD5 and the
// counts of its groups, proxies and rules. The build is a pure function of
// its input (apart from moving provider files left under an older name), so
// it runs on a worker thread with a copy of the state.
#pragma once

#include "app/common/config_counts.h"
#include "app/common/task.h"
#include "app/models/dirar_config.h"
#include "app/models/patch_config.h"
#include "app/models/profile_overrides.h"
#include "app/models/record.h"
#include "app/models/rules.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// One enabled MITM module as the build reads it.
#define QV_MITM_MODULE_SOURCE_FIELDS(F)               \
  F(std::string, text, "text", "", record::Std)       \
  F(TextMap, arguments, "arguments", {}, record::Std) \
  F(TextMap, resources, "resources", {}, record::Std)

struct MitmModuleSource {
  QV_RECORD(MitmModuleSource, QV_MITM_MODULE_SOURCE_FIELDS)
};

using ProxyGroupList = std::vector<ProxyGroup>;
using RuleVector = std::vector<Rule>;  // not RuleList: that is the state's rule cell
using MitmModuleSourceList = std::vector<MitmModuleSource>;

// The build's input. rawConfig is a JSON object (null reads as empty);
// injected providers are objects of name -> definition.
#define QV_MAKE_REAL_PROFILE_STATE_FIELDS(F)                                                  \
  F(std::string, profilesPath, "profilesPath", "", record::Std)                               \
  F(Int, profileId, "profileId", 0, record::Std)                                              \
  F(Json, rawConfig, "rawConfig", Json::object(), record::Std)                                \
  F(PatchDirarConfig, realPatchConfig, "realPatchConfig", {}, record::Std)                    \
  F(ProfileOverrides, overrides, "overrides", {}, record::Std)                                \
  F(bool, bypassPrivateRoute, "bypassPrivateRoute", false, record::Std)                       \
  F(bool, keepEmptyDnsOverrides, "keepEmptyDnsOverrides", false, record::Std)                 \
  F(bool, appendSystemDns, "appendSystemDns", false, record::Std)                             \
  F(ProxyGroupList, proxyGroups, "proxyGroups", {}, record::Std)                              \
  F(RuleVector, rules, "rules", {}, record::Std)                                                \
  F(RuleVector, addedRules, "addedRules", {}, record::Std)                                      \
  F(std::string, defaultUA, "defaultUA", "", record::Std)                                     \
  F(TextList, authentication, "authentication", {}, record::Secret)                           \
  F(Json, injectedProxyProviders, "injectedProxyProviders", Json::object(), record::Std)      \
  F(Json, injectedRuleProviders, "injectedRuleProviders", Json::object(), record::Std)        \
  F(std::optional<std::string>, matchTarget, "matchTarget", std::nullopt, record::Std)        \
  F(bool, safeMode, "safeMode", false, record::Std)                                           \
  F(MitmModuleSourceList, mitmModules, "mitmModules", {}, record::Std)

struct MakeRealProfileState {
  QV_RECORD(MakeRealProfileState, QV_MAKE_REAL_PROFILE_STATE_FIELDS)
};

// md5: 32 lowercase hex digits of the YAML text's UTF-8 bytes.
#define QV_CONFIG_BUILD_RESULT_FIELDS(F)                 \
  F(ConfigCounts, counts, "counts", {}, record::Std)     \
  F(std::string, md5, "md5", "", record::Std)            \
  F(std::string, yaml, "yaml", "", record::Std)

struct ConfigBuildResult {
  QV_RECORD(ConfigBuildResult, QV_CONFIG_BUILD_RESULT_FIELDS)
};

// The build itself, on the calling thread. Throws when a value of the raw
// configuration has the wrong shape (for example a "hosts" that is not a
// map); missing keys are never errors.
ConfigBuildResult makeRealProfile(const MakeRealProfileState& state);
// makeRealProfile on a worker thread; the state is copied in.
Task<ConfigBuildResult> makeRealProfileTask(MakeRealProfileState state);

// Items of "proxy-groups", "proxies" and "rules"; 0 for a key that is
// missing or not a list.
ConfigCounts configCountsOf(const Json& config);
// Target of the last MATCH rule with a non-empty target.
std::optional<std::string> lastMatchTarget(const TextList& rules);
// Points every provider of a raw profile at the file the build would give it
// (the profile's own provider folder), as the running configuration does.
// Moves no file.
void confineProviderPaths(Json& config, const std::string& profilesPath, Int profileId);
// <profilesPath>/providers/<profileId>/<folder>/<md5 of key>.
std::string getProvidersFilePathInner(const std::string& profilesPath, Int profileId, const std::string& folder,
                                      const std::string& key);

// What the MITM modules add: the core's merged lists (an object of the six
// lists, "hostname" first) and the modules' routing rules, put before all
// other rules.
struct MitmMergeResult {
  Json rules = Json::object();
  TextList moduleRules;
};
// Reads and merges the modules with the configured host names. The module
// reader lives above this layer and installs itself here; without one, a
// build with modules fails (without modules the configured host names are
// used as they are).
using MitmModulesMerger =
    std::function<MitmMergeResult(const TextList& hostnames, const MitmModuleSourceList& modules)>;
void setMitmModulesMerger(MitmModulesMerger merger);

}  // namespace quorvex
