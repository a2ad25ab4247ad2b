// The parts of the system proxy, theme and Wi-Fi facilities that are text
// handling only, the same on every system.
#include "platform/desktop_theme.h"
#include "platform/system_proxy.h"
#include "platform/wifi.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace quorvex::platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// gsettings prints strings quoted: 'prefer-dark'.
std::string_view unquoted(std::string_view text) {
  text = trimmed(text);
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

void addOnce(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

// ---- system proxy --------------------------------------------------------------

bool gnomeDesktopPresent() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  if (!desktop) return false;
  const std::string names = lower(desktop);
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t end = std::min(names.find(':', start), names.size());
    const std::string name = names.substr(start, end - start);
    if (name == "gnome" || name == "gnome-classic" || name == "gnome-flashback") return true;
    start = end + 1;
  }
  return false;
}

std::string gvariantString(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

std::string gvariantStringArray(const std::vector<std::string>& items) {
  // An empty array needs its type: "@as []".
  if (items.empty()) return "@as []";
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += gvariantString(items[i]);
  }
  out += ']';
  return out;
}

std::vector<std::vector<std::string>> gnomeProxyCommands(const std::optional<SystemProxySettings>& settings) {
  const std::string schema = "org.gnome.system.proxy";
  if (!settings) return {{"set", schema, "mode", gvariantString("none")}};
  std::vector<std::vector<std::string>> out;
  for (const char* kind : {"http", "https", "socks"}) {
    out.push_back({"set", schema + "." + kind, "host", gvariantString(settings->host)});
    out.push_back({"set", schema + "." + kind, "port", std::to_string(settings->port)});
  }
  // Windows' "<local>" (names without a dot) has no GNOME form; the
  // loopback names and networks stand for it.
  std::vector<std::string> ignored;
  for (const auto& entry : settings->bypass) {
    if (entry == "<local>") {
      addOnce(ignored, "localhost");
      addOnce(ignored, "127.0.0.0/8");
      addOnce(ignored, "::1");
    } else if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']') {
      addOnce(ignored, entry.substr(1, entry.size() - 2));
    } else if (!entry.empty()) {
      addOnce(ignored, entry);
    }
  }
  out.push_back({"set", schema, "ignore-hosts", gvariantStringArray(ignored)});
  // Last, so that programs never see the manual mode with half the values.
  out.push_back({"set", schema, "mode", gvariantString("manual")});
  return out;
}

// ---- theme ---------------------------------------------------------------------------

std::optional<ColorSchemePreference> colorSchemeFromGnome(std::string_view colorScheme, std::string_view gtkTheme) {
  const std::string scheme = lower(unquoted(colorScheme));
  if (scheme == "prefer-dark") return ColorSchemePreference::dark;
  if (scheme == "prefer-light") return ColorSchemePreference::light;
  const std::string theme = lower(unquoted(gtkTheme));
  if (theme.empty()) {
    if (scheme == "default") return ColorSchemePreference::light;
    return std::nullopt;
  }
  const std::string_view suffix = "-dark";
  if (theme.size() >= suffix.size() && theme.compare(theme.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return ColorSchemePreference::dark;
  }
  return ColorSchemePreference::light;
}

std::optional<std::uint32_t> gnomeAccentColor(std::string_view name) {
  // libadwaita's accent colours (GNOME 47).
  struct Named {
    const char* name;
    std::uint32_t rgb;
  };
  static constexpr Named table[] = {{"blue", 0x3584e4},   {"teal", 0x2190a4}, {"green", 0x3a944a},
                                    {"yellow", 0xc88800}, {"orange", 0xed5b00}, {"red", 0xe62d42},
                                    {"pink", 0xd56199},   {"purple", 0x9141ac}, {"slate", 0x6f8396}};
  const std::string key = lower(unquoted(name));
  for (const auto& n : table) {
    if (key == n.name) return 0xff000000u | n.rgb;
  }
  return std::nullopt;
}

std::uint32_t argbFromAbgr(std::uint32_t abgr) {
  return 0xff000000u | ((abgr & 0xffu) << 16) | (abgr & 0xff00u) | ((abgr >> 16) & 0xffu);
}

// ---- Wi-Fi ---------------------------------------------------------------------------

std::optional<std::string> activeSsidFromNmcli(std::string_view output) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Fields: ACTIVE, SSID. Split at the first unescaped ':'.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        fields.back() += line[++i];
      } else if (c == ':') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    if (fields.size() < 2 || lower(fields[0]) != "yes") continue;
    std::string ssid = fields[1];
    for (std::size_t i = 2; i < fields.size(); ++i) ssid += ":" + fields[i];
    if (ssid.empty() || ssid == "--") return std::nullopt;
    return ssid;
  }
  return std::nullopt;
}

}  // namespace quorvex::platform
