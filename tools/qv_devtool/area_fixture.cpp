// qv-devtool fixture seed <folder> [--locale L] [--theme light|dark|system]:
// fills a data folder for the app (QUORVEX_DATA_HOME) through its own
// stores: the settings, three profiles (a file with its configuration,
// a subscription url, a custom one with two DNS overrides), the file one
// current, a fresh quality verdict on the documentation address
// 203.0.113.77, developer mode on, three hot-key bindings and a WebDAV
// account on a loopback port nothing answers. Screens that need more add
// it here.
#include "app/common/app_path.h"
#include "app/common/preferences.h"
#include "app/common/task_wait.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/models/date_time.h"
#include "app/models/enum_table.h"
#include "app/models/ip_info.h"
#include "app/models/profile.h"
#include "tools/qv_devtool/devtool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quorvex::devtool {
namespace {

constexpr auto kLimit = std::chrono::seconds(60);

// Groups of every kind, with an inline icon and a nested group, so the
// proxies page has something to show against the stand-in core.
constexpr const char* kProfileYaml =
    "mixed-port: 7890\n"
    "proxies:\n"
    "  - {name: sample, type: socks5, server: 127.0.0.1, port: 1080}\n"
    "  - {name: Tokyo 01, type: socks5, server: 127.0.0.1, port: 1081}\n"
    "  - {name: Tokyo 02, type: http, server: 127.0.0.1, port: 1082}\n"
    "  - {name: Singapore, type: socks5, server: 127.0.0.1, port: 1083}\n"
    "  - {name: Frankfurt, type: http, server: 127.0.0.1, port: 1084}\n"
    "  - {name: New York, type: socks5, server: 127.0.0.1, port: 1085}\n"
    "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [Auto, sample, Tokyo 01, Tokyo 02, Singapore, Frankfurt, New York, DIRECT],"
    " icon: 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIHZpZXdCb3g9IjAgMCAyNCAyNCI+"
    "PGNpcmNsZSBjeD0iMTIiIGN5PSIxMiIgcj0iOSIgZmlsbD0iY3VycmVudENvbG9yIi8+PC9zdmc+'}\n"
    "  - {name: Auto, type: url-test, proxies: [Tokyo 01, Tokyo 02, Singapore], url: 'http://127.0.0.1:9/', interval: 300}\n"
    "  - {name: Fallback, type: fallback, proxies: [Frankfurt, New York, sample]}\n"
    "  - {name: Balance, type: load-balance, proxies: [Tokyo 01, Singapore]}\n"
    "  - {name: Streaming, type: select, proxies: [Proxy, DIRECT, REJECT]}\n"
    "rules:\n"
    "  - MATCH,Proxy\n";

Profile profileOf(Int id, ProfileType type, std::string label, std::string url = {}) {
  Profile p;
  p.id = id;
  p.type = type;
  p.label = std::move(label);
  p.url = std::move(url);
  p.order = id - 1;
  p.autoUpdate = type == ProfileType::url;
  return p;
}

void seed(const Invocation& inv) {
  inv.expectArgs(1, 5, "fixture seed <folder> [--locale L] [--theme light|dark|system]");
  const std::filesystem::path folder = std::filesystem::absolute(inv.args[0]);
  std::optional<std::string> locale;
  ThemeMode theme = ThemeMode::system;
  for (std::size_t i = 1; i < inv.args.size(); i += 2) {
    if (i + 1 >= inv.args.size()) throw DevtoolError(inv.args[i] + " needs a value");
    const std::string& value = inv.args[i + 1];
    if (inv.args[i] == "--locale") {
      locale = value;
    } else if (inv.args[i] == "--theme") {
      auto mode = enumFromName<ThemeMode>(value);
      if (!mode) throw DevtoolError("unknown theme: " + value + " (light, dark or system)");
      theme = *mode;
    } else {
      throw DevtoolError("unknown option: " + inv.args[i]);
    }
  }
  if (std::filesystem::exists(folder) && !std::filesystem::is_empty(folder))
    throw DevtoolError("not an empty folder: " + folder.string());
  std::filesystem::create_directories(folder);
  // The app's own paths, inside the folder.
  ::setenv("QUORVEX_DATA_HOME", folder.c_str(), 1);

  std::vector<Profile> profiles = {profileOf(1, ProfileType::file, "Local file"),
                                   profileOf(2, ProfileType::url, "Subscription", "https://example.com/sub"),
                                   profileOf(3, ProfileType::custom, "Custom")};
  // The custom profile's DNS page shows two entries in two sections.
  profiles[2].overrides.dnsOverrideKeys = {DnsOverrideKey::enhancedMode, DnsOverrideKey::nameserver};
  profiles[2].overrides.dns.enhancedMode = DnsMode::fakeIp;
  {
    db::Database database(waitFor(appPath().databasePath(), kLimit));
    for (const Profile& p : profiles) waitFor(database.profilesDao().put(p), kLimit);
    IpQuality verdict;
    verdict.ip = "203.0.113.77";
    verdict.source = IpQualitySource::ipApiIs;
    verdict.type = IpType::business;
    verdict.organization = "Example Transit Ltd";
    verdict.asn = 64500;
    verdict.isVpn = true;
    waitFor(database.ipQualitiesDao().put(verdict, localNow(), std::chrono::hours(72)), kLimit);
  }
  for (const Profile& p : profiles) {
    const std::filesystem::path file = waitFor(appPath().getProfilePath(std::to_string(p.id)), kLimit);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << kProfileYaml;
  }

  Config config;
  config.currentProfileId = 1;
  config.appSettingProps.locale = locale;
  config.themeProps.themeMode = theme;
  config.appSettingProps.developerMode = true;
  auto binding = [](HotAction action, Int key, KeyboardModifiers modifiers) {
    HotKeyAction a;
    a.action = action;
    a.key = key;
    a.modifiers = std::move(modifiers);
    return a;
  };
  config.hotKeyActions = {binding(HotAction::start, 0x00070016, {KeyboardModifier::control, KeyboardModifier::alt}),
                          binding(HotAction::view, 0x0007000E, {KeyboardModifier::control, KeyboardModifier::alt}),
                          binding(HotAction::ruleMode, 0x00070015, {KeyboardModifier::control, KeyboardModifier::shift})};
  DAVProps dav;
  dav.uri = "http://127.0.0.1:9/dav";
  dav.user = "backup@example.com";
  dav.password = "fixture-only";
  config.davProps = dav;
  Preferences prefs(std::make_shared<AtomicFilePreferencesStore>(appPath().sharedPreferencesPath()));
  if (!waitFor(prefs.saveConfig(config), kLimit)) throw DevtoolError("the settings could not be written");
  waitFor(prefs.setVersion(), kLimit);
  inv.writeJson(nlohmann::ordered_json{{"folder", folder.string()}, {"profiles", profiles.size()}});
}

void handle(const Invocation& inv) {
  if (inv.command != "seed") throw DevtoolError("unknown command: " + inv.command + " (usage: fixture seed <folder>)");
  seed(inv);
}

const Area fixtureArea("fixture", "fixture seed <folder> [--locale L] [--theme light|dark|system]", handle);

}  // namespace
}  // namespace quorvex::devtool
