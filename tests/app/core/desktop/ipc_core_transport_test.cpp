/*
 * Tests the desktop pipe transport and the binding that lets it be exchanged, using a fake server
 * and virtual time. Server events go through IpcCoreTransport, which numbers connections by
 * generation, holds frames until a connection is accepted and turns failures into a final state.
 * DesktopCoreTransportBinding sits above it and relays events and frames to listeners that stay
 * attached across a replace. The usual order is open, connect from the server, accept the
 * generation, then send and receive.
 */
#include "app/common/app_exception.h"
#include "app/common/task_wait.h"
#include "app/core/desktop/desktop_core_transport_binding.h"
#include "app/core/desktop/ipc_core_transport.h"
#include "app/native/native_errors.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// The connect, message and disconnect helpers push events into the stream as a real server would.
// Tests read the state right after them without running the scheduler, so they rely on the events
// being delivered before the helper returns.
class FakeServer : public TransportServer {
 public:
  EventStream<IpcEvent> events() override { return controller.stream(); }
  void send(const QByteArray& frame) override {
    // Throws before recording, so a failed send never shows up in sent.
    if (!sendError.empty()) throw NativeLibraryError(sendError);
    sent.push_back(frame);
  }
  Task<void> close() override {
    ++closeCalls;
    // The stream ends before the outcome is chosen, so listeners see the end even when the close
    // fails or is held back by the gate.
    controller.close();
    if (closeFails) return Task<void>::fromError(std::make_exception_ptr(NativePanicException("close broke")));
    if (closeGate) return closeGate->task();
    return Task<void>::done();
  }

  void connect(std::optional<std::uint32_t> pid) { controller.add(IpcEvent{IpcEventKind::connected, pid, {}, {}}); }
  void message(const QByteArray& b) { controller.add(IpcEvent{IpcEventKind::message, {}, b, {}}); }
  void disconnect(std::optional<std::string> why = {}) {
    controller.add(IpcEvent{IpcEventKind::disconnected, {}, {}, std::move(why)});
  }

  StreamController<IpcEvent> controller;
  std::vector<QByteArray> sent;
  std::string sendError;
  bool closeFails = false;
  int closeCalls = 0;
  std::optional<Completer<void>> closeGate;  // a close that takes until it is completed
};

std::string textOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  }
  return "";
}

