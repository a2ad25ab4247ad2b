/*
 * Tests how the system proxy is set and taken back. ProxyManager follows the state and hands it to
 * SystemProxyQueue, which runs applies one after another, calls the platform and records in a
 * marker whether the app has set a proxy. The marker decides if a stop is sent, also in a later
 * run. Most tests replace the platform and the marker with recording versions, and two others
 * check the real registry marker and the channel messages.
 */
#include "app/manager/system_proxy.h"

#include "app/common/task_wait.h"
#include "tests/app/desktop/desktop_fixture.h"

namespace quorvex::testing {
namespace {

TEST(SystemProxyBypass, WindowsListTrimsBracketsAndDeduplicates) {
  struct Case {
    std::vector<std::string> in, out;
  };
  // In the first case " example.com/ " is trimmed to "example.com" and merges with the second
  // entry, the empty one goes, and the bare IPv6 addresses get brackets once "fe80::1//" has lost
  // its slashes. A range such as fd00::/64 keeps its form. "<local>" is added at the end unless it
  // is already there, and then it keeps its place.
  const Case cases[] = {
      {{" example.com/ ", "example.com", "", "::1", "fe80::1//", "<local>"},
       {"example.com", "[::1]", "[fe80::1]", "<local>"}},
      {{}, {"<local>"}},
      {{"fd00::/64", "10.0.0.0/8"}, {"fd00::/64", "10.0.0.0/8", "<local>"}},
      {{"<local>", "a.b"}, {"<local>", "a.b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsBypassList(c.in), c.out);
  EXPECT_EQ(proxyEnvCommand(7890), "set $env:all_proxy=http://127.0.0.1:7890");
}

struct RecordingPlatform : ProxyPlatform {
  std::vector<std::string> calls;
  // What the platform reports back. A false answer is still recorded as a call, so refused
  // attempts can be counted.
  bool startAnswer = true, stopAnswer = true;
  std::vector<std::string> lastBypass;
  Task<bool> startProxy(int port, std::vector<std::string> bypass) override {
    calls.push_back("start " + std::to_string(port));
    lastBypass = std::move(bypass);
    return Task<bool>::fromValue(startAnswer);
  }
  Task<bool> stopProxy() override {
    calls.push_back("stop");
    return Task<bool>::fromValue(stopAnswer);
  }
};

struct MemoryMarker : SystemProxyMarker {
  explicit MemoryMarker(bool set) : value(set) {}
  bool isSet() const override { return value; }
  void set(bool applied) override { value = applied; }
  bool value;
};

struct SystemProxyTest : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  RecordingPlatform platform;
  // Shared with the queue, so a test can set it before make() and read it after an apply.
  std::shared_ptr<MemoryMarker> marker = std::make_shared<MemoryMarker>(false);
  std::unique_ptr<SystemProxyQueue> queue;

  void make() { queue = std::make_unique<SystemProxyQueue>(SystemProxyPlugin(&platform), marker); }
  static ProxyState state(bool start, bool on, Int port = 7890) {
    ProxyState s;
    s.isStart = start;
    s.systemProxy = on;
    s.port = port;
    s.bassDomain = {"local.test"};
    return s;
  }
  void apply(ProxyState s) { waitFor(queue->apply(std::move(s))); }
};

TEST_F(SystemProxyTest, OnlyAProxyTheAppSetIsTakenBackAndOnlyOnce) {
  make();
  apply(state(false, true));
  EXPECT_TRUE(platform.calls.empty());  // nothing was applied: no message at all
  apply(state(true, true));
  EXPECT_EQ(platform.lastBypass, (std::vector<std::string>{"local.test", "<local>"}));
  EXPECT_TRUE(marker->value);
  apply(state(true, true, 7891));  // a new port sends start again, no stop between
  apply(state(true, false));
  // The first stop cleared the marker, so this second one finds nothing to take back and sends no
  // message.
  apply(state(true, false));
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"start 7890", "start 7891", "stop"}));
  EXPECT_FALSE(marker->value);
}

TEST_F(SystemProxyTest, ARefusedStopIsTriedAgainLater) {
  make();
  apply(state(true, true));
  platform.stopAnswer = false;
  // The refusal leaves the marker set, and that is what makes close() send the second stop.
  apply(state(false, true));
  EXPECT_TRUE(queue->applied());
  platform.stopAnswer = true;
  waitFor(queue->close());
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"start 7890", "stop", "stop"}));
}

