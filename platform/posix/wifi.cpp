#include "platform/wifi.h"

#include "desktop_command.h"

#include <cerrno>

namespace quorvex::platform {

Result<std::optional<std::string>> currentWifiSsid() {
  // Without NetworkManager nothing here can tell the network's name.
  if (!posix::findInPath("nmcli")) return std::optional<std::string>();
  auto ran = posix::runCommand("nmcli", {"-t", "-f", "ACTIVE,SSID", "device", "wifi", "list", "--rescan", "no"});
  if (!ran) return ran.error();
  if (ran->exitCode != 0) {
    return SystemError{static_cast<std::uint32_t>(EIO), "nmcli exited with " + std::to_string(ran->exitCode)};
  }
  return activeSsidFromNmcli(ran->output);
}

}  // namespace quorvex::platform
