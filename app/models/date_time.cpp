#include "app/models/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quorvex {
namespace {

constexpr Int kMicrosPerSecond = 1000000;
constexpr Int kMicrosPerDay = 86400 * kMicrosPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date.
Int daysFromCivil(Int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const Int era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<Int>(doe) - 719468;
}

void civilFromDays(Int z, Int& y, unsigned& m, unsigned& d) {
  z += 719468;
  const Int era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<Int>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool isLeap(Int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(Int y, unsigned m) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

struct Cursor {
  std::string_view s;
  std::size_t pos = 0;
  bool done() const { return pos >= s.size(); }
  bool take(char c) {
    if (pos < s.size() && s[pos] == c) { ++pos; return true; }
    return false;
  }
  // Exactly n digits.
  bool digits(std::size_t n, Int& out) {
    if (pos + n > s.size()) return false;
    Int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = s[pos + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    pos += n;
    out = v;
    return true;
  }
};

}  // namespace

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
  Cursor c{text};
  Int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!c.digits(4, year) || !c.take('-') || !c.digits(2, month) || !c.take('-') || !c.digits(2, day)) return {};
  if (!c.take('T') && !c.take(' ')) return {};
  if (!c.digits(2, hour) || !c.take(':') || !c.digits(2, minute)) return {};
  if (c.take(':') && !c.digits(2, second)) return {};
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, static_cast<unsigned>(month))) return {};
  if (hour > 23 || minute > 59 || second > 59) return {};
  Int fraction = 0;
  if (c.take('.') || c.take(',')) {
    std::size_t n = 0;
    while (!c.done() && c.s[c.pos] >= '0' && c.s[c.pos] <= '9') {
      if (n < 6) fraction = fraction * 10 + (c.s[c.pos] - '0');
      ++n;
      ++c.pos;
    }
    if (n == 0) return {};
    for (; n < 6; ++n) fraction *= 10;
  }
  Int micros = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kMicrosPerDay +
               ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + fraction;
  if (c.done()) return DateTime{micros, false};
  if (c.take('Z') || c.take('z')) {
    if (!c.done()) return {};
    return DateTime{micros, true};
  }
  const bool plus = c.take('+');
  if (!plus && !c.take('-')) return {};
  Int oh = 0, om = 0;
  if (!c.digits(2, oh)) return {};
  c.take(':');
  if (!c.done() && !c.digits(2, om)) return {};
  if (!c.done() || oh > 23 || om > 59) return {};
  const Int offset = (oh * 60 + om) * 60 * kMicrosPerSecond;
  micros += plus ? -offset : offset;
  return DateTime{micros, true};
}

std::string isoDateTimeText(const DateTime& value) {
  Int days = value.micros / kMicrosPerDay;
  Int rest = value.micros % kMicrosPerDay;
  if (rest < 0) { rest += kMicrosPerDay; --days; }
  Int y = 0;
  unsigned m = 0, d = 0;
  civilFromDays(days, y, m, d);
  const Int secs = rest / kMicrosPerSecond;
  const Int frac = rest % kMicrosPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60), static_cast<long long>(frac / 1000));
  std::string out = buf;
  if (frac % 1000 != 0) {
    std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(frac % 1000));
    out += buf;
  }
  if (value.utc) out += 'Z';
  return out;
}

DateTime localNow() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const Int us = duration_cast<microseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(us / kMicrosPerSecond);
  std::tm tm{};
  localtime_r(&secs, &tm);
  const Int local = daysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                  static_cast<unsigned>(tm.tm_mday)) * kMicrosPerDay +
                    ((tm.tm_hour * 60 + tm.tm_min) * 60 + tm.tm_sec) * kMicrosPerSecond + us % kMicrosPerSecond;
  return DateTime{local, false};
}

}  // namespace quorvex
