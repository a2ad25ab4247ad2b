// The system proxy, theme and Wi-Fi facilities: their text handling, and the
// POSIX side against stand-in gsettings and nmcli programs on $PATH.
#include "platform/desktop_text_scale.h"
#include "platform/desktop_theme.h"
#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "platform/wifi.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace quorvex::platform;
using quorvex::platform::testing::TempDir;

namespace {

using Commands = std::vector<std::vector<std::string>>;

TEST(GnomeProxy, CommandsSetEveryKindThenTheModeAndTranslateTheBypassList) {
  SystemProxySettings s;
  s.port = 7890;
  s.bypass = {"example.com", "[::1]", "[fe80::1]", "<local>", "10.0.0.0/8"};
  const Commands c = gnomeProxyCommands(s);
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0], (std::vector<std::string>{"set", "org.gnome.system.proxy.http", "host", "'127.0.0.1'"}));
  EXPECT_EQ(c[1], (std::vector<std::string>{"set", "org.gnome.system.proxy.http", "port", "7890"}));
  EXPECT_EQ(c[2][1], "org.gnome.system.proxy.https");
  EXPECT_EQ(c[4][1], "org.gnome.system.proxy.socks");
  EXPECT_EQ(c[6], (std::vector<std::string>{"set", "org.gnome.system.proxy", "ignore-hosts",
                                            "['example.com', '::1', 'fe80::1', 'localhost', '127.0.0.0/8', "
                                            "'10.0.0.0/8']"}));
  EXPECT_EQ(c.back(), (std::vector<std::string>{"set", "org.gnome.system.proxy", "mode", "'manual'"}));
  EXPECT_EQ(gnomeProxyCommands(std::nullopt),
            (Commands{{"set", "org.gnome.system.proxy", "mode", "'none'"}}));
}

TEST(GnomeProxy, GVariantTextEscapesQuotesAndBackslashes) {
  EXPECT_EQ(gvariantString("it's a\\b"), "'it\\'s a\\\\b'");
  EXPECT_EQ(gvariantStringArray({}), "@as []");
  EXPECT_EQ(gvariantStringArray({"a", "b"}), "['a', 'b']");
}

TEST(GnomeProxy, DesktopIsRecognisedInTheDesktopList) {
  const char* before = std::getenv("XDG_CURRENT_DESKTOP");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  for (const char* yes : {"GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME", "gnome"}) {
    ::setenv("XDG_CURRENT_DESKTOP", yes, 1);
    EXPECT_TRUE(gnomeDesktopPresent()) << yes;
  }
  for (const char* no : {"KDE", "XFCE", "", "GNOMEISH"}) {
    ::setenv("XDG_CURRENT_DESKTOP", no, 1);
    EXPECT_FALSE(gnomeDesktopPresent()) << no;
  }
  if (saved) ::setenv("XDG_CURRENT_DESKTOP", saved->c_str(), 1);
  else ::unsetenv("XDG_CURRENT_DESKTOP");
}

TEST(DesktopTheme, GnomeSchemeThenThemeName) {
  EXPECT_EQ(colorSchemeFromGnome("'prefer-dark'\n", "'Adwaita'"), ColorSchemePreference::dark);
  EXPECT_EQ(colorSchemeFromGnome("'prefer-light'", "'Adwaita-dark'"), ColorSchemePreference::light);
  EXPECT_EQ(colorSchemeFromGnome("'default'", "'Adwaita-dark'\n"), ColorSchemePreference::dark);
  EXPECT_EQ(colorSchemeFromGnome("'default'", "'Yaru'"), ColorSchemePreference::light);
  EXPECT_EQ(colorSchemeFromGnome("'default'", ""), ColorSchemePreference::light);
  EXPECT_EQ(colorSchemeFromGnome("", ""), std::nullopt);
}

