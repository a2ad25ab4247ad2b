#include "app/providers/state/setup_values.h"

#include "app/common/mitm_feature.h"

#include "app/common/app_path.h"
#include "app/common/text_helpers.h"
#include "app/core/core_handler.h"
#include "app/database/database.h"
#include "app/models/view_states.h"
#include "app/providers/state/setup_inputs.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_patch.h"

#include <algorithm>

#include <utility>

namespace quorvex::state {

namespace {

std::string optionalIdText(const OptionalId& id) { return id ? std::to_string(*id) : "null"; }

template <class T, class F>
std::unique_ptr<Provider<T>> disposable(std::string name, F build) {
  return std::make_unique<Provider<T>>(std::move(name), std::move(build), /*keepAlive=*/false);
}

// The DNS keys a file or URL profile takes from the app's settings.
bool appliesToPlainProfile(DnsOverrideKey key) {
  switch (key) {
    case DnsOverrideKey::listen:
    case DnsOverrideKey::ipv6:
    case DnsOverrideKey::preferH3:
    case DnsOverrideKey::enhancedMode:
    case DnsOverrideKey::fakeIpFilter:
    case DnsOverrideKey::fakeIpFilterMode:
    case DnsOverrideKey::defaultNameserver:
    case DnsOverrideKey::nameserver:
    case DnsOverrideKey::fallback:
    case DnsOverrideKey::proxyServerNameserver:
    case DnsOverrideKey::directNameserver:
      return true;
    default:
      return false;
  }
}

}  // namespace

ProfileOverrides setupOverrides(const std::optional<Profile>& profile, const PatchDirarConfig& patch) {
  if (profile && profile->type == ProfileType::custom) {
    return overAppTun(profile->overrides, patch.tunOverride, patch.tunOverrideKeys);
  }
  ProfileOverrides o;
  o.dns = patch.dns;
  for (DnsOverrideKey key : patch.dnsOverrideKeys) {
    if (appliesToPlainProfile(key)) o.dnsOverrideKeys.insert(key);
  }
  o.tun = patch.tunOverride;
  o.tunOverrideKeys = patch.tunOverrideKeys;
  return o;
}

SetupState profileSetupState(const OptionalId& id, const std::optional<Profile>& profile, ProfileOverrides overrides) {
  SetupState s;
  s.profileId = id;
  if (profile) {
    // Whole milliseconds, as the set-up compares them.
    if (profile->lastUpdateDate) {
      DateTime d = *profile->lastUpdateDate;
      d.micros = d.micros / 1000 * 1000 - ((d.micros % 1000 < 0) ? 1000 : 0);
      s.profileLastUpdateDate = d;
    }
    s.profileType = profile->type;
    s.extendType = profile->extendType;
    if (profile->scriptId) {
      Script script;
      script.id = *profile->scriptId;
      s.script = script;
    }
  }
  s.overrides = std::move(overrides);
  const bool custom = s.profileType == ProfileType::custom;
  if (profile && !custom && s.extendType == ExtendType::standard) s.matchTarget = profile->matchTarget;
  // Read only what the script extension itself stores.
  if (custom || s.extendType != ExtendType::script) s.script.reset();
  return s;
}

namespace {

template <class T>
Task<T> queried(db::LiveQuery<T> query) {
  auto reading = query.get();
  co_return co_await reading;
}

// The store reads of one set-up state, one after the other.
Task<SetupState> readSetupRows(db::Database* database, SetupState s, ProfileProviders providers) {
  const Int id = *s.profileId;
  if (s.profileType != ProfileType::custom) {
    if (s.extendType == ExtendType::standard) {
      s.addedRules = co_await queried(database->rulesDao().queryAddedRules(id));
    } else if (s.script) {
      std::vector<Script> rows = co_await queried(database->scriptsDao().get(s.script->id));
      s.script = rows.empty() ? std::nullopt : std::optional<Script>(rows.front());
    }
    co_return s;
  }
  s.rules = co_await queried(database->rulesDao().queryProfileRules(id));
  s.proxyGroups = co_await queried(database->proxyGroupsDao().query(id));
  s.dirarProviders = co_await queried(database->dirarProvidersDao().query());
  s.appProxies = co_await queried(database->customProxiesDao().query());
  std::vector<ProxyDialer> dialers = co_await queried(database->proxyDialersDao().query(id));
  for (const auto& d : dialers) s.proxyDialers[d.proxyId] = d.target;
  s.profileProviders = std::move(providers);
  co_return s;
}

Task<SetupState> buildSetupState(Ref& ref, const OptionalId& id) {
  const std::optional<Profile> profile = ref.watch(profileProvider(id));
  const ProfileOverrides overrides = ref.watchSelect(
      patchDirarConfigProvider, [profile](const PatchDirarConfig& patch) { return setupOverrides(profile, patch); });
  SetupState s = profileSetupState(id, profile, overrides);
  ProfileProviders providers = ref.watch(profileProvidersProvider);
  if (!id) return Task<SetupState>::fromValue(std::move(s));
  db::Database* database = ref.read(databaseProvider);
  return readSetupRows(database, std::move(s), std::move(providers));
}

Task<DirarConfig> readDirarConfig(CoreHandlerInterface* core, Int id) {
  auto locating = appPath().getProfilePath(std::to_string(id));
  const std::string path = co_await locating;
  auto calling = core->getProfileOutbounds(path);
  Json outbounds = co_await calling;
  auto converting = runInWorker([outbounds = std::move(outbounds)] { return DirarConfig::fromJson(outbounds); });
  co_return co_await converting;
}

}  // namespace

const Provider<CoreOptions> coreOptionsProvider(
    "coreOptionsProvider",
    [](Ref& ref) {
      const auto patch = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) {
        return std::make_pair(p.mitm.capture, p.testUrl);
      });
      const auto app = ref.watchSelect(appSettingProvider, [](const AppSettingProps& a) {
        return std::make_pair(a.checkCertificate, a.delayTestTimeout);
      });
      CoreOptions o;
      o.testUrl = patch.second;
      o.skipCertVerify = !app.first;
      o.delayTestTimeout = app.second;
      // Capture follows the configuration's switch only where the MITM
      // screens that read it are on.
      o.mitmCapture = mitmFeatureOn() && patch.first;
      return o;
    },
    false);

