// The apply road against the stand-in core: what the core really accepts,
// refuses and is asked to set up.
#include "tests/support/recording_dialogs.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/app/providers_actions/real_core_actions.h"
#include "tests/support/real_core.h"
#include "tests/support/setup_environment.h"

#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// Drives SetupAction with its inputs held in the fixture: the environment's callbacks read
// profiles_ and appProxies_ each time they are asked, so a test can add a profile after SetUp.
// What reached the core is judged by the call counts in core_, and what the apply recorded by
// ctx_.
class ApplyRealCoreTest : public RealCoreActionsTest<RecordingCore> {
 protected:
  void SetUp() override {
    startCore();
    SetupEnvironment env = testing_support::quietSetupEnvironment(*container_);
    env.profiles = [this] { return profiles_; };
    // A profile handed back by the action is dropped, so profiles_ stays exactly as addProfile
    // left it.
    env.putProfile = [](const Profile&) {};
    env.setupState = [this](std::optional<Int> id) {
      std::optional<Profile> found;
      // A null or unknown id leaves found empty, and the state is then built for no profile at
      // all.
      for (const auto& p : profiles_)
        if (id && p.id == *id) found = p;
      SetupState s = profileOnlySetupState(found);
      if (found && found->type == ProfileType::custom) {
        // Only proxies that a group lists reach the configuration.
        s.appProxies = appProxies_;
        ProxyGroup g;
        g.name = "G";
        // This must be the name of the proxy in appProxies_, since the group refers to it by name.
        g.proxies = TextList{"a"};
        s.proxyGroups = {g};
      }
      return Task<SetupState>::fromValue(s);
    };
    env.selectedMap = [] { return TextMap{}; };
    setup_ = std::make_unique<SetupAction>(*ctx_, std::move(env));
  }
  void TearDown() override {
    // The action was built on *ctx_ and its callbacks capture this fixture, so it goes before the
    // core is stopped.
    setup_.reset();
    stopCore();
  }

  // Adds the profile and makes it the current one. The caller picks the id because a profile with
  // a base is read from profiles/<id>.yaml, which the test writes itself.
  void addProfile(ProfileType type, Int id) {
    Profile p = type == ProfileType::custom ? Profile::custom("Mine") : Profile::normal("Sub", "http://example.com/sub");
    p.id = id;
    p.type = type;
    profiles_.push_back(p);
    container_->notifier(state::currentProfileIdProvider).setValue(id);
  }
  bool apply(bool force) {
    SetupAction::ApplyOptions o;
    o.force = force;
    return waitFor(setup_->applyProfile(o), std::chrono::seconds(30));
  }

  std::unique_ptr<SetupAction> setup_;
  std::vector<Profile> profiles_;
  std::vector<CustomProxy> appProxies_ = {
      CustomProxy::fromDefinition(Json::parse(R"({"name":"a","type":"http","server":"127.0.0.1","port":8080})"), 11)};
};

// The second apply still answers true although nothing is sent, so true means the configuration is
// in place, not that it was sent. Only force gets past the comparison, taking the count from 1 to
// 2.
TEST_F(ApplyRealCoreTest, UnchangedInputsSetUpOnceAndAForcedApplyTwice) {
  addProfile(ProfileType::custom, 101);
  EXPECT_TRUE(apply(false));
  EXPECT_TRUE(apply(false));
  EXPECT_EQ(core_.count(CoreMethod::configSetup), 1) << "an unchanged configuration is not sent again";
  EXPECT_TRUE(ctx_->appliedConfigMd5);
  // One group G, its one proxy a, and no rules.
  EXPECT_EQ(ctx_->appliedConfigCounts, (ConfigCounts{1, 1, 0}));
  EXPECT_TRUE(apply(true));
  EXPECT_EQ(core_.count(CoreMethod::configSetup), 2);
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(banners_.empty()) << banners_.front();
}

// g2 reaches a and b again through g1, yet the proxies must come to 3 (a, b, c) and not 5. A group
// listed inside another group counts as a group, not as a proxy.
TEST_F(ApplyRealCoreTest, AProfileOnItsBaseCountsEachOfItsGroupsProxiesAndRulesOnce) {
  addProfile(ProfileType::url, 103);
  QFile f(QString::fromStdString(testHome() + "/profiles/103.yaml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("proxies:\n"
          "  - {name: a, type: http, server: 127.0.0.1, port: 80}\n"
          "  - {name: b, type: http, server: 127.0.0.1, port: 81}\n"
          "  - {name: c, type: http, server: 127.0.0.1, port: 82}\n"
          "proxy-groups:\n"
          "  - {name: g1, type: select, proxies: [a, b]}\n"
          "  - {name: g2, type: select, proxies: [c, g1]}\n"
          "rules:\n"
          "  - MATCH,g2\n");
  f.close();
  EXPECT_TRUE(apply(false));
  ASSERT_TRUE(ctx_->appliedConfigCounts);
  EXPECT_EQ(ctx_->appliedConfigCounts->groups, 2);
  EXPECT_EQ(ctx_->appliedConfigCounts->proxies, 3);
  EXPECT_EQ(ctx_->appliedConfigCounts->rules, 1);
  EXPECT_TRUE(banners_.empty()) << banners_.front();
}

// The only rule points at a target that is neither a proxy nor a group, so the core refuses the
// set-up. The counts become present but zero, the digest stays unset, and the banner must carry
// the core's own text, recognised by the name "nowhere".
TEST_F(ApplyRealCoreTest, ARefusedConfigurationReportsTheCoresMessageAndZeroCounts) {
  addProfile(ProfileType::url, 102);
  QFile f(QString::fromStdString(testHome() + "/profiles/102.yaml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\nrules:\n  - MATCH,nowhere\n");
  f.close();
  EXPECT_FALSE(apply(false));
  EXPECT_EQ(ctx_->appliedConfigCounts, (ConfigCounts{0, 0, 0}));
  EXPECT_FALSE(ctx_->appliedConfigMd5);
  ASSERT_FALSE(banners_.empty());
  EXPECT_NE(banners_.back().find("nowhere"), std::string::npos) << banners_.back();
}

}  // namespace
