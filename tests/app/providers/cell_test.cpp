#include "app/providers/state/cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;
using namespace std::chrono_literals;

namespace {

struct Counter : Notifier<int> {
  int build() override { return 0; }
  void add(int n) {
    update([n](int v) { return v + n; });
  }
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Cells : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
};

}  // namespace

TEST_F(Cells, EqualValuesNotifyNobody) {
  NotifierProvider<SimpleNotifier<Size>> sizeProvider("viewSizeProvider");
  Container c;
  std::vector<double> seen;
  auto sub = c.listen(sizeProvider, [&](const Size*, const Size& next) { seen.push_back(next.width); });
  c.notifier(sizeProvider).setValue(Size{0, 0});
  c.notifier(sizeProvider).setValue(Size{600, 400});
  c.notifier(sizeProvider).setValue(Size{600, 400});
  c.notifier(sizeProvider).update([](const Size& s) { return s; });
  vs.runUntilIdle();
  EXPECT_EQ(seen, std::vector<double>{600});
}

TEST_F(Cells, ListenGivesPreviousAndNextAndCanFireAtOnce) {
  NotifierProvider<Counter> counter("counterProvider");
  Container c;
  std::vector<std::string> seen;
  auto sub = c.listen(
      counter,
      [&](const int* prev, const int& next) {
        seen.push_back((prev ? std::to_string(*prev) : "-") + ">" + std::to_string(next));
      },
      true);
  c.notifier(counter).add(2);
  c.notifier(counter).add(0);
  sub.reset();
  c.notifier(counter).add(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"->0", "0>2"}));
  EXPECT_EQ(c.read(counter), 3);
}

TEST_F(Cells, DiamondRecomputesOncePerChange) {
  NotifierProvider<Counter> source("source");
  int leftRuns = 0, rightRuns = 0, joinRuns = 0;
  Provider<int> left("left", [&](Ref& r) { ++leftRuns; return r.watch(source) * 2; });
  Provider<int> right("right", [&](Ref& r) { ++rightRuns; return r.watch(source) + 1; });
  std::vector<std::pair<int, int>> joins;
  Provider<int> join("join", [&](Ref& r) {
    ++joinRuns;
    const int l = r.watch(left), rr = r.watch(right);
    joins.emplace_back(l, rr);
    return l + rr;
  });
  Container c;
  std::vector<int> seen;
  auto sub = c.listen(join, [&](const int*, const int& v) { seen.push_back(v); });
  EXPECT_EQ(c.read(join), 1);
  c.notifier(source).add(5);
  c.notifier(source).add(1);  // two changes in one turn: one recomputation
  vs.runUntilIdle();
  EXPECT_EQ(joinRuns, 2);
  EXPECT_EQ(leftRuns, 2);
  EXPECT_EQ(rightRuns, 2);
  EXPECT_EQ(seen, std::vector<int>{12 + 7});
  // Never a half-updated pair: both sides come from the same source value.
  for (auto [l, r] : joins) EXPECT_EQ(l / 2 + 1, r);
  // A read in the same turn as a change sees the new value at once.
  c.notifier(source).add(1);
  EXPECT_EQ(c.read(join), 14 + 8);
}

TEST_F(Cells, SelectedWatchIgnoresOtherChanges) {
  NotifierProvider<SimpleNotifier<Size>> size("viewSizeProvider");
  int runs = 0;
  Provider<double> width("viewWidthProvider", [&](Ref& r) {
    ++runs;
    return r.watchSelect(size, [](const Size& s) { return s.width; });
  });
  Container c;
  auto sub = c.listen(width, [](const double*, const double&) {});
  c.notifier(size).setValue(Size{0, 300});
  vs.runUntilIdle();
  EXPECT_EQ(runs, 1) << "only the height changed";
  c.notifier(size).setValue(Size{840, 300});
  vs.runUntilIdle();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(c.read(width), 840);
}

