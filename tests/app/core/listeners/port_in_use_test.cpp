// A port the core cannot listen on, as the user meets it: the failure of a
// start or of a live port change reaches them in their language, and the
// running state claims no listener that the core does not have.
#include "app/core/core_controller.h"
#include "app/core/core_failure_text.h"
#include "app/core/core_service.h"
#include "app/l10n/app_localizations.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::testing;

namespace {

// A loopback port held by another program while it lives; `port` 0 takes
// one the system picks.
class HeldPort {
 public:
  explicit HeldPort(bool listen = true) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (listen) ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~HeldPort() { release(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  Int port() const { return port_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  Int port_ = 0;
};

Int freePort() {
  HeldPort p(/*listen=*/false);
  return p.port();
}

bool accepts(Int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class PortInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppLocalizations::load(l10n::Locale{"fr", {}, std::nullopt});
    QDir(QString::fromStdString(testHome())).removeRecursively();
    QDir().mkpath(QString::fromStdString(testHome() + "/profiles"));
    RealCoreParts parts = makeRealCore(
        testHome(), [this] { return Task<std::string>::fromValue(tmp_.path().toStdString() + "/check.yaml"); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    startRealCore(*service_, *controller_);

    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back(
        {&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(service_.get())); }});
    container_ = std::make_unique<state::Container>(std::move(overrides));
    container_->notifier(state::initProvider).setValue(true);
    ctx_ = std::make_unique<ActionContext>(*container_);
    dialogs_->onBanner = [this](const std::string& text, BannerLevel) { shown_.push_back(text); };
    dialogs_->onAlert = [this](const std::string&, const std::string& text, const std::string&) {
      shown_.push_back(text);
    };
    // A subscription's file: the built configuration lays the app's ports over it.
    Profile p = Profile::normal("Sub", "http://example.com/sub");
    p.id = 102;
    p.type = ProfileType::url;
    profile_ = p;
    QFile f(QString::fromStdString(testHome() + "/profiles/102.yaml"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\nrules:\n  - MATCH,DIRECT\n");
    f.close();
    SetupEnvironment env = SetupEnvironment::defaults(*container_);
    env.profiles = [this] { return std::vector<Profile>{profile_}; };
    env.putProfile = [](const Profile&) {};
    env.setupState = [this](std::optional<Int>) { return Task<SetupState>::fromValue(profileOnlySetupState(profile_)); };
    env.selectedMap = [] { return TextMap{}; };
    env.updateTraffic = [] { return Task<void>::done(); };
    env.authorizeCore = [] { return Task<AuthorizeCode>::fromValue(AuthorizeCode::none); };
    env.restartCore = [] { return Task<bool>::fromValue(true); };
    env.suspended = [] { return false; };
    setup_ = std::make_unique<SetupAction>(*ctx_, std::move(env));
    container_->notifier(state::currentProfileIdProvider).setValue(Int{102});
  }
  void TearDown() override {
    setup_.reset();
    ctx_.reset();
    container_.reset();
    waitFor(service_->close(), std::chrono::seconds(30));
    AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt});
  }

  PatchDirarConfig withMixedPort(Int port) {
    auto& cell = container_->notifier(state::patchDirarConfigProvider);
    cell.update([port](const PatchDirarConfig& p) {
      PatchDirarConfig next = p;
      next.mixedPort = port;
      return next;
    });
    return container_->read(state::patchDirarConfigProvider);
  }
  bool start() { return waitFor(setup_->setRunning(true, true), std::chrono::seconds(30)); }
  void update(const PatchDirarConfig& patch) {
    waitFor(setup_->updateConfig(toUpdateParams(patch, {}, CoreOptions{})), std::chrono::seconds(30));
  }
  std::string inFrench(Int port) const {
    return AppLocalizations::load(l10n::Locale{"fr", {}, std::nullopt})
        .portInUseTip(QString::number(port))
        .toStdString();
  }

  RuntimeFolder runtime_;
  QTemporaryDir tmp_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  std::unique_ptr<state::Container> container_;
  testing_support::ScopedDialogs dialogs_;
  std::unique_ptr<ActionContext> ctx_;
  std::unique_ptr<SetupAction> setup_;
  Profile profile_;
  std::vector<std::string> shown_;
};

TEST_F(PortInUseTest, AStartOnATakenPortSaysSoInTheUsersLanguageAndStaysStopped) {
  HeldPort taken;
  withMixedPort(taken.port());
  EXPECT_FALSE(start());
  ASSERT_FALSE(shown_.empty()) << "the failed start showed nothing";
  EXPECT_EQ(shown_.front(), inFrench(taken.port()));
  EXPECT_FALSE(container_->read(state::isStartProvider)) << "the dashboard says Running with nothing listening";
  EXPECT_FALSE(container_->read(state::runningVpnOptionsProvider));

  // Once the port is free, the next start listens there.
  taken.release();
  shown_.clear();
  EXPECT_TRUE(start());
  EXPECT_TRUE(shown_.empty()) << shown_.front();
  EXPECT_TRUE(container_->read(state::isStartProvider));
  EXPECT_TRUE(accepts(taken.port()));
}

TEST_F(PortInUseTest, AMoveOntoATakenPortSaysSoAndTheProxyKeepsListening) {
  const Int p1 = freePort();
  withMixedPort(p1);
  ASSERT_TRUE(start());
  ASSERT_TRUE(accepts(p1));

  HeldPort taken;
  update(withMixedPort(taken.port()));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_.front(), inFrench(taken.port()));
  // Running is still true, and still so: the old port carries the traffic.
  EXPECT_TRUE(container_->read(state::isStartProvider));
  EXPECT_TRUE(accepts(p1)) << "the running proxy lost its listener";

  const Int p3 = freePort();
  update(withMixedPort(p3));
  EXPECT_EQ(shown_.size(), 1u) << shown_.back();
  EXPECT_TRUE(accepts(p3));
  EXPECT_FALSE(accepts(p1));
}

TEST(PortInUseText, ListenerFailuresReadAsThePortInEveryCatalogue) {
  const auto failure = [](Json details) {
    return std::make_exception_ptr(CoreMethodException("listener_error", "Unable to listen on 127.0.0.1:7890 (mixed): Address already in use", details));
  };
  for (const char* language : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
    const AppLocalizations texts = AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
    const auto text = coreFailureText(failure(Json{{"kind", "mixed"}, {"port", 7890}, {"reason", "address_in_use"}}), texts);
    ASSERT_TRUE(text) << language;
    EXPECT_TRUE(text->contains(QStringLiteral("7890"))) << language << ": " << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("7,890")) || text->contains(QStringLiteral("Address"))) << language;
    // The same failure beside a set-up, as a start sends them together.
    const auto joined = std::make_exception_ptr(ParallelWaitException(nullptr, failure(Json{{"port", 7890}})));
    EXPECT_EQ(coreFailureText(joined, texts), text) << language;
  }
  // Without a port the core's text is all there is.
  const AppLocalizations en = AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt});
  EXPECT_FALSE(coreFailureText(failure(nullptr), en));
  EXPECT_FALSE(coreFailureText(failure(Json{{"port", "7890"}}), en));
}

}  // namespace
