/*
 * Exercises CoreRpcClient from a numbered request to its outcome over a fake transport that
 * records sent frames and delivers replies by hand. VirtualClient runs on virtual time and covers
 * matching by id, timeouts, disconnects, closing and events. SpillClient runs on the real Qt loop,
 * because replies stored in files and very large frames are read in workers. There a test must let
 * the loop run until a request is sent before it delivers the reply. The last test uses
 * SpilledResponses alone, without a client.
 */
#include "app/core/core_rpc_client.h"
#include "app/models/core_results.h"
#include "app/common/task_wait.h"
#include "tests/app/core/fake_core_transport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <fstream>

using namespace quorvex;
using namespace std::chrono_literals;
using quorvex::testing::FakeCoreTransport;

namespace {

// The body is raw JSON members without braces, so it can hold a result, an error, a file or a mix:
// id 4 with "result":1 gives {"id":"4","result":1}.
std::string reply(const std::string& id, const std::string& body) { return R"({"id":")" + id + R"(",)" + body + "}"; }

// The outcome of a finished call as text: the result's JSON, or the failure.
std::string outcome(const Task<CoreResult>& t) {
  // Checked first because an unfinished task has no result to read yet. This lets a test ask about
  // a call without driving the scheduler.
  if (!t.isDone()) return "pending";
  try {
    return t.result().value.dump();
  } catch (const CoreMethodException& e) {
    return e.toString();
  } catch (const TimeoutException& e) {
    return std::string("timeout: ") + e.what();
  }
}

// The client is declared last because it is built from the transport and the spills, and its
// callback fills events. Members are destroyed in reverse order, so it goes before them.
struct VirtualClient : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  FakeCoreTransport transport;
  // No test of this fixture names a spilled file in a reply, so the folder need not exist.
  SpilledResponses spills{std::filesystem::temp_directory_path() / "qv-no-responses-here"};
  std::vector<CoreEvent> events;
  CoreRpcClient client{transport, spills, [this](CoreEvent e) { events.push_back(std::move(e)); }};
};

}  // namespace

TEST_F(VirtualClient, NumbersCallsAndWritesArgumentsEvenWhenNull) {
  transport.connect();
  // Ids count from 1 and are sent as strings, so the call with n = 9 goes out as id 10. The first
  // call passes null arguments, which must still appear in the frame.
  for (int i = 0; i < 10; ++i) detach(client.invoke(i == 0 ? Json() : Json{{"n", i}}, CoreMethod::proxyList));
  vs.runUntilIdle();
  ASSERT_EQ(transport.sent.size(), 10u);
  EXPECT_EQ(transport.sent[0], R"({"id":"1","method":"proxy.list","arguments":null})");
  EXPECT_EQ(transport.sent[9], R"({"id":"10","method":"proxy.list","arguments":{"n":9}})");
}

