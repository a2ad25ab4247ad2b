// What the core set-up reads from the state: the delay-test options, the
// live-update arguments, the patch that needs a full re-apply, and the set-up
// state of one profile; with the profile lookups around them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace quorvex {

template <class T>
class Task;
struct CoreOptions;
struct UpdateParams;
struct PatchDirarConfig;
struct Profile;
struct ProfilesState;
struct SetupState;
struct ProfileOverrides;
struct DirarConfig;
enum class ExtendType;
template <class K, class V>
class OrderedMap;

using Int = std::int64_t;

namespace state {

template <class T>
class Provider;
template <class T>
class AsyncProvider;
class Container;
template <class Arg, class P>
class Family;

// The set-up patch: what only a full apply brings to the core. The live
// update's fields are reset in patchConfig, so they never make two differ.
struct SetupPatch;

// Label -> id of the profiles a custom profile may use as proxy providers.
using ProfileProviders = OrderedMap<std::string, Int>;
using OptionalId = std::optional<Int>;

extern const Provider<CoreOptions> coreOptionsProvider;
extern const Provider<UpdateParams> updateParamsProvider;
extern const Provider<SetupPatch> setupPatchProvider;
extern const Family<OptionalId, AsyncProvider<SetupState>> setupStateProvider;

// The overrides a profile's set-up applies: a custom profile's own (with the
// app's TUN overrides over them), else the app's DNS and TUN overrides.
ProfileOverrides setupOverrides(const std::optional<Profile>& profile, const PatchDirarConfig& patch);
// The part of the set-up state that the profile and its overrides give,
// before anything is read from the store (the cell adds the store's rows).
SetupState profileSetupState(const OptionalId& id, const std::optional<Profile>& profile, ProfileOverrides overrides);
extern const Family<Int, AsyncProvider<DirarConfig>> dirarConfigProvider;
extern const Family<OptionalId, Provider<std::optional<Profile>>> profileProvider;
extern const Provider<std::optional<Profile>> currentProfileProvider;
extern const Family<OptionalId, Provider<ExtendType>> extendTypeProvider;
extern const Provider<ProfileProviders> profileProvidersProvider;
extern const Provider<ProfilesState> profilesStateProvider;
extern const Provider<bool> isStartProvider;
// True while the current Wi-Fi name is one of the excluded ones.
extern const Provider<bool> suspendProvider;

// The set-up state of a profile once its reads have finished (what the
// setup action builds from); a failed read fails it.
Task<SetupState> readSetupState(Container& container, OptionalId id);

}  // namespace state
}  // namespace quorvex