const Provider<UpdateParams> updateParamsProvider(
    "updateParamsProvider",
    [](Ref& ref) {
      const AuthenticationProps auth =
          ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) { return n.authentication; });
      const CoreOptions options = ref.watch(coreOptionsProvider);
      const TextList creds = credentials(auth);
      return ref.watchSelect(patchDirarConfigProvider, [creds, options](const PatchDirarConfig& p) {
        return toUpdateParams(p, creds, options);
      });
    },
    false);

const Provider<SetupPatch> setupPatchProvider(
    "setupPatchProvider",
    [](Ref& ref) {
      SetupPatch s;
      s.patchConfig = ref.watchSelect(patchDirarConfigProvider, [](const PatchDirarConfig& p) { return setupOnly(p); });
      s.appendSystemDns = ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) { return n.appendSystemDns; });
      s.bypassPrivateRoute =
          ref.watchSelect(networkSettingProvider, [](const NetworkProps& n) { return n.bypassPrivateRoute; });
      return s;
    },
    false);

const Family<OptionalId, AsyncProvider<SetupState>> setupStateProvider(
    "setupStateProvider",
    [](std::string name, const OptionalId& id) {
      return std::make_unique<AsyncProvider<SetupState>>(
          std::move(name), [id](Ref& ref) { return buildSetupState(ref, id); }, false);
    },
    optionalIdText);

const Family<Int, AsyncProvider<DirarConfig>> dirarConfigProvider(
    "dirarConfigProvider", [](std::string name, const Int& id) {
      return std::make_unique<AsyncProvider<DirarConfig>>(
          std::move(name),
          [id](Ref& ref) -> Task<DirarConfig> {
            const std::optional<Profile> profile = ref.read(profileProvider(id));
            if (profile && profile->type == ProfileType::custom) return Task<DirarConfig>::fromValue(DirarConfig{});
            return readDirarConfig(ref.read(coreHandlerProvider), id);
          },
          false);
    });

