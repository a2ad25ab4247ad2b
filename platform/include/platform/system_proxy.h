// The machine's proxy for web traffic, as the system-proxy plugin sets it.
// Windows: the user's Internet Settings (ProxyEnable, ProxyServer,
// ProxyOverride), after which running programs are told to re-read them.
// POSIX: the same values in the registry store, and, when a GNOME desktop is
// present, its proxy settings through gsettings (HTTP, HTTPS and SOCKS to the
// one mixed port; "ignore-hosts" from the bypass list).
#pragma once

#include "platform/system_error.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex::platform {

inline constexpr const char* kInternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

struct SystemProxySettings {
  std::string host = "127.0.0.1";
  int port = 0;
  // ProxyOverride entries in order: host patterns, bracketed IPv6
  // addresses, and "<local>" for names without a dot.
  std::vector<std::string> bypass;
  bool operator==(const SystemProxySettings&) const = default;
};

// Sets every part; the first failure is answered (later parts still run).
Status setSystemProxy(const SystemProxySettings& settings);
// Switches the proxy off (ProxyEnable 0; GNOME mode "none").
Status clearSystemProxy();

// ---- the GNOME side, shared with the tests ----------------------------------

// Whether the session is a GNOME one (XDG_CURRENT_DESKTOP names GNOME, as
// "GNOME", "ubuntu:GNOME" or "GNOME-Classic:GNOME" do).
bool gnomeDesktopPresent();
// The gsettings argument lists (after "gsettings") that apply the settings,
// or that switch the proxy off for none.
std::vector<std::vector<std::string>> gnomeProxyCommands(const std::optional<SystemProxySettings>& settings);
// GVariant text forms: a quoted string and a string array.
std::string gvariantString(const std::string& text);
std::string gvariantStringArray(const std::vector<std::string>& items);

}  // namespace quorvex::platform
