// Delay tests against a core whose every test waits until the test answers
// it, on the virtual clock.
#include "app/common/compute.h"
#include "app/common/task_wait.h"
#include "app/core/core_handler.h"
#include "app/providers/actions/delay_tests.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// Holds every "proxy.testDelay" until the test answers or fails it.
struct HeldCore : CoreHandlerInterface {
  // One captured call: what the code under test asked for, and the handle that lets the test end
  // it whenever it likes.
  struct Test {
    std::string proxy;
    std::string url;
    Int timeout = 0;
    // The limit on waiting for the call itself, kept apart from `timeout`, which travels inside
    // the arguments. The first test expects 8000 in the arguments and 30 s here.
    std::optional<Duration> callTimeout;
    Completer<CoreResult> reply;
  };
  std::vector<Test> tests;

  Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) override {
    // Other methods get an immediate empty result, so a call that is not a delay test can't stall
    // a run that nobody answers.
    if (method != CoreMethod::proxyTestDelay) return Task<CoreResult>::fromValue(CoreResult{Json(), {}});
    Test t;
    t.proxy = arguments.value("proxy-name", "");
    t.url = arguments.value("test-url", "");
    // A missing argument reads as -1, which can't be mistaken for the expected 8000.
    t.timeout = arguments.value("timeout", Int(-1));
    t.callTimeout = timeout;
    // The vector keeps call order, and the tests address calls by that index. The stored copy and
    // the local `t` have to share one reply, because `answer` completes the stored one while the
    // caller waits on the task taken from the local one.
    tests.push_back(t);
    return t.reply.task();
  }
  // Echoes the captured name and URL beside the value, as the reply to that very call. An index
  // past the calls made so far throws from `at`, so a test that answers too early fails loudly.
  void answer(std::size_t i, Int value) {
    tests.at(i).reply.complete(CoreResult{Json{{"name", tests[i].proxy}, {"url", tests[i].url}, {"value", value}}, {}});
  }
  // Ends the call with an exception carrying `code`. The tests below show that the code decides
  // whether the rest of the job goes on or is dropped.
  void fail(std::size_t i, const std::string& code) {
    tests.at(i).reply.completeError(std::make_exception_ptr(CoreMethodException(code, "test failure")));
  }
  bool open(std::size_t i) const { return !tests.at(i).reply.isCompleted(); }
};

// Names count from zero, so `proxies(40)` gives p0 to p39. With 32 slots, p31 is the last to run
// at once and p32 the first to wait.
std::vector<Proxy> proxies(int n, const std::string& prefix = "p") {
  std::vector<Proxy> out;
  for (int i = 0; i < n; ++i) {
    Proxy p;
    p.name = prefix + std::to_string(i);
    p.type = "Socks5";
    out.push_back(p);
  }
  return out;
}

Proxy proxy(const std::string& name, const std::string& type = "Socks5") {
  Proxy p;
  p.name = name;
  p.type = type;
  return p;
}

// The members all become Socks5 proxies, even when a name is that of another group; nesting comes
// from the name alone. A test that needs other types has to fill `all` itself.
Group group(const std::string& name, GroupType type, std::vector<std::string> members,
            std::optional<std::string> testUrl = std::nullopt, std::optional<std::string> now = std::nullopt) {
  Group g;
  g.name = name;
  g.type = type;
  for (const auto& m : members) g.all.push_back(proxy(m));
  g.testUrl = std::move(testUrl);
  g.now = std::move(now);
  return g;
}

const std::string kDefaultUrl = "http://default.test/204";