TEST_F(VirtualClient, RepliesBecomeOutcomes) {
  transport.connect();
  // An error object wins over a result in the same reply, which is why the 5 in the second case is
  // lost. An error that is not an object is ignored, and as that reply has no result either, the
  // outcome is null.
  struct Case {
    const char* body;
    const char* expected;
  } cases[] = {
      {R"("result":{"a":1})", R"({"a":1})"},
      {R"("result":5,"error":{"code":"config_rejected","message":"bad","details":{"line":3}})",
       R"(CoreMethodException(config_rejected, bad, {"line":3}))"},
      {R"("error":"not an object")", "null"},
      {R"("error":{"code":"no_response","message":"m"})", "CoreMethodException(no_response, m, null)"},
  };
  std::vector<Task<CoreResult>> calls;
  for (std::size_t i = 0; i < std::size(cases); ++i) calls.push_back(client.invoke(Json(), CoreMethod::coreMemory));
  vs.runUntilIdle();
  // Replies may come in any order; they match by id only.
  for (std::size_t i = std::size(cases); i-- > 0;) transport.deliver(reply(std::to_string(i + 1), cases[i].body));
  vs.runUntilIdle();
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(outcome(calls[i]), cases[i].expected) << cases[i].body;
  // An answered call must leave the table of waiting calls, whether it succeeded or failed.
  EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(VirtualClient, DisconnectAndFailureFailWaitingCallsInOrder) {
  transport.connect();
  std::vector<std::string> order;
  // The task and the name are taken by value, so the coroutine frame keeps them across the wait.
  // The reference to order is held by the lambda object itself, so watch must live until both
  // coroutines have finished.
  auto watch = [&](Task<CoreResult> t, std::string name) -> Task<void> {
    try {
      co_await t;
    } catch (const CoreMethodException& e) {
      order.push_back(name + ":" + e.code());
    }
  };
  auto w1 = watch(client.invoke(Json(), CoreMethod::proxyList), "a");
  auto w2 = watch(client.invoke(Json(), CoreMethod::proxyList), "b");
  vs.runUntilIdle();
  transport.change({CoreTransportChange::Kind::disconnected, std::nullopt, 1, {}});
  vs.runUntilIdle();
  // Waiting calls fail in the order they were made, so a comes before b.
  EXPECT_EQ(order, (std::vector<std::string>{"a:transport_disconnected", "b:transport_disconnected"}));

  auto failed = client.invoke(Json(), CoreMethod::proxyList);
  vs.runUntilIdle();
  transport.change({CoreTransportChange::Kind::failed, std::nullopt, 0, "pipe broke"});
  vs.runUntilIdle();
  // The text given with the failed change ends up as the details of the exception, while code and
  // message are fixed.
  EXPECT_EQ(outcome(failed), "CoreMethodException(transport_error, Core transport failed, pipe broke)");
}

TEST_F(VirtualClient, NoConnectionTimesOutWithinTenSecondsAndSendsNothing) {
  // Both calls start at 0 s with no connection. The short one gives up at min(10, 3) = 3 s, the
  // long one at 3 + 7 = 10 s.
  auto longCall = client.invoke(Json(), CoreMethod::coreInit);
  auto shortCall = client.invoke(Json(), CoreMethod::coreGc, 3s);
  vs.advance(3s);
  EXPECT_NE(outcome(shortCall).find("timeout:"), std::string::npos) << "the connect wait is min(10 s, t)";
  EXPECT_EQ(outcome(longCall), "pending");
  vs.advance(7s);
  EXPECT_NE(outcome(longCall).find("timeout:"), std::string::npos);
  // A call that never got a connection must write nothing and leave no entry behind, or a later
  // connect could send a request nobody waits for.
  EXPECT_TRUE(transport.sent.empty());
  EXPECT_EQ(client.pendingCount(), 0u);
}

TEST_F(VirtualClient, ReplyDeadlineMovesWithOtherRepliesUpToTheCap) {
  transport.connect();
  auto quiet = client.invoke(Json(), CoreMethod::proxyList, 30s);
  vs.advance(30s);
  EXPECT_NE(outcome(quiet).find("timeout:"), std::string::npos) << "no other replies: t after the start";

  // Counted from here, the reply at 20 s carries the call past its first deadline of 30 s, so it
  // is still pending at 40 s. The reply at 40 s would allow 70 s, but the cap of min(3 x 30, 30 +
  // 30) = 60 s ends it in the third step.
  auto waiting = client.invoke(Json(), CoreMethod::proxyList, 30s);
  // Another call answered every 20 s keeps the reply clock young.
  for (int step = 1; step <= 3; ++step) {
    auto other = client.invoke(Json(), CoreMethod::coreMemory, 30s);
    vs.advance(20s);
    // The ids handed out in this test stay far below 100, so this reply resolves no call and only
    // refreshes the time of the last reply.
    transport.deliver(reply(std::to_string(client.pendingCount() + 100), R"("result":1)"));  // unknown id also counts
    vs.runUntilIdle();
    if (step < 3) {
      EXPECT_EQ(outcome(waiting), "pending") << "at " << step * 20 << " s";
    }
  }
  // 60 s is the cap for t = 30 s: 3 x t or t + 30 s, whichever is shorter.
  EXPECT_NE(outcome(waiting).find("timeout:"), std::string::npos);
}

TEST_F(VirtualClient, CloseFailsWaitingAndLaterCalls) {
  transport.connect();
  auto waiting = client.invoke(Json(), CoreMethod::proxyList);
  vs.runUntilIdle();
  client.close();
  // Closing twice must be harmless: the second call neither throws nor changes the outcome of the
  // waiting call.
  client.close();
  vs.runUntilIdle();
  EXPECT_EQ(outcome(waiting), "CoreMethodException(transport_disconnected, Core RPC client is closed, null)");
  auto later = client.invoke(Json(), CoreMethod::proxyList);
  vs.runUntilIdle();
  EXPECT_EQ(outcome(later), outcome(waiting));
  // After close the client no longer listens, so the transport cannot call into it.
  EXPECT_FALSE(transport.subscribed());
}

TEST_F(VirtualClient, SendFailureIsATransportError) {
  transport.connect();
  transport.sendFails = true;
  auto call = client.invoke(Json(), CoreMethod::configSetup);
  vs.runUntilIdle();
  // The message carries the wire name of the method, and the details carry the text the transport
  // threw.
  EXPECT_EQ(outcome(call),
            "CoreMethodException(transport_error, Unable to send config.setup to Core, IPC transport is not open)");
}

TEST_F(VirtualClient, MessageCallsCarryEventsInOrder) {
  // Nothing runs the scheduler in this test, so small frames must be handled inside deliver
  // itself. They are also read without a connect.
  transport.deliver(R"({"method":"message","arguments":{"type":"loaded","data":"geo"}})");
  transport.deliver(
      R"({"method":"message","arguments":[7,{"type":"nope","data":1},{"type":"log","data":{"LogLevel":"info"}},{"type":"crash","data":"x"}]})");
  transport.deliver(R"({"method":"proxy.list","arguments":null})");   // known, not a callback: dropped
  transport.deliver(R"({"method":"no.such","arguments":null})");      // unreadable: dropped
  transport.deliver(R"([1,2])");
  // One event comes from the first frame and two from the list of four, where the 7 and the
  // unknown type are skipped without losing their neighbours. The three dropped frames add none.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, CoreEventType::loaded);
  EXPECT_EQ(events[1].type, CoreEventType::log);
  EXPECT_EQ(events[2].type, CoreEventType::crash);
}

// ---- spilled replies, on the real loop (the reads run in workers) ----------

struct SpillClient : ::testing::Test {
  QTemporaryDir home;
  std::filesystem::path responses = std::filesystem::path(home.path().toStdString()) / "responses";
  FakeCoreTransport transport;
  std::unique_ptr<SpilledResponses> spills;
  std::unique_ptr<CoreRpcClient> client;

  void SetUp() override {
    std::filesystem::create_directories(responses / "sub");
    spills = std::make_unique<SpilledResponses>(responses);
    // No event callback is given, as the tests that use this client only look at replies.
    client = std::make_unique<CoreRpcClient>(transport, *spills, nullptr);
    transport.connect();
  }
  // Binary mode keeps the bytes as given, which matters for the invalid byte written in one of the
  // tests.
  std::filesystem::path write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // Runs the loop until the call has reached the pipe.
  void untilSent(std::size_t count) {
    // The rounds are bounded, so a request that never goes out fails the test and does not hang
    // it. The helper returns void because ASSERT_EQ needs that.
    for (int i = 0; i < 1000 && transport.sent.size() < count; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(transport.sent.size(), count);
  }
  std::string call(const std::string& file, CoreMethod method = CoreMethod::connectionCount) {
    // Only one more frame may go out during this call. Ids start at 1 and rise with every sent
    // frame, so the count after sending is also the id to answer: after two earlier calls the
    // third is id 3.
    const std::size_t before = transport.sent.size();
    auto t = client->invoke(Json(), method);
    untilSent(before + 1);
    transport.deliver(reply(std::to_string(transport.sent.size()), R"("file":)" + Json(file).dump()));
    // Waiting only runs the loop until the task is done. Its exception is dropped here because
    // outcome reads the same failure from the task again.
    try {
      waitFor(t);
    } catch (...) {
    }
    return outcome(t);
  }
};

TEST_F(SpillClient, ReadsAndDeletesFilesInsideTheFolderOnly) {
  auto inside = write(responses / "r1.json", R"({"result":5})");
  EXPECT_EQ(call(inside.string()), "5");
  EXPECT_FALSE(std::filesystem::exists(inside));

  auto errorFile = write(responses / "r2.json", R"({"error":{"code":"request_error","message":"dns"}})");
  EXPECT_EQ(call(errorFile.string()), "CoreMethodException(request_error, dns, null)");

  // The byte ff can never occur in UTF-8, so the JSON is refused even though its structure is
  // complete.
  auto bad = write(responses / "r3.json", "{\"result\":\"\xff\"}");
  EXPECT_NE(call(bad.string()).find("spill_error"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(bad)) << "a malformed file is deleted too";

  auto nested = write(responses / "sub" / "r4.json", R"({"result":1})");
  // Going up twice from sub leads to outside.json beside the responses folder. The loop tries both
  // this normalised path and the spelling with the dots, so a comparison of path prefixes would
  // not be enough to pass.
  auto sneaky = (responses / "sub" / ".." / ".." / "outside.json").lexically_normal();
  write(sneaky, R"({"result":1})");
  auto target = write(std::filesystem::path(home.path().toStdString()) / "precious.json", R"({"result":1})");
  // The link itself lies in the folder but its target does not, so the check has to follow links.
  // The nested file shows that subfolders are refused as well.
  std::filesystem::create_symlink(target, responses / "link.json");
  for (const auto& p : {nested, sneaky, responses / "sub" / ".." / ".." / "outside.json", responses / "link.json"}) {
    EXPECT_EQ(call(p.string()),
              "CoreMethodException(spill_error, Core answered with a file outside its spill directory: " + p.string() +
                  ", null)");
  }
  // Refusing must also mean not deleting: a reply naming a foreign path may not remove that file.
  EXPECT_TRUE(std::filesystem::exists(nested));
  EXPECT_TRUE(std::filesystem::exists(sneaky));
  EXPECT_TRUE(std::filesystem::exists(target));
}

// A spilled reply reaches the loop as a large frame does: its records, and
// no tree, or the tree alone when the model refuses it.
TEST_F(SpillClient, ResultModelRunsOnSpilledRepliesOnly) {
  // The model runs on the parsed result and may throw to refuse it. Here a result with two
  // connections becomes the int 2, and a result without that member is refused.
  spills->setResultModel(CoreMethod::connectionList, [](const Json& r) {
    if (!r.contains("connections")) throw FormatException("no connections");
    return std::any(int(r["connections"].size()));
  });
  auto f = write(responses / "c.json", R"({"result":{"connections":[{},{}]}})");
  // The helper call() is not used here because it returns only text, while this part needs the
  // model inside the result.
  auto t = client->invoke(Json(), CoreMethod::connectionList);
  untilSent(1);
  transport.deliver(reply("1", R"("file":)" + Json(f.string()).dump()));
  const CoreResult r = waitFor(t);
  EXPECT_EQ(std::any_cast<int>(r.model), 2);
  EXPECT_TRUE(r.value.is_null()) << "the records stand for the result";
  EXPECT_FALSE(std::filesystem::exists(f));

  auto refused = write(responses / "r.json", R"({"result":{"other":[1]}})");
  // A model that throws does not fail the call: the caller gets the plain JSON, and the file is
  // still deleted.
  EXPECT_EQ(call(refused.string(), CoreMethod::connectionList), R"({"other":[1]})");
  EXPECT_FALSE(std::filesystem::exists(refused));

  // Without a model the whole result is handed on.
  auto plain = write(responses / "p.json", R"({"result":{"connections":[{}]}})");
  EXPECT_EQ(call(plain.string()), R"({"connections":[{}]})");
}

// The app's own model: a spilled connection list arrives as shared records.
TEST_F(SpillClient, SpilledConnectionListsBecomeSharedRecords) {
  TrackerInfo a, b;
  a.id = "a";
  b.id = "b";
  auto f = write(responses / "l.json", Json{{"result", {{"connections", {a.toJson(), b.toJson()}}}}}.dump());
  auto t = client->invoke(Json(), CoreMethod::connectionList);
  untilSent(1);
  transport.deliver(reply("1", R"("file":)" + Json(f.string()).dump()));
  const CoreResult r = waitFor(t);
  // The pointer form of any_cast gives null on a type mismatch, and the type must match exactly,
  // const included. The next line therefore fails cleanly if the model ever stores another type.
  // No model is set in this test.
  const auto* list = std::any_cast<std::shared_ptr<const std::vector<TrackerInfo>>>(&r.model);
  ASSERT_TRUE(list && *list);
  ASSERT_EQ((*list)->size(), 2u);
  EXPECT_EQ((*list)->at(1).id, "b");
  EXPECT_TRUE(r.value.is_null());
}

// A frame as large as a list of thousands of connections is read off the
// loop with its result model; frames after it wait their turn, so the
// core's events keep their order around it.
TEST_F(SpillClient, LargeFramesAreReadOffTheLoopAndKeepTheirPlace) {
  std::vector<CoreEventType> seen;
  std::vector<std::size_t> waitingAt;
  std::optional<Task<CoreResult>> list;
  // The callback needs the client that is still being constructed, so it goes through a pointer
  // that is filled in right after. No frame may be delivered before that.
  CoreRpcClient* reader = nullptr;
  CoreRpcClient ordered(transport, *spills, [&](CoreEvent e) {
    seen.push_back(e.type);
    // Records how many calls were still waiting when the event arrived, which later proves that
    // the reply was handled before it.
    waitingAt.push_back(reader->pendingCount());
  });
  reader = &ordered;
  spills->setResultModel(CoreMethod::connectionList, [](const Json& r) { return std::any(int(r["connections"].size())); });
  Json connections = Json::array();
  for (int i = 0; i < 3000; ++i) connections.push_back(Json{{"id", "connection-" + std::to_string(i)}, {"upload", i}});
  const std::string big = reply("1", R"("result":)" + Json{{"connections", connections}}.dump());
  // Guards the test itself: a smaller frame would be read on the loop and the checks on order
  // would prove nothing.
  ASSERT_GE(big.size(), kCoreFrameOffLoopFrom);
  list = ordered.invoke(Json(), CoreMethod::connectionList);
  untilSent(1);
  transport.deliver(big);
  // deliver has returned and the loop has not run since, so a finished task here would mean the
  // frame was parsed in place.
  EXPECT_FALSE(list->isDone()) << "read off the loop";
  transport.deliver(R"({"method":"message","arguments":{"type":"loaded","data":"geo"}})");
  EXPECT_TRUE(seen.empty()) << "waits behind the large frame";
  const CoreResult r = waitFor(*list);
  EXPECT_EQ(std::any_cast<int>(r.model), 3000);
  EXPECT_TRUE(r.value.is_null()) << "the records stand for the result";
  // Worker hand-backs: waited for by the clock, bounded (rounds of the loop
  // can all pass before a busy machine schedules the worker).
  const auto until = [](const std::function<bool()>& done) {
    // The limit is 10 s of real time. If it passes, the helper just returns and the expectation
    // after it reports the failure.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  };
  until([&] { return !seen.empty(); });
  ASSERT_EQ(seen, std::vector<CoreEventType>{CoreEventType::loaded});
  EXPECT_EQ(waitingAt[0], 0u) << "the reply before it was handled first";
  // A large frame that is not JSON is logged and lets the next through.
  transport.deliver(std::string(kCoreFrameOffLoopFrom, '{'));
  // The frame before this one is exactly at the size limit, so it too goes to a worker and fails
  // to parse there. The queue must move on, or this event would never arrive.
  transport.deliver(R"({"method":"message","arguments":{"type":"loaded","data":"geo"}})");
  until([&] { return seen.size() >= 2; });
  EXPECT_EQ(seen.size(), 2u);
  // Shared bytes are held while they are read and let go after.
  auto shared = std::make_shared<const std::string>(reply("2", R"("result":)" + Json{{"connections", connections}}.dump()));
  list = ordered.invoke(Json(), CoreMethod::connectionList);
  untilSent(2);
  transport.deliverShared(shared);
  EXPECT_EQ(std::any_cast<int>(waitFor(*list).model), 3000);
  // A count of 1 means only the test still holds the bytes. The reader may let go of its copy
  // shortly after the result is ready, so the count is waited for.
  until([&] { return shared.use_count() == 1; });
  EXPECT_EQ(shared.use_count(), 1);
}

TEST_F(SpillClient, LateReplyDiscardsItsFiles) {
  // Virtual time applies only inside the block below, where a limit of 1 s is passed by an advance
  // of 2 s. The files are checked after it.
  VirtualScheduler vs;
  auto f = write(responses / "late.json", R"({"result":1})");
  auto text = write(responses / "late.yaml", "mixed-port: 7890\n");
  {
    ScopedScheduler scope(vs);
    auto t = client->invoke(Json(), CoreMethod::profileBuild, 1s);
    vs.advance(2s);
    ASSERT_NE(outcome(t).find("timeout"), std::string::npos);
    // For profileBuild the result is itself the path of a text file, so a late reply leaves two
    // files to remove, one under result and one under file.
    transport.deliver(reply("1", R"("result":)" + Json(text.string()).dump() + R"(,"file":)" + Json(f.string()).dump()));
    // Id 99 was never issued and its result names a path outside the folder, so nothing may be
    // deleted for it.
    transport.deliver(reply("99", R"("result":"/etc/hostname")"));
  }
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_FALSE(std::filesystem::exists(text));
  EXPECT_TRUE(std::filesystem::exists("/etc/hostname"));
}

TEST(SpilledText, ReadsInsideAndRefusesOutside) {
  QTemporaryDir home;
  const std::filesystem::path dir = std::filesystem::path(home.path().toStdString()) / "responses";
  std::filesystem::create_directories(dir);
  // The added empty part gives the path a trailing separator, which must not make files of the
  // folder look foreign.
  SpilledResponses spills(dir / "");
  std::ofstream(dir / "built.yaml") << "port: 1\n";
  EXPECT_EQ(waitFor(spills.readText((dir / "built.yaml").string())), "port: 1\n");
  // Reading consumes the file, so a second read of the same path would not find it.
  EXPECT_FALSE(std::filesystem::exists(dir / "built.yaml"));
  try {
    waitFor(spills.readText("/etc/hostname"));
    FAIL();
  } catch (const CoreMethodException& e) {
    EXPECT_EQ(e.code(), "spill_error");
    EXPECT_EQ(e.message(), "Core wrote a file outside its spill directory: /etc/hostname");
  }
  // discardFile takes whatever a reply held: a number, a null and a foreign path are all ignored
  // without an exception.
  spills.discardFile(Json(5));
  spills.discardFile(Json());
  spills.discardFile(Json("/etc/hostname"));
  EXPECT_TRUE(std::filesystem::exists("/etc/hostname"));
}
