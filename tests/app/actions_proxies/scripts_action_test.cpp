// Storing and downloading scripts, and the re-apply of the profile that runs
// the stored script, with the real setup action on the virtual clock.
#include "app/providers/actions/scripts_action.h"
#include "app/providers/state/busy_keys.h"
#include "tests/app/providers_actions/action_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct ScriptsActionTest : ActionFixture {
  std::unique_ptr<ScriptsAction> scripts;
  std::vector<Script> stored;

  void SetUp() override {
    ActionFixture::SetUp();
    ScriptsEnvironment e = ScriptsEnvironment::defaults(*container, *setup);
    e.currentProfile = [this]() -> std::optional<Profile> {
      const auto id = container->read(state::currentProfileIdProvider);
      for (const auto& p : profiles)
        if (id && p.id == *id) return p;
      return std::nullopt;
    };
    e.storeScript = [this](Script s) {
      stored.push_back(std::move(s));
      return Task<void>::done();
    };
    scripts = std::make_unique<ScriptsAction>(*ctx, std::move(e));
  }
  void TearDown() override {
    scripts.reset();
    ActionFixture::TearDown();
  }
  // A custom profile applies without a base, so each apply reaches the core
  // as one "config.setup".
  void runScript(Int id, ExtendType type) {
    Profile& p = addProfile(ProfileType::custom);
    p.scriptId = id;
    p.extendType = type;
  }
  int appliesAfterDebounce() {
    settle();
    vs.advance(kMaxApplyDebounce);
    settle();
    return core.count(CoreMethod::configSetup);
  }
  static Script script(Int id) {
    Script s;
    s.id = id;
    s.label = "s" + std::to_string(id);
    s.url = "http://127.0.0.1/s.js";
    return s;
  }
  bool updating(Int id) { return container->notifier(state::updatingKeysProvider).state()->count("script_" + std::to_string(id)) != 0; }
};

TEST_F(ScriptsActionTest, StoringTheScriptInUseReappliesOnceAfterTheDebounce) {
  runScript(7, ExtendType::script);
  scripts->putScript(script(7));
  scripts->putScript(script(7));
  EXPECT_EQ(core.count(CoreMethod::configSetup), 0) << "not before the debounce";
  EXPECT_EQ(appliesAfterDebounce(), 1);
  EXPECT_EQ(stored.size(), 2u);
}

TEST_F(ScriptsActionTest, StoringAScriptTheCurrentProfileDoesNotRunReappliesNothing) {
  struct Case {
    const char* name;
    Int used;
    ExtendType type;
  };
  for (const Case& c : {Case{"another script", 8, ExtendType::script}, Case{"standard extend type", 7, ExtendType::standard}}) {
    SCOPED_TRACE(c.name);
    profiles.clear();
    core.calls.clear();
    runScript(c.used, c.type);
    scripts->putScript(script(7));
    EXPECT_EQ(appliesAfterDebounce(), 0);
  }
}

TEST_F(ScriptsActionTest, AFailedDownloadStoresNothingAndClearsTheMark) {
  runScript(7, ExtendType::script);
  Completer<Script> download;
  scripts->environment().downloadScript = [&](Script) { return download.task(); };
  auto running = scripts->updateScript(script(7));
  vs.runUntilIdle();
  EXPECT_TRUE(updating(7));
  download.completeError(std::make_exception_ptr(std::runtime_error("connection refused")));
  EXPECT_THROW(pump(running), std::runtime_error);
  EXPECT_FALSE(updating(7));
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(appliesAfterDebounce(), 0);
}

TEST_F(ScriptsActionTest, ADownloadedScriptIsStoredWithItsTimeAndReappliedWhenInUse) {
  runScript(7, ExtendType::script);
  const DateTime stamp = localNow();
  scripts->environment().downloadScript = [stamp](Script s) {
    s.lastUpdateTime = stamp;
    return Task<Script>::fromValue(s);
  };
  pump(scripts->updateScript(script(7)));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.front().lastUpdateTime, stamp);
  EXPECT_FALSE(updating(7));
  EXPECT_EQ(appliesAfterDebounce(), 1);
}

TEST_F(ScriptsActionTest, AScriptWithoutUrlFailsBeforeAnyDownload) {
  int downloads = 0;
  scripts->environment().downloadScript = [&](Script s) {
    ++downloads;
    return Task<Script>::fromValue(s);
  };
  Script local = script(3);
  local.url.reset();
  EXPECT_THROW(pump(scripts->updateScript(local)), MessageException);
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(updating(3));
}

}  // namespace
