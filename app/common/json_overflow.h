// Reading stored JSON whose numbers may not fit a double ("1e999"): the JSON
// parser refuses the whole text for one such number, which would cost every
// other value stored beside it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

struct OverflowSalvage {
  nlohmann::ordered_json value;
  // Paths ("a.b[2]") of the members and elements dropped for their numbers.
  std::vector<std::string> dropped;
};

// Parses `text`; a number out of a double's range drops the member or list
// element that holds it and nothing else. Every other fault of the text
// throws the parser's own error, as a strict parse does.
OverflowSalvage parseJsonDroppingOverflows(std::string_view text);

}  // namespace quorvex
