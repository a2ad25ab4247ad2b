#include "app/providers/state/busy_keys.h"
#include "app/providers/state/runtime_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;
using namespace std::chrono_literals;

namespace {

struct BusyKeys : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  Container c;
  int published = 0;
  Subscription sub = c.listen(updatingKeysProvider, [this](const KeySet*, const KeySet&) { ++published; });
  bool busy(const std::string& k) { return c.read(updatingKeysProvider)->count(k) != 0; }
};

}  // namespace

TEST_F(BusyKeys, OverlappingRunsEndWithTheLastToken) {
  auto& keys = c.notifier(updatingKeysProvider);
  keys.stop("k", 5);  // no runs: nothing
  EXPECT_EQ(keys.start("k"), 1);
  EXPECT_EQ(published, 1);
  EXPECT_EQ(keys.start("k"), 2);
  EXPECT_EQ(published, 1);
  keys.stop("k", 1);
  EXPECT_TRUE(busy("k"));
  keys.stop("k", 9);
  EXPECT_TRUE(busy("k"));
  keys.stop("k", 2);
  EXPECT_FALSE(busy("k"));
  EXPECT_EQ(published, 2);
  EXPECT_FALSE(keys.scopeOf("k"));
  keys.stopKeys({"k", "other"});
  keys.stopKeys({});
  EXPECT_EQ(published, 2);
}

TEST_F(BusyKeys, CoreLossDropsCoreScopeKeysOnly) {
  c.notifier(coreStatusProvider).setValue(CoreStatus::connected);
  auto& keys = c.notifier(updatingKeysProvider);
  keys.start("p", UpdatingScope::core);
  keys.start("q");
  EXPECT_EQ(keys.scopeOf("p"), UpdatingScope::core);
  c.notifier(coreStatusProvider).setValue(CoreStatus::connecting);
  EXPECT_FALSE(busy("p"));
  EXPECT_TRUE(busy("q"));
  keys.start("p", UpdatingScope::core);
  c.notifier(coreStatusProvider).setValue(CoreStatus::connected);
  EXPECT_TRUE(busy("p"));
}

TEST_F(BusyKeys, IsUpdatingFollowsTheKeyAndGoesWithItsWatchers) {
  const auto& flag = isUpdatingProvider("profile_1");
  EXPECT_EQ(&flag, &isUpdatingProvider("profile_1"));
  EXPECT_EQ(flag.name(), "isUpdatingProvider(profile_1)");
  std::vector<bool> seen;
  auto watch = c.listen(flag, [&](const bool*, const bool& v) { seen.push_back(v); }, true);
  const auto token = c.notifier(updatingKeysProvider).start("profile_1");
  vs.runUntilIdle();
  c.notifier(updatingKeysProvider).stop("profile_1", token);
  vs.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  watch.reset();
  vs.runUntilIdle();
  EXPECT_FALSE(c.exists(flag));
}

TEST_F(BusyKeys, LoadingStaysOnForASecondAfterTheLatestStart) {
  auto& loading = c.notifier(loadingProvider(LoadingTag::profiles));
  EXPECT_EQ(loadingProvider(LoadingTag::profiles).name(), "loadingProvider(profiles)");
  loading.start();
  vs.advance(200ms);
  detach(loading.stop());
  EXPECT_TRUE(c.read(loadingProvider(LoadingTag::profiles)));
  vs.advance(799ms);
  EXPECT_TRUE(c.read(loadingProvider(LoadingTag::profiles)));
  vs.advance(1ms);
  EXPECT_FALSE(c.read(loadingProvider(LoadingTag::profiles)));

  // A start within the second cancels the pending stop; a stop after it is at once.
  loading.start();  // t = 1000
  vs.advance(200ms);
  detach(loading.stop());
  vs.advance(300ms);
  loading.start();  // t = 1500
  vs.advance(2000ms);
  EXPECT_TRUE(c.read(loadingProvider(LoadingTag::profiles)));
  detach(loading.stop());
  EXPECT_FALSE(c.read(loadingProvider(LoadingTag::profiles)));
}

TEST_F(BusyKeys, AnEarlierStopTimerSeesTheNewerStart) {
  auto& loading = c.notifier(loadingProvider(LoadingTag::scripts));
  loading.start();
  vs.advance(100ms);
  detach(loading.stop());
  vs.advance(100ms);
  detach(loading.stop());
  vs.advance(400ms);
  loading.start();  // cancels only the second timer
  vs.advance(1000ms);
  EXPECT_TRUE(c.read(loadingProvider(LoadingTag::scripts)));
  EXPECT_EQ(vs.pendingTimers(), 0u);
}

TEST_F(BusyKeys, StopWithoutStartIsAtOnceAndDisposalCancelsTheTimer) {
  {
    Container other;
    detach(other.notifier(loadingProvider(LoadingTag::mitm)).stop());
    EXPECT_FALSE(other.read(loadingProvider(LoadingTag::mitm)));
    other.notifier(loadingProvider(LoadingTag::mitm)).start();
    detach(other.notifier(loadingProvider(LoadingTag::mitm)).stop());
    EXPECT_EQ(vs.pendingTimers(), 1u);
  }
  EXPECT_EQ(vs.pendingTimers(), 0u);
}

TEST_F(BusyKeys, SelectionsAndQueriesAreForgottenWithTheirLastWatcher) {
  const auto& items = itemsProvider("profiles");
  const auto& query = queryProvider(QueryTag::proxies);
  EXPECT_EQ(query.name(), "queryProvider(proxies)");
  {
    auto a = c.listen(items, [](const ItemSet*, const ItemSet&) {});
    auto b = c.listen(query, [](const std::string*, const std::string&) {});
    c.notifier(items).update([](const ItemSet& s) {
      auto next = std::make_shared<std::set<std::string>>(*s);
      next->insert("1");
      return ItemSet(std::move(next));
    });
    c.notifier(query).setValue("hk");
    EXPECT_EQ(c.read(items)->size(), 1u);
  }
  vs.runUntilIdle();
  EXPECT_FALSE(c.exists(items));
  EXPECT_FALSE(c.exists(query));
  EXPECT_TRUE(c.read(items)->empty());
  EXPECT_EQ(c.read(query), "");
}