// Builds a fresh container, fake core and `DelayTests` for each test, with the core already marked
// connected. Results, marks and the sort counter are read back from the container's providers, as
// other users of that state would see them.
class DelayTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state::AppState seed;
    seed.coreStatus = CoreStatus::connected;
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(seed);
    overrides.push_back({&state::coreHandlerProvider, [this] { return std::any(static_cast<CoreHandlerInterface*>(&core)); }});
    container = std::make_unique<state::Container>(std::move(overrides));
    // Sets the fallback URL that applies when neither the group nor the request names one.
    container->notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
      p.testUrl = kDefaultUrl;
      return p;
    });
    DelayTestsEnvironment env;
    // Reads `selected` at the time of the call, so a test may change the selection after SetUp has
    // run.
    env.selectedMap = [this] { return selected; };
    env.core = [this] { return static_cast<CoreHandlerInterface*>(&core); };
    delays = std::make_unique<DelayTests>(*container, std::move(env));
  }
  void TearDown() override {
    // `DelayTests` was built on a reference to the container, so it has to go first. The last run
    // of the scheduler lets leftover work finish while the core and the scheduler still exist.
    delays.reset();
    container.reset();
    vs.runUntilIdle();
  }

  // Looks the mark up by the combined URL and name key. An empty result means that the pair has no
  // mark, neither queued nor running.
  std::optional<state::DelayTestPhase> phase(const std::string& url, const std::string& name) {
    const auto& phases = *container->read(state::pendingDelayTestsProvider);
    auto it = phases.find(delayTestKey(url, name));
    if (it == phases.end()) return std::nullopt;
    return it->second;
  }
  std::size_t phaseCount(state::DelayTestPhase p) {
    std::size_t n = 0;
    // Each comparison adds 0 or 1, so the sum is the number of marks in that phase.
    for (const auto& [key, value] : *container->read(state::pendingDelayTestsProvider)) n += value == p;
    return n;
  }
  const DelayMap& delayMap() { return *container->read(state::delayDataSourceProvider); }
  std::optional<Int> delayOf(const std::string& url, const std::string& name) {
    // The qualification is needed: inside the fixture the plain name finds this method, which
    // hides the free function.
    return quorvex::delayOf(delayMap(), url, name);
  }
  void setGroups(std::vector<Group> groups) {
    container->notifier(state::groupsProvider).setValue(std::make_shared<const std::vector<Group>>(std::move(groups)));
  }
  // Answers every open test (and those that start meanwhile) until `task` ends.
  void answerAll(const Task<void>& task, Int value = 100) {
    // Answering frees slots, and the tests that take them are appended while the scheduler runs,
    // so each round picks up the newcomers. With 33 targets the first round answers 32 and the
    // second the last one. The cap of 100 rounds turns a job that never ends into a failure
    // instead of a hang.
    for (int round = 0; round < 100 && !task.isDone(); ++round) {
      for (std::size_t i = 0; i < core.tests.size(); ++i)
        if (core.open(i)) core.answer(i, value);
      vs.runUntilIdle();
    }
    // A fatal assertion in a helper leaves the helper but not the test that called it, so later
    // checks still run after this one fails.
    ASSERT_TRUE(task.isDone());
  }

  // Declaration order matters here. `scope` is built on `vs`, and members are destroyed in
  // reverse, so the container and the delays go before the core and the scheduler they use.
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  HeldCore core;
  TextMap selected;
  std::unique_ptr<state::Container> container;
  std::unique_ptr<DelayTests> delays;
};

TEST_F(DelayTestsTest, FortyTargetsRunThirtyTwoAtOnceAndTheRestTurnRunningWithinABatch) {
  const std::string url = "http://u.test/204";
  Task<void> run = delays->delayTest(proxies(40), url);
  // Marked before the first loop turn: 32 got a slot, 8 wait.
  EXPECT_EQ(phaseCount(state::DelayTestPhase::running), 32u);
  EXPECT_EQ(phaseCount(state::DelayTestPhase::queued), 8u);
  EXPECT_EQ(phase(url, "p31"), state::DelayTestPhase::running);
  EXPECT_EQ(phase(url, "p32"), state::DelayTestPhase::queued);
  // The marks are set inside `delayTest` itself, but the calls reach the core only once the loop
  // turns. Running until idle leaves the batch timer waiting; `advance` is what moves the clock.
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 32u);
  for (const auto& t : core.tests) {
    EXPECT_EQ(t.url, url);
    EXPECT_EQ(t.timeout, 8000) << "the setting's default time-out goes to the core";
    EXPECT_EQ(t.callTimeout, Duration(30s)) << "the call itself waits longer than the test";
  }

  core.answer(0, 120);
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 33u) << "the finished test's slot went to the first waiter";
  EXPECT_EQ(core.tests[32].proxy, "p32");
  EXPECT_EQ(phase(url, "p32"), state::DelayTestPhase::queued) << "marks wait for the batch";
  EXPECT_FALSE(delayOf(url, "p0"));
  // The batch is due 300 ms after the first change. Three things appear together: p0's result, the
  // removal of its mark and p32's move to running.
  vs.advance(300ms);
  EXPECT_EQ(phase(url, "p32"), state::DelayTestPhase::running);
  EXPECT_FALSE(phase(url, "p0"));
  EXPECT_EQ(delayOf(url, "p0"), 120);
  // One of the 40 tests is done, 32 hold slots and 7 still wait, so no slot can be idle.
  EXPECT_EQ(delays->pool().idleSlots(), 0);

  answerAll(run, 90);
  EXPECT_NO_THROW(run.result());
  EXPECT_EQ(core.tests.size(), 40u);
  EXPECT_TRUE(container->read(state::pendingDelayTestsProvider)->empty());
  EXPECT_EQ(delayOf(url, "p39"), 90) << "the job's end publishes at once";
  // The counter goes up once for the job, not once for each of its 40 results.
  EXPECT_EQ(container->read(state::sortNumProvider), 1);
  EXPECT_EQ(delays->runningJobs(), 0u);
  EXPECT_EQ(delays->pool().idleSlots(), 32);
}

