// Selections against the stand-in core: what it is really asked and what
// it really keeps selected.
#include "tests/support/recording_dialogs.h"
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "app/providers/actions/proxies_action.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/app/providers_actions/real_core_actions.h"
#include "tests/support/real_core.h"
#include "tests/support/setup_environment.h"

#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct CountingCore : RecordingCore {
  std::vector<std::string> selections() const {
    std::vector<std::string> out;
    for (const auto& [m, a] : calls)
      if (m == CoreMethod::proxySelect) out.push_back(a.at("proxy-name").get<std::string>());
    return out;
  }
};

class ProxiesRealCoreTest : public RealCoreActionsTest<CountingCore> {
 protected:
  void SetUp() override {
    startCore();

    Profile p = Profile::normal("Sub", "http://example.com/sub");
    p.id = 301;
    p.selectedMap.set("G", "A");
    profiles_.push_back(p);
    container_->notifier(state::currentProfileIdProvider).setValue(p.id);
    writeProfile();

    SetupEnvironment env = testing_support::quietSetupEnvironment(*container_);
    env.profiles = [this] { return profiles_; };
    env.putProfile = [](const Profile&) {};
    env.setupState = [this](std::optional<Int>) { return Task<SetupState>::fromValue(profileOnlySetupState(profiles_.front())); };
    env.selectedMap = [this] { return profiles_.front().selectedMap; };
    setup_ = std::make_unique<SetupAction>(*ctx_, std::move(env));
    SetupAction::ApplyOptions force;
    force.force = true;
    ASSERT_TRUE(waitFor(setup_->applyProfile(force), std::chrono::seconds(30))) << (banners_.empty() ? "" : banners_.back());

    ProxiesEnvironment pe = ProxiesEnvironment::defaults(*container_);
    pe.currentProfile = [this] { return std::optional<Profile>(profiles_.front()); };
    pe.putProfile = [this](const Profile& p) { profiles_.front() = p; };
    proxies_ = std::make_unique<ProxiesAction>(*ctx_, std::move(pe));
  }
  void TearDown() override {
    proxies_.reset();
    setup_.reset();
    stopCore();
  }
  void writeProfile() {
    QFile f(QString::fromStdString(testHome() + "/profiles/301.yaml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies:\n"
            "  - {name: A, type: http, server: 127.0.0.1, port: 1081}\n"
            "  - {name: B, type: http, server: 127.0.0.1, port: 1082}\n"
            "  - {name: C, type: http, server: 127.0.0.1, port: 1083}\n"
            "proxy-groups:\n"
            "  - {name: G, type: select, proxies: [A, B, C]}\n"
            "rules:\n  - MATCH,G\n");
  }
  // What the core itself reports as the group's selection.
  std::string coreSelection() {
    const ProxiesData data = waitFor(service_->getProxies(), std::chrono::seconds(10));
    for (const auto& [name, value] : data.proxies)
      if (name == "G") return value.value("now", "");
    return {};
  }
  std::string stored() {
    const std::string* v = profiles_.front().selectedMap.find("G");
    return v ? *v : "";
  }
  // Past the 600 ms quiet time and the core's answer.
  void waitPastDebounce() {
    waitFor(delay(std::chrono::milliseconds(900)));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (debouncer().isPending(TaskKey(FunctionTag::changeProxy, "G")) && std::chrono::steady_clock::now() < until)
      waitFor(delay(std::chrono::milliseconds(50)));
    waitFor(delay(std::chrono::milliseconds(300)));
  }

  std::unique_ptr<SetupAction> setup_;
  std::unique_ptr<ProxiesAction> proxies_;
  std::vector<Profile> profiles_;
};

TEST_F(ProxiesRealCoreTest, RapidSelectionsSendOnlyTheLastAndARefusedOneRestoresTheSelectionBeforeTheBurst) {
  ASSERT_EQ(coreSelection(), "A");
  proxies_->changeProxyDebounce("G", "B");
  proxies_->changeProxyDebounce("G", "A");
  proxies_->changeProxyDebounce("G", "C");
  EXPECT_EQ(stored(), "C");
  waitPastDebounce();
  EXPECT_EQ(core_.selections(), (std::vector<std::string>{"C"}));
  EXPECT_EQ(coreSelection(), "C");
  EXPECT_EQ(stored(), "C");
  EXPECT_TRUE(banners_.empty()) << banners_.front();

  proxies_->changeProxyDebounce("G", "B");
  proxies_->changeProxyDebounce("G", "nowhere");
  EXPECT_EQ(stored(), "nowhere");
  waitPastDebounce();
  EXPECT_EQ(core_.selections(), (std::vector<std::string>{"C", "nowhere"}));
  EXPECT_EQ(coreSelection(), "C") << "the core kept its selection";
  EXPECT_EQ(stored(), "C") << "and the stored one rolls back to it, not to B";
  EXPECT_EQ(banners_, (std::vector<std::string>{"Failed to switch proxy; the previous selection has been restored"}));
}

}  // namespace
