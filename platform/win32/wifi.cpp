#include "platform/wifi.h"

#include <windows.h>
#include <wlanapi.h>

namespace quorvex::platform {

Result<std::optional<std::string>> currentWifiSsid() {
  HANDLE client = nullptr;
  DWORD version = 0;
  DWORD rc = WlanOpenHandle(2, nullptr, &version, &client);
  // No WLAN service (a desktop without Wi-Fi): no name.
  if (rc == ERROR_SERVICE_NOT_ACTIVE) return std::optional<std::string>();
  if (rc != ERROR_SUCCESS) return systemError(rc);
  PWLAN_INTERFACE_INFO_LIST interfaces = nullptr;
  rc = WlanEnumInterfaces(client, nullptr, &interfaces);
  if (rc != ERROR_SUCCESS) {
    WlanCloseHandle(client, nullptr);
    return systemError(rc);
  }
  std::optional<std::string> ssid;
  for (DWORD i = 0; i < interfaces->dwNumberOfItems && !ssid; ++i) {
    const WLAN_INTERFACE_INFO& info = interfaces->InterfaceInfo[i];
    if (info.isState != wlan_interface_state_connected) continue;
    DWORD size = 0;
    PWLAN_CONNECTION_ATTRIBUTES attributes = nullptr;
    if (WlanQueryInterface(client, &info.InterfaceGuid, wlan_intf_opcode_current_connection, nullptr, &size,
                           reinterpret_cast<PVOID*>(&attributes), nullptr) != ERROR_SUCCESS) {
      continue;
    }
    const DOT11_SSID& s = attributes->wlanAssociationAttributes.dot11Ssid;
    if (s.uSSIDLength > 0) ssid = std::string(reinterpret_cast<const char*>(s.ucSSID), s.uSSIDLength);
    WlanFreeMemory(attributes);
  }
  WlanFreeMemory(interfaces);
  WlanCloseHandle(client, nullptr);
  return ssid;
}

}  // namespace quorvex::platform
