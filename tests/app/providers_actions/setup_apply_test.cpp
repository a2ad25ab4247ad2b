/*
 * Checks how a profile becomes a core configuration: the text or base with overlay that is sent,
 * the digest that lets an unchanged apply be skipped, and what remains after a failure. Tests
 * change providers or the environment hooks, run applyProfile() through the fixture's pump(), then
 * look at the recorded core calls, the config file, the banners and the applied digest and counts
 * in ctx. Later tests cover TUN authorisation, the debounce on virtual time, and the pure
 * functions that derive effective settings.
 */
#include "app/l10n/app_localizations.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "app/common/mitm_feature.h"

#include <sys/stat.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

using ApplyTest = ActionFixture;

// Sets force alone and leaves the other options at their defaults, so no preload action runs
// beside the apply.
Task<bool> applyForced(SetupAction& s, bool force) {
  SetupAction::ApplyOptions o;
  o.force = force;
  return s.applyProfile(o);
}

// The parameter is the force flag of the second apply; the first one is unforced in both runs.
struct SkipTest : ActionFixture, ::testing::WithParamInterface<bool> {};

TEST_P(SkipTest, WritesOwnerOnlyConfigAndSkipsAnUnchangedOneUnlessForced) {
  const bool force = GetParam();
  {
    addProfile(ProfileType::custom);
    container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
      // The secret has to be set along with the open controller, because an empty one makes the
      // effective settings close the controller.
      p.secret = "s3cret";
      p.externalController = ExternalControllerStatus::open;
      return p;
    });
    EXPECT_TRUE(pump(applyForced(*setup, false)));
    ASSERT_EQ(core.count(CoreMethod::configSetup), 1);
    const auto text = configText();
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("secret: \"s3cret\""), std::string::npos) << *text;
    struct stat st {};
    ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600) << "the file carries the controller secret";
    EXPECT_EQ(ctx->appliedConfigMd5, toMd5(*text));
    // The order is groups, proxies, rules, as the standard profile test shows with 2, 4 and 7 from
    // its base. The custom profile here has one group, one proxy and no rules.
    EXPECT_EQ(ctx->appliedConfigCounts, (ConfigCounts{1, 1, 0}));
    // A custom profile is sent whole through the config file, so the call names no base.
    EXPECT_FALSE(core.last(CoreMethod::configSetup)->arguments.contains("base"));
    QDir providers(QString::fromStdString(testHome() + "/profiles/providers/" + std::to_string(profiles[0].id)));
    EXPECT_TRUE(providers.exists("proxies") && providers.exists("rules"));

    // With the file gone, its presence after the second apply tells whether that apply wrote
    // anything. The text itself is unchanged, so only force can bring the file back.
    QFile::remove(QString::fromStdString(configPath()));
    bool preloaded = false;
    SetupAction::ApplyOptions o;
    o.force = force;
    o.preloadInvoke = [&preloaded] {
      preloaded = true;
      return Task<void>::done();
    };
    EXPECT_TRUE(pump(setup->applyProfile(o)));
    EXPECT_TRUE(preloaded) << "the listener start runs also when the apply is skipped";
    // Forced, the second apply reaches the core and makes 2 set-ups; unforced, the matching digest
    // stops it at 1.
    EXPECT_EQ(core.count(CoreMethod::configSetup), force ? 2 : 1);
    EXPECT_EQ(configText().has_value(), force) << "a skipped apply writes nothing";
    EXPECT_TRUE(pump(setup->inputsApplied()));
  }
}

INSTANTIATE_TEST_SUITE_P(Apply, SkipTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "forced" : "unforced"; });

