/*
 * Checks the values derived from settings and profiles for the core: the update that carries live
 * fields, the patch that carries set-up fields, the core options, and the full set-up state of a
 * profile. Tests write the setting and profile cells and read the derived ones back. Set-up states
 * are asynchronous, so the fixture listens and waits until a loaded value arrives. Stored items of
 * a custom profile come from a real database in a temporary directory, whereas the core is a fake
 * that answers at once and counts its calls.
 */
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/database/database.h"
#include "app/models/view_states.h"
#include "app/providers/state/setup_inputs.h"
#include "app/providers/state/dialer_graph.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/setup_patch.h"
#include "app/providers/state/setup_values.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorvex::state {
namespace {

// The count lets a test prove that a value was worked out without asking the core. The answer is
// an empty object in a finished task, so nothing waits on it.
class CountingCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod, Json, std::optional<Duration>) override {
    ++calls;
    return Task<CoreResult>::fromValue(CoreResult{Json::object(), {}});
  }
  int calls = 0;
};

Profile makeProfile(Int id, ProfileType type) {
  Profile p;
  p.id = id;
  p.type = type;
  return p;
}

struct SetupValues : ::testing::Test {
  // Declared first so that it is removed last, after the database file in it has been closed.
  QTemporaryDir dir;
  std::unique_ptr<db::Database> database;
  CountingCore core;
  std::unique_ptr<Container> c;

