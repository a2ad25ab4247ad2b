/*
 * Drives the typed methods of CoreHandlerInterface and checks the request each tested one sends
 * and how the answer is decoded. ScriptedCore overrides the one call() they go through, so the
 * inherited code runs unchanged above it. A scripted answer stays in force until a test replaces
 * it, so the assertions in a test depend on their order.
 */
#include "app/core/core_handler.h"
#include "app/common/task_wait.h"

#include <gtest/gtest.h>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// Answers every call with a scripted result and records what was asked.
struct ScriptedCore : CoreHandlerInterface {
  Json next;
  std::any nextModel;
  std::exception_ptr fail;
  CoreMethod lastMethod = CoreMethod::message;
  Json lastArguments;
  std::optional<Duration> lastTimeout;

  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    lastMethod = method;
    lastArguments = std::move(arguments);
    lastTimeout = timeout;
    // The request is recorded before this check, so a failing call still leaves its arguments
    // behind.
    if (fail) return Task<CoreResult>::fromError(fail);
    return Task<CoreResult>::fromValue(CoreResult{next, nextModel});
  }
};

// Any exception other than these two kinds escapes and fails the test.
template <class T>
std::string failureOf(const Task<T>& t) {
  try {
    waitFor(t);
  } catch (const CoreMethodException& e) {
    return e.code() + ": " + e.message();
  } catch (const DecodeError&) {
    return "type";
  }
  return "none";
}

struct Handler : ::testing::Test {
  VirtualScheduler vs;
  // Built from vs and declared after it, so the scope ends before its scheduler is destroyed.
  ScopedScheduler scope{vs};
  ScriptedCore core;
};

}  // namespace

TEST_F(Handler, QueryFindAndCommandPatterns) {
  EXPECT_EQ(failureOf(core.isInit()), "empty_result: Core answered core.initialized with nothing");
  EXPECT_EQ(waitFor(core.validateConfig("/p")), std::nullopt) << "find turns null into absent";
  EXPECT_EQ(core.lastArguments.dump(), R"({"path":"/p"})");
  core.next = "line 3: bad";
  EXPECT_EQ(waitFor(core.validateConfig("/p")), "line 3: bad");
  core.next = 5;
  EXPECT_EQ(failureOf(core.isInit()), "type") << "a wrong JSON type is a type failure";
  waitFor(core.clearEffect(7));
  EXPECT_EQ(core.lastArguments.dump(), R"({"profile-id":7})");
  waitFor(core.closeConnections());
  EXPECT_TRUE(core.lastArguments.is_null()) << "no arguments travel as null";
}

TEST_F(Handler, ConvertersAndSpecialResults) {
  // Two of the four entries survive: an index given as text and a bare 7 are skipped, and 4.9 is
  // cut to 4.
  core.next = Json::parse(R"([{"index":2,"message":"bad cipher"},{"index":"3","message":"x"},7,{"index":4.9,"message":"m"}])");
  EXPECT_EQ(waitFor(core.validateProxies({})), (CoreHandlerInterface::Issues{{2, "bad cipher"}, {4, "m"}}));
  core.next = 12.0;
  EXPECT_EQ(waitFor(core.getConnectionCount()), 12);
  core.next = Json::parse(R"({"behavior":"domain","format":"mrs"})");
  auto compiled = waitFor(core.compileRuleSet("ads", std::nullopt));
  EXPECT_EQ(compiled.first, RuleProviderBehavior::domain);
  EXPECT_EQ(core.lastArguments.dump(), R"({"name":"ads","url":""})");
  core.next = Json::parse(R"({"behavior":"domain","format":"zip"})");
  EXPECT_EQ(failureOf(core.compileRuleSet("ads", "http://x")), "type");
  // Connections: records made by a spilled reply are used as they are.
  core.next = nullptr;
  core.nextModel = std::vector<TrackerInfo>(3);
  EXPECT_EQ(waitFor(core.getConnections()).size(), 3u);
  // Without this reset the three records would be used again. With it the JSON is decoded, and the
  // entry 1 is skipped because it is no record.
  core.nextModel.reset();
  core.next = Json::parse(R"({"connections":[1]})");
  EXPECT_TRUE(waitFor(core.getConnections()).empty());
}

TEST_F(Handler, TimeoutsPerOperation) {
  core.next = Json::object();
  // An empty object need not decode here. Only the timeout recorded on the way matters, so a
  // failure is swallowed.
  try { waitFor(core.testDelay(TestDelayParams{})); } catch (...) {}
  EXPECT_EQ(core.lastTimeout, Duration(30s));
  try { waitFor(core.checkRoutes(CheckRoutesParams{})); } catch (...) {}
  EXPECT_EQ(core.lastTimeout, Duration(25s));
  EXPECT_EQ(coreCallGuard(6000), Duration(17s));
  EXPECT_EQ(coreCallGuard(5000, 6), Duration(35s));
  waitFor(core.forceGc());
  EXPECT_EQ(core.lastTimeout, std::nullopt) << "default: the client's 180 s";
}

TEST_F(Handler, UnobservedCommandsNeverFail) {
  core.fail = std::make_exception_ptr(CoreMethodException("transport_disconnected", "Core transport disconnected"));
  // The same scripted failure is swallowed by these two commands but reported by closeConnections,
  // whose caller must handle it.
  EXPECT_NO_THROW(waitFor(core.resetTraffic()));
  EXPECT_NO_THROW(waitFor(core.startLog()));
  EXPECT_EQ(failureOf(core.closeConnections()), "transport_disconnected: Core transport disconnected");
}