TEST_F(DelayTestsTest, TargetsFollowNestedGroupsAndTestEachProxyAndUrlOnce) {
  setGroups({group("Outer", GroupType::Selector, {"A", "Inner", "B"}, "http://outer.test"),
             group("Inner", GroupType::URLTest, {"P", "Q"}, "http://inner.test", "P"),
             group("Bare", GroupType::URLTest, {"P", "Q"}, std::nullopt, "Q")});
  // Outer has no current member of its own here, so the stored selection is the only thing that
  // can lead to B.
  selected.set("Outer", "B");
  using Expected = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* what;
    std::vector<DelayTestRequest> requests;
    Expected targets;
  };
  const std::string u = "http://u.test";
  const std::string v = "http://v.test";
  // A group's own URL wins over the request's, and a URL of blanks counts as none. In that case
  // both requests for A end at the default URL and merge into one target.
  const std::vector<Case> cases = {
      {"a member shared by two groups with one URL is tested once",
       {{{proxy("A"), proxy("B")}, u}, {{proxy("A")}, u}},
       {{"A", u}, {"B", u}}},
      {"with different URLs it is tested for each",
       {{{proxy("A")}, u}, {{proxy("A")}, v}},
       {{"A", u}, {"A", v}}},
      {"a member group is tested as its proxy under its own URL",
       {{{proxy("Inner")}, u}},
       {{"P", "http://inner.test"}}},
      {"an inner group without a URL falls back to the request's",
       {{{proxy("Bare")}, u}},
       {{"Q", u}}},
      {"a selector follows the stored selection under its URL",
       {{{proxy("Outer")}, u}},
       {{"B", "http://outer.test"}}},
      {"no URL at all takes the core settings' one",
       {{{proxy("A")}, std::nullopt}, {{proxy("A")}, std::string("  ")}},
       {{"A", kDefaultUrl}}},
      {"the same pair reached two ways is tested once",
       {{{proxy("Inner")}, u}, {{proxy("P")}, std::string("http://inner.test")}},
       {{"P", "http://inner.test"}}},
      {"a nameless member is skipped", {{{proxy(""), proxy("A")}, u}}, {{"A", u}}},
  };
  for (const auto& c : cases) {
    Expected got;
    for (const auto& t : delays->resolveDelayTestTargets(c.requests)) {
      EXPECT_EQ(t.key, delayTestKey(t.testUrl, t.proxyName)) << c.what;
      got.emplace_back(t.proxyName, t.testUrl);
    }
    // Comparing whole vectors checks the order as well as the content: targets come in the order
    // in which they were first reached.
    EXPECT_EQ(got, c.targets) << c.what;
  }

  // Through the core: two groups sharing A test it once; one proxy's test
  // leaves the sort counter alone.
  Task<void> groups = delays->delayTestGroups(
      {group("G1", GroupType::Selector, {"A", "B"}, u), group("G2", GroupType::Selector, {"A"}, u)});
  answerAll(groups);
  // The two groups list three members between them, A, B and A again, but share one URL, so two
  // calls are enough.
  EXPECT_EQ(core.tests.size(), 2u);
  EXPECT_EQ(container->read(state::sortNumProvider), 1);
  Task<void> one = delays->proxyDelayTest(proxy("A"), u);
  answerAll(one);
  EXPECT_EQ(core.tests.size(), 3u);
  EXPECT_EQ(container->read(state::sortNumProvider), 1);
}

