/*
 * Checks the cells that hold run-time state: the view mode worked out from the window width, the
 * seeding of first values, the traffic record and the provider list that is refreshed from the
 * core. Tests read cells through a Container, write them through their notifiers and count what
 * listeners hear. Pending work belongs to a virtual scheduler and moves on when a test runs it
 * until idle. The core is a fake whose reply stays open until the test completes it, so a test can
 * act in the middle of a refresh.
 */
#include "app/core/core_handler.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

struct RuntimeCells : ::testing::Test {
  // Must be declared before scope, which takes a reference to it: members are built in this order
  // and destroyed in reverse.
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
};

ExternalProvider provider(const std::string& name, Int count = 0) {
  ExternalProvider p;
  p.name = name;
  p.type = "Proxy";
  p.count = count;
  return p;
}

ProviderList providerList(std::vector<ExternalProvider> items) {
  return std::make_shared<const std::vector<ExternalProvider>>(std::move(items));
}

// Records the methods asked for and hands back the task of one shared completer, so a call stays
// pending until the test completes reply.
class FakeCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    methods.push_back(method);
    return reply.task();
  }
  Completer<CoreResult> reply;
  std::vector<CoreMethod> methods;
};

}  // namespace

TEST_F(RuntimeCells, ViewModeFollowsTheWidth) {
  struct Case {
    double width;
    ViewMode mode;
  };
  // Both bounds belong to the narrower mode: 600 is still mobile and 840 still laptop, while half
  // a unit more moves on. NaN compares false with any bound, so it must end in the widest mode.
  const Case cases[] = {{0, ViewMode::mobile},      {600, ViewMode::mobile},   {600.5, ViewMode::laptop},
                        {840, ViewMode::laptop},    {840.5, ViewMode::desktop}, {1920, ViewMode::desktop},
                        {std::numeric_limits<double>::quiet_NaN(), ViewMode::desktop}};
  Container c;
  EXPECT_EQ(c.read(viewModeProvider), ViewMode::mobile);  // before the first layout
  EXPECT_TRUE(c.read(isMobileViewProvider));
  for (const auto& k : cases) {
    c.notifier(viewSizeProvider).setValue(ViewSize{k.width, 500});
    EXPECT_EQ(c.read(viewModeProvider), k.mode) << k.width;
    EXPECT_EQ(c.read(isMobileViewProvider), k.mode == ViewMode::mobile) << k.width;
  }
}

TEST_F(RuntimeCells, ViewModeWatchersHearOnlyModeChanges) {
  Container c;
  std::vector<ViewMode> modes;
  auto sub = c.listen(viewModeProvider, [&](const ViewMode*, const ViewMode& m) { modes.push_back(m); });
  for (double w : {100.0, 500.0, 700.0, 800.0, 900.0}) {
    c.notifier(viewSizeProvider).setValue(ViewSize{w, 10});
    // Run after each width so that a change is delivered on its own; otherwise several widths
    // could merge into one recomputation. 100 and 500 stay in the initial mobile mode, 700 gives
    // laptop, 800 changes nothing and 900 gives desktop, hence two entries.
    vs.runUntilIdle();
  }
  EXPECT_EQ(modes, (std::vector<ViewMode>{ViewMode::laptop, ViewMode::desktop}));
}

TEST_F(RuntimeCells, UnseededAndSeededFirstValues) {
  {
    Container c;
    EXPECT_EQ(c.read(coreStatusProvider), CoreStatus::disconnected);
    EXPECT_EQ(c.read(systemBrightnessProvider), Brightness::dark);
    EXPECT_EQ(c.read(versionProvider), 0);
    EXPECT_EQ(c.read(authorizedTunEnableProvider), TunAuthorizationState::none);
    EXPECT_TRUE(c.read(appVisibleProvider));
    EXPECT_FALSE(c.read(safeModeProvider));
    EXPECT_TRUE(c.read(groupsProvider)->empty());
    EXPECT_TRUE(c.read(hotKeyFailuresProvider)->empty());
    EXPECT_FALSE(c.read(runTimeProvider));
    EXPECT_EQ(c.read(requestsProvider).limit(), kRequestsCapacity);
  }
  AppState s;
  s.brightness = Brightness::light;
  s.version = 10;
  s.pageLabel = PageLabel::logs;
  s.logs = s.logs.append(Log::app("seeded"));
  const auto overrides = buildAppStateOverrides(s);
  ASSERT_EQ(overrides.size(), 20u);
  std::vector<std::string> names;
  for (const auto& o : overrides) names.push_back(o.provider->name());
  // The order of the overrides is checked too, so a cell added to or moved in
  // buildAppStateOverrides has to be changed here and in the count above.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "initProvider", "currentPageLabelProvider", "packagesProvider", "sortNumProvider",
                       "viewSizeProvider", "sideWidthProvider", "delayDataSourceProvider", "groupsProvider",
                       "systemBrightnessProvider", "runTimeProvider", "providersProvider", "localIpProvider",
                       "requestsProvider", "versionProvider", "logsProvider", "trafficsProvider",
                       "totalTrafficProvider", "authorizedTunEnableProvider", "systemUiOverlayStyleStateProvider",
                       "coreStatusProvider"}));
  Container c(overrides);
  // The status was not set on s, so connecting is the default of AppState itself and differs from
  // the disconnected that an unseeded cell starts with.
  EXPECT_EQ(c.read(coreStatusProvider), CoreStatus::connecting);
  EXPECT_EQ(c.read(systemBrightnessProvider), Brightness::light);
  EXPECT_EQ(c.read(versionProvider), 10);
  EXPECT_EQ(c.read(logsProvider), s.logs);
  // The seed replaces the first value only: the notifier and its operations stay.
  EXPECT_EQ(c.read(currentPageLabelProvider), PageLabel::logs);
  c.notifier(currentPageLabelProvider).toProfiles();
  EXPECT_EQ(c.read(currentPageLabelProvider), PageLabel::profiles);
  c.notifier(logsProvider).add(Log::app("next"));
  EXPECT_EQ(c.read(logsProvider).size(), 2u);
  // Not seeded: built by its cell on first read.
  EXPECT_TRUE(c.read(dnsQueriesProvider).empty());
  EXPECT_EQ(c.read(dnsQueriesProvider).limit(), kDnsQueriesCapacity);
}

