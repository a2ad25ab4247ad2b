// The core service over the real pipe server and the stand-in core.
#include "app/common/task_wait.h"
#include "app/core/core_service.h"
#include "app/core/desktop/core_launcher.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "tests/support/pipe_client/pipe_test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace quorvex;
using namespace std::chrono_literals;
using quorvex::testing::pumpUntil;

namespace {

// Each test gets its own CoreService that starts the core program found in QV_BIN_DIR directly,
// without the helper. Events are collected in events_, so a test must let the event loop run
// before it counts crashes.
class CoreServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
    CoreServiceOptions o;
    // The name is drawn once, outside the factory, and copied into it. Every transport this
    // service creates therefore listens on the same pipe name, which the restart check below
    // relies on.
    const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
    o.lifecycle.transportFactory = [name] { return IpcCoreTransport::create(name); };
    auto direct = std::make_shared<DirectCoreLauncher>(qEnvironmentVariable("QV_BIN_DIR").toStdString() +
                                                       "/QuorvexVimoCore.exe");
    o.lifecycle.resolveLauncher = [direct] {
      return Task<std::shared_ptr<CoreProcessLauncher>>::fromValue(direct);
    };
    o.responsesDir = home_.path().toStdString() + "/responses";
    o.events = [this](CoreEvent e) { events_.push_back(std::move(e)); };
    service_ = std::make_unique<CoreService>(std::move(o));
  }
  void TearDown() override { waitFor(service_->close(), 30s); }

  std::vector<CoreEvent> crashes() const {
    std::vector<CoreEvent> out;
    for (const auto& e : events_) {
      if (e.type == CoreEventType::crash) out.push_back(e);
    }
    return out;
  }

  quorvex::testing::RuntimeFolder runtime_;
  QTemporaryDir home_;
  std::vector<CoreEvent> events_;
  // Declared last so that it is destroyed first: its event callback writes to events_, which must
  // still exist then.
  std::unique_ptr<CoreService> service_;
};

TEST_F(CoreServiceTest, CallsReachTheCoreAndAKilledCoreIsOneCrash) {
  EXPECT_EQ(waitFor(service_->start(), 30s).outcome, CoreLifecycleOutcome::applied);
  const Json init = {{"home-dir", home_.path().toStdString()}, {"version", 1}};
  waitFor(service_->invoke(init, CoreMethod::coreInit), 30s);
  EXPECT_EQ(waitFor(service_->invoke(nullptr, CoreMethod::coreInitialized), 30s).value, Json(true));

  const auto pipeName = service_->lifecycle().binding()->current()->windowsPipeName();
  // Both values are read before the kill, because the session in the state is replaced by the next
  // start.
  const auto pid = service_->lifecycle().state().session->pid();
  ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
  ASSERT_TRUE(pumpUntil([&] { return !crashes().empty(); }));
  // The condition is never true, so this pumps events until the limit of 300 runs out. A second
  // crash event for the same death would arrive in that span and break the count below.
  pumpUntil([] { return false; }, 300);
  ASSERT_EQ(crashes().size(), 1u);
  EXPECT_TRUE(crashes()[0].data.is_string());

  // A new session on the same pipe name answers calls again.
  EXPECT_EQ(waitFor(service_->start(), 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(service_->lifecycle().binding()->current()->windowsPipeName(), pipeName);
  EXPECT_NE(service_->lifecycle().state().session->pid(), pid);
  // The new process has not received coreInit, so it answers false where the first one answered
  // true.
  EXPECT_EQ(waitFor(service_->invoke(nullptr, CoreMethod::coreInitialized), 30s).value, Json(false));
}

TEST_F(CoreServiceTest, CloseOnceAndCallsFailAfterwards) {
  waitFor(service_->start(), 30s);
  const auto pid = service_->lifecycle().state().session->pid();
  // The second close is requested before the first is awaited, and both must report applied.
  // TearDown then closes once more, so close has to stand being repeated.
  auto first = service_->close();
  auto second = service_->close();
  EXPECT_EQ(waitFor(first, 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_EQ(waitFor(second, 30s).outcome, CoreLifecycleOutcome::applied);
  EXPECT_FALSE(platform::isProcessAlive(pid));
  EXPECT_TRUE(service_->client().isClosed());
  EXPECT_THROW(waitFor(service_->invoke(nullptr, CoreMethod::coreInitialized)), std::exception);
  // A core that ends because of close must not be reported as a crash.
  EXPECT_TRUE(crashes().empty());
}

}  // namespace

namespace {

TEST_F(CoreServiceTest, TypedOperationsGoThroughTheService) {
  waitFor(service_->start(), 30s);
  CoreHandlerInterface& handler = *service_;
  EXPECT_FALSE(waitFor(handler.isInit(), 30s));
  const auto links = waitFor(handler.decodeShareLinks({"not a link"}), 30s);
  // Text that is no link still yields one entry rather than an empty list or an error.
  EXPECT_EQ(links.size(), 1u);
}

}  // namespace
