// A port the core cannot listen on, as the user meets it: the failure of a
// start or of a live port change reaches them in their language, and the
// running state claims no listener that the core does not have.
#include "app/core/core_controller.h"
#include "app/core/core_failure_text.h"
#include "app/core/core_service.h"
#include "app/l10n/app_localizations.h"
#include "app/manager/core_manager.h"
#include "app/manager/system_proxy.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/record_buffers.h"
#include "tests/app/providers_actions/action_fixture.h"
#include "tests/support/real_core.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/setup_environment.h"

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
    // The port field stays zero, which makes bind choose a free port; getsockname then reads back
    // which one it was.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Bound but not listening, the port refuses connections; listening, it answers them just as
    // the core would.
    if (listen) ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    // The address holds the port in network byte order. Port 8080 is 0x1F90, and read unconverted
    // on a little-endian machine it would come out as 0x901F, or 36895.
    port_ = ntohs(a.sin_port);
  }
  ~HeldPort() { release(); }
  // The object owns its descriptor; a copy would close the same number a second time.
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  Int port() const { return port_; }
  // May be called more than once: the descriptor is set to -1, so the destructor skips a number
  // the process may have reused since. port_ is kept, and tests go on asking for it after the
  // release.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  Int port_ = 0;
};

// The holder is destroyed on return, which leaves the port open for the core to take. Nothing
// reserves it in the meantime.
Int freePort() {
  HeldPort p(/*listen=*/false);
  return p.port();
}

// Makes a real loopback connection and drops it. True means that somebody listens on the port, not
// that it is the core: a listening HeldPort gives true as well.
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

