/*
 * Checks the texts shown for numbers, byte counts, durations and dates, and the small helpers that
 * edit or split collections. The formatters round or cut to what is displayed, so the cases sit on
 * the borders where a unit or a word changes. Dates are built in local time, and the relative
 * texts take the current moment as an argument, which keeps their results independent of the
 * clock. The copying helpers return a new list, while the cache and set helpers change the
 * container they are given.
 */
#include "app/common/number_format.h"

#include "app/common/collection_helpers.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(NumberFormatTest, FixedAndTraffic) {
  EXPECT_EQ(fixed(2.0), "2");
  EXPECT_EQ(fixed(2.5), "2.5");
  // One decimal is kept, 10.0, and a trailing zero is then dropped.
  EXPECT_EQ(fixed(10.04), "10");
  EXPECT_EQ(fixed(0), "0");

  struct Case {
    double bytes;
    TrafficShow expected;
  };
  // The value is divided by 1024 until it is below 1024 or the units run out: 1536 / 1024 gives
  // 1.5 KB. A half rounds up, so 3.25 shows as 3.3.
  const std::vector<Case> cases = {
      {0, {"0", "B"}},
      {1023, {"1023", "B"}},
      {1024, {"1", "KB"}},
      {1536, {"1.5", "KB"}},
      {1024.0 * 1024 * 1024 * 3.25, {"3.3", "GB"}},
      {1024.0 * 1024 * 1024 * 1024, {"1", "TB"}},
      // 1024 TB and more stay in TB.
      {1024.0 * 1024 * 1024 * 1024 * 2048, {"2048", "TB"}},
  };
  for (const Case& c : cases) EXPECT_EQ(traffic(c.bytes), c.expected) << c.bytes;
}

TEST(NumberFormatTest, CompactUsesTheLocalesShortForm) {
  EXPECT_EQ(compact(999, "en"), "999");
  EXPECT_EQ(compact(1234, "en"), "1.2K");
  EXPECT_EQ(compact(15300000, "en"), "15M");
  // Chinese groups by ten thousand, so 12345 becomes 1.2 of that unit and not 12 thousand.
  EXPECT_EQ(compact(12345, "zh_CN"), "1.2万");
  // No locale is named here, so the test asks just for some text.
  EXPECT_FALSE(compact(1234).empty());
}

TEST(NumberFormatTest, TimeText) {
  EXPECT_EQ(getTimeText(std::nullopt), "00:00:00");
  EXPECT_EQ(getTimeText(0), "00:00:00");
  // Milliseconds are cut, not rounded: 59 minutes and 59.999 seconds must not show as an hour.
  EXPECT_EQ(getTimeText(3'599'999), "00:59:59");
  EXPECT_EQ(getTimeText(36'000'000), "10:00:00");
  // Exactly 1000 hours, held at the largest text with three hour digits. The next case, one
  // millisecond less, reaches the same text without the cap.
  EXPECT_EQ(getTimeText(3'600'000'000), "999:59:59");
  EXPECT_EQ(getTimeText(3'599'999'999), "999:59:59");
  EXPECT_EQ(getTimeText(360'000'000), "100:00:00");
  EXPECT_EQ(getTimeText(-5000), "00:00:00");
}

TEST(NumberFormatTest, DateTexts) {
  const QDateTime at(QDate(2024, 3, 7), QTime(9, 5, 2, 45), Qt::LocalTime);
  EXPECT_EQ(localDateTimeText(at), "2024-03-07 09:05:02.045");
  EXPECT_EQ(show(at), "2024-03-07");
  EXPECT_EQ(showFull(at), "2024-03-07 09:05:02");
  // The leading blank lets show and showTime be joined into the text of showFull.
  EXPECT_EQ(showTime(at), " 09:05:02");
  EXPECT_TRUE(isBeforeNow(at));
  EXPECT_FALSE(isBeforeNow(QDateTime::currentDateTime().addSecs(3600)));
}

TEST(NumberFormatTest, LastUpdateTimeDescription) {
  const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::LocalTime);
  const RelativeTimeTexts& en = englishRelativeTimeTexts();
  auto ago = [&](qint64 seconds, bool compact = false) {
    return getLastUpdateTimeDesc(now.addSecs(-seconds), en, compact, now);
  };
  EXPECT_EQ(ago(59), "Just now");
  EXPECT_EQ(ago(60), "1 minute ago");
  EXPECT_EQ(ago(60 * 5), "5 minutes ago");
  EXPECT_EQ(ago(3600), "1 hour ago");
  // Partial units are cut: one second short of a day still reads 23 hours.
  EXPECT_EQ(ago(3600 * 23 + 3599), "23 hours ago");
  EXPECT_EQ(ago(86400), "1 day ago");
  EXPECT_EQ(ago(86400 * 29), "29 days ago");
  EXPECT_EQ(ago(86400 * 30), "1 month ago");
  // Months count as 30 days, 364 / 30 = 12, so "12 months" can appear before the first year does.
  EXPECT_EQ(ago(86400 * 364), "12 months ago");
  EXPECT_EQ(ago(86400 * 400), "1 year ago");
  EXPECT_EQ(ago(86400 * 800), "2 years ago");
  EXPECT_EQ(ago(-3600), "Just now");  // in the future
  EXPECT_EQ(ago(60 * 5, true), "5m ago");
  EXPECT_EQ(ago(86400 * 45, true), "1mo ago");
  EXPECT_EQ(ago(86400 * 400, true), "1y ago");
  // Local midnight at the start of 1970 is treated as no update time at all, just like an invalid
  // date.
  EXPECT_EQ(getLastUpdateTimeDesc(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime), en, false, now),
            "Unknown");
  EXPECT_EQ(getLastUpdateTimeDesc(QDateTime(), en), "Unknown");
}

TEST(CollectionHelpersTest, ChunksFillAndSeparated) {
  const std::vector<int> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(chunks(five, 2), (std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5}}));
  EXPECT_TRUE(chunks(std::vector<int>{}, 2).empty());
  // A chunk size of 0 acts as 1; taken literally, it could not move through the list.
  EXPECT_EQ(chunks(std::vector<int>{1, 2}, 0), (std::vector<std::vector<int>>{{1}, {2}}));

  const std::vector<int> two = {7, 8};
  auto filler = [](std::size_t i) { return static_cast<int>(i) * 100; };
  // The filler gets the position in the result, not a count of added items, so the first added
  // value is 2 * 100.
  EXPECT_EQ(fill(two, 4, filler), (std::vector<int>{7, 8, 200, 300}));
  // fill sets the exact length: a target below the current size cuts the list.
  EXPECT_EQ(fill(two, 1, filler), (std::vector<int>{7}));
  EXPECT_TRUE(fill(two, 0, filler).empty());

  EXPECT_EQ(separated(std::vector<int>{1, 2, 3}, [] { return 0; }), (std::vector<int>{1, 0, 2, 0, 3}));
  EXPECT_TRUE(separated(std::vector<int>{}, [] { return 0; }).empty());
}