TEST_F(DelayTestsTest, ATransportDropFailsRunningTestsOnceAndEndsQueuedOnesWithoutCalls) {
  const std::string url = "http://u.test";
  // With 36 targets, 32 tests are in flight and 4 are queued when the connection drops.
  Task<void> run = delays->delayTest(proxies(36), url);
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 32u);
  core.fail(0, "transport_disconnected");
  vs.runUntilIdle();
  EXPECT_EQ(core.tests.size(), 32u) << "the slot passed to a cancelled test, which did not call the core";
  // Test 0 has already failed, so the loop starts at 1. Odd indexes get one code and even ones the
  // other, and neither may lead to a new call or make the job itself fail.
  for (std::size_t i = 1; i < 32; ++i) core.fail(i, i % 2 ? "transport_error" : "core_unavailable");
  waitFor(run);
  EXPECT_NO_THROW(run.result());
  EXPECT_EQ(core.tests.size(), 32u);
  std::set<std::string> tested;
  for (const auto& t : core.tests) tested.insert(t.proxy);
  // 32 calls with 32 different names prove that no proxy was asked twice.
  EXPECT_EQ(tested.size(), 32u) << "no test was retried";
  EXPECT_TRUE(container->read(state::pendingDelayTestsProvider)->empty()) << "queued marks are released";
  // A failed transport says nothing about the proxies, so nothing is stored for them, not even -1.
  EXPECT_TRUE(delayMap().empty());
  EXPECT_EQ(delays->pool().idleSlots(), 32);
}

TEST_F(DelayTestsTest, AnOrdinaryFailureLeavesNoResultAndHandsItsSlotOn) {
  const std::string url = "http://u.test";
  // One target more than there are slots, so p32 can start only if the failed test gives its slot
  // back.
  Task<void> run = delays->delayTest(proxies(33), url);
  vs.runUntilIdle();
  core.fail(0, "proxy_not_found");
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 33u) << "the job goes on";
  answerAll(run, -1);
  // p0 failed with an error and has no entry, while p32 was answered with -1 and has one. The two
  // outcomes must stay distinguishable.
  EXPECT_FALSE(delayOf(url, "p0"));
  EXPECT_EQ(delayOf(url, "p32"), -1) << "a time-out is stored like any result";
  EXPECT_TRUE(container->read(state::pendingDelayTestsProvider)->empty());
}

TEST_F(DelayTestsTest, AfterTheCoreLeavesConnectedNoResultInFlightIsStored) {
  const std::string url = "http://u.test";
  Task<void> run = delays->delayTest(proxies(35), url);
  vs.runUntilIdle();
  core.answer(0, 50);  // buffered, not yet published
  vs.runUntilIdle();
  ASSERT_TRUE(delays->flushScheduled());
  // The checks follow without a loop turn in between, so the marks and the scheduled batch have to
  // be dropped inside this status change.
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  EXPECT_TRUE(container->read(state::pendingDelayTestsProvider)->empty()) << "marks go at once";
  EXPECT_FALSE(delays->flushScheduled());
  // Taken as a count because the answer to test 0 has already let p32 start: 33 calls were made,
  // and p33 and p34 are still queued.
  const std::size_t called = core.tests.size();
  for (std::size_t i = 0; i < core.tests.size(); ++i)
    if (core.open(i)) core.answer(i, 70);
  waitFor(run);
  // Well past the 300 ms of a batch, so a timer left running would have published the 50 or a 70
  // by now.
  vs.advance(1s);
  EXPECT_TRUE(delayMap().empty());
  EXPECT_EQ(core.tests.size(), called) << "queued tests never reach the core";
  EXPECT_TRUE(container->read(state::pendingDelayTestsProvider)->empty());

  // A later run, with the core back, works normally.
  container->notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
  // Uses the same `DelayTests` object, which shows that a lost connection doesn't disable it for
  // good.
  Task<void> again = delays->delayTest(proxies(1), url);
  answerAll(again, 40);
  EXPECT_EQ(delayOf(url, "p0"), 40);
}