TEST_F(ApplyTest, StandardProfileSendsBaseAndOverlayWithACombinedDigest) {
  addProfile(ProfileType::url);
  // The base holds the profile's own rules and reports its counts and digest, so the app can add
  // an overlay without writing the merged text.
  Json base = Json::parse(R"({"config":{"mode":"rule","rule":["MATCH,DIRECT"],"proxies":[]},"digest":"d1",
    "match-rules":["MATCH,Final"],"proxies":4,"proxy-groups":2,"rules":7})");
  core.answer(CoreMethod::profileBase, base);
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  const auto* call = core.last(CoreMethod::configSetup);
  ASSERT_TRUE(call);
  const std::string profilePath = testHome() + "/profiles/" + std::to_string(profiles[0].id) + ".yaml";
  EXPECT_EQ(core.last(CoreMethod::profileBase)->arguments["path"], profilePath);
  EXPECT_EQ(call->arguments["base"]["path"], profilePath);
  const std::string overlay = call->arguments["base"]["overlay"];
  EXPECT_EQ(overlay.find("rule:"), std::string::npos) << "the base's own rules stay in the base";
  EXPECT_FALSE(configText()) << "with a base nothing is written";
  ASSERT_TRUE(ctx->appliedConfigMd5);
  // The overlay's digest is joined with the base's and hashed again, so a change in either one
  // gives a new value and defeats the skip.
  EXPECT_EQ(*ctx->appliedConfigMd5, toMd5(toMd5(overlay) + "d1"));
  EXPECT_EQ(ctx->appliedConfigCounts, (ConfigCounts{2, 4, 7})) << "empty overlay lists add nothing";

  // A new base digest alone makes the next apply reach the core.
  base["digest"] = "d2";
  core.answer(CoreMethod::profileBase, base);
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 2);
}

TEST_F(ApplyTest, AppliesRunOneAtATime) {
  addProfile(ProfileType::custom);
  std::vector<Completer<CoreResult>> pending;
  // Each set-up call adds a completer and stays open until the test completes it, so
  // pending.size() is the number of calls that have reached the core.
  core.answers[CoreMethod::configSetup] = [&pending](const Json&) {
    pending.emplace_back();
    return pending.back().task();
  };
  auto first = applyForced(*setup, true);
  auto second = applyForced(*setup, true);
  settle();
  ASSERT_EQ(pending.size(), 1u) << "the second apply waits for the first's core call";
  // Finishing the first core call is what lets the second apply send its own; until then it must
  // not overtake or overlap the first.
  pending[0].complete(CoreResult{});
  settle();
  EXPECT_TRUE(first.isDone());
  ASSERT_EQ(pending.size(), 2u);
  pending[1].complete(CoreResult{});
  EXPECT_TRUE(pump(second));
}

TEST_F(ApplyTest, RejectedConfigurationReportsTheCoresMessageAndZeroCounts) {
  addProfile(ProfileType::custom);
  core.fail(CoreMethod::configSetup, "config_rejected", "proxy 'a': unknown cipher");
  // Without a preload action a rejection is answered with false and a banner, not thrown.
  EXPECT_FALSE(pump(applyForced(*setup, false)));
  EXPECT_EQ(ctx->appliedConfigCounts, (ConfigCounts{0, 0, 0}));
  EXPECT_FALSE(ctx->appliedConfigMd5) << "a rejected text never lets the next apply skip";
  ASSERT_FALSE(banners.empty());
  EXPECT_EQ(banners.back(), "proxy 'a': unknown cipher");
  EXPECT_GE(core.count(CoreMethod::providerList), 1) << "groups and providers refreshed after a rejection";

  // With an action run beside the set-up, the combined failure reaches the caller.
  SetupAction::ApplyOptions o;
  o.preloadInvoke = [] { return Task<void>::done(); };
  auto withPreload = setup->applyProfile(o);
  EXPECT_THROW(pump(withPreload), CombinedFailure);
}

TEST_F(ApplyTest, FailedBuildAppliesTheEmptyConfigurationAndAnswersFalse) {
  addProfile(ProfileType::custom);
  // The failure happens while the state is gathered, before any text exists, so the core's own
  // check plays no part in it.
  setup->environment().setupState = [](std::optional<Int>) {
    return Task<SetupState>::fromError(std::make_exception_ptr(FormatException("hosts is not a map")));
  };
  EXPECT_FALSE(pump(applyForced(*setup, false)));
  // An empty string means the file exists and is empty; a missing file would give no value at all.
  EXPECT_EQ(configText(), std::string());
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1);
  ASSERT_FALSE(banners.empty());
  EXPECT_EQ(banners.front(), "hosts is not a map");
  // No inputs count as applied after the fallback, although the core did accept a set-up.
  EXPECT_FALSE(setup->appliedInputs());
}

TEST_F(ApplyTest, MissingCurrentProfileFallsBackToTheFirst) {
  addProfile(ProfileType::custom);
  // No profile has the id 999. The apply also writes the first profile's id back to the provider,
  // so the selection is repaired and not just worked around.
  container->notifier(state::currentProfileIdProvider).setValue(Int{999});
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  EXPECT_EQ(container->read(state::currentProfileIdProvider), profiles[0].id);
}