TEST_F(Cells, UnwatchedCellsAreDisposedAtTheEndOfTheTurnUnlessKeptAlive) {
  std::vector<std::string> events;
  NotifierProvider<Counter> kept("kept");
  Provider<int> passing(
      "passing",
      [&](Ref& r) {
        events.push_back("build");
        r.onDispose([&] { events.push_back("dispose 1"); });
        r.onDispose([&] { events.push_back("dispose 2"); });
        return r.watch(kept);
      },
      false);
  Container c;
  {
    auto sub = c.listen(passing, [](const int*, const int&) {});
    vs.runUntilIdle();
    EXPECT_TRUE(c.exists(passing));
  }
  EXPECT_TRUE(c.exists(passing)) << "disposal waits for the end of the turn";
  vs.runUntilIdle();
  EXPECT_FALSE(c.exists(passing));
  EXPECT_TRUE(c.exists(kept));
  EXPECT_EQ(events, (std::vector<std::string>{"build", "dispose 1", "dispose 2"}));
  // A read of a disposable cell lives until the turn ends, then goes.
  EXPECT_EQ(c.read(passing), 0);
  vs.runUntilIdle();
  EXPECT_FALSE(c.exists(passing));
}

TEST_F(Cells, FamiliesGiveOneCellPerArgument) {
  Family<std::string, NotifierProvider<SimpleNotifier<std::string>>> query(
      "queryProvider", [](std::string name, const std::string&) {
        return std::make_unique<NotifierProvider<SimpleNotifier<std::string>>>(std::move(name), false);
      });
  EXPECT_EQ(&query("logs"), &query("logs"));
  EXPECT_NE(&query("logs"), &query("requests"));
  EXPECT_EQ(query("logs").name(), "queryProvider(logs)");
  Container c;
  auto sub = c.listen(query("logs"), [](const std::string*, const std::string&) {});
  c.notifier(query("logs")).setValue("abc");
  EXPECT_EQ(c.read(query("logs")), "abc");
  EXPECT_EQ(c.read(query("requests")), "");
}

TEST_F(Cells, OverridesReplaceTheFirstValueOnly) {
  NotifierProvider<Counter> counter("counterProvider");
  Provider<int> version("versionProvider", [](Ref&) -> int { throw mustBeOverridden("versionProvider"); });
  try {
    Container bare;
    bare.read(version);
    FAIL();
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), "versionProvider must be overridden before it is read");
  }
  Container c({{&counter, [] { return std::any(40); }}, {&version, [] { return std::any(10); }}});
  EXPECT_EQ(c.read(version), 10);
  EXPECT_EQ(c.read(counter), 40);
  c.notifier(counter).add(2);  // the notifier's operations stay
  EXPECT_EQ(c.read(counter), 42);
}

TEST_F(Cells, StaleAsyncResultsAreDropped) {
  NotifierProvider<Counter> input("input");
  std::vector<Completer<std::string>> pending;
  AsyncProvider<std::string> loaded("loaded", [&](Ref& r) {
    r.watch(input);
    pending.emplace_back();
    return pending.back().task();
  });
  Container c;
  std::vector<std::string> seen;
  auto sub = c.listen(loaded, [&](const AsyncValue<std::string>*, const AsyncValue<std::string>& v) {
    seen.push_back(v.loading ? "loading" : *v.data);
  });
  EXPECT_TRUE(c.read(loaded).loading);
  c.notifier(input).add(1);
  vs.runUntilIdle();
  ASSERT_EQ(pending.size(), 2u);
  pending[1].complete("new");
  vs.runUntilIdle();
  pending[0].complete("old");  // finished after a newer build started
  vs.runUntilIdle();
  EXPECT_EQ(*c.read(loaded).data, "new");
  EXPECT_EQ(seen.back(), "new");
  // A reload keeps the last data while it waits.
  c.notifier(input).add(1);
  vs.runUntilIdle();
  EXPECT_TRUE(c.read(loaded).loading);
  EXPECT_EQ(*c.read(loaded).data, "new");
}

