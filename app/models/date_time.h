// ISO 8601 date-times as the core writes them, kept to the microsecond
// (QDateTime keeps only milliseconds).
#pragma once

#include "app/models/record.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// micros counts from 1970-01-01T00:00:00: of UTC when utc is set, of the
// local wall clock otherwise (a text without a zone).
struct DateTime {
  Int micros = 0;
  bool utc = true;
  bool operator==(const DateTime&) const = default;
};

// "2024-05-01T10:00:00.123456789+08:00": fraction digits past the sixth are
// dropped, an offset or "Z" gives a UTC instant, no zone a local time.
std::optional<DateTime> parseIsoDateTime(std::string_view text);
// "2024-05-01T02:00:00.123Z"; three more digits only when the microseconds
// are not zero, and "Z" only for UTC values.
std::string isoDateTimeText(const DateTime& value);
// Current local wall-clock time.
DateTime localNow();

namespace record {
template <>
struct Codec<DateTime> {
  static DateTime decode(const Json& j) {
    auto v = parseIsoDateTime(json::readText(j));
    if (!v) throw DecodeError("not an ISO 8601 date-time");
    return *v;
  }
  static Json encode(const DateTime& v) { return isoDateTimeText(v); }
  static void debug(std::string& o, const DateTime& v) { o += isoDateTimeText(v); }
  static std::size_t hash(const DateTime& v) { return mix(std::hash<Int>{}(v.micros), v.utc ? 1 : 2); }
};

// A missing or null key fails the decoding.
struct Required : Std {
  template <class T>
  static void decode(const Json& object, std::string_view key, T& out) {
    const Json* v = json::find(object, key);
    if (!v) throw DecodeError("required");
    out = Codec<T>::decode(*v);
  }
};
}  // namespace record

}  // namespace quorvex
