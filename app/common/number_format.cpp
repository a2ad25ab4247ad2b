/*
 * Turns numbers and times into display text, with Qt formatting decimals and date-times and ICU
 * supplying compact notation and plural categories. The ICU objects are built on first use for a
 * locale and stay in function-local maps, each behind its own mutex. The relative-time function
 * measures an age and calls one text function from the table it is given; the English table picks
 * singular or plural through the ICU rules.
 */
#include "app/common/number_format.h"

#include <QString>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace quorvex {
namespace {

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Formatters are made once per locale and kept; formatting with a built
// formatter is safe from any thread.
const icu::number::LocalizedNumberFormatter& compactFormatter(const icu::Locale& locale) {
  // Guards the map, not the formatting. The returned reference stays good after the lock is
  // released, because the formatter is held by a unique_ptr that is never reset or erased.
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> formatters;
  const std::lock_guard lock(mutex);
  auto& slot = formatters[locale.getName()];
  if (!slot) {
    slot = std::make_unique<icu::number::LocalizedNumberFormatter>(
        icu::number::NumberFormatter::withLocale(locale).notation(icu::number::Notation::compactShort()));
  }
  return *slot;
}

std::string compactWith(std::int64_t number, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::number::FormattedNumber formatted = compactFormatter(locale).formatInt(number, status);
  icu::UnicodeString text = formatted.toString(status);
  // One check covers both calls: ICU functions do nothing once the status holds a failure. The
  // plain digits are shown then.
  if (U_FAILURE(status)) return std::to_string(number);
  return toUtf8(text);
}

std::string pad2(std::int64_t n) {
  char buffer[24];
  // Two is a minimum width: 5 gives "05", 123 stays "123". The buffer has room for the longest
  // 64-bit number with its sign.
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(n));
  return buffer;
}

// Declared ahead for englishAgo; the definition further down is in the same unnamed namespace.
std::string pluralCategory(std::int64_t n, const char* locale);

// "1 minute ago" / "5 minutes ago" by the English plural rules.
std::function<std::string(std::int64_t)> englishAgo(std::string one, std::string other) {
  return [one = std::move(one), other = std::move(other)](std::int64_t n) {
    return pluralCategory(n, "en") == "one" ? "1 " + one : std::to_string(n) + " " + other;
  };
}

std::function<std::string(std::int64_t)> englishShort(std::string suffix) {
  return [suffix = std::move(suffix)](std::int64_t n) { return std::to_string(n) + suffix; };
}

}  // namespace

std::string fixed(double number) {
  QString text = QString::number(number, 'f', 1);
  // Text without a point, such as "inf", must not be trimmed. 10.04 becomes "10.0", then "10." and
  // finally "10".
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text.toStdString();
}

TrafficShow traffic(double bytes) {
  static constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  double value = bytes;
  std::size_t unit = 0;
  // The second condition stops at TB, so 1024 TB is shown as "1024" "TB". A negative amount never
  // enters the loop and stays in bytes.
  while (value >= 1024 && unit < kUnits.size() - 1) {
    value /= 1024;
    ++unit;
  }
  return TrafficShow{fixed(value), kUnits[unit]};
}

// The default locale is read on each call, so a change of it takes effect at the next one.
std::string compact(std::int64_t number) { return compactWith(number, icu::Locale::getDefault()); }

std::string compact(std::int64_t number, const char* locale) { return compactWith(number, icu::Locale(locale)); }

std::string getTimeText(std::optional<std::int64_t> milliseconds) {
  if (!milliseconds) return "00:00:00";
  // A clock stepped backwards must not give a negative run time.
  const double seconds = static_cast<double>(std::max<std::int64_t>(*milliseconds, 0)) / 1000.0;
  // 3,725,000 ms is 3725 s: 1 hour, 62 % 60 = 2 minutes and 3725 % 60 = 5 seconds, so "01:02:05".
  const double hours = std::floor(seconds / 3600);
  if (hours > 999) return "999:59:59";
  const auto minutes = static_cast<std::int64_t>(std::fmod(std::floor(seconds / 60), 60));
  const auto secs = static_cast<std::int64_t>(std::fmod(std::floor(seconds), 60));
  return pad2(static_cast<std::int64_t>(hours)) + ":" + pad2(minutes) + ":" + pad2(secs);
}