// Runs a real core under the real state container and set-up action, with dialogs recorded instead
// of shown. Bare, a test drives the core through start() and update(); after wireAsTheApp() the
// managers react to settings by themselves, and a test only writes a setting and waits.
class PortInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language is French so that an English text passed on from the core cannot be mistaken
    // for the translated one.
    AppLocalizations::load(l10n::Locale{"fr", {}, std::nullopt});
    freshHome(testHome());
    RealCoreParts parts = makeRealCore(testHome(), checkFileIn(tmp_.path().toStdString()),
                                       [](CoreEvent e) { coreEventManager().sendEvent(std::move(e)); });
    service_ = std::move(parts.service);
    controller_ = std::move(parts.controller);
    startRealCore(*service_, *controller_);

    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    overrides.push_back(
        {&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(service_.get())); }});
    // What the core manager runs: this set-up and nothing else.
    overrides.push_back({&state::setupActionProvider, [this] { return std::any(setup_.get()); }});
    // The null carries its pointer type on purpose. A bare nullptr would make std::any hold
    // std::nullptr_t, and a cast back to UpdatingAction* would then fail.
    overrides.push_back({&state::updatingActionProvider, [] { return std::any(static_cast<UpdatingAction*>(nullptr)); }});
    overrides.push_back({&state::proxiesActionProvider, [] { return std::any(static_cast<ProxiesAction*>(nullptr)); }});
    overrides.push_back(
        {&state::geoResourceActionProvider, [] { return std::any(static_cast<GeoResourceAction*>(nullptr)); }});
    container_ = std::make_unique<state::Container>(std::move(overrides));
    container_->notifier(state::initProvider).setValue(true);
    ctx_ = std::make_unique<ActionContext>(*container_);
    // Banners and alerts go into one list, so a count of shown_ covers both ways a message can
    // reach the user.
    dialogs_->onBanner = [this](const std::string& text, BannerLevel) { shown_.push_back(text); };
    dialogs_->onAlert = [this](const std::string&, const std::string& text, const std::string&) {
      shown_.push_back(text);
    };
    // A subscription's file: the built configuration lays the app's ports over it.
    Profile p = Profile::normal("Sub", "http://example.com/sub");
    // The same 102 names the file written below and the current profile set at the end; the three
    // have to agree.
    p.id = 102;
    p.type = ProfileType::url;
    profile_ = p;
    QFile f(QString::fromStdString(testHome() + "/profiles/102.yaml"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // No listening port is named in the file, so the ports the core opens come from the app's
    // settings alone. Port 80 belongs to the outgoing proxy.
    f.write("proxies:\n  - {name: a, type: http, server: 127.0.0.1, port: 80}\nrules:\n  - MATCH,DIRECT\n");
    f.close();
    SetupEnvironment env = testing_support::quietSetupEnvironment(*container_);
    env.profiles = [this] { return std::vector<Profile>{profile_}; };
    env.putProfile = [](const Profile&) {};
    env.setupState = [this](std::optional<Int>) { return Task<SetupState>::fromValue(profileOnlySetupState(profile_)); };
    env.selectedMap = [] { return TextMap{}; };
    env.suspended = [] { return false; };
    // Made after the container, although the container hands it out: the override reads setup_
    // when it is called, so it gives null before this line and the action after it.
    setup_ = std::make_unique<SetupAction>(*ctx_, std::move(env));
    container_->notifier(state::currentProfileIdProvider).setValue(Int{102});
  }
  // Goes from the users to what they use. The proxy manager holds the queue and the container, the
  // other managers and actions hold the container, and the container's override points into the
  // service, which is closed last.
  void TearDown() override {
    proxyManager_.reset();
    // The queue exists only in tests that called wireAsTheApp(). Its close is awaited before it is
    // destroyed.
    if (proxyQueue_) waitFor(proxyQueue_->close());
    proxyQueue_.reset();
    manager_.reset();
    setup_.reset();
    ctx_.reset();
    container_.reset();
    waitFor(service_->close(), std::chrono::seconds(30));
    // Puts English back for tests that follow in the same process.
    AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt});
  }

  // Only writes the setting and returns what the container then holds. Without the core manager, a
  // running core learns of it when the result is passed to update().
  PatchDirarConfig withMixedPort(Int port) {
    auto& cell = container_->notifier(state::patchDirarConfigProvider);
    cell.update([port](const PatchDirarConfig& p) {
      PatchDirarConfig next = p;
      next.mixedPort = port;
      return next;
    });
    return container_->read(state::patchDirarConfigProvider);
  }
  // As the app runs: the settings reach the core through the core manager,
  // its error lines become banners, and the system proxy follows the state.
  void wireAsTheApp() {
    CoreManagerEnvironment env;
    env.showErrorBanner = [this](const QString& text) { shown_.push_back(text.toStdString()); };
    env.isResumed = [] { return true; };
    // Callbacks meant for after a frame are dropped, so nothing put off that way runs in these
    // tests.
    env.afterFrame = [](std::function<void()>) {};
    manager_ = std::make_unique<CoreManager>(*container_, std::move(env));
    container_->notifier(state::appSettingProvider).update([](AppSettingProps a) {
      a.openLogs = true;
      return a;
    });
    container_->notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
    // The recording platform stands where the desktop's proxy settings would be, so the machine
    // running the test keeps its own. The queue is made before the manager, which takes a
    // reference to it.
    proxyQueue_ = std::make_unique<SystemProxyQueue>(SystemProxyPlugin(&platform_), std::make_shared<MemoryMarker>());
    proxyManager_ = std::make_unique<ProxyManager>(*container_, *proxyQueue_);
  }
  // The returned patch is ignored on purpose: here the core manager has to notice the change and
  // carry it to the core.
  void setMixedPortAsTheFormDoes(Int port) { withMixedPort(port); }
  Int storedMixedPort() const { return container_->read(state::patchDirarConfigProvider).mixedPort; }
  bool logged(const std::string& part) const {
    const auto& logs = container_->read(state::logsProvider);
    for (std::size_t i = 0; i < logs.size(); ++i)
      if (logs[i].payload.find(part) != std::string::npos) return true;
    return false;
  }
  // A refused start comes back as false, not as an exception, so tests can check the result
  // directly.
  bool start() { return waitFor(setup_->setRunning(true, true), std::chrono::seconds(30)); }
  // Sends the patch straight to the set-up action. An exception would pass through waitFor into
  // the test, so a refused port has to end in shown_ and not in a throw.
  void update(const PatchDirarConfig& patch) {
    waitFor(setup_->updateConfig(toUpdateParams(patch, {}, CoreOptions{})), std::chrono::seconds(30));
  }
  // QString::number adds no grouping, so the expected text holds 7890 and not 7 890.
  std::string inFrench(Int port) const {
    return AppLocalizations::load(l10n::Locale{"fr", {}, std::nullopt})
        .portInUseTip(QString::number(port))
        .toStdString();
  }

  // Keeps the ports in the order they were handed over, repeats included, and reports success at
  // once.
  struct RecordingPlatform : ProxyPlatform {
    std::vector<int> started;
    Task<bool> startProxy(int port, std::vector<std::string>) override {
      started.push_back(port);
      return Task<bool>::fromValue(true);
    }
    Task<bool> stopProxy() override { return Task<bool>::fromValue(true); }
  };
  // Holds the applied flag in memory, so it vanishes with the test and leaves no trace for the
  // next run.
  struct MemoryMarker : SystemProxyMarker {
    bool value = false;
    bool isSet() const override { return value; }
    void set(bool applied) override { value = applied; }
  };

  RuntimeFolder runtime_;
  QTemporaryDir tmp_;
  std::unique_ptr<CoreService> service_;
  std::unique_ptr<CoreController> controller_;
  std::unique_ptr<state::Container> container_;
  testing_support::ScopedDialogs dialogs_;
  std::unique_ptr<ActionContext> ctx_;
  std::unique_ptr<SetupAction> setup_;
  RecordingPlatform platform_;
  std::unique_ptr<CoreManager> manager_;
  std::unique_ptr<SystemProxyQueue> proxyQueue_;
  std::unique_ptr<ProxyManager> proxyManager_;
  Profile profile_;
  std::vector<std::string> shown_;
};

