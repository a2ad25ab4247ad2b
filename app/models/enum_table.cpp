#include "app/models/enum_table.h"

namespace quorvex {

std::string supportedWireNames(const std::vector<std::string_view>& wires) {
  std::string out;
  for (const auto& w : wires) {
    if (!out.empty()) out += ", ";
    out += w.empty() ? std::string("\"\"") : std::string(w);
  }
  return out;
}

}  // namespace quorvex
