// qv-devtool color: solve and measure colours in the HCT model.
#include "app/ui_toolkit/hct/hct.h"
#include "app/ui_toolkit/hct/hct_solver.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "tools/qv_devtool/devtool.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace quorvex::devtool {
namespace {

// Turns command-line text into colour values and prints them through the HCT model. runColor picks
// the command: solve parses three numbers, measure parses one colour, and scheme hands over to
// printScheme. Parsing is strict, so text with anything left over after the number, or a
// non-finite value, ends in a DevtoolError before the model is called. Solve and scheme write
// plain text, while measure writes JSON.
double parseNumber(const std::string& text, const char* what) {
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || text.empty() || !std::isfinite(value)) {
    throw DevtoolError(std::string("not a finite number for ") + what + ": " + text);
  }
  return value;
}

// Accepts six or eight hex digits with an optional 0x: "0xFF8800" loses its prefix, has six digits
// left and becomes ffFF8800. The length and digit checks come before stoul, so it neither throws
// nor stops early at a stray character, and eight digits always fit in 32 bits.
ui::Argb parseArgb(const std::string& text) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.size() == 6) digits = "ff" + digits;  // RRGGBB means opaque
  bool ok = digits.size() == 8;
  for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
  if (!ok) throw DevtoolError("not a colour (0xAARRGGBB): " + text);
  return static_cast<ui::Argb>(std::stoul(digits, nullptr, 16));
}

constexpr const char* kSchemeUsage = "color scheme <seed> <light|dark> <vivid|tinted|soft|monochrome>";

// Plain text: the brightness, then one "name #RRGGBB tone" line per role.
void printScheme(const Invocation& inv) {
  const std::string usage = std::string(" (usage: qv-devtool ") + kSchemeUsage + ")";
  if (inv.args.size() != 3) throw DevtoolError(std::string("usage: qv-devtool ") + kSchemeUsage);
  ui::Argb seed = 0;
  // measure shares parseArgb, whose message knows nothing of this command's syntax, so the error
  // is thrown again with the scheme usage added.
  try {
    seed = parseArgb(inv.args[0]);
  } catch (const DevtoolError& e) {
    throw DevtoolError(e.what() + usage);
  }
  const std::string& b = inv.args[1];
  if (b != "light" && b != "dark") throw DevtoolError("brightness must be light or dark, not \"" + b + "\"" + usage);
  const auto style = ui::colorStyleFromName(inv.args[2]);
  if (!style) {
    throw DevtoolError("style must be vivid, tinted, soft or monochrome, not \"" + inv.args[2] + "\"" + usage);
  }
  const auto scheme = ui::seededColorScheme(b == "dark" ? ui::Brightness::dark : ui::Brightness::light, seed, *style);
  inv.out << "brightness " << b << '\n';
  char tone[32];
  for (const ui::ColorRoleField& role : ui::colorSchemeRoles()) {
    // Each role carries a pointer to a member of the scheme, so a role added to colorSchemeRoles()
    // is printed without a change here.
    const ui::Color& c = scheme.get()->*role.field;
    std::snprintf(tone, sizeof tone, "%.1f", c.tone());
    inv.out << role.name << ' ' << c.hex() << ' ' << tone << '\n';
  }
}

// Rounded so that the shell sees stable text.
double rounded(double v) { return std::round(v * 1e6) / 1e6; }

void runColor(const Invocation& inv) {
  if (inv.command == "solve") {
    inv.expectArgs(3, 3, "color solve <hue> <chroma> <tone>");
    const ui::Argb argb = ui::HctSolver::solveToInt(parseNumber(inv.args[0], "hue"),
                                                    parseNumber(inv.args[1], "chroma"),
                                                    parseNumber(inv.args[2], "tone"));
    char buf[16];
    // Ten characters and the terminator fit the buffer. The zero padding keeps all eight digits,
    // so parseArgb accepts this output as input for measure.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(argb));
    inv.out << buf << '\n';
  } else if (inv.command == "measure") {
    inv.expectArgs(1, 1, "color measure <0xAARRGGBB>");
    const ui::Hct hct = ui::Hct::fromInt(parseArgb(inv.args[0]));
    nlohmann::ordered_json out;
    out["hue"] = rounded(hct.hue());
    out["chroma"] = rounded(hct.chroma());
    out["tone"] = rounded(hct.tone());
    inv.writeJson(out);
  } else if (inv.command == "scheme") {
    printScheme(inv);
  } else {
    throw DevtoolError("unknown command: color " + inv.command +
                       " (solve <hue> <chroma> <tone> | measure <0xAARRGGBB> | scheme <seed> <light|dark> <style>)");
  }
}

const Area colorArea("color",
                     "color solve <hue> <chroma> <tone> | color measure <0xAARRGGBB> | "
                     "color scheme <seed> <light|dark> <vivid|tinted|soft|monochrome>",
                     runColor);

}  // namespace
}  // namespace quorvex::devtool