TEST_F(PortInUseTest, AStartOnATakenPortSaysSoInTheUsersLanguageAndStaysStopped) {
  HeldPort taken;
  withMixedPort(taken.port());
  EXPECT_FALSE(start());
  ASSERT_FALSE(shown_.empty()) << "the failed start showed nothing";
  EXPECT_EQ(shown_.front(), inFrench(taken.port()));
  // The state is checked here and not the port, because the listening holder would itself answer
  // accepts().
  EXPECT_FALSE(container_->read(state::isStartProvider)) << "the dashboard says Running with nothing listening";
  EXPECT_FALSE(container_->read(state::runningVpnOptionsProvider));

  // Once the port is free, the next start listens there.
  taken.release();
  shown_.clear();
  EXPECT_TRUE(start());
  EXPECT_TRUE(shown_.empty()) << shown_.front();
  EXPECT_TRUE(container_->read(state::isStartProvider));
  // The holder is gone, so an answer on this port now comes from the core.
  EXPECT_TRUE(accepts(taken.port()));
}

TEST_F(PortInUseTest, AMoveOntoATakenPortSaysSoAndTheProxyKeepsListening) {
  const Int p1 = freePort();
  withMixedPort(p1);
  ASSERT_TRUE(start());
  ASSERT_TRUE(accepts(p1));

  HeldPort taken;
  // Moves a running core directly, without the core manager, so the message can be counted as soon
  // as update() returns.
  update(withMixedPort(taken.port()));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_.front(), inFrench(taken.port()));
  // Running is still true, and still so: the old port carries the traffic.
  EXPECT_TRUE(container_->read(state::isStartProvider));
  EXPECT_TRUE(accepts(p1)) << "the running proxy lost its listener";

  const Int p3 = freePort();
  update(withMixedPort(p3));
  // Still the one message from the refused move: a move that works says nothing.
  EXPECT_EQ(shown_.size(), 1u) << shown_.back();
  EXPECT_TRUE(accepts(p3));
  // The move has to be whole when update() returns, with the new port open and the old one closed,
  // which is why nothing is polled here.
  EXPECT_FALSE(accepts(p1));
}

TEST_F(PortInUseTest, ARefusedMoveKeepsThePortThatListensInTheSettingsAndTheSystemProxy) {
  container_->notifier(state::networkSettingProvider).update([](NetworkProps n) {
    n.systemProxy = true;
    return n;
  });
  const Int p1 = freePort();
  withMixedPort(p1);
  ASSERT_TRUE(start());
  wireAsTheApp();
  // The whole list is compared, so handing over p1 twice would fail as surely as handing over
  // another port.
  ASSERT_TRUE(pumpUntil([&] { return platform_.started == std::vector<int>{int(p1)}; }, 30000));

  HeldPort taken;
  setMixedPortAsTheFormDoes(taken.port());
  // The refusal and the core's own line about it have both arrived.
  ASSERT_TRUE(pumpUntil([&] { return storedMixedPort() == p1 && logged("Unable to listen"); }, 30000))
      << "stored " << storedMixedPort();
  ASSERT_TRUE(pumpUntil([&] { return !shown_.empty(); }, 30000));
  // One entry exactly. The core's own error line arrives as well, and must not become a second
  // message beside the translated one.
  EXPECT_EQ(shown_, std::vector<std::string>{inFrench(taken.port())});
  EXPECT_EQ(container_->read(state::proxyStateProvider).port, p1);
  EXPECT_TRUE(accepts(p1));
  EXPECT_EQ(platform_.started, std::vector<int>{int(p1)}) << "the system proxy was handed the refused port";

  // A stop and a start go on with the port that listens.
  ASSERT_TRUE(waitFor(setup_->setRunning(false), std::chrono::seconds(30)));
  // The core closes its listener after it answered the stop.
  EXPECT_TRUE(pumpUntil([&] { return !accepts(p1); }, 30000));
  ASSERT_TRUE(start());
  EXPECT_TRUE(accepts(p1));
  EXPECT_EQ(shown_.size(), 1u) << shown_.back();

  // A free port is taken, and everything follows it.
  const Int p3 = freePort();
  setMixedPortAsTheFormDoes(p3);
  ASSERT_TRUE(pumpUntil([&] { return accepts(p3); }, 30000));
  // Only the last entry is compared, since the stop and start in between may have added more
  // entries for p1.
  ASSERT_TRUE(pumpUntil([&] { return !platform_.started.empty() && platform_.started.back() == p3; }, 30000));
  EXPECT_EQ(storedMixedPort(), p3);
  EXPECT_EQ(container_->read(state::proxyStateProvider).port, p3);
  EXPECT_FALSE(accepts(p1));
  // Looks through the whole history, so even a brief hand-over of the refused port would be
  // caught.
  for (int port : platform_.started) EXPECT_NE(port, taken.port());
  EXPECT_EQ(shown_.size(), 1u) << shown_.back();
}