  void SetUp() override {
    database = std::make_unique<db::Database>(dir.filePath("database.sqlite").toStdString());
    db::Database* d = database.get();
    // Profiles start as an empty ready list instead of being read from the database, so
    // setProfiles decides which profiles the cells see.
    c = std::make_unique<Container>(std::vector<Container::Override>{
        {&databaseProvider, [d]() -> std::any { return d; }},
        {&coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
        {&profilesProvider, []() -> std::any { return ProfileList(std::make_shared<const std::vector<Profile>>()); }},
    });
  }
  void TearDown() override {
    // The container goes before the database, because its override hands out a plain pointer to
    // it.
    c.reset();
    database.reset();
  }
  void setProfiles(std::vector<Profile> list) {
    c->notifier(profilesProvider).setValue(std::make_shared<const std::vector<Profile>>(std::move(list)));
  }
  SetupState setupState(std::optional<Int> id) {
    // Declared before sub, whose callback refers to it, so the subscription ends first. sub has to
    // live until waitFor returns, or the cell could lose its listener while still loading.
    Completer<SetupState> done;
    auto sub = c->listen(
        setupStateProvider(id),
        [&](const AsyncValue<SetupState>*, const AsyncValue<SetupState>& v) {
          // A value marked as loading is skipped even when it carries data, which may be an
          // earlier result.
          if (!v.loading && v.data) done.complete(*v.data);
        },
        true);
    return waitFor(done.task());
  }
};

TEST_F(SetupValues, LiveFieldsMoveOnlyTheUpdateAndSetupFieldsOnlyThePatch) {
  struct Case {
    const char* what;
    std::function<void(PatchDirarConfig&, NetworkProps&)> edit;
    bool update;
    bool patch;
  };
  // One case moves both sides: adding the IPv6 override key turns the update's ipv6 from absent
  // into a value, and the patch changes with the key set.
  const std::vector<Case> cases = {
      {"mixed port", [](auto& p, auto&) { p.mixedPort = 7000; }, true, false},
      {"mode", [](auto& p, auto&) { p.mode = Mode::global; }, true, false},
      {"allow LAN", [](auto& p, auto&) { p.allowLan = true; }, true, false},
      {"log level", [](auto& p, auto&) { p.logLevel = LogLevel::debug; }, true, false},
      {"find process", [](auto& p, auto&) { p.findProcessMode = FindProcessMode::always; }, true, false},
      {"TUN section", [](auto& p, auto&) { p.tun.enable = true; }, true, false},
      {"controller", [](auto& p, auto&) { p.externalController = ExternalControllerStatus::open; }, true, false},
      {"secret", [](auto& p, auto&) { p.secret = "s3cret"; }, true, false},
      {"geo auto update", [](auto& p, auto&) { p.geoAutoUpdate = true; }, true, false},
      {"geo interval", [](auto& p, auto&) { p.geoUpdateInterval = 48; }, true, false},
      {"test URL", [](auto& p, auto&) { p.testUrl = "https://t.example"; }, true, false},
      {"DNS", [](auto& p, auto&) { p.dns.ipv6 = !p.dns.ipv6; }, false, true},
      {"TUN override", [](auto& p, auto&) { p.tunOverride.mtu = 1400; }, false, true},
      {"hosts", [](auto& p, auto&) { p.hosts.set("a", "1.2.3.4"); }, false, true},
      {"other ports", [](auto& p, auto&) { p.socksPort = 7891; }, false, true},
      {"override keys", [](auto& p, auto&) { p.generalOverrideKeys.insert(GeneralOverrideKey::ipv6); }, true, true},
      {"append system DNS", [](auto&, auto& n) { n.appendSystemDns = true; }, false, true},
  };
  for (const auto& k : cases) {
    // A new container per case puts the cells back to their defaults, so edits do not add up. It
    // has no overrides, since these cells need neither database nor core.
    c = std::make_unique<Container>();
    const UpdateParams update = c->read(updateParamsProvider);
    const SetupPatch patch = c->read(setupPatchProvider);
    PatchDirarConfig p = c->read(patchDirarConfigProvider);
    NetworkProps n = c->read(networkSettingProvider);
    k.edit(p, n);
    c->notifier(patchDirarConfigProvider).setValue(p);
    c->notifier(networkSettingProvider).setValue(n);
    EXPECT_EQ(!(c->read(updateParamsProvider) == update), k.update) << k.what;
    EXPECT_EQ(!(c->read(setupPatchProvider) == patch), k.patch) << k.what;
  }
}

TEST_F(SetupValues, CredentialsIpv6AndCoreOptions) {
  // Writes the credentials and returns a copy of the list the update would carry. An entry needs
  // the switch on and a user name; the password may be empty, so the user me without one gives
  // "me:".
  auto auth = [&](bool enable, std::string user, std::string password) {
    NetworkProps n = c->read(networkSettingProvider);
    n.authentication = AuthenticationProps{enable, std::move(user), std::move(password)};
    c->notifier(networkSettingProvider).setValue(n);
    return c->read(updateParamsProvider).authentication;
  };
  EXPECT_TRUE(auth(true, "", "pw").empty());
  EXPECT_EQ(auth(true, "me", ""), (TextList{"me:"}));
  EXPECT_TRUE(auth(false, "me", "pw").empty());

  PatchDirarConfig p = c->read(patchDirarConfigProvider);
  p.ipv6 = true;
  p.mitm.capture = true;
  c->notifier(patchDirarConfigProvider).setValue(p);
  EXPECT_EQ(c->read(updateParamsProvider).ipv6, std::nullopt) << "without the IPv6 override key";
  p.generalOverrideKeys.insert(GeneralOverrideKey::ipv6);
  c->notifier(patchDirarConfigProvider).setValue(p);
  // The value is sent once its key is present; before that the field is absent rather than false,
  // although ipv6 was already true.
  EXPECT_EQ(c->read(updateParamsProvider).ipv6, true);
  EXPECT_FALSE(c->read(coreOptionsProvider).mitmCapture);
  AppSettingProps a = c->read(appSettingProvider);
  a.checkCertificate = false;
  c->notifier(appSettingProvider).setValue(a);
  // The option is the inverse of checkCertificate, and the update has to carry the same result in
  // its own options.
  EXPECT_TRUE(c->read(coreOptionsProvider).skipCertVerify);
  EXPECT_TRUE(c->read(updateParamsProvider).options.skipCertVerify);
}

TEST_F(SetupValues, SetupStateOfNoProfileAndOfPlainAndCustomProfiles) {
  // No id is a valid request and gives a state of defaults and empty lists, not an error.
  const SetupState none = setupState(std::nullopt);
  EXPECT_EQ(none.profileType, ProfileType::file);
  EXPECT_EQ(none.extendType, ExtendType::standard);
  EXPECT_TRUE(none.rules.empty() && none.proxyGroups.empty() && none.addedRules.empty() && none.appProxies.empty());
  EXPECT_TRUE(none.profileProviders.empty() && none.proxyDialers.empty());
  EXPECT_FALSE(none.script);
  EXPECT_FALSE(none.matchTarget);

  PatchDirarConfig patch = c->read(patchDirarConfigProvider);
  patch.dnsOverrideKeys = {DnsOverrideKey::enable, DnsOverrideKey::nameserver};
  patch.tunOverride.mtu = 1400;
  patch.tunOverride.udpTimeout = 60;
  patch.tunOverrideKeys = {TunOverrideKey::mtu, TunOverrideKey::udpTimeout};
  c->notifier(patchDirarConfigProvider).setValue(patch);

  Profile url = makeProfile(1, ProfileType::url);
  url.matchTarget = "Proxy";
  url.overrides.dnsOverrideKeys = {DnsOverrideKey::listen};
  Profile custom = makeProfile(2, ProfileType::custom);
  custom.overrides.tun.mtu = 1280;
  custom.overrides.tunOverrideKeys = {TunOverrideKey::mtu};
  url.lastUpdateDate = DateTime{1'700'000'000'123'456, true};
  setProfiles({url, custom});

  const SetupState plain = setupState(1);
  EXPECT_EQ(plain.overrides.dnsOverrideKeys, (DnsOverrideKeys{DnsOverrideKey::nameserver}))
      << "the profile's own overrides are not used, and enable is dropped";
  EXPECT_EQ(plain.matchTarget, "Proxy");
  // Cut down to whole milliseconds: the last 456 microseconds become 000.
  EXPECT_EQ(plain.profileLastUpdateDate->micros, 1'700'000'000'123'000);
  const SetupState mine = setupState(2);
  // A custom profile merges its overrides with the app-wide ones. Its mtu of 1280 wins over 1400,
  // udpTimeout keeps the app-wide 60, and the keys are the union of both sets.
  EXPECT_EQ(mine.overrides.tun.mtu, 1280);
  EXPECT_EQ(mine.overrides.tun.udpTimeout, 60);
  EXPECT_EQ(mine.overrides.tunOverrideKeys, (TunOverrideKeys{TunOverrideKey::mtu, TunOverrideKey::udpTimeout}));
  EXPECT_FALSE(mine.matchTarget);
}

TEST_F(SetupValues, ACustomProfilesStateCarriesItsStoredItems) {
  Profile custom = makeProfile(2, ProfileType::custom);
  custom.label = "Mine";
  waitFor(database->profilesDao().put(custom));
  // Id 11 ties the proxy to its dialer entry below, while the group refers to the proxy by its
  // name.
  const CustomProxy proxy =
      CustomProxy::fromDefinition(Json{{"name", "a"}, {"type", "http"}, {"server", "10.0.0.1"}, {"port", 80}}, 11);
  waitFor(database->customProxiesDao().put(proxy, "a0"));
  ProxyGroup g;
  g.profileId = 2;
  g.id = 21;
  g.name = "G";
  g.proxies = TextList{"a"};
  waitFor(database->proxyGroupsDao().order(2, "a0", g));
  waitFor(database->proxyDialersDao().set(2, 11, std::string("DIRECT")));
  setProfiles({custom});

  const SetupState s = waitFor(readSetupState(*c, 2));
  ASSERT_EQ(s.proxyGroups.size(), 1u);
  EXPECT_EQ(s.proxyGroups[0].name, "G");
  ASSERT_EQ(s.appProxies.size(), 1u);
  EXPECT_EQ(s.proxyDialers, (std::map<Int, std::string>{{11, "DIRECT"}}));
  const Json payload = appProxiesPayload(s.appProxies, s.proxyDialers, s.proxyGroups);
  // The dialer map is keyed by proxy id; the payload turns the entry for 11 into a dialer-proxy
  // field on that proxy.
  EXPECT_EQ(payload.at(0).at("dialer-proxy"), "DIRECT");
}

TEST_F(SetupValues, ProfileLookupsAndFlags) {
  Profile a = makeProfile(1, ProfileType::url);
  a.url = "https://same.example/one";
  Profile b = makeProfile(2, ProfileType::url);
  b.url = "https://same.example/two";
  Profile mine = makeProfile(3, ProfileType::custom);
  mine.label = "Mine";
  mine.extendType = ExtendType::script;
  setProfiles({a, b, mine});
  const ProfileProviders& providers = c->read(profileProvidersProvider);
  ASSERT_EQ(providers.size(), 1u);
  // Both URLs share a host, which is the key, so there is one entry and the later profile, 2,
  // takes it. The custom profile has no URL and adds none.
  EXPECT_EQ(*providers.find("same.example"), 2);
  EXPECT_EQ(c->read(extendTypeProvider(3)), ExtendType::script);
  EXPECT_EQ(c->read(extendTypeProvider(9)), ExtendType::standard);
  EXPECT_FALSE(c->read(currentProfileProvider));
  c->notifier(currentProfileIdProvider).setValue(3);
  EXPECT_EQ(c->read(currentProfileProvider)->label, "Mine");
  EXPECT_EQ(c->read(profilesStateProvider).currentProfileId, 3);

  // A custom profile's outbounds never come from the core.
  Completer<DirarConfig> done;
  auto sub = c->listen(
      dirarConfigProvider(3),
      [&](const AsyncValue<DirarConfig>*, const AsyncValue<DirarConfig>& v) {
        if (!v.loading && v.data) done.complete(*v.data);
      },
      true);
  EXPECT_EQ(waitFor(done.task()), DirarConfig{});
  EXPECT_EQ(core.calls, 0);

  c->notifier(excludeSSIDsProvider).setValue(TextList{"Office"});
  EXPECT_FALSE(c->read(suspendProvider)) << "no Wi-Fi name known";
  c->notifier(currentSSIDProvider).setValue(std::string("office"));
  EXPECT_FALSE(c->read(suspendProvider)) << "exact match only";
  c->notifier(currentSSIDProvider).setValue(std::string("Office"));
  EXPECT_TRUE(c->read(suspendProvider));
  EXPECT_FALSE(c->read(isStartProvider));
  // Started means that a run time is present; the cell is empty before this write.
  c->notifier(runTimeProvider).setValue(Int{5});
  EXPECT_TRUE(c->read(isStartProvider));
}

}  // namespace
}  // namespace quorvex::state
