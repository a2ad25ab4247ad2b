// Damage-tolerant decoding of stored JSON. When the strict decoder rejects an
// object, the object is rebuilt from the parts the decoder still accepts
// (each candidate judged in the context of the whole record), the rest is
// dropped and named in one warning, and the rebuilt object is decoded again.
//
// While a salvage tests candidates it raises a per-thread probing depth;
// salvages and restores nested in those tests stay silent, so the log shows
// one line per salvaged record.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvex {

namespace salvaging {

// Depth of acceptance tests in progress on this thread.
int probingDepth();

// Raises the probing depth for its lifetime.
class Probe {
 public:
  Probe();
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
};

// Text of a caught error for log lines.
std::string errorText(const std::exception_ptr& error);

void logDiscarded(std::string_view label, const std::vector<std::string>& paths, const std::exception_ptr& error);
void logRestoredDefaults(std::string_view label, const std::exception_ptr& error);

template <typename Json>
using Test = std::function<bool(const Json&)>;

template <typename Json>
std::optional<Json> salvageValue(const Json& value, const Test<Json>& test, std::vector<std::string>& discarded,
                                 const std::string& path);

template <typename Json>
Json rebuildEntries(const Json& source, const Test<Json>& objectTest, std::vector<std::string>& discarded,
                    const std::string& prefix) {
  Json result = Json::object();
  for (auto it = source.begin(); it != source.end(); ++it) {
    const std::string key = it.key();
    const std::string path = prefix.empty() ? key : prefix + "." + key;
    // Entries after this one are not part of the context.
    const Test<Json> valueTest = [&](const Json& candidate) {
      Json trial = result;
      trial[key] = candidate;
      return objectTest(trial);
    };
    if (std::optional<Json> kept = salvageValue(it.value(), valueTest, discarded, path)) result[key] = std::move(*kept);
  }
  return result;
}

template <typename Json>
Json rebuildItems(const Json& source, const Test<Json>& listTest, std::vector<std::string>& discarded,
                  const std::string& prefix) {
  Json result = Json::array();
  std::size_t index = 0;
  for (const Json& element : source) {
    // The index is the element's place in the stored list.
    const std::string path = prefix + "[" + std::to_string(index++) + "]";
    const Test<Json> valueTest = [&](const Json& candidate) {
      Json trial = result;
      trial.push_back(candidate);
      return listTest(trial);
    };
    if (std::optional<Json> kept = salvageValue(element, valueTest, discarded, path)) {
      result.push_back(std::move(*kept));
    }
  }
  return result;
}

// The value, a salvaged rebuild of it, or nothing (dropped; `path` recorded).
template <typename Json>
std::optional<Json> salvageValue(const Json& value, const Test<Json>& test, std::vector<std::string>& discarded,
                                 const std::string& path) {
  if (test(value)) return value;
  std::vector<std::string> nested;
  std::optional<Json> rebuilt;
  if (value.is_object()) {
    rebuilt = rebuildEntries(value, test, nested, path);
  } else if (value.is_array()) {
    rebuilt = rebuildItems(value, test, nested, path);
  }
  // An empty rebuild never counts as salvaged.
  if (rebuilt && !rebuilt->empty() && test(*rebuilt)) {
    discarded.insert(discarded.end(), nested.begin(), nested.end());
    return rebuilt;
  }
  discarded.push_back(path);
  return std::nullopt;
}

}  // namespace salvaging

// Decodes `object` with `decoder`; when that fails, decodes the rebuild of
// what the decoder accepts and logs the dropped paths. Fails only when the
// rebuild is rejected too (that error reaches the caller). A value that is
// not an object has nothing to salvage: its decode error is rethrown.
template <typename Json, typename Decoder>
auto decodeSalvaging(std::string_view label, const Json& object, Decoder&& decoder)
    -> std::invoke_result_t<Decoder&, const Json&> {
  std::exception_ptr error;
  try {
    return decoder(object);
  } catch (...) {
    if (!object.is_object()) throw;
    error = std::current_exception();
  }
  const salvaging::Test<Json> accepts = [&decoder](const Json& candidate) {
    salvaging::Probe probe;
    try {
      (void)decoder(candidate);
      return true;
    } catch (...) {
      return false;
    }
  };
  std::vector<std::string> discarded;
  Json rebuilt;
  {
    salvaging::Probe probe;
    rebuilt = salvaging::rebuildEntries(object, accepts, discarded, std::string());
  }
  if (salvaging::probingDepth() == 0) salvaging::logDiscarded(label, discarded, error);
  salvaging::Probe probe;
  return decoder(rebuilt);
}

// Decodes with `decode`; on failure logs and returns `fallback()`.
template <typename Decode, typename Fallback>
auto decodeOrRestoreDefault(std::string_view label, Decode&& decode, Fallback&& fallback)
    -> std::invoke_result_t<Decode&> {
  try {
    return decode();
  } catch (...) {
    if (salvaging::probingDepth() == 0) salvaging::logRestoredDefaults(label, std::current_exception());
  }
  return fallback();
}

// Strict integer read for decoders: a boolean, a non-integral number, a
// number outside I's range or any other type is rejected, never cast.
class JsonIntegerError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

template <typename I, typename Json>
I jsonInteger(const Json& value) {
  static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>);
  if (value.is_number_unsigned()) {
    const auto v = value.template get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      throw JsonIntegerError("integer out of range: " + value.dump());
    }
    return static_cast<I>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.template get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      if (v < 0) throw JsonIntegerError("integer out of range: " + value.dump());
      if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        throw JsonIntegerError("integer out of range: " + value.dump());
      }
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          v > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        throw JsonIntegerError("integer out of range: " + value.dump());
      }
    }
    return static_cast<I>(v);
  }
  if (value.is_number_float()) {
    const double v = value.template get<double>();
    // Range first: converting an out-of-range double is undefined. Both
    // bounds are exact doubles.
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 && v == std::trunc(v)) {
      return jsonInteger<I>(Json(static_cast<std::int64_t>(v)));
    }
    throw JsonIntegerError("not an integer: " + value.dump());
  }
  throw JsonIntegerError(std::string("expected an integer, got ") + value.type_name());
}

}  // namespace quorvex