TEST_F(PortInUseTest, ARefusedHttpOrSocksPortKeepsThePortThatListensInTheCoreAndTheSettings) {
  container_->notifier(state::networkSettingProvider).update([](NetworkProps n) {
    n.systemProxy = true;
    return n;
  });
  // The mixed port stays the same throughout, so a change in the system proxy could only come from
  // the http or socks port.
  const Int mixed = freePort();
  withMixedPort(mixed);
  ASSERT_TRUE(start());
  wireAsTheApp();
  ASSERT_TRUE(pumpUntil([&] { return platform_.started == std::vector<int>{int(mixed)}; }, 30000));

  struct Case {
    const char* kind;
    // A pointer to member lets one loop body read and write either port. The http port set in the
    // first round stays in place while socks is tried.
    Int PatchDirarConfig::*field;
  };
  for (const Case& c : {Case{"http", &PatchDirarConfig::port}, Case{"socks", &PatchDirarConfig::socksPort}}) {
    SCOPED_TRACE(c.kind);
    // Reads the setting afresh on each call, as pumpUntil needs; a value read once would never
    // change while it waits.
    const auto stored = [&] { return container_->read(state::patchDirarConfigProvider).*c.field; };
    const auto setAsTheFormDoes = [&](Int port) {
      container_->notifier(state::patchDirarConfigProvider).update([&c, port](PatchDirarConfig p) {
        p.*c.field = port;
        return p;
      });
    };
    // Asks what was last applied, where stored() asks what the settings say. The two differ while
    // a change is on its way. Before anything has been applied there are no inputs, and the answer
    // is false.
    const auto taken = [&](Int port) {
      const auto& applied = setup_->appliedInputs();
      return applied && applied->patch.*c.field == port;
    };
    const Int p1 = freePort();
    setAsTheFormDoes(p1);
    ASSERT_TRUE(pumpUntil([&] { return taken(p1) && accepts(p1); }, 30000));

    HeldPort held;
    // Clears the message left by the round before, so the wait below cannot be satisfied by it.
    shown_.clear();
    setAsTheFormDoes(held.port());
    // The restored setting, the message and the log line arrive separately, so the wait ends only
    // when all three are there.
    ASSERT_TRUE(pumpUntil([&] { return stored() == p1 && !shown_.empty() && logged("Unable to listen"); }, 30000))
        << "stored " << stored();
    // The setting put back is applied again, and taken.
    ASSERT_TRUE(pumpUntil([&] { return taken(p1); }, 30000));
    EXPECT_EQ(shown_, std::vector<std::string>{inFrench(held.port())});
    EXPECT_TRUE(accepts(p1));

    // The core kept the port that listens: a stop and a start open it again.
    ASSERT_TRUE(waitFor(setup_->setRunning(false), std::chrono::seconds(30)));
    EXPECT_TRUE(pumpUntil([&] { return !accepts(p1) && !accepts(mixed); }, 30000));
    ASSERT_TRUE(start());
    EXPECT_TRUE(accepts(p1));
    EXPECT_EQ(stored(), p1);

    const Int p3 = freePort();
    setAsTheFormDoes(p3);
    ASSERT_TRUE(pumpUntil([&] { return taken(p3) && accepts(p3); }, 30000));
    EXPECT_EQ(stored(), p3);
    EXPECT_FALSE(accepts(p1));
    EXPECT_EQ(shown_.size(), 1u) << shown_.back();
    // The system proxy is only ever given the mixed port, whatever happens to the other two.
    for (int port : platform_.started) EXPECT_EQ(port, mixed) << "the system proxy was handed another port";
  }
}