TEST_F(SystemProxyTest, CloseRunsAfterQueuedAppliesAndLaterOnesDoNothing) {
  make();
  // Nothing is waited for until all three are queued. The close takes back what the first apply
  // set, and the late apply still completes but never starts port 7999.
  auto a = queue->apply(state(true, true));
  auto closing = queue->close();
  auto late = queue->apply(state(true, true, 7999));
  waitFor(late);
  EXPECT_TRUE(closing.isDone());
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"start 7890", "stop"}));
}

TEST_F(SystemProxyTest, PortsOutOfRangeNeverReachThePlugin) {
  make();
  // Port numbers run from 1 to 65535, so 0 and 70000 lie beyond either end. The marker is set all
  // the same.
  apply(state(true, true, 0));
  apply(state(true, true, 70000));
  EXPECT_TRUE(platform.calls.empty());
  EXPECT_TRUE(queue->applied());  // a later stop is still attempted
}

TEST_F(SystemProxyTest, AMarkerLeftByACrashedRunClearsTheProxyAtTheFirstStop) {
  marker->value = true;
  make();
  // This queue never sent a start. The marker alone makes it send the stop.
  apply(state(false, true));
  EXPECT_EQ(platform.calls, std::vector<std::string>{"stop"});
  EXPECT_FALSE(marker->value);
}

TEST(SystemProxyMarkerStore, SurvivesInTheRegistryUntilCleared) {
  // Has to come before the first registry access, which would otherwise not go to the private
  // folder.
  desktopTestHome();  // a private system root
  auto first = SystemProxyMarker::registry();
  first->set(true);
  EXPECT_TRUE(SystemProxyMarker::registry()->isSet());  // as a later run finds it
  first->set(false);
  EXPECT_FALSE(SystemProxyMarker::registry()->isSet());
  first->set(false);  // clearing twice is no failure
  EXPECT_FALSE(first->isSet());
}

TEST(SystemProxyChannel, MessagesAndNullAnswers) {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  test::FakeChannel channel("proxy");
  MethodChannelProxy proxy{PluginChannel(&channel)};
  // StartProxy has no answer on the fake channel, so the reply carries no value.
  EXPECT_FALSE(waitFor(proxy.startProxy(7890, {"<local>"})));  // null answers count as false
  channel.answers["StopProxy"] = [](const QVariant&) { return ChannelReply::success(true); };
  EXPECT_TRUE(waitFor(proxy.stopProxy()));
  const QVariantMap sent = channel.calls.front().second.toMap();
  EXPECT_EQ(channel.calls.front().first, "StartProxy");
  EXPECT_EQ(sent.value("port").toInt(), 7890);
  EXPECT_EQ(sent.value("bypassDomain").toStringList(), QStringList{"<local>"});
}

struct ProxyManagerTest : DesktopFixture {};

TEST_F(ProxyManagerTest, FollowsTheProxyState) {
  RecordingPlatform platform;
  // The manager refers to the queue and the queue to the platform. Declared in this order, they
  // are destroyed from the manager down.
  SystemProxyQueue queue(SystemProxyPlugin(&platform), std::make_shared<MemoryMarker>(false));
  ProxyManager manager(*container, queue);
  settle();
  edit(state::networkSettingProvider, [](NetworkProps p) {
    p.systemProxy = true;
    return p;
  });
  EXPECT_TRUE(platform.calls.empty());
  // A run time that is present means running, even when it is 0. An empty one means stopped, so
  // the setting alone sent nothing above.
  edit(state::runTimeProvider, [](std::optional<Int>) { return std::optional<Int>(0); });
  EXPECT_EQ(platform.calls, std::vector<std::string>{"start 7890"});
  edit(state::runTimeProvider, [](std::optional<Int>) { return std::optional<Int>(); });
  EXPECT_EQ(platform.calls.back(), "stop");
}

}  // namespace
}  // namespace quorvex::testing