TEST_F(Cells, CoroutineOfADisposedCellIsNotResumedIntoIt) {
  bool touched = false;
  bool frameGone = false;
  struct Gone {
    bool* flag;
    ~Gone() { *flag = true; }
  };
  AsyncProvider<int> slow(
      "slow",
      [&](Ref&) -> Task<int> {
        const Gone gone{&frameGone};
        co_await delay(100ms);
        touched = true;
        co_return 1;
      },
      false);
  Container c;
  {
    auto sub = c.listen(slow, [](const AsyncValue<int>*, const AsyncValue<int>&) {});
  }
  vs.runUntilIdle();
  EXPECT_FALSE(c.exists(slow));
  EXPECT_TRUE(frameGone);
  vs.advance(200ms);
  EXPECT_FALSE(touched);
}

TEST_F(Cells, InvalidateSelfBuildsAgainOnTheNextTurn) {
  int builds = 0;
  Provider<int> cell("cell", [&](Ref& r) {
    ++builds;
    if (builds == 1) r.invalidateSelf();
    return builds;
  });
  Container c;
  EXPECT_EQ(c.read(cell), 1);
  vs.runUntilIdle();
  EXPECT_EQ(c.read(cell), 2);
}

// A scope inside a container: its overrides live in it, every other cell is
// the parent's, and what the scope's cells watch of the parent keeps them
// current until the scope goes.
TEST_F(Cells, AScopeOverridesItsOwnCellsAndSharesTheRest) {
  NotifierProvider<Counter> shared("sharedProvider");
  NotifierProvider<SimpleNotifier<int>> edited("editedProvider", /*keepAlive=*/false);
  Container parent;
  parent.notifier(shared).add(5);
  auto scope = std::make_unique<Container>(parent, std::vector{seedOverride(edited, 7)});
  EXPECT_EQ(scope->read(shared), 5);
  EXPECT_EQ(scope->read(edited), 7);
  // A write through the scope lands in the parent's cell.
  scope->notifier(shared).add(1);
  EXPECT_EQ(parent.read(shared), 6);
  // The overridden cell is the scope's alone.
  scope->notifier(edited).setValue(8);
  EXPECT_EQ(parent.read(edited), 0);
  EXPECT_TRUE(scope->exists(edited));
  EXPECT_TRUE(scope->exists(shared));
  // Unwatched, the scope's own cell keeps the edit.
  vs.runUntilIdle();
  EXPECT_EQ(scope->read(edited), 8);
  scope.reset();
  EXPECT_EQ(parent.read(edited), 0);
  EXPECT_EQ(parent.read(shared), 6);
}

TEST_F(Cells, AScopedCellFollowsTheParentCellsItWatchesAndLetsGoOfThem) {
  NotifierProvider<Counter> base("baseProvider");
  Provider<int> doubled("doubledProvider", [&](Ref& ref) { return 2 * ref.watch(base); }, /*keepAlive=*/false);
  Provider<int> scoped("scopedProvider", [&](Ref& ref) { return ref.watch(doubled) + 100; });
  NotifierProvider<Counter> unused("unusedProvider");
  Container parent;
  // An override that only places the cell in the scope: its build runs there.
  auto scope = std::make_unique<Container>(
      parent, std::vector{Container::Override{&scoped, nullptr}, Container::Override{&unused, nullptr}});
  std::vector<int> seen;
  auto sub = scope->listen(scoped, [&](const int*, const int& v) { seen.push_back(v); }, true);
  parent.notifier(base).add(3);
  vs.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{100, 106}));
  EXPECT_TRUE(parent.exists(doubled));
  sub.reset();
  scope.reset();
  vs.runUntilIdle();
  // Nobody watches the parent's disposable cell any more.
  EXPECT_FALSE(parent.exists(doubled));
  parent.notifier(base).add(1);
  vs.runUntilIdle();
}
