#include "app/common/task_wait.h"
#include "app/native/ipc_server.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/pipe_client/pipe_client_process.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace quorvex;
using quorvex::testing::PipeClientProcess;
using quorvex::testing::pumpUntil;

namespace {

QByteArray pattern(qsizetype n) {
  QByteArray b(n, Qt::Uninitialized);
  for (qsizetype i = 0; i < n; ++i) b[i] = static_cast<char>((i * 31 + 7) % 251);
  return b;
}

class IpcServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!isNativeLibInitialized()) waitFor(NativeLib::instance().init());
  }

  // Binds `name` and records every event and the end of the stream.
  IpcServer bindAndWatch(const std::string& name) {
    IpcServer server = waitFor(IpcServer::bind(name));
    sub_ = server.events().listen([this](const IpcEvent& e) { events_.push_back(e); },
                                  [this](std::exception_ptr) { ++errors_; }, [this] { ended_ = true; });
    return server;
  }
  bool waitForEvents(std::size_t n) {
    return pumpUntil([&] { return events_.size() >= n; });
  }

  quorvex::testing::RuntimeFolder runtime_;
  std::vector<IpcEvent> events_;
  int errors_ = 0;
  bool ended_ = false;
  Subscription sub_;
};

const std::string kName = "\\\\.\\pipe\\QuorvexVimoCore_0123456789abcdef0123456789abcdef";

TEST_F(IpcServerTest, ClientPidAndFramesOfOneByteAndEightMebibytesBothWays) {
  IpcServer server = bindAndWatch(kName);
  const qsizetype big = 8 * 1024 * 1024;
  PipeClientProcess client;
  ASSERT_TRUE(client.start(kName, {"send-size:1", QString("send-size:%1").arg(big), "echo:2"}));
  ASSERT_TRUE(waitForEvents(3));
  EXPECT_EQ(events_[0].kind, IpcEventKind::connected);
  ASSERT_TRUE(events_[0].pid.has_value());
  EXPECT_EQ(static_cast<qint64>(*events_[0].pid), client.pid());
  EXPECT_EQ(events_[1].kind, IpcEventKind::message);
  EXPECT_EQ(events_[1].payload, pattern(1));
  EXPECT_EQ(events_[2].payload, pattern(big));

  const QByteArray one("\x5a", 1);
  QByteArray large = pattern(big);
  large[big - 1] = 'E';
  server.send(one);
  server.send(large);
  ASSERT_TRUE(waitForEvents(6)) << client.errorOutput().toStdString();
  EXPECT_EQ(events_[3].payload, one);
  EXPECT_EQ(events_[4].payload, large);
  EXPECT_EQ(events_[5].kind, IpcEventKind::disconnected);
  EXPECT_FALSE(events_[5].message.has_value());
  EXPECT_TRUE(client.finish()) << client.errorOutput().toStdString();
  waitFor(server.close());
}

TEST_F(IpcServerTest, OversizedLengthIsRefusedAndTheServerKeepsServing) {
  IpcServer server = bindAndWatch(kName);
  PipeClientProcess bad;
  ASSERT_TRUE(bad.start(kName, {"raw-length:4294967295", "wait-close"}));
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(events_[1].kind, IpcEventKind::disconnected);
  ASSERT_TRUE(events_[1].message.has_value());
  EXPECT_NE(events_[1].message->find("exceeds"), std::string::npos) << *events_[1].message;
  EXPECT_TRUE(bad.finish());
  EXPECT_TRUE(bad.lines().contains("closed"));

  PipeClientProcess good;
  ASSERT_TRUE(good.start(kName, {"send-text:ok"}));
  ASSERT_TRUE(waitForEvents(5));
  EXPECT_EQ(events_[2].kind, IpcEventKind::connected);
  EXPECT_EQ(events_[3].payload, QByteArray("ok"));
  EXPECT_TRUE(good.finish());
  waitFor(server.close());
}

TEST_F(IpcServerTest, HandleStaysValidAcrossCallsAndDisposeReleasesIt) {
  IpcServer server = bindAndWatch(kName);
  const QString socket = runtime_.socketPath(kName);
  EXPECT_TRUE(QFileInfo(socket).exists());
  // No client: the library's text, twice, and the handle is still good.
  for (int i = 0; i < 2; ++i) {
    try {
      server.send(QByteArray("x"));
      FAIL();
    } catch (const NativeLibraryError& e) {
      EXPECT_NE(std::string(e.what()).find("no client"), std::string::npos);
    }
  }
  EXPECT_THROW(server.send(std::vector<int>{1, 300}), NativeBridgeError);
  EXPECT_FALSE(server.isDisposed());

  IpcServer copy = server;
  server.dispose();
  EXPECT_TRUE(copy.isDisposed());
  EXPECT_THROW(copy.send(QByteArray("x")), StateError);
  // The last reference went: the server stopped and ended its stream.
  ASSERT_TRUE(pumpUntil([&] { return ended_; }));
  EXPECT_FALSE(QFileInfo(socket).exists());
}

TEST_F(IpcServerTest, CloseEndsTheStreamAndFreesTheName) {
  IpcServer server = bindAndWatch(kName);
  waitFor(server.close());
  ASSERT_TRUE(pumpUntil([&] { return ended_; }));
  EXPECT_FALSE(QFileInfo(runtime_.socketPath(kName)).exists());
  IpcServer again = waitFor(IpcServer::bind(kName));
  waitFor(again.close());
}

// The loop goes before the bind's reply is delivered (the app quits while
// the core pipe is being bound): the server in that reply is released, not
// lost with the undelivered message.
TEST_F(IpcServerTest, ABindReplyThatIsNeverDeliveredReleasesItsServer) {
  const QString socket = runtime_.socketPath(kName);
  std::optional<Task<IpcServer>> binding;
  {
    VirtualScheduler loop;
    ScopedScheduler use(loop);
    binding.emplace(IpcServer::bind(kName));
    // The reply reaches the loop's inbox from a library thread; the loop never runs it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loop.idle() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_FALSE(loop.idle());
    EXPECT_TRUE(QFileInfo(socket).exists());
  }
  EXPECT_THROW(waitFor(*binding), TaskAbandoned);
  EXPECT_TRUE(pumpUntil([&] { return !QFileInfo(socket).exists(); }));
  IpcServer again = waitFor(IpcServer::bind(kName));
  waitFor(again.close());
}

// The caller drops the bind's task before the reply lands: the server the
// reply carries is released once the reply comes, not kept for nobody.
TEST_F(IpcServerTest, ABindWhoseTaskWasDroppedReleasesItsServer) {
  const QString socket = runtime_.socketPath(kName);
  const std::size_t open = NativePorts::instance().openCount();
  { Task<IpcServer> dropped = IpcServer::bind(kName); }
  // The reply's port closes once the reply is delivered; the bind's frame
  // then ends on a later turn of the loop, with the server nobody took.
  ASSERT_TRUE(pumpUntil([&] { return NativePorts::instance().openCount() == open; })) << "no reply came";
  EXPECT_TRUE(pumpUntil([&] { return !QFileInfo(socket).exists(); })) << "the server bound for nobody stays";
  IpcServer again = waitFor(IpcServer::bind(kName));
  waitFor(again.close());
}

TEST_F(IpcServerTest, BindFailureRaisesTheLibraryText) {
  try {
    waitFor(IpcServer::bind("\\\\.\\pipe\\SomethingElse"));
    FAIL();
  } catch (const NativeLibraryError& e) {
    EXPECT_NE(std::string(e.what()).find("Not a core pipe name"), std::string::npos) << e.what();
  }
}

}  // namespace