TEST(DesktopTextScale, ReadersOfGnomeXResourcesAndThePercentage) {
  struct XCase {
    const char* text;
    std::optional<double> scale;
  };
  const XCase xCases[] = {
      {"Xft.dpi:\t120\n", 1.25},                                              // plain resource text
      {R"(RESOURCE_MANAGER(STRING) = "Xft.dpi:\t144\nXft.antialias:\t1\n")", 1.5},  // xprop's quoting
      {R"(RESOURCE_MANAGER(STRING) = "*customization:\t-color\nXft.dpi:\t96\n")", 1.0},
      {"Xcursor.size: 24\nXft.dpi: 192\n", 2.0},
      {"MyXft.dpi:\t120\n", std::nullopt},                                     // not an entry of its own
      {"Xft.dpi:\t\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"RESOURCE_MANAGER:  not found.\n", std::nullopt},
  };
  for (const XCase& c : xCases) EXPECT_EQ(textScaleFromXResources(c.text), c.scale) << c.text;

  EXPECT_EQ(textScaleFromGnome("1.25\n"), 1.25);
  EXPECT_EQ(textScaleFromGnome("1.0"), 1.0);
  EXPECT_EQ(textScaleFromGnome("0"), std::nullopt);
  EXPECT_EQ(textScaleFromGnome("-1.5"), std::nullopt);
  EXPECT_EQ(textScaleFromGnome(""), std::nullopt);
  EXPECT_EQ(textScaleFromGnome("No such key"), std::nullopt);

  EXPECT_EQ(textScaleFromPercent(100), 1.0);
  EXPECT_EQ(textScaleFromPercent(150), 1.5);
  EXPECT_EQ(textScaleFromPercent(225), 2.25);
  EXPECT_EQ(textScaleFromPercent(99), std::nullopt);
  EXPECT_EQ(textScaleFromPercent(226), std::nullopt);
}

TEST(DesktopTheme, AccentNamesAndTheDwmByteOrder) {
  EXPECT_EQ(gnomeAccentColor("'teal'\n"), 0xff2190a4u);
  EXPECT_EQ(gnomeAccentColor("blue"), 0xff3584e4u);
  EXPECT_EQ(gnomeAccentColor("'chartreuse'"), std::nullopt);
  EXPECT_EQ(argbFromAbgr(0x00d77800u), 0xff0078d7u);
}

TEST(Wifi, ActiveRowOfTerseNmcliOutput) {
  EXPECT_EQ(activeSsidFromNmcli("no:Neighbour\nyes:Home\\:5G\nno:Other\n"), "Home:5G");
  EXPECT_EQ(activeSsidFromNmcli("no:A\nno:B\n"), std::nullopt);
  EXPECT_EQ(activeSsidFromNmcli(""), std::nullopt);
  EXPECT_EQ(activeSsidFromNmcli("yes:back\\\\slash\r\n"), "back\\slash");
  EXPECT_EQ(activeSsidFromNmcli("yes:\n"), std::nullopt);
}

// The real gsettings accepts every command (its memory back end keeps nothing).
TEST(GnomeProxy, TheRealGsettingsTakesTheCommands) {
  if (!std::filesystem::exists("/usr/bin/gsettings")) GTEST_SKIP() << "gsettings is not installed";
  if (std::system("GSETTINGS_BACKEND=memory /usr/bin/gsettings list-keys org.gnome.system.proxy >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "the org.gnome.system.proxy schema is not installed";
  }
  SystemProxySettings s;
  s.port = 7890;
  s.bypass = {"it's.example", "[::1]", "<local>"};
  Commands all = gnomeProxyCommands(s);
  all.push_back(gnomeProxyCommands(std::nullopt).front());
  for (const auto& args : all) {
    std::string line = "GSETTINGS_BACKEND=memory /usr/bin/gsettings";
    for (const auto& a : args) {
      std::string quoted = "'";
      for (char ch : a) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      line += " " + quoted + "'";
    }
    EXPECT_EQ(std::system((line + " 2>/dev/null").c_str()), 0) << line;
  }
}

// A system root, a GNOME session and stand-in desktop programs that log
// their arguments, one line per run.
class DesktopPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PATH", "XDG_CURRENT_DESKTOP", "QUORVEX_SYSTEM_ROOT"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::filesystem::create_directories(dir.path() / "bin");
    ::setenv("PATH", ((dir.path() / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("QUORVEX_SYSTEM_ROOT", (dir.path() / "system").c_str(), 1);
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }
  // The program prints `output` and exits with `code`.
  void program(const std::string& name, const std::string& output, int code = 0) {
    const auto path = dir.path() / "bin" / name;
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> '" << log(name).string() << "'\nprintf '%s' '" << output
                        << "'\nexit " << code << "\n";
    ::chmod(path.c_str(), 0755);
  }
  std::filesystem::path log(const std::string& name) const { return dir.path() / (name + ".log"); }
  std::vector<std::string> lines(const std::string& name) const {
    std::ifstream in(log(name));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  TempDir dir;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopPrograms, SystemProxyWritesTheInternetSettingsAndTheGnomeValues) {
  program("gsettings", "");
  ASSERT_TRUE(setSystemProxy({"127.0.0.1", 7891, {"<local>"}}));
  auto& reg = systemRegistry();
  EXPECT_EQ(reg.stringValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyServer").value(), "127.0.0.1:7891");
  EXPECT_EQ(reg.stringValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyOverride").value(), "<local>");
  EXPECT_EQ(reg.dwordValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable").value(), 1u);
  auto ran = lines("gsettings");
  ASSERT_EQ(ran.size(), 8u);
  EXPECT_EQ(ran.front(), "set org.gnome.system.proxy.http host '127.0.0.1'");
  EXPECT_EQ(ran.back(), "set org.gnome.system.proxy mode 'manual'");

  ASSERT_TRUE(clearSystemProxy());
  EXPECT_EQ(reg.dwordValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable").value(), 0u);
  EXPECT_EQ(lines("gsettings").back(), "set org.gnome.system.proxy mode 'none'");
}

TEST_F(DesktopPrograms, AFailingGsettingsIsReportedAfterTheRegistryWasWritten) {
  program("gsettings", "", 1);
  const Status s = setSystemProxy({"127.0.0.1", 7891, {}});
  EXPECT_FALSE(s);
  EXPECT_EQ(systemRegistry().dwordValue(RegistryHive::currentUser, kInternetSettingsKey, "ProxyEnable").value(), 1u);
}

TEST_F(DesktopPrograms, OutsideGnomeOnlyTheRegistryIsWritten) {
  program("gsettings", "");
  ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  ASSERT_TRUE(setSystemProxy({"127.0.0.1", 7891, {}}));
  EXPECT_TRUE(lines("gsettings").empty());
}

TEST_F(DesktopPrograms, ThemeFromGnomeElseFromTheRegistryStore) {
  program("gsettings", "'prefer-dark'");
  EXPECT_EQ(systemColorScheme(), ColorSchemePreference::dark);
  ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  EXPECT_EQ(systemColorScheme(), std::nullopt);
  ASSERT_TRUE(systemRegistry().setValue(RegistryHive::currentUser, kPersonalizeKey, "AppsUseLightTheme", std::uint32_t{1}));
  EXPECT_EQ(systemColorScheme(), ColorSchemePreference::light);
  ASSERT_TRUE(systemRegistry().setValue(RegistryHive::currentUser, kDwmKey, "AccentColor", std::uint32_t{0x00d77800}));
  EXPECT_EQ(systemAccentColor(), 0xff0078d7u);
}

TEST_F(DesktopPrograms, WifiNameThroughNmcliElseNone) {
  const auto absent = currentWifiSsid();
  ASSERT_TRUE(absent);
  // Only the stand-in's folder and the system's: a real nmcli may exist there.
  if (!std::filesystem::exists("/usr/bin/nmcli") && !std::filesystem::exists("/bin/nmcli")) {
    EXPECT_EQ(*absent, std::nullopt);
  }
  program("nmcli", "no:Other\nyes:Cafe Wi-Fi\n");
  const auto found = currentWifiSsid();
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "Cafe Wi-Fi");
  EXPECT_EQ(lines("nmcli").back(), "-t -f ACTIVE,SSID device wifi list --rescan no");
  program("nmcli", "", 8);
  EXPECT_FALSE(currentWifiSsid());
}

}  // namespace