TEST_F(ApplyTest, NoProfileAppliesTheEmptyTextOnceThenSkips) {
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  // The digest is set but empty, which differs from unset: unset would force another set-up, while
  // this value lets the second apply skip.
  EXPECT_EQ(ctx->appliedConfigMd5, std::string());
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1);
}

TEST_F(ApplyTest, TunAuthorisationOutcomes) {
  addProfile(ProfileType::custom);
  container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.tun.enable = true;
    return p;
  });
  // One authorisation answer with the state it must leave: the provider's value, whether TUN
  // remains on, and how many restarts were asked for.
  struct Case {
    AuthorizeCode code;
    TunAuthorizationState after;
    bool tunStaysOn;
    int restarts;
  };
  for (const Case c : {Case{AuthorizeCode::none, TunAuthorizationState::authorized, true, 0},
                       Case{AuthorizeCode::success, TunAuthorizationState::authorized, true, 1},
                       Case{AuthorizeCode::error, TunAuthorizationState::none, false, 0}}) {
    // Each case starts from an undecided state with TUN on. The case before may have left
    // authorized behind, and then the new answer would not be put to the test.
    container->notifier(state::authorizedTunEnableProvider).setValue(TunAuthorizationState::none);
    container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
      p.tun.enable = true;
      return p;
    });
    authorizeAnswer = c.code;
    restarts = 0;
    banners.clear();
    // The core's record grows over the cases, so the set-ups are measured as a difference from
    // here.
    const int setups = core.count(CoreMethod::configSetup);
    // The apply answers true even when authorisation fails: TUN is switched off, a banner is shown
    // and the rest of the configuration still goes out.
    EXPECT_TRUE(pump(applyForced(*setup, true)));
    EXPECT_EQ(container->read(state::authorizedTunEnableProvider), c.after);
    EXPECT_EQ(container->read(state::patchDirarConfigProvider).tun.enable, c.tunStaysOn);
    EXPECT_EQ(restarts, c.restarts);
    EXPECT_EQ(core.count(CoreMethod::configSetup) - setups, c.restarts ? 0 : 1)
        << "a fresh installation hands off to the restart instead of applying";
    EXPECT_EQ(!banners.empty(), c.code == AuthorizeCode::error);
  }

  // Installed while the proxy ran: the restart cut its connections.
  container->notifier(state::runTimeProvider).setValue(Int{1});
  container->notifier(state::authorizedTunEnableProvider).setValue(TunAuthorizationState::none);
  container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.tun.enable = true;
    return p;
  });
  authorizeAnswer = AuthorizeCode::success;
  banners.clear();
  EXPECT_TRUE(pump(applyForced(*setup, true)));
  EXPECT_EQ(banners, std::vector<std::string>{currentAppLocalizations().helperInstalledConnectionsResetTip().toStdString()});
}

TEST_F(ApplyTest, DebouncedForceSurvivesALaterUnforcedRequest) {
  addProfile(ProfileType::custom);
  EXPECT_TRUE(pump(applyForced(*setup, false)));
  setup->applyProfileDebounce(true);
  vs.advance(1000ms);
  setup->applyProfileDebounce(false);
  // This is 2999 ms after the first request and 1999 ms after the second. The first request's 2 s
  // have long passed, so a count still at 1 proves that the later request restarted the delay.
  vs.advance(1999ms);
  EXPECT_EQ(core.count(CoreMethod::configSetup), 1) << "the delay starts again and lasts 2 s";
  vs.advance(1ms);
  settle();
  EXPECT_EQ(core.count(CoreMethod::configSetup), 2) << "one apply, forced, although the text is unchanged";
  // The pending force is used up by the apply; left set, it would force the next debounced one
  // too.
  EXPECT_FALSE(setup->pendingForce());
}