TEST_F(DelayTestsTest, ResultsArePublishedAtMostEveryBatchAndAtTheJobsEnd) {
  std::vector<Duration> published;
  auto sub = container->listen(state::delayDataSourceProvider,
                               [this, &published](const state::DelayData*, const state::DelayData&) {
                                 published.push_back(vs.now());
                               });
  const std::string url = "http://u.test";
  Task<void> run = delays->delayTest(proxies(10), url);
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 10u);
  // Moves the first answer away from the start of the job. The batch then falls at 310 ms and not
  // at 300, which shows that its time runs from the first result.
  vs.advance(10ms);
  for (std::size_t i = 0; i < 10; ++i) {
    core.answer(i, 100 + static_cast<Int>(i));
    vs.runUntilIdle();
    // Answers 0 to 5 arrive by 260 ms and go out at 310. Answers 6 to 9 begin a new batch, which
    // the end of the job at 460 ms publishes early. The last answer isn't followed by a step, so
    // the clock still reads 460.
    if (i + 1 < 10) vs.advance(50ms);
  }
  // Answers at 10, 60 ... 460 ms: one batch at 310 ms, the rest when the job ends.
  EXPECT_EQ(published, (std::vector<Duration>{310ms, 460ms}));
  EXPECT_TRUE(run.isDone());
  EXPECT_EQ(delayMap().at(url).size(), 10u);

  // Results the core reports on its own: batched too; the later one wins.
  Delay first;
  first.name = "x";
  first.url = url;
  first.value = 100;
  Delay second = first;
  second.value = -1;
  delays->setDelay(first);
  delays->setDelay(second);
  // Stops 1 ms short of the batch, so the two steps together pin the interval to exactly 300 ms.
  vs.advance(299ms);
  EXPECT_FALSE(delayOf(url, "x"));
  vs.advance(1ms);
  EXPECT_EQ(delayOf(url, "x"), -1);
  // Two values for x made one publication, added to the two from the job.
  EXPECT_EQ(published.size(), 3u);
}

TEST_F(DelayTestsTest, APageTestTakesTheSearchMatchesAndRunsOncePerGroup) {
  Group g = group("G", GroupType::Selector, {}, "http://g.test");
  // Filled by hand because the test needs different types. The query "hk" matches HK-1 and hk-2
  // whatever their case, and leaves US-1 out.
  g.all = {proxy("HK-1"), proxy("US-1", "Http"), proxy("hk-2", "Vmess")};
  setGroups({g});
  container->notifier(state::queryProvider(QueryTag::proxies)).setValue("hk");

  Task<void> unknown = delays->delayTestPageGroup("Nope");
  // An unknown group gives a task that is finished at once, without a turn of the loop.
  EXPECT_TRUE(unknown.isDone());

  Task<void> first = delays->delayTestPageGroup("G");
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 2u);
  EXPECT_EQ(core.tests[0].proxy, "HK-1");
  EXPECT_EQ(core.tests[1].proxy, "hk-2");
  EXPECT_EQ(core.tests[0].url, "http://g.test");
  // The group's name stays in this set while its page test runs; that is the state in which the
  // second request below arrives.
  EXPECT_TRUE(container->read(state::delayTestingGroupsProvider)->count("G"));

  Task<void> second = delays->delayTestPageGroup("G");
  vs.runUntilIdle();
  EXPECT_TRUE(second.isDone());
  EXPECT_EQ(core.tests.size(), 2u) << "a page test of a group already under test does nothing";

  answerAll(first);
  EXPECT_FALSE(container->read(state::delayTestingGroupsProvider)->count("G"));
  // The second request did no work, so it doesn't count.
  EXPECT_EQ(container->read(state::sortNumProvider), 1);

  // The type is searchable too.
  container->notifier(state::queryProvider(QueryTag::proxies)).setValue("HTTP");
  Task<void> byType = delays->delayTestPageGroup("G");
  answerAll(byType);
  ASSERT_EQ(core.tests.size(), 3u);
  // The query matches the type Http of US-1 without regard to case. No member has the text in its
  // name.
  EXPECT_EQ(core.tests[2].proxy, "US-1");
}

TEST_F(DelayTestsTest, RepliesAfterTheOwnerIsGoneTouchNothing) {
  const std::string url = "http://u.test";
  Task<void> run = delays->delayTest(proxies(33), url);
  vs.runUntilIdle();
  ASSERT_EQ(core.tests.size(), 32u);
  // Destroys the owner with 32 calls open and p32 waiting. The replies live in the core, so they
  // can still be completed afterwards.
  delays.reset();
  for (std::size_t i = 0; i < 32; ++i) core.answer(i, 10);
  vs.runUntilIdle();
  vs.advance(1s);
  // The task has to end even though its owner is gone, or whoever awaits it would wait for ever.
  EXPECT_TRUE(run.isDone());
  EXPECT_EQ(core.tests.size(), 32u) << "a slot handed over after the owner went runs nothing";
  EXPECT_TRUE(delayMap().empty());
  EXPECT_EQ(container->read(state::sortNumProvider), 0);
}

}  // namespace
