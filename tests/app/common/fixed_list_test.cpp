/*
 * Exercises FixedList, a bounded list whose copies share one buffer, and retainTrimmedHead, which
 * joins an older list to a newer one. A FixedList value pairs the shared buffer with its own
 * revision, and equality and hashing look at those two, not at the items. add changes a value in
 * place, while append and replace hand back a new value with a later revision. Items are read
 * through list(), which returns a shared snapshot, so several checks compare pointers to see
 * whether a result was reused or built anew.
 */
#include "app/common/fixed_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorvex {
namespace {

// Copies the items out of the shared snapshot, so that the checks compare contents and not
// pointers.
std::vector<int> contents(const FixedList<int>& list) { return *list.list(); }

TEST(FixedListTest, KeepsNewestItemsUpToLimit) {
  FixedList<int> list(3);
  // The fourth append goes over the limit of 3 and pushes out the 1. The revision counts appends,
  // not items, so it ends at 4 while three items remain.
  for (int i = 1; i <= 4; ++i) list = list.append(i);
  EXPECT_EQ(contents(list), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(list.revision(), 4u);
  EXPECT_EQ(list[0], 2);
  EXPECT_THROW((void)list[3], std::out_of_range);

  // A limit of 0 means no limit at all, not an empty list.
  FixedList<int> unlimited(0);
  for (int i = 0; i < 10000; ++i) unlimited.add(i);
  EXPECT_EQ(unlimited.size(), 10000u);

  // Seeding trims from the front like appending does, but does not count as a change, so the
  // revision starts at 0.
  FixedList<int> seeded(2, {1, 2, 3, 4, 5});
  EXPECT_EQ(contents(seeded), (std::vector<int>{4, 5}));
  EXPECT_EQ(seeded.revision(), 0u);
}

TEST(FixedListTest, EqualityIsBufferIdentityAndRevision) {
  FixedList<int> first(5, {1, 2});
  const FixedList<int> copy = first;
  EXPECT_EQ(copy, first);
  EXPECT_EQ(std::hash<FixedList<int>>{}(copy), std::hash<FixedList<int>>{}(first));

  const FixedList<int> next = first.append(3);
  EXPECT_NE(next, first);
  // The older value sees the shared buffer grow but keeps its revision.
  EXPECT_EQ(first.size(), 3u);
  // Both values still share one buffer; the revision, 1 against 0, is what tells them apart.
  EXPECT_NE(next, copy);

  // Equal contents in separate buffers never compare equal.
  EXPECT_NE(first.copyWith(), first.copyWith());
  EXPECT_EQ(first.copyWith().revision(), 0u);

  // first and copy fall together as one entry, and next adds the second.
  std::unordered_set<FixedList<int>> seen{first, next, copy};
  EXPECT_EQ(seen.size(), 2u);
}

TEST(FixedListTest, CopyWithOwnsItsBuffer) {
  FixedList<int> original(5, {1, 2});
  FixedList<int> copy = original.copyWith();
  copy.add(9);
  EXPECT_EQ(contents(original), (std::vector<int>{1, 2}));
  EXPECT_EQ(contents(copy), (std::vector<int>{1, 2, 9}));
  // The limit travels with the copy although the buffer does not.
  EXPECT_EQ(copy.limit(), 5u);
}

TEST(FixedListTest, ClearKeepsRevisionAndEmptiesList) {
  FixedList<int> list = FixedList<int>(4).append(1).append(2);
  const FixedList<int> before = list;
  list.clear();
  EXPECT_EQ(list.revision(), 2u);
  // Equality cannot reveal a clear: buffer and revision are unchanged, so the emptied list still
  // equals the value taken before.
  EXPECT_EQ(list, before);
  EXPECT_TRUE(list.list()->empty());
}

TEST(FixedListTest, ListIsCachedUntilTheNextChange) {
  FixedList<int> list(4, {1, 2});
  const auto snapshot = list.list();
  EXPECT_EQ(list.list(), snapshot);
  list.add(3);
  const auto after = list.list();
  EXPECT_NE(after, snapshot);
  // A snapshot handed out earlier must not change under its holder when the list grows.
  EXPECT_EQ(*snapshot, (std::vector<int>{1, 2}));
  EXPECT_EQ(*after, (std::vector<int>{1, 2, 3}));
  // A value made by append starts without a cache.
  const FixedList<int> next = list.append(4);
  EXPECT_EQ(*next.list(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(FixedListTest, ReplaceWritesByIndexAndRejectsOutOfRange) {
  FixedList<std::string> list(3, {"a", "b", "c"});
  const auto snapshot = list.list();
  const FixedList<std::string> replaced = list.replace({{0, "x"}, {2, "z"}});
  EXPECT_EQ(*replaced.list(), (std::vector<std::string>{"x", "b", "z"}));
  EXPECT_EQ(replaced.revision(), 1u);
  EXPECT_NE(replaced, list);
  EXPECT_EQ(*snapshot, (std::vector<std::string>{"a", "b", "c"}));

  // One bad index: nothing is written.
  EXPECT_THROW((void)list.replace({{1, "y"}, {3, "w"}}), std::out_of_range);
  // Index 1 was valid and stood first in the call, so this would read "y" if writing began before
  // all indexes were checked.
  EXPECT_EQ(list[1], "b");
}

TEST(FixedListTest, MovedFromValueStaysUsable) {
  FixedList<int> list(2, {1});
  FixedList<int> moved = std::move(list);
  list.add(2);  // NOLINT(bugprone-use-after-move): moves are copies by design
  // Both values still use one buffer, so the item added through list shows up in moved.
  EXPECT_EQ(moved.size(), 2u);
}

using Items = std::shared_ptr<const std::vector<int>>;

Items items(std::vector<int> values) { return std::make_shared<const std::vector<int>>(std::move(values)); }

TEST(RetainTrimmedHeadTest, KeepsDroppedHeadInFrontOfIncoming) {
  const Items current = items({3, 4, 5});
  // The incoming list takes over at 5, so just 3 and 4 are put in front of it.
  EXPECT_EQ(*retainTrimmedHead(current, items({5, 6}), 10), (std::vector<int>{3, 4, 5, 6}));
  const Items unchanged = items({3, 4, 5, 6});
  // No head was dropped, so the incoming pointer itself comes back and no new vector is built.
  EXPECT_EQ(retainTrimmedHead(current, unchanged, 10), unchanged);
  EXPECT_EQ(*retainTrimmedHead(current, items({7, 8}), 10), (std::vector<int>{3, 4, 5, 7, 8}));
  // The joined list 3, 4, 5, 7, 8 is cut to 4 at its end, unlike FixedList, which drops from the
  // front.
  EXPECT_EQ(*retainTrimmedHead(current, items({7, 8}), 4), (std::vector<int>{3, 4, 5, 7}));

  const Items empty = items({});
  EXPECT_EQ(retainTrimmedHead(empty, unchanged, 10), unchanged);
  EXPECT_EQ(retainTrimmedHead(current, empty, 10), empty);
}

// The id stays the same across updates while bytes changes, which lets the test below tell an
// updated record from a new one.
struct Connection {
  std::string id;
  int bytes = 0;
};

TEST(RetainTrimmedHeadTest, MatchesByKeyOrByIdentity) {
  using Ptr = std::shared_ptr<const Connection>;
  const Ptr a = std::make_shared<const Connection>(Connection{"a", 1});
  const Ptr b = std::make_shared<const Connection>(Connection{"b", 1});
  const Ptr bUpdated = std::make_shared<const Connection>(Connection{"b", 7});
  const auto current = std::make_shared<const std::vector<Ptr>>(std::vector<Ptr>{a, b});
  const auto incoming = std::make_shared<const std::vector<Ptr>>(std::vector<Ptr>{bUpdated});

  const std::function<std::string(const Ptr&)> keyOf = [](const Ptr& c) { return c->id; };
  // Both b records share a key, so the old one gives way to bUpdated and only a is kept in front.
  const auto byKey = retainTrimmedHead(current, incoming, 10, keyOf);
  ASSERT_EQ(byKey->size(), 2u);
  EXPECT_EQ((*byKey)[0], a);
  EXPECT_EQ((*byKey)[1], bUpdated);

  // By identity the updated record is a different item: nothing overlaps.
  const auto byIdentity = retainTrimmedHead(current, incoming, 10);
  EXPECT_EQ(byIdentity->size(), 3u);
}

}  // namespace
}  // namespace quorvex
