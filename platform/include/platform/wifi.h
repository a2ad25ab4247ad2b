// The name (SSID) of the Wi-Fi network the machine is connected to.
// Windows: the WLAN API's current connection of the first connected
// interface. POSIX: NetworkManager's command line (nmcli) where it exists.
// None when not on Wi-Fi, or where nothing can tell.
#pragma once

#include "platform/system_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvex::platform {

Result<std::optional<std::string>> currentWifiSsid();

// The SSID of the active row of `nmcli -t -f ACTIVE,SSID device wifi list`
// output (terse: fields split by ':', with "\:" and "\\" escapes).
std::optional<std::string> activeSsidFromNmcli(std::string_view output);

}  // namespace quorvex::platform
