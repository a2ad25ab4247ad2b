#include "app/providers/state/delay_cells.h"
#include "app/providers/state/runtime_cells.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

struct DelayCells : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  Container c;
};

Delay delay(const std::string& url, const std::string& name, std::optional<Int> value) {
  Delay d;
  d.url = url;
  d.name = name;
  d.value = value;
  return d;
}

using Phases = std::map<std::string, DelayTestPhase>;

}  // namespace

TEST_F(DelayCells, SetDelaysMergesInOrderAndPublishesOncePerChangingBatch) {
  int published = 0;
  auto sub = c.listen(delayDataSourceProvider, [&](const DelayData*, const DelayData&) { ++published; });
  auto& source = c.notifier(delayDataSourceProvider);

  // Later records of one batch win; one publication for the whole batch.
  source.setDelays({delay("u", "p", 120), delay("u", "q", 80), delay("u", "p", 90), delay("v", "p", -1)});
  EXPECT_EQ(published, 1);
  const DelayData first = c.read(delayDataSourceProvider);
  EXPECT_EQ(*first, (DelayMap{{"u", {{"p", 90}, {"q", 80}}}, {"v", {{"p", -1}}}}));

  // Known values, and a failure for a proxy without an entry: no change.
  source.setDelays({delay("u", "p", 90), delay("w", "x", std::nullopt)});
  source.setDelays({});
  EXPECT_EQ(published, 1);
  EXPECT_EQ(c.read(delayDataSourceProvider), first);

  // A failure replaces a known delay by none and keeps the entry; the map
  // published before stays as it was.
  source.setDelays({delay("u", "q", std::nullopt)});
  EXPECT_EQ(published, 2);
  EXPECT_EQ(c.read(delayDataSourceProvider)->at("u").at("q"), std::nullopt);
  EXPECT_EQ(first->at("u").at("q"), 80);
}

TEST_F(DelayCells, SetDelaysAfterAnOutsideResetCopiesTheNewMap) {
  auto& source = c.notifier(delayDataSourceProvider);
  source.setDelays({delay("u", "p", 10)});
  auto replaced = std::make_shared<const DelayMap>(DelayMap{{"v", {{"r", 5}}}});
  source.setValue(replaced);
  source.setDelays({delay("v", "s", 7)});
  EXPECT_EQ(*c.read(delayDataSourceProvider), (DelayMap{{"v", {{"r", 5}, {"s", 7}}}}));
  EXPECT_EQ(*replaced, (DelayMap{{"v", {{"r", 5}}}}));  // the map set from outside is not touched
}

TEST_F(DelayCells, SeededDelayMapIsTheFirstValue) {
  AppState s;
  s.delayMap = std::make_shared<const DelayMap>(DelayMap{{"u", {{"p", 3}}}});
  s.sortNum = 4;
  Container seeded(buildAppStateOverrides(s));
  seeded.notifier(delayDataSourceProvider).setDelays({delay("u", "q", 8)});
  EXPECT_EQ(*seeded.read(delayDataSourceProvider), (DelayMap{{"u", {{"p", 3}, {"q", 8}}}}));
  EXPECT_EQ(seeded.notifier(sortNumProvider).add(), 4);
}

TEST_F(DelayCells, PendingTestsMoveThroughTheirPhases) {
  std::vector<Phases> seen;
  auto sub = c.listen(pendingDelayTestsProvider, [&](const DelayPhaseMap*, const DelayPhaseMap& m) { seen.push_back(*m); });
  auto& pending = c.notifier(pendingDelayTestsProvider);
  const std::string a = delayTestKey("u", "a"), b = delayTestKey("u", "b");

  pending.apply({.acquired = {a, b}, .started = {a}});
  pending.apply({.started = {delayTestKey("u", "never")}});  // no run holds it
  pending.apply({.finished = {delayTestKey("u", "never")}, .released = {delayTestKey("u", "never")}});
  pending.apply({.started = {b}, .finished = {a}});
  pending.apply({.finished = {b}});
  const std::vector<Phases> expected = {
      {{a, DelayTestPhase::running}, {b, DelayTestPhase::queued}},
      {{b, DelayTestPhase::running}},
      {},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(DelayCells, TwoRunsSharingAKeyKeepItUntilBothLetGo) {
  auto& pending = c.notifier(pendingDelayTestsProvider);
  const std::string k = delayTestKey("u", "p");
  auto phase = [&]() -> std::optional<DelayTestPhase> {
    const auto& m = *c.read(pendingDelayTestsProvider);
    auto it = m.find(k);
    return it == m.end() ? std::nullopt : std::optional(it->second);
  };

  // Released by one run, still queued for the other.
  pending.apply({.acquired = {k, k}});
  pending.apply({.released = {k}});
  EXPECT_EQ(phase(), DelayTestPhase::queued);
  pending.apply({.released = {k}});
  EXPECT_EQ(phase(), std::nullopt);

  // Both start it; one finishing leaves it running for the other; the other
  // run ends without having started its own count down to none.
  pending.apply({.acquired = {k, k}, .started = {k, k}});
  pending.apply({.finished = {k}});
  EXPECT_EQ(phase(), DelayTestPhase::running);
  pending.apply({.finished = {k}});
  EXPECT_EQ(phase(), std::nullopt);

  // One run started, the other still queued: the started one finishing
  // leaves the key queued for the other.
  pending.apply({.acquired = {k, k}, .started = {k}});
  pending.apply({.finished = {k}});
  EXPECT_EQ(phase(), DelayTestPhase::queued);
}

TEST_F(DelayCells, ClearForgetsEveryTestAndIsSilentWhenNothingIsPending) {
  int published = 0;
  auto sub = c.listen(pendingDelayTestsProvider, [&](const DelayPhaseMap*, const DelayPhaseMap&) { ++published; });
  auto& pending = c.notifier(pendingDelayTestsProvider);
  pending.clear();
  EXPECT_EQ(published, 0);

  const std::string k = delayTestKey("u", "p");
  pending.apply({.acquired = {k, k}, .started = {k}});
  pending.clear();
  EXPECT_EQ(published, 2);
  EXPECT_TRUE(c.read(pendingDelayTestsProvider)->empty());
  // The counts went too: a late finish of the cancelled run changes nothing,
  // and a new run starts from one holder.
  pending.apply({.finished = {k}});
  EXPECT_EQ(published, 2);
  pending.apply({.acquired = {k}});
  pending.apply({.released = {k}});
  EXPECT_TRUE(c.read(pendingDelayTestsProvider)->empty());
}

TEST_F(DelayCells, GroupTestGuardRefusesASecondTestOfOneGroup) {
  int published = 0;
  auto sub = c.listen(delayTestingGroupsProvider, [&](const GroupNameSet*, const GroupNameSet&) { ++published; });
  auto& groups = c.notifier(delayTestingGroupsProvider);
  EXPECT_TRUE(groups.start("A"));
  EXPECT_FALSE(groups.start("A"));
  groups.stop("B");
  EXPECT_EQ(published, 1);
  EXPECT_EQ(*c.read(delayTestingGroupsProvider), (std::set<std::string>{"A"}));
  groups.stop("A");
  EXPECT_EQ(published, 2);
  EXPECT_TRUE(groups.start("A"));  // free again after its test ended
}

TEST_F(DelayCells, SortNumCountsRuns) {
  auto& n = c.notifier(sortNumProvider);
  EXPECT_EQ(n.add(), 0);
  EXPECT_EQ(n.add(), 1);
  EXPECT_EQ(n.add(), 2);
  EXPECT_EQ(c.read(sortNumProvider), 3);
}