TEST_F(RuntimeCells, EqualRecordsAndUpdatesNotifyNobody) {
  Container c;
  int heard = 0;
  auto sub = c.listen(totalTrafficProvider, [&](const Traffic*, const Traffic&) { ++heard; });
  Traffic t;
  t.up = 0;
  t.down = 0;
  // Zero up and down equals the value the cell already holds, and the update below returns its
  // input unchanged, so neither may count as a change.
  c.notifier(totalTrafficProvider).setValue(t);
  c.notifier(totalTrafficProvider).update([](const Traffic& v) { return v; });
  EXPECT_EQ(heard, 0);
  t.up = 5;
  c.notifier(totalTrafficProvider).setValue(t);
  // Heard without running the scheduler: listeners of a directly written cell are called before
  // setValue returns.
  EXPECT_EQ(heard, 1);
}

TEST_F(RuntimeCells, SetProviderReplacesOnlyAKnownEntryInPlace) {
  Container c;
  auto& providers = c.notifier(providersProvider);
  providers.setValue(providerList({provider("a"), provider("b"), provider("c")}));
  int heard = 0;
  auto sub = c.listen(providersProvider, [&](const ProviderList*, const ProviderList&) { ++heard; });
  const ProviderList before = c.read(providersProvider);

  providers.setProvider(std::nullopt);
  // No entry is named x, so nothing is appended: the entry is looked up by name and an unknown one
  // is ignored.
  providers.setProvider(provider("x", 9));
  EXPECT_EQ(c.read(providersProvider), before);
  EXPECT_EQ(heard, 0);

  providers.setProvider(provider("b", 7));
  const ProviderList after = c.read(providersProvider);
  EXPECT_NE(after, before);
  ASSERT_EQ(after->size(), 3u);
  EXPECT_EQ((*after)[0].name, "a");
  EXPECT_EQ((*after)[1].count, 7);
  EXPECT_EQ((*after)[2].name, "c");
  EXPECT_EQ((*before)[1].count, 0);  // the published list is never changed in place
  EXPECT_EQ(heard, 1);
}

TEST_F(RuntimeCells, SyncProvidersSetsTheCoresListLastWriteWins) {
  FakeCore core;
  // std::any remembers the exact type put in. Without the cast it would hold a FakeCore pointer,
  // which does not match a read as a CoreHandlerInterface pointer.
  Container c({{&coreHandlerProvider, [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}});
  auto& providers = c.notifier(providersProvider);
  providers.setValue(providerList({provider("a")}));
  Task<void> sync = providers.syncProviders();
  providers.setProvider(provider("a", 3));  // overwritten by the core's answer
  Json list = Json::array({provider("p1", 1).toJson(), provider("p2", 2).toJson()});
  core.reply.complete(CoreResult{list, {}});
  vs.runUntilIdle();
  ASSERT_TRUE(sync.isDone());
  ASSERT_FALSE(sync.hasError());
  ASSERT_EQ(core.methods.size(), 1u);
  const ProviderList now = c.read(providersProvider);
  ASSERT_EQ(now->size(), 2u);
  EXPECT_EQ((*now)[1].name, "p2");
}

TEST_F(RuntimeCells, SyncProvidersFailureReachesTheCallerAndKeepsTheList) {
  FakeCore core;
  Container c({{&coreHandlerProvider, [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}});
  auto& providers = c.notifier(providersProvider);
  providers.setValue(providerList({provider("a")}));
  const ProviderList before = c.read(providersProvider);
  Task<void> sync = providers.syncProviders();
  core.reply.complete(CoreResult{Json(), {}});  // the core answered with nothing
  vs.runUntilIdle();
  ASSERT_TRUE(sync.isDone());
  EXPECT_TRUE(sync.hasError());
  EXPECT_EQ(c.read(providersProvider), before);
}

TEST_F(RuntimeCells, CoreHandleMustComeFromTheStartUp) {
  Container c;
  // There is no default core to fall back on: reading the handle without an override throws, so a
  // start-up that forgets it fails at the first read.
  EXPECT_THROW(c.read(coreHandlerProvider), StateError);
}

TEST_F(RuntimeCells, SyncProvidersDoesNotTouchAContainerGoneMidWait) {
  FakeCore core;
  // Held by pointer so the test can destroy it while the call is pending. core is declared first
  // and outlives it, since the override hands out its address.
  auto c = std::make_unique<Container>(std::vector<Container::Override>{
      {&coreHandlerProvider, [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}});
  Task<void> sync = c->notifier(providersProvider).syncProviders();
  c.reset();
  core.reply.complete(CoreResult{Json::array(), {}});
  vs.runUntilIdle();
  // Stopped with its cell: cancelled, which no caller reports.
  ASSERT_TRUE(sync.isDone());
  EXPECT_TRUE(isCancellation(sync.error()));
}