// The functions below cut this text at fixed positions, date in 0 to 9 and time from 10, so a
// change of the pattern must change them too.
std::string localDateTimeText(const QDateTime& dateTime) {
  const QDateTime local = dateTime.toLocalTime();
  return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

std::string show(const QDateTime& dateTime) { return localDateTimeText(dateTime).substr(0, 10); }

std::string showFull(const QDateTime& dateTime) { return localDateTimeText(dateTime).substr(0, 19); }

// Starts at the blank between date and time. Needs a valid date-time: an invalid one gives an
// empty text, on which substr from 10 throws.
std::string showTime(const QDateTime& dateTime) { return localDateTimeText(dateTime).substr(10, 9); }

bool isBeforeNow(const QDateTime& dateTime) { return dateTime < QDateTime::currentDateTime(); }

namespace {

// The ICU plural category ("one", "other", ...) of `n` in `locale`.
std::string pluralCategory(std::int64_t n, const char* locale) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::PluralRules>> rules;
  // Held through select as well, so calls for different locales wait for each other.
  const std::lock_guard lock(mutex);
  auto& slot = rules[locale];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::PluralRules::forLocale(icu::Locale(locale), status));
    // The empty slot stays in the map: this call answers "other", and the next one for the locale
    // tries again.
    if (U_FAILURE(status)) slot.reset();
  }
  if (!slot) return "other";
  return toUtf8(slot->select(static_cast<double>(n)));
}

}  // namespace

const RelativeTimeTexts& englishRelativeTimeTexts() {
  // Filled by position, so the order must match the fields of RelativeTimeTexts.
  static const RelativeTimeTexts texts{
      "Unknown",
      "Just now",
      englishAgo("minute ago", "minutes ago"),
      englishAgo("hour ago", "hours ago"),
      englishAgo("day ago", "days ago"),
      englishAgo("month ago", "months ago"),
      englishAgo("year ago", "years ago"),
      englishShort("m ago"),
      englishShort("h ago"),
      englishShort("d ago"),
      englishShort("mo ago"),
      englishShort("y ago"),
  };
  return texts;
}

std::string getLastUpdateTimeDesc(const QDateTime& dateTime, const RelativeTimeTexts& texts, bool compact,
                                  std::optional<QDateTime> now) {
  // The year is taken in local time, where a zero timestamp falls in 1969 west of UTC; <= covers
  // both.
  if (!dateTime.isValid() || dateTime.toLocalTime().date().year() <= 1970) return texts.unknown;
  const QDateTime current = now ? *now : QDateTime::currentDateTime();
  // Negative for a time in the future, which fails all the tests below and ends at justNow.
  const std::int64_t micros = dateTime.msecsTo(current) * 1000;
  const std::int64_t days = micros / 86'400'000'000LL;
  // Tried from the largest unit down. The limits keep each quotient at 1 or more: 365 days is the
  // first to give a year, 30 days the first to give a month, and 364 days gives 364 / 30 = 12
  // months.
  if (days > 364) return (compact ? texts.yearsAgoShort : texts.yearsAgo)(days / 365);
  if (days > 29) return (compact ? texts.monthsAgoShort : texts.monthsAgo)(days / 30);
  if (days >= 1) return (compact ? texts.daysAgoShort : texts.daysAgo)(days);
  const std::int64_t hours = micros / 3'600'000'000LL;
  if (hours >= 1) return (compact ? texts.hoursAgoShort : texts.hoursAgo)(hours);
  const std::int64_t minutes = micros / 60'000'000LL;
  if (minutes >= 1) return (compact ? texts.minutesAgoShort : texts.minutesAgo)(minutes);
  return texts.justNow;
}

}  // namespace quorvex