// An empty string stands for success, so tests compare with the full text of the error they
// expect.
template <class T>
std::string errorOf(const Task<T>& t) {
  try {
    waitFor(t);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A transport over a fake server on virtual time, with its events recorded.
class TransportTest : public ::testing::Test {
 protected:
  TransportTest() : scope_(clock_) {}

  // The server is made up front and only handed out when the transport binds. The nth call of make
  // belongs to server(n), counted from 0, which the tests with several transports rely on.
  std::shared_ptr<IpcCoreTransport> make() {
    auto server = std::make_shared<FakeServer>();
    servers_.push_back(server);
    auto t = IpcCoreTransport::create("\\\\.\\pipe\\QuorvexVimoCore_" + std::string(32, '1'),
                                      [server](const std::string&) {
                                        return Task<std::shared_ptr<TransportServer>>::fromValue(server);
                                      });
    return t;
  }
  void record(const std::shared_ptr<IpcCoreTransport>& t) {
    subs_.push_back(t->events().listen([this](const DesktopTransportEvent& e) { events_.push_back(e); }));
    subs_.push_back(t->frames().listen([this](const QByteArray& f) { frames_.push_back(f); }));
  }
  FakeServer& server(std::size_t i = 0) { return *servers_.at(i); }

  VirtualScheduler clock_;
  ScopedScheduler scope_;
  std::vector<std::shared_ptr<FakeServer>> servers_;
  std::vector<DesktopTransportEvent> events_;
  std::vector<QByteArray> frames_;
  // Declared last so the subscriptions go first, before the vectors their callbacks write to.
  std::vector<Subscription> subs_;
};

template <class F>
std::string thrownBy(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST_F(TransportTest, OpenConnectDisconnectAndGenerations) {
  auto t = make();
  record(t);
  EXPECT_EQ(t->state(), DesktopTransportState::idle);
  EXPECT_EQ(thrownBy([&] { t->send("x"); }), "IPC transport is not open");

  // Two overlapping opens must share one bind: both finish, yet only a single ready event is
  // recorded.
  Task<void> first = t->open();
  Task<void> second = t->open();
  waitFor(first);
  waitFor(second);
  EXPECT_EQ(t->state(), DesktopTransportState::ready);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<TransportReady>(events_[0]));

  // A disconnect with no connection stored emits nothing.
  server().disconnect("noise");
  EXPECT_EQ(events_.size(), 1u);

  server().connect(4242u);
  EXPECT_EQ(t->state(), DesktopTransportState::connected);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(std::get<TransportConnected>(events_[1]), (TransportConnected{4242u, 1}));

  // A second connected replaces the stored connection with a new generation.
  server().connect(std::nullopt);
  // The peer gave no process id, so it stays empty, while the generation still rises from 1 to 2.
  EXPECT_EQ(t->connection(), (TransportConnected{std::nullopt, 2}));

  server().disconnect();
  EXPECT_EQ(t->state(), DesktopTransportState::ready);
  // These references point into events_ and are read before the next server event, which could
  // make the vector move its elements.
  const auto& orderly = std::get<TransportDisconnected>(events_.back());
  EXPECT_EQ(orderly.generation, 2);
  // A disconnect without a reason counts as orderly and carries no error. The one with a reason
  // below carries the text.
  EXPECT_EQ(orderly.error, nullptr);

  server().connect(7u);
  server().disconnect("reset by peer");
  const auto& broken = std::get<TransportDisconnected>(events_.back());
  EXPECT_EQ(broken.generation, 3);
  EXPECT_EQ(textOf(broken.error), "IPC error: reset by peer");

  // A new transport counts from 1 again.
  auto next = make();
  waitFor(next->open());
  server(1).connect(1u);
  EXPECT_EQ(next->connection()->generation, 1);
}

TEST_F(TransportTest, FramesFlowOnlyFromTheAcceptedConnection) {
  auto t = make();
  record(t);
  waitFor(t->open());
  server().connect(10u);
  server().message("early-1");
  server().message("early-2");
  EXPECT_TRUE(frames_.empty());
  // Sending is refused too until the connection is accepted, and nothing may reach the server
  // meanwhile.
  EXPECT_EQ(thrownBy([&] { t->send("hello"); }), "IPC client has not been accepted");
  EXPECT_TRUE(server().sent.empty());

  // The generation must match the current connection, which is 1. This keeps a late decision about
  // an old connection from admitting a newer one.
  EXPECT_FALSE(t->acceptConnection(2));
  EXPECT_TRUE(t->acceptConnection(1));
  // Accepting delivers the held frames at once and in the order they came.
  EXPECT_EQ(frames_, (std::vector<QByteArray>{"early-1", "early-2"}));
  server().message("late");
  EXPECT_EQ(frames_.back(), QByteArray("late"));
  t->send("hello");
  EXPECT_EQ(server().sent, std::vector<QByteArray>{"hello"});
  server().sendError = "pipe full";
  EXPECT_EQ(thrownBy([&] { t->send("again"); }), "pipe full");

  // A new connection must be accepted on its own; a rejected one stays mute.
  server().disconnect();
  server().connect(11u);
  server().message("stranger");
  EXPECT_TRUE(t->rejectConnection(2));
  // A rejection is final for its generation: accepting the same number afterwards fails.
  EXPECT_FALSE(t->acceptConnection(2));
  server().message("still a stranger");
  // The three are early-1, early-2 and late. Both frames of the rejected peer are missing, the one
  // before the decision and the one after it.
  EXPECT_EQ(frames_.size(), 3u);
  EXPECT_FALSE(t->isConnectionAccepted());
}

TEST_F(TransportTest, HeldFramesAreBounded) {
  auto t = make();
  record(t);
  waitFor(t->open());
  server().connect(1u);
  // Ten frames more than the limit arrive, numbered from 0. The oldest are dropped, so 0 to 9 are
  // lost and the first one delivered is 10.
  for (std::size_t i = 0; i < IpcCoreTransport::kMaxHeldFrames + 10; ++i) server().message(QByteArray::number(qulonglong(i)));
  t->acceptConnection(1);
  ASSERT_EQ(frames_.size(), IpcCoreTransport::kMaxHeldFrames);
  EXPECT_EQ(frames_.front(), QByteArray("10"));
}

TEST_F(TransportTest, ServerFailuresAreFinal) {
  struct Case {
    const char* name;
    std::function<void(FakeServer&)> breakIt;
    std::string text;
  };
  // The server can fail by an explicit event, by an error in its stream or by the stream just
  // ending. All three must end in the same final state and differ only in the text.
  const std::vector<Case> cases = {
      {"failed event",
       [](FakeServer& s) { s.controller.add(IpcEvent{IpcEventKind::failed, {}, {}, std::string("listen died")}); },
       "IPC error: listen died"},
      {"stream error",
       [](FakeServer& s) { s.controller.addError(std::make_exception_ptr(NativeCallException("accept failed"))); },
       "accept failed"},
      {"stream end", [](FakeServer& s) { s.controller.close(); }, "IPC server stopped unexpectedly"},
  };
  for (const auto& c : cases) {
    events_.clear();
    auto t = make();
    record(t);
    waitFor(t->open());
    // servers_ grows by one per case, so the last entry is the server of the transport made in
    // this round.
    server(servers_.size() - 1).connect(3u);
    c.breakIt(server(servers_.size() - 1));
    EXPECT_EQ(t->state(), DesktopTransportState::failed) << c.name;
    ASSERT_TRUE(std::holds_alternative<TransportFailed>(events_.back())) << c.name;
    EXPECT_EQ(textOf(std::get<TransportFailed>(events_.back()).error), c.text) << c.name;
    // A failure also clears the stored connection, so no caller can go on using its generation.
    EXPECT_FALSE(t->connection().has_value());
    // Later server events are ignored; open and waitUntilConnected give the stored failure.
    const auto count = events_.size();
    server(servers_.size() - 1).connect(4u);
    EXPECT_EQ(events_.size(), count) << c.name;
    EXPECT_EQ(errorOf(t->open()), c.text) << c.name;
    EXPECT_EQ(errorOf(t->waitUntilConnected(1s)), c.text) << c.name;
  }
}

TEST_F(TransportTest, BindFailureFailsOpen) {
  auto t = IpcCoreTransport::create("name", [](const std::string&) {
    return Task<std::shared_ptr<TransportServer>>::fromError(
        std::make_exception_ptr(NativeLibraryError("Cannot bind pipe")));
  });
  record(t);
  // The failure reaches the caller through the task of open and the listeners through the single
  // failed event.
  EXPECT_EQ(errorOf(t->open()), "Cannot bind pipe");
  EXPECT_EQ(t->state(), DesktopTransportState::failed);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<TransportFailed>(events_[0]));
}

TEST_F(TransportTest, CloseWhileBindingClosesTheNewServer) {
  // The factory captures a copy of this completer while the test completes the original, so both
  // must stand for the same task. That leaves the bind open for as long as the test needs.
  Completer<std::shared_ptr<TransportServer>> pending;
  auto server = std::make_shared<FakeServer>();
  auto t = IpcCoreTransport::create("name", [pending](const std::string&) { return pending.task(); });
  Task<void> opening = t->open();
  Task<void> closing = t->close();
  // Closing does not wait for the bind. The server that arrives afterwards has no owner left, so
  // the transport must close it and fail the pending open.
  waitFor(closing);
  pending.complete(server);
  EXPECT_EQ(errorOf(opening), "IPC transport is closed");
  EXPECT_EQ(server->closeCalls, 1);
  EXPECT_EQ(t->state(), DesktopTransportState::closed);
}

TEST_F(TransportTest, WaitUntilConnected) {
  auto t = make();
  waitFor(t->open());
  // Times out on virtual time.
  Task<TransportConnected> early = t->waitUntilConnected(5s);
  clock_.advance(5s);
  ASSERT_TRUE(early.isDone());
  EXPECT_THROW(early.result(), TimeoutException);

  Task<TransportConnected> waiting = t->waitUntilConnected(5s);
  server().connect(99u);
  EXPECT_EQ(waitFor(waiting), (TransportConnected{99u, 1}));
  Task<TransportConnected> now = t->waitUntilConnected(5s);
  // With a connection already stored the task is finished on return, with no turn of the
  // scheduler.
  EXPECT_TRUE(now.isDone());
  EXPECT_EQ(now.result().pid, 99u);
  // Both successful waits must leave no timer behind. A timer kept from the first one would still
  // show here, as the clock has not moved since.
  EXPECT_EQ(clock_.pendingTimers(), 0u);

  server().disconnect();
  Task<TransportConnected> atClose = t->waitUntilConnected(5s);
  waitFor(t->close());
  // Closing ends a wait at once with StateError, so a caller can tell it from a timeout.
  EXPECT_THROW(waitFor(atClose), StateError);
}

TEST_F(TransportTest, CloseIsSharedAndFinal) {
  auto t = make();
  bool eventsDone = false, framesDone = false;
  auto a = t->events().listen([](const DesktopTransportEvent&) {}, {}, [&] { eventsDone = true; });
  auto b = t->frames().listen([](const QByteArray&) {}, {}, [&] { framesDone = true; });
  waitFor(t->open());
  server().connect(1u);
  server().closeFails = true;
  Task<void> c1 = t->close();
  Task<void> c2 = t->close();
  // The second close gets the outcome of the first, failure included, and the server is closed
  // only once.
  EXPECT_EQ(errorOf(c1), "close broke");
  EXPECT_EQ(errorOf(c2), "close broke");
  EXPECT_EQ(server().closeCalls, 1);
  // A failing close still ends both streams and leaves the transport closed, so listeners are not
  // left waiting.
  EXPECT_TRUE(eventsDone);
  EXPECT_TRUE(framesDone);
  EXPECT_EQ(t->state(), DesktopTransportState::closed);
  EXPECT_EQ(thrownBy([&] { t->send("x"); }), "IPC transport is closed");
  EXPECT_EQ(errorOf(t->open()), "IPC transport is closed");
}

TEST_F(TransportTest, BindingRelaysAndReplaces) {
  auto first = make();
  auto binding = DesktopCoreTransportBinding::create(first);
  std::vector<DesktopTransportEvent> seen;
  std::vector<QByteArray> frames;
  bool ended = false;
  auto a = binding->events().listen([&](const DesktopTransportEvent& e) { seen.push_back(e); }, {},
                                    [&] { ended = true; });
  auto b = binding->frames().listen([&](const QByteArray& f) { frames.push_back(f); });
  waitFor(binding->open());
  server(0).connect(5u);
  // The binding passes the generation on to its current transport, so the numbers are those of
  // that transport and start at 1 again after a replace.
  ASSERT_TRUE(binding->acceptConnection(1));
  server(0).message("one");
  EXPECT_EQ(frames, std::vector<QByteArray>{"one"});
  EXPECT_EQ(binding->state(), DesktopTransportState::connected);

  auto second = make();
  waitFor(binding->replace(second));
  // The connected transport's loss is announced first.
  ASSERT_TRUE(std::holds_alternative<TransportFailed>(seen.back()));
  EXPECT_EQ(textOf(std::get<TransportFailed>(seen.back()).error), "Connected IPC transport was replaced");
  EXPECT_EQ(first->state(), DesktopTransportState::closed);
  EXPECT_EQ(binding->current(), second);
  // The old transport has ended its own streams by now, but the streams of the binding must stay
  // open for the next one.
  EXPECT_FALSE(ended);

  // Only the new transport is heard.
  server(0).message("stale");
  waitFor(binding->open());
  server(1).connect(6u);
  binding->acceptConnection(1);
  server(1).message("two");
  EXPECT_EQ(frames, (std::vector<QByteArray>{"one", "two"}));
  EXPECT_EQ(std::get<TransportConnected>(seen.back()), (TransportConnected{6u, 1}));

  // A replace of an idle transport announces nothing; a failing close is
  // raised after the swap.
  auto third = make();
  // Dropping the connection first is what makes this replace silent: there is no connected peer
  // whose loss would have to be announced.
  server(1).disconnect();
  server(1).closeFails = true;
  const auto count = seen.size();
  EXPECT_EQ(errorOf(binding->replace(third)), "close broke");
  EXPECT_EQ(seen.size(), count);
  EXPECT_EQ(binding->current(), third);

  waitFor(binding->close());
  EXPECT_TRUE(ended);
  EXPECT_EQ(third->state(), DesktopTransportState::closed);
  // A closed binding takes no new transport, so the task fails and nothing is put in place.
  EXPECT_EQ(errorOf(binding->replace(make())), "IPC transport binding is closed");
}

TEST_F(TransportTest, ConcurrentReplacesRunInTurnAndLeaveOnlyTheLastOpen) {
  auto first = make();
  auto binding = DesktopCoreTransportBinding::create(first);
  waitFor(binding->open());
  // The gate keeps the close of the first transport unfinished, so the first replace is caught
  // halfway and the second has to queue behind it.
  server(0).closeGate.emplace();
  auto second = make();
  auto third = make();
  Task<void> a = binding->replace(second);
  Task<void> b = binding->replace(third);
  // Runs everything that can run, so the tasks below are pending because of the gate and not
  // because they had no turn.
  clock_.runUntilIdle();
  EXPECT_FALSE(a.isDone());
  EXPECT_FALSE(b.isDone());
  server(0).closeGate->complete();
  waitFor(a);
  waitFor(b);
  // The first server is closed once although two replaces were started: the second one closes the
  // transport it finds in place, which by then is the second.
  EXPECT_EQ(server(0).closeCalls, 1);
  EXPECT_EQ(second->state(), DesktopTransportState::closed);  // put in place, then replaced in turn
  EXPECT_EQ(binding->current(), third);

  // A replace still waiting when the binding closes never comes in.
  waitFor(binding->open());
  // Server 2 belongs to the third transport, the current one. Its held close catches the replace
  // by fourth in progress while the one by fifth waits, and then the binding closes over both.
  server(2).closeGate.emplace();
  auto fourth = make();
  auto fifth = make();
  Task<void> c = binding->replace(fourth);
  Task<void> d = binding->replace(fifth);
  Task<void> closing = binding->close();
  server(2).closeGate->complete();
  EXPECT_EQ(errorOf(c), "IPC transport binding is closed");
  EXPECT_EQ(errorOf(d), "IPC transport binding is closed");
  waitFor(closing);
  // A transport handed to replace belongs to the binding even if the replace fails, so both are
  // closed for the caller.
  EXPECT_EQ(fourth->state(), DesktopTransportState::closed);
  EXPECT_EQ(fifth->state(), DesktopTransportState::closed);
}

}  // namespace
