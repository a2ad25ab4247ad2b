// Touches every facility so that linking proves the platform layer complete.
#include "platform/account.h"
#include "platform/desktop_theme.h"
#include "platform/elevation.h"
#include "platform/file_lock.h"
#include "platform/font_families.h"
#include "platform/known_folders.h"
#include "platform/privilege.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/secret_protection.h"
#include "platform/secure_random.h"
#include "platform/system_proxy.h"
#include "platform/tcp_table.h"
#include "platform/wifi.h"

#include <cstdio>

using namespace quorvex::platform;

int main(int argc, char** argv) {
  std::printf("random %s\n", secureRandomHex(16).c_str());
  std::printf("privileged %d, account %s\n", isPrivileged() ? 1 : 0, currentAccountSid().c_str());
  if (auto sid = processAccountSid(0); !sid) std::printf("sid of 0: %s\n", sid.error().text().c_str());
  auto theme = systemRegistry().dwordValue(RegistryHive::currentUser,
                                           "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                           "AppsUseLightTheme");
  std::printf("light theme %s\n", theme ? std::to_string(theme.value()).c_str() : theme.error().text().c_str());
  if (auto scheme = systemColorScheme()) std::printf("dark %d\n", *scheme == ColorSchemePreference::dark ? 1 : 0);
  if (auto accent = systemAccentColor()) std::printf("accent %08x\n", static_cast<unsigned>(*accent));
  if (auto ssid = currentWifiSsid(); ssid && *ssid) std::printf("ssid %s\n", (*ssid)->c_str());
  if (argc > 2) {
    setSystemProxy({"127.0.0.1", 7890, {"<local>"}});
    clearSystemProxy();
  }
  if (auto rows = readTcpTable()) std::printf("tcp rows %zu\n", rows->size());
  if (auto fonts = systemFontFamilyNames()) std::printf("font families %zu\n", fonts->size());
  if (auto temp = knownFolderPath(KnownFolder::temporary)) {
    auto lock = FileLock::acquire(*temp / "qv_platform_smoke.lock");
    std::printf("lock %d\n", static_cast<int>(lock.status()));
  }
  if (auto exe = executablePath()) std::printf("exe %s\n", exe->string().c_str());
  if (argc > 1) {
    auto child = startProcess({argv[0], {}, std::nullopt});
    if (child) {
      std::printf("alive %d\n", isProcessAlive(child->pid()) ? 1 : 0);
      child->kill();
      child->wait(std::chrono::milliseconds(1000));
    }
    auto elevated = startElevated(argv[0], {}, false);
    std::printf("elevated %d\n", static_cast<int>(elevated.status));
  }
  const std::uint8_t secret[] = {1, 2, 3};
  if (auto sealed = secretProtector().protect(secret)) {
    auto opened = secretProtector().unprotect(*sealed);
    std::printf("secret round trip %d\n", opened ? 1 : 0);
  }
  std::printf("%s\n", quoteWindowsArgument("a b").c_str());
  return 0;
}
