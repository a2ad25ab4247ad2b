// The salvaging decoder for stored data: when the strict decoder refuses an
// object, the object is rebuilt from the entries (and, inside refused maps
// and lists, the items) that still decode, one warning names what was
// dropped, and the rebuilt object is decoded strictly.
#pragma once

#include "app/models/json.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

namespace salvage {

using Accepts = std::function<bool(const Json&)>;

// Marks a running salvage on this thread; salvages nested in its trials stay
// silent.
class QuietScope {
 public:
  QuietScope();
  ~QuietScope();
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
  static bool active();
};

// Rebuilds object (or list) so that accepts() holds, recording dropped paths.
Json rebuild(const Json& value, const Accepts& accepts, std::vector<std::string>& dropped);

void report(std::string_view label, const std::vector<std::string>& dropped, const std::string& firstError);

}  // namespace salvage

template <class Decode>
auto decodeSalvaging(std::string_view label, const Json& json, Decode&& strict) -> decltype(strict(json)) {
  std::string firstError;
  try {
    return strict(json);
  } catch (const std::exception& e) {
    if (!json.is_object()) throw;
    firstError = e.what();
  }
  std::vector<std::string> dropped;
  Json rebuilt;
  {
    salvage::QuietScope quiet;
    rebuilt = salvage::rebuild(
        json,
        [&](const Json& candidate) {
          try {
            strict(candidate);
            return true;
          } catch (const std::exception&) {
            return false;
          }
        },
        dropped);
  }
  salvage::report(label, dropped, firstError);
  salvage::QuietScope quiet;
  return strict(rebuilt);
}

}  // namespace quorvex