TEST_F(ApplyTest, EffectiveSettingsFollowSafeModeAuthorisationAndSecret) {
  PatchDirarConfig p;
  p.tun.enable = true;
  p.externalController = ExternalControllerStatus::open;
  p.secret = "x";
  // The stored setting keeps TUN on; only the derived copy turns it off while authorisation is
  // refused.
  EXPECT_FALSE(effectivePatchConfig(p, false, TunAuthorizationState::unauthorized).tun.enable);
  EXPECT_TRUE(effectivePatchConfig(p, false, TunAuthorizationState::authorized).tun.enable);
  EXPECT_EQ(effectivePatchConfig(p, false, TunAuthorizationState::authorized).externalController,
            ExternalControllerStatus::open);
  // Safe mode wins over a granted authorisation and a set secret, and turns off both TUN and the
  // controller.
  const auto safe = effectivePatchConfig(p, true, TunAuthorizationState::authorized);
  EXPECT_FALSE(safe.tun.enable);
  EXPECT_EQ(safe.externalController, ExternalControllerStatus::close);
  p.secret.clear();
  EXPECT_EQ(effectivePatchConfig(p, false, TunAuthorizationState::authorized).externalController,
            ExternalControllerStatus::close);

  // A live update's parameters follow the same rule.
  p.secret = "x";
  // Runs all six combinations of safe mode and authorisation through both functions and compares
  // them with each other. A rule changed in one function only makes a set-up and a live update
  // disagree, and fails here.
  for (bool safeMode : {false, true}) {
    for (auto tun : {TunAuthorizationState::none, TunAuthorizationState::unauthorized, TunAuthorizationState::authorized}) {
      const PatchDirarConfig e = effectivePatchConfig(p, safeMode, tun);
      const UpdateParams u = effectiveUpdateParams(toUpdateParams(p, {}, {}), safeMode, tun);
      EXPECT_EQ(u.tun.enable, e.tun.enable);
      EXPECT_EQ(u.externalController, e.externalController);
    }
  }
}

TEST_F(ApplyTest, CustomProfileBorrowsOnlyTheProvidersItsGroupsUse) {
  Profile& custom = addProfile(ProfileType::custom);
  ProxyGroup g;
  g.name = "G";
  // The group names only Sub, so of the two profile providers set below, 7 is taken and 8 is left
  // out.
  g.use = TextList{"Sub"};
  SetupState s = profileOnlySetupState(custom);
  s.proxyGroups = {g};
  s.profileProviders.set("Sub", 7);
  s.profileProviders.set("Unused", 8);
  ProxyProviderOptions options;
  options.filter = "HK";
  // Options stored under the provider's name are merged into the entry that is built, so the
  // filter appears beside type and path.
  s.overrides.proxyProviders.set("Sub", options);
  const InjectedProviders injected = pump(setup->resolveInjectedProviders(s, s.proxyGroups, {}));
  ASSERT_TRUE(injected.proxies.contains("Sub"));
  EXPECT_FALSE(injected.proxies.contains("Unused"));
  EXPECT_EQ(injected.proxies["Sub"]["type"], "file");
  EXPECT_EQ(injected.proxies["Sub"]["path"], testHome() + "/profiles/7.yaml");
  EXPECT_EQ(injected.proxies["Sub"]["filter"], "HK");
}

}  // namespace

namespace {

// The set-up sends the options a live update sends: the certificate check
// and the delay time-out, not the test URL alone.
TEST_F(ApplyTest, SetUpCarriesTheAppsCoreOptions) {
  addProfile(ProfileType::custom);
  container->notifier(state::appSettingProvider).update([](AppSettingProps a) {
    // The setting and the core option have opposite senses: checkCertificate false is sent as
    // skip-cert-verify true.
    a.checkCertificate = false;
    a.delayTestTimeout = 2500;
    return a;
  });
  container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.testUrl = "http://127.0.0.1:9/generate_204";
    p.mitm.capture = true;
    return p;
  });
  EXPECT_TRUE(pump(applyForced(*setup, true)));
  const auto* call = core.last(CoreMethod::configSetup);
  ASSERT_TRUE(call);
  const Json& options = call->arguments["options"];
  EXPECT_EQ(options["test-url"], "http://127.0.0.1:9/generate_204");
  EXPECT_EQ(options["skip-cert-verify"], true);
  EXPECT_EQ(options["delay-test-timeout"], 2500);
  // Capture is on in the configuration, yet the option follows mitmFeatureOn(), so the stored
  // value alone does not switch it on.
  EXPECT_EQ(options["mitm-capture"], mitmFeatureOn()) << "capture only with the MITM screens on";
}

}  // namespace
