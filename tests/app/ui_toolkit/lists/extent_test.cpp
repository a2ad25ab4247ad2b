/*
 * Checks the list of item extents that turns an index into an offset and an offset back into an
 * index. The extents are held in a growable array, and a tree of sums is built when an offset is
 * first asked for and then updated in place. The last test covers the manager that decides whether
 * new items are estimated one by one or with one shared value.
 */
#include "app/ui_toolkit/lists/extent_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorvex::ui {
namespace {

// Without an index the estimate is 0, which is no usable shared value, so the extents are taken
// item by item.
ExtentList listOf(const std::vector<double>& extents) {
  ExtentList list;
  list.resize(extents.size(), [&](std::optional<std::size_t> i) { return i ? extents[*i] : 0.0; });
  return list;
}

TEST(ExtentList, OffsetsArePrefixSumsAndSpanEndsBelongToTheNextItem) {
  ExtentList list = listOf({5, 15, 25, 35});
  const double offsets[] = {0, 5, 20, 45, 80};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(list.offsetForIndex(i), offsets[i]) << i;
  EXPECT_DOUBLE_EQ(list.totalExtent(), 80);
  // Past the length clamps to the total.
  EXPECT_DOUBLE_EQ(list.offsetForIndex(99), 80);

  struct Case {
    double offset;
    std::optional<std::size_t> index;
  } cases[] = {{4.99, 0}, {5, 1}, {19.99, 1}, {20, 2}, {79.99, 3}, {80, std::nullopt}, {500, std::nullopt}, {-3, 0}};
  // An offset on a border belongs to the item that starts there: 20 is where item 2 begins, so
  // 19.99 gives 1 and 20 gives 2. Offsets below 0 count as the first item, and from the total of
  // 80 on there is none.
  for (const Case& c : cases) EXPECT_EQ(list.indexForOffset(c.offset), c.index) << c.offset;

  ExtentList empty;
  EXPECT_EQ(empty.offsetForIndex(0), 0);
  EXPECT_EQ(empty.indexForOffset(0), std::nullopt);
  EXPECT_EQ(empty.indexForOffset(-1), std::nullopt);
}

TEST(ExtentList, MeasuredExtentsUpdateACachedTreeAndLeaveAStaleOneStale) {
  ExtentList list = listOf({10, 20, 30});
  EXPECT_FALSE(list.hasTree());
  list.setExtent(1, 40);  // no tree yet: stays stale
  EXPECT_FALSE(list.hasTree());
  // Asking for an offset is what builds the tree: 10 + 40 = 50, with the extent set while there
  // was no tree included.
  EXPECT_DOUBLE_EQ(list.offsetForIndex(2), 50);
  EXPECT_TRUE(list.hasTree());
  list.setExtent(0, 1);  // cached tree updated in place
  EXPECT_TRUE(list.hasTree());
  // After the update in place the sum is 1 + 40 = 41.
  EXPECT_DOUBLE_EQ(list.offsetForIndex(2), 41);
  EXPECT_DOUBLE_EQ(list.offsetForIndex(3), 71);
  EXPECT_EQ(list.indexForOffset(41), 2u);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 71);
}

TEST(ExtentList, NegativeExtentsAndEstimatesCountAsZero) {
  ExtentList list = listOf({10, -5, 20});
  EXPECT_EQ(list[1], 0);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 30);
  list.setExtent(0, -7);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 20);
  EXPECT_EQ(list.indexForOffset(0), 2u);  // zero-extent items are skipped over
}

