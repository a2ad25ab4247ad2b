/*
 * Checks that a value is made on first use, once even under contention, and who owns it after a
 * copy or a move. Counting the factory calls shows when a value was made, and comparing addresses
 * shows whether it is the same object.
 */
#include "app/models/lazy_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace quorvex;

TEST(LazyCache, ReadersRacingForTheFirstUseMakeTheValueOnce) {
  for (int round = 0; round < 50; ++round) {
    LazyCache<std::string> cache;
    std::atomic<int> made{0};
    std::atomic<bool> go{false};
    std::vector<const std::string*> seen(8, nullptr);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
      readers.emplace_back([&, i] {
        while (!go) std::this_thread::yield();
        seen[i] = &cache.get([&] {
          ++made;
          return std::string("a value long enough to live on the heap");
        });
      });
    // The readers spin until all eight exist, so their first calls overlap as much as possible.
    go = true;
    // Each reader writes its own slot of a plain vector; joining makes those writes visible here.
    for (auto& r : readers) r.join();
    EXPECT_EQ(made, 1);
    for (const std::string* s : seen) EXPECT_EQ(s, seen[0]);
  }
}

TEST(LazyCache, CopiesStartEmptyAndMovesTakeTheValue) {
  int made = 0;
  auto make = [&] { return std::to_string(++made); };
  LazyCache<std::string> a;
  const std::string* value = &a.get(make);
  EXPECT_EQ(*value, "1");

  LazyCache<std::string> copy(a);
  EXPECT_EQ(copy.get(make), "2");
  copy = a;  // drops what the copy had made
  EXPECT_EQ(copy.get(make), "3");

  LazyCache<std::string> moved(std::move(a));
  // The address survives the move, so references handed out earlier stay valid for as long as the
  // new owner keeps the value.
  EXPECT_EQ(&moved.get(make), value);
  copy = std::move(moved);  // the value it had goes; the moved one stays
  EXPECT_EQ(&copy.get(make), value);
  // A moved-from cache makes the value again when asked.
  EXPECT_EQ(a.get(make), "4");  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(made, 4);
}