TEST_F(PortInUseTest, PortsNoListenerCanTakeAreToldInWordsAndNeverShowRunning) {
  const AppLocalizations fr = AppLocalizations::load(l10n::Locale{"fr", {}, std::nullopt});
  const Int socks = freePort();
  struct Case {
    Int mixed;
    Int socks;
    QString told;
  };
  // As a settings file or a restored backup can carry them.
  const std::vector<Case> cases{{0, 0, fr.portTip(fr.mixedPort())},
                                {65536, 0, fr.portTip(fr.mixedPort())},
                                {socks, socks, fr.portsSameTip(fr.mixedPort(), fr.socksPort(), QString::number(socks))}};
  // TCP ports run from 1 to 65535, so 0 and 65536 lie just outside at either end. The third case
  // uses one valid number for two listeners. A socks port of 0 is no error in itself: the start
  // further down succeeds with it.
  for (const Case& c : cases) {
    shown_.clear();
    container_->notifier(state::patchDirarConfigProvider).update([&c](PatchDirarConfig p) {
      p.mixedPort = c.mixed;
      p.socksPort = c.socks;
      return p;
    });
    EXPECT_FALSE(start()) << c.mixed;
    // Equality with a single entry also rules out a second message from the core about the same
    // start.
    EXPECT_EQ(shown_, std::vector<std::string>{c.told.toStdString()}) << c.mixed;
    EXPECT_FALSE(container_->read(state::isStartProvider)) << c.mixed << ": Running with nothing listening";
    EXPECT_FALSE(container_->read(state::runningVpnOptionsProvider)) << c.mixed;
  }

  // While running, a port of 0 arriving the same way keeps the listener.
  const Int p1 = freePort();
  // Sets the socks port back to 0 as well, since the last case left it at a number of its own.
  container_->notifier(state::patchDirarConfigProvider).update([p1](PatchDirarConfig p) {
    p.mixedPort = p1;
    p.socksPort = 0;
    return p;
  });
  ASSERT_TRUE(start());
  shown_.clear();
  update(withMixedPort(0));
  EXPECT_EQ(shown_, std::vector<std::string>{fr.portTip(fr.mixedPort()).toStdString()});
  // No core manager is wired in this test, so the update itself has to put p1 back into the
  // settings.
  EXPECT_EQ(container_->read(state::patchDirarConfigProvider).mixedPort, p1);
  EXPECT_TRUE(container_->read(state::isStartProvider));
  EXPECT_TRUE(accepts(p1));
}

TEST(PortInUseText, ListenerFailuresReadAsThePortInEveryCatalogue) {
  // The message is the same each time and only the details vary, so a difference in the result can
  // come from the details alone.
  const auto failure = [](Json details) {
    return std::make_exception_ptr(CoreMethodException("listener_error", "Unable to listen on 127.0.0.1:7890 (mixed): Address already in use", details));
  };
  for (const char* language : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
    const AppLocalizations texts = AppLocalizations::load(l10n::Locale{language, {}, std::nullopt});
    const auto text = coreFailureText(failure(Json{{"kind", "mixed"}, {"port", 7890}, {"reason", "address_in_use"}}), texts);
    ASSERT_TRUE(text) << language;
    EXPECT_TRUE(text->contains(QStringLiteral("7890"))) << language << ": " << text->toStdString();
    // The port must read as a plain number, not as the quantity 7,890, and the system's English
    // reason must not leak into the translated text.
    EXPECT_FALSE(text->contains(QStringLiteral("7,890")) || text->contains(QStringLiteral("Address"))) << language;
    // The same failure beside a set-up, as a start sends them together.
    const auto joined = std::make_exception_ptr(ParallelWaitException(nullptr, failure(Json{{"port", 7890}})));
    // The null is the half that did not fail. These details hold only the port, without kind or
    // reason, and must still give the same text.
    EXPECT_EQ(coreFailureText(joined, texts), text) << language;
  }
  // Without a port the core's text is all there is.
  const AppLocalizations en = AppLocalizations::load(l10n::Locale{"en", {}, std::nullopt});
  EXPECT_FALSE(coreFailureText(failure(nullptr), en));
  // A port given as the string "7890" counts as no port: only a number yields the translated text.
  EXPECT_FALSE(coreFailureText(failure(Json{{"port", "7890"}}), en));
}

}  // namespace