TEST(ExtentList, CapacityDoublesAndTrimsByHalvingNeverBelowSixteen) {
  ExtentList list;
  const auto uniform64 = [](std::optional<std::size_t>) { return 64.0; };
  list.resize(40, uniform64);
  EXPECT_EQ(list.capacity(), 64u);
  list.resize(20, uniform64);
  // Capacity is halved while the items still fit: 64 goes to 32 for 20 items, and a further
  // halving to 16 would be too small.
  EXPECT_EQ(list.capacity(), 32u);
  list.resize(1000, uniform64);
  EXPECT_EQ(list.capacity(), 1024u);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 64.0 * 1000);
  list.resize(10, uniform64);
  EXPECT_EQ(list.capacity(), 16u);
  EXPECT_DOUBLE_EQ(list.totalExtent(), 640);
  list.resize(0, uniform64);
  EXPECT_EQ(list.capacity(), 16u);

  // Same length: nothing changes, not even the capacity.
  ResizableFloat64List raw;
  raw.resizeWithDefault(17, 1);
  raw.resizeWithDefault(5, 1);  // trims to 16
  EXPECT_EQ(raw.capacity(), 16u);
  raw.resizeWithDefault(5, 2);
  // The new default of 2 is not written to kept items when the length is unchanged.
  EXPECT_EQ(raw[4], 1);
}

TEST(ExtentList, ShrinkingKeepsTheTotalOfTheKeptItems) {
  std::vector<double> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(0.1 * (i + 1));
  for (std::size_t keep : {8u, 3u, 0u}) {
    ExtentList list = listOf(ten);
    // An empty estimate function is enough here, because shrinking adds no item that needs one.
    list.resize(keep, {});
    double expected = 0;
    for (std::size_t i = 0; i < keep; ++i) expected += ten[i];
    EXPECT_NEAR(list.totalExtent(), expected, 1e-12) << keep;
    EXPECT_NEAR(list.offsetForIndex(keep), expected, 1e-12) << keep;
  }
}

TEST(ExtentList, RemovingEveryMeasuredItemOneByOneReadsExactlyZero) {
  ExtentList list;
  list.resize(30, [](std::optional<std::size_t>) { return 1.0; });
  for (std::size_t i = 0; i < 30; ++i) list.setExtent(i, 0.1 + 0.07 * static_cast<double>(i));
  for (std::size_t n = 30; n > 0; --n) list.resize(n - 1, {});
  EXPECT_EQ(list.totalExtent(), 0.0);
  ExtentList measured;
  measured.resize(3, [](std::optional<std::size_t>) { return 1.0; });
  measured.setExtent(0, 0.1);
  measured.setExtent(1, 0.2);
  measured.setExtent(2, 0.3);
  // Taking 0.1, 0.2 and 0.3 back out of their own sum in doubles leaves about 1e-16, so the exact
  // zero below needs more than plain subtraction.
  for (std::size_t i = 0; i < 3; ++i) measured.setExtent(i, 0);
  EXPECT_EQ(measured.totalExtent(), 0.0);
}

TEST(ExtentManager, AsksPerItemOnlyWithoutAPositiveUniformEstimate) {
  int perItem = 0;
  // A call without an index asks for the shared estimate; 50 is positive, so 100 items give 5000
  // and no item is asked about.
  ExtentManager uniform([&](std::optional<std::size_t> i) {
    if (i) ++perItem;
    return i ? 1.0 : 50.0;
  });
  uniform.resize(100);
  EXPECT_EQ(perItem, 0);
  EXPECT_DOUBLE_EQ(uniform.totalExtent(), 5000);
  ExtentManager each([&](std::optional<std::size_t> i) { return i ? 10.0 + static_cast<double>(*i) : 0.0; });
  each.resize(4);
  EXPECT_DOUBLE_EQ(each.totalExtent(), 10 + 11 + 12 + 13);
  each.setExtent(1, 100);
  each.resize(6);  // kept items keep their extents, only the tail is estimated
  EXPECT_DOUBLE_EQ(each.offsetForIndex(2), 110);
  EXPECT_DOUBLE_EQ(each.totalExtent(), 10 + 100 + 12 + 13 + 14 + 15);
}

}  // namespace
}  // namespace quorvex::ui
