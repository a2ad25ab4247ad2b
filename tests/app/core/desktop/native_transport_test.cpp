// The transport over the real native pipe server, with the test client
// process in the core's place.
#include "app/common/task_wait.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/core/desktop/pipe_name.h"
#include "app/native/native_lib.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/pipe_client/pipe_client_process.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;
using quorvex::testing::PipeClientProcess;
using quorvex::testing::pumpUntil;

namespace {

// Each test gets a fresh fixture, while the native library is set up once for the whole process
// and stays loaded.
class NativeTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  }
  quorvex::testing::RuntimeFolder runtime_;
};

TEST_F(NativeTransportTest, ConnectedPidGenerationsAndAcceptedFrames) {
  // A random id keeps this run's pipe apart from one that another run or test has open.
  const std::string name = std::string(kWindowsPipePrefix) + randomPipeId();
  auto transport = IpcCoreTransport::create(name);
  std::vector<QByteArray> frames;
  std::vector<std::int64_t> disconnected;
  auto f = transport->frames().listen([&](const QByteArray& b) { frames.push_back(b); });
  auto e = transport->events().listen([&](const DesktopTransportEvent& ev) {
    // Other events leave the pointer null and are ignored, so the list holds the generations of
    // lost connections only.
    if (auto* d = std::get_if<TransportDisconnected>(&ev)) disconnected.push_back(d->generation);
  });
  // The server has to listen before the client process starts. Ready means listening, not
  // connected: the state is the same with no client.
  waitFor(transport->open());
  EXPECT_EQ(transport->state(), DesktopTransportState::ready);

  {
    PipeClientProcess core;
    // The client sends "hello" unasked, returns one frame ("ping") and takes one more ("bye"),
    // after which its script is over and it can exit.
    ASSERT_TRUE(core.start(name, {"send-text:hello", "echo:1", "recv:1"}));
    const TransportConnected c = waitFor(transport->waitUntilConnected(10s));
    EXPECT_EQ(c.generation, 1);
    ASSERT_TRUE(c.pid.has_value());
    EXPECT_EQ(static_cast<qint64>(*c.pid), core.pid());
    // Nothing reaches the app before the connection is accepted.
    EXPECT_TRUE(frames.empty());
    ASSERT_TRUE(transport->acceptConnection(c.generation));
    // Frames arrive through the event loop, so it has to be pumped until the count is reached.
    ASSERT_TRUE(pumpUntil([&] { return frames.size() == 1; }));
    EXPECT_EQ(frames[0], QByteArray("hello"));
    transport->send("ping");
    ASSERT_TRUE(pumpUntil([&] { return frames.size() == 2; }));
    EXPECT_EQ(frames[1], QByteArray("ping"));
    transport->send("bye");
    EXPECT_TRUE(core.finish()) << core.errorOutput().toStdString();
    ASSERT_TRUE(pumpUntil([&] { return disconnected.size() == 1; }));
  }
  EXPECT_EQ(disconnected[0], 1);
  // Losing the client ends only the connection. The server keeps listening under the same name,
  // which lets the next client in.
  EXPECT_EQ(transport->state(), DesktopTransportState::ready);

  // The core reconnects: a new generation, accepted afresh.
  PipeClientProcess again;
  ASSERT_TRUE(again.start(name, {"send-text:second", "hold"}));
  const TransportConnected c2 = waitFor(transport->waitUntilConnected(10s));
  EXPECT_EQ(c2.generation, 2);
  EXPECT_EQ(static_cast<qint64>(*c2.pid), again.pid());
  // Acceptance belongs to one generation, so accepting 1 does not carry over to 2 and "second" is
  // held until the call below.
  EXPECT_FALSE(transport->isConnectionAccepted());
  transport->acceptConnection(2);
  ASSERT_TRUE(pumpUntil([&] { return frames.size() == 3; }));
  EXPECT_EQ(frames[2], QByteArray("second"));
  // The "hold" step keeps the client connected until its input is closed, so this must come before
  // waiting for it to finish.
  again.closeInput();
  EXPECT_TRUE(again.finish());
  waitFor(transport->close());
  EXPECT_FALSE(QFileInfo(runtime_.socketPath(name)).exists());
}

}  // namespace
