// qv-devtool format traffic <bytes>: a byte count as the app shows it,
// {"value":"1.5","unit":"KB"}.
#include "app/common/number_format.h"
#include "tools/qv_devtool/devtool.h"

#include <cmath>
#include <string>

namespace quorvex::devtool {
namespace {

// Validates a byte count, lets traffic() split it into value and unit, and prints both as JSON.
// Empty text, trailing characters as in "12KB", infinities, NaN and negative numbers are refused
// here, before traffic() sees them; a fraction such as 1.5 passes.
double parseBytes(const std::string& text) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (text.empty() || used != text.size() || !std::isfinite(value) || value < 0) {
    throw DevtoolError("not a byte count: " + text);
  }
  return value;
}

void runFormat(const Invocation& inv) {
  if (inv.command != "traffic") throw DevtoolError("unknown command: format " + inv.command + " (traffic <bytes>)");
  inv.expectArgs(1, 1, "format traffic <bytes>");
  const TrafficShow shown = traffic(parseBytes(inv.args[0]));
  // The ordered type writes value before unit, in the order they are set here.
  nlohmann::ordered_json out;
  out["value"] = shown.value;
  out["unit"] = shown.unit;
  inv.writeJson(out);
}

const Area formatArea("format", "format traffic <bytes>", runFormat);

}  // namespace
}  // namespace quorvex::devtool