TEST(CollectionHelpersTest, CopyingEdits) {
  const std::vector<std::string> list = {"a", "b", "c"};
  EXPECT_EQ(copyAndPut(list, std::string("B"), [](const std::string& s) { return s == "b"; }),
            (std::vector<std::string>{"a", "B", "c"}));
  // With no match the new item goes to the front, not the end.
  EXPECT_EQ(copyAndPut(list, std::string("z"), [](const std::string&) { return false; }),
            (std::vector<std::string>{"z", "a", "b", "c"}));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));

  // The target index applies after the item is taken out: without "a" the list is b, c, and index
  // 2 is its end.
  EXPECT_EQ(copyAndReorder(list, 0, 2), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(copyAndReorder(list, 2, 0), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_THROW((void)copyAndReorder(list, 3, 0), std::out_of_range);

  struct Sample {
    double up = 0, down = 0;
  };
  // An empty list gives a default-made Sample, so callers need no check of their own.
  EXPECT_EQ(safeLast(std::vector<Sample>{}).up, 0);
  EXPECT_EQ(safeLast(std::vector<Sample>{{1, 2}, {3, 4}}).down, 4);

  // A key that holds an empty optional counts as not cached and is computed. The counter makes a
  // needless second computation visible: "new" would then return 30.
  std::map<std::string, std::optional<int>> cache{{"absent", std::nullopt}, {"set", 1}};
  int computed = 0;
  auto compute = [&computed] { return ++computed * 10; };
  EXPECT_EQ(updateCacheValue(cache, std::string("absent"), compute), 10);
  EXPECT_EQ(updateCacheValue(cache, std::string("set"), compute), 1);
  EXPECT_EQ(updateCacheValue(cache, std::string("new"), compute), 20);
  EXPECT_EQ(updateCacheValue(cache, std::string("new"), compute), 20);
  std::map<int, int> plain;
  EXPECT_EQ(updateCacheValue(plain, 1, [] { return 5; }), 5);
  EXPECT_EQ(updateCacheValue(plain, 1, [] { return 6; }), 5);

  std::set<int> set = {1};
  // Toggles membership: 1 is present and goes, 2 is absent and is added.
  addOrRemove(set, 1);
  addOrRemove(set, 2);
  EXPECT_EQ(set, (std::set<int>{2}));
}

}  // namespace
}  // namespace quorvex