const Family<OptionalId, Provider<std::optional<Profile>>> profileProvider(
    "profileProvider",
    [](std::string name, const OptionalId& id) {
      return disposable<std::optional<Profile>>(std::move(name), [id](Ref& ref) {
        return ref.watchSelect(profilesProvider, [id](const ProfileList& list) -> std::optional<Profile> {
          if (!id || !list) return std::nullopt;
          const Profile* p = getProfile(*list, *id);
          return p ? std::optional<Profile>(*p) : std::nullopt;
        });
      });
    },
    optionalIdText);

const Provider<std::optional<Profile>> currentProfileProvider(
    "currentProfileProvider",
    [](Ref& ref) {
      const OptionalId id = ref.watch(currentProfileIdProvider);
      return ref.watch(profileProvider(id));
    },
    false);

const Family<OptionalId, Provider<ExtendType>> extendTypeProvider(
    "extendTypeProvider",
    [](std::string name, const OptionalId& id) {
      return disposable<ExtendType>(std::move(name), [id](Ref& ref) {
        return ref.watchSelect(profileProvider(id), [](const std::optional<Profile>& p) {
          return p ? p->extendType : ExtendType::standard;
        });
      });
    },
    optionalIdText);

const Provider<ProfileProviders> profileProvidersProvider(
    "profileProvidersProvider",
    [](Ref& ref) {
      const ProfileList& list = ref.watch(profilesProvider);
      ProfileProviders out;
      if (!list) return out;
      for (const auto& p : *list) {
        if (p.type == ProfileType::custom) continue;
        std::string label = trimText(p.label);
        if (label.empty()) label = trimText(p.defaultLabel());
        out.set(label, p.id);
      }
      return out;
    },
    false);

const Provider<ProfilesState> profilesStateProvider(
    "profilesStateProvider",
    [](Ref& ref) {
      ProfilesState s;
      s.currentProfileId = ref.watch(currentProfileIdProvider);
      const ProfileList& list = ref.watch(profilesProvider);
      if (list) s.profiles = *list;
      return s;
    },
    false);

const Provider<bool> isStartProvider(
    "isStartProvider",
    [](Ref& ref) { return ref.watchSelect(runTimeProvider, [](const std::optional<Int>& t) { return t.has_value(); }); },
    false);

const Provider<bool> suspendProvider(
    "suspendProvider",
    [](Ref& ref) {
      const std::optional<std::string> ssid = ref.watch(currentSSIDProvider);
      const TextList& excluded = ref.watch(excludeSSIDsProvider);
      return ssid && std::find(excluded.begin(), excluded.end(), *ssid) != excluded.end();
    },
    false);

namespace {

// The wait for the setup state and the watch that settles it. Only the watch
// holds the completer: when the state goes before it settles (the container
// at the app's end), the wait is abandoned instead of the reading frame
// holding its own completer and waiting for ever.
std::pair<Task<SetupState>, Subscription> watchSetupState(Container& container, OptionalId id) {
  Completer<SetupState> done;
  Task<SetupState> settling = done.task();
  Subscription watching = container.listen(
      setupStateProvider(id),
      [done](const AsyncValue<SetupState>*, const AsyncValue<SetupState>& v) mutable {
        if (v.loading || done.isCompleted()) return;
        if (v.error) {
          done.completeError(v.error);
        } else if (v.data) {
          done.complete(*v.data);
        }
      },
      true);
  return {std::move(settling), std::move(watching)};
}

}  // namespace

Task<SetupState> readSetupState(Container& container, OptionalId id) {
  // The watch is kept in the frame until the value settles.
  auto [settling, watching] = watchSetupState(container, id);
  co_return co_await settling;
}

}  // namespace quorvex::state
