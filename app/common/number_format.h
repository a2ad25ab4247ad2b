// Display formats shared by many screens: traffic amounts, compact counts,
// run times, dates and relative-time texts.
#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// A traffic amount split for display.
struct TrafficShow {
  std::string value;
  std::string unit;  // "B", "KB", "MB", "GB" or "TB"

  bool operator==(const TrafficShow&) const = default;
};

// One decimal digit, then trailing zeros and a trailing "." removed
// (2.0 -> "2", 2.5 -> "2.5", 10.04 -> "10").
std::string fixed(double number);
// The byte count divided by 1024 up to four times (1536 -> "1.5" "KB").
TrafficShow traffic(double bytes);
// Short compact notation ("1.2K") in the app's default locale, or in `locale`
// (an ICU locale id such as "en" or "zh_CN").
std::string compact(std::int64_t number);
std::string compact(std::int64_t number, const char* locale);

// "HH:MM:SS" with at least two hour digits; absent gives "00:00:00" and
// 1000 hours or more "999:59:59"; a negative time counts as 0.
std::string getTimeText(std::optional<std::int64_t> milliseconds);

// The local date-time text "YYYY-MM-DD HH:MM:SS.mmm" and its pieces.
std::string localDateTimeText(const QDateTime& dateTime);
std::string show(const QDateTime& dateTime);      // YYYY-MM-DD
std::string showFull(const QDateTime& dateTime);  // YYYY-MM-DD HH:MM:SS
std::string showTime(const QDateTime& dateTime);  // " HH:MM:SS"
bool isBeforeNow(const QDateTime& dateTime);

// The localised texts a relative time is made of.
struct RelativeTimeTexts {
  std::string unknown;
  std::string justNow;
  std::function<std::string(std::int64_t)> minutesAgo, hoursAgo, daysAgo, monthsAgo, yearsAgo;
  std::function<std::string(std::int64_t)> minutesAgoShort, hoursAgoShort, daysAgoShort, monthsAgoShort,
      yearsAgoShort;
};

// The English catalogue's texts ("1 minute ago", "5 minutes ago", "5m ago").
const RelativeTimeTexts& englishRelativeTimeTexts();

// How long ago `dateTime` was ("3 days ago"; "Unknown" for 1970 or earlier;
// "Just now" under a minute or in the future). `now` defaults to the clock.
std::string getLastUpdateTimeDesc(const QDateTime& dateTime, const RelativeTimeTexts& texts, bool compact = false,
                                  std::optional<QDateTime> now = std::nullopt);

}  // namespace quorvex
