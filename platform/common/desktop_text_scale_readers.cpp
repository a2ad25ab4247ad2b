// The text-scale readers that need no desktop: parsing what the desktop says.
#include "platform/desktop_text_scale.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace quorvex::platform {

namespace {

std::optional<double> positiveNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> textScaleFromGnome(std::string_view value) { return positiveNumber(value); }

std::optional<double> textScaleFromXResources(std::string_view resources) {
  constexpr std::string_view key = "Xft.dpi:";
  std::size_t at = 0;
  while ((at = resources.find(key, at)) != std::string_view::npos) {
    // Only at the start of an entry: the text's start, a newline, or xprop's
    // quote or escaped newline.
    const bool entryStart = at == 0 || resources[at - 1] == '\n' || resources[at - 1] == '"' ||
                            (at >= 2 && resources.substr(at - 2, 2) == "\\n");
    at += key.size();
    if (!entryStart) continue;
    std::string_view rest = resources.substr(at);
    while (true) {
      if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
      else if (rest.substr(0, 2) == "\\t") rest.remove_prefix(2);
      else break;
    }
    std::size_t end = 0;
    while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '.')) ++end;
    if (auto dpi = positiveNumber(rest.substr(0, end))) return *dpi / 96.0;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<double> textScaleFromPercent(std::uint32_t percent) {
  if (percent < 100 || percent > 225) return std::nullopt;
  return percent / 100.0;
}

}  // namespace quorvex::platform
