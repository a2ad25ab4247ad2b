// Stored settings: app settings, theme and window, network/VPN/hot keys/
// WebDAV, and the whole Config record.
#include "app/models/config.h"
#include "tests/app/models/model_test_support.h"

#include <QByteArray>

namespace quorvex {
namespace {

using testing::J;

// The seal is shared state outside the test object. Removing it after each test matters because
// other tests in this program expect that no protection is installed.
class SealFixture : public ::testing::Test {
 protected:
  void SetUp() override { setSecretSeal(std::make_shared<testing::FakeSeal>()); }
  void TearDown() override { setSecretSeal(nullptr); }
};

TEST(AppSettings, DefaultsAndLegacyReaders) {
  EXPECT_EQ(AppSettingProps::safeFromJson(nullptr), AppSettingProps{});
  EXPECT_EQ(AppSettingProps::fromJson(Json::object()), AppSettingProps{});
  EXPECT_EQ(AppSettingProps{}.filters.size(), 11u);
  struct Case {
    const char* json;
    std::function<void(const AppSettingProps&)> check;
  };
  // Old fields are used just where the new one is missing. A custom user agent is trimmed and
  // appended to the defaults unless it is already among them; a userAgents key that is present,
  // even as null, makes the old field ignored. In the same way tabAnimation "slide" wins over
  // isAnimateToPage false.
  const Case cases[] = {
      {R"({"customUserAgent":"  my-agent  "})",
       [](const AppSettingProps& a) {
         EXPECT_EQ(a.userAgents, (TextList{"dirar-verge/v2.4.2", "DirarforWindows/0.19.23", "my-agent"}));
       }},
      {R"({"customUserAgent":"dirar-verge/v2.4.2"})",
       [](const AppSettingProps& a) { EXPECT_EQ(a.userAgents, defaultUserAgents()); }},
      {R"({"userAgents":null,"customUserAgent":"x"})",
       [](const AppSettingProps& a) { EXPECT_EQ(a.userAgents, defaultUserAgents()); }},
      {R"({"isAnimateToPage":true})", [](const AppSettingProps& a) { EXPECT_EQ(a.tabAnimation, TabAnimation::slide); }},
      {R"({"tabAnimation":"slide","isAnimateToPage":false})",
       [](const AppSettingProps& a) { EXPECT_EQ(a.tabAnimation, TabAnimation::slide); }},
      {R"({"showLabel":false})", [](const AppSettingProps& a) { EXPECT_FALSE(a.sidebarExpanded); }},
      {R"({"delayTestTimeout":1500.7})", [](const AppSettingProps& a) { EXPECT_EQ(a.delayTestTimeout, 1500); }},
      {R"({"tableColumnWidths":{"logs":{"time":120}}})",
       [](const AppSettingProps& a) { EXPECT_DOUBLE_EQ(*a.tableColumnWidths.find("logs")->find("time"), 120.0); }},
  };
  for (const auto& c : cases) c.check(AppSettingProps::fromJson(J(c.json)));
}

TEST(AppSettings, DashboardCardLists) {
  using W = DashboardWidget;
  struct Case {
    const char* list;
    std::vector<DashboardWidget> expected;
  };
  // currentOutbound is put in front when missing. The tun and system proxy buttons fold into one
  // networkTakeover card, and trafficUsage becomes networkSpeed. An empty list yields one card,
  // but a list with nothing but unknown names gives the platform defaults, as does the seven-card
  // list in the second row.
  const Case cases[] = {
      {"[]", {W::currentOutbound}},
      {R"(["networkSpeed","systemProxyButton","tunButton","outboundModeV2","networkDetection","trafficUsage","intranetIp"])",
       platformDefaultDashboardWidgets()},
      {R"(["currentOutbound","tunButton","systemProxyButton","unknown"])", {W::currentOutbound, W::networkTakeover}},
      {R"(["trafficUsage","connections"])", {W::currentOutbound, W::networkSpeed, W::connectionStats}},
      {R"(["runTime"])", {W::currentOutbound}},
      {R"(["whatever"])", platformDefaultDashboardWidgets()},
      {"null", platformDefaultDashboardWidgets()},
  };
  for (const auto& c : cases) EXPECT_EQ(dashboardWidgetsFromJson(J(c.list)), c.expected) << c.list;
}

TEST(AppSettings, SalvageDropsOnlyDamage) {
  testing::WarningCapture warnings;
  // The unknown requestFeed falls back to live and the second filter, which has no regex, is
  // removed, so "c" moves up to index 1.
  const AppSettingProps a = AppSettingProps::safeFromJson(
      J(R"({"requestFeed":"stream","hideIp":true,"filters":[{"label":"a","regex":"x"},{"label":"b"},{"label":"c","regex":"z"}]})"));
  EXPECT_EQ(a.requestFeed, RequestFeed::live);
  EXPECT_TRUE(a.hideIp);
  ASSERT_EQ(a.filters.size(), 2u);
  EXPECT_EQ(a.filters[1].label, "c");
  ASSERT_EQ(warnings.lines.size(), 1u);
  // The warning names the filter by its index in the input, not by its place after removal.
  EXPECT_NE(warnings.lines[0].find("app settings values requestFeed, filters[1]"), std::string::npos)
      << warnings.lines[0];
}

TEST(ThemeWindow, LegacyAndTolerantReaders) {
  EXPECT_EQ(ThemeProps::safeFromJson(nullptr).primaryColor, 0xFF007AFF);
  // A missing theme gets the default colour, but a theme object without the key means that no
  // colour was chosen.
  EXPECT_EQ(ThemeProps::safeFromJson(Json::object()).primaryColor, std::nullopt);
  // The old schemeVariant is translated when colorStyle is absent; an explicit null colorStyle
  // ends in vivid.
  EXPECT_EQ(ThemeProps::fromJson(J(R"({"schemeVariant":"tonalSpot"})")).colorStyle, ColorStyle::soft);
  EXPECT_EQ(ThemeProps::fromJson(J(R"({"colorStyle":null,"schemeVariant":"monochrome"})")).colorStyle,
            ColorStyle::vivid);
  // This setting used to be a boolean, so true and false still map to standard and none.
  EXPECT_EQ(ThemeProps::fromJson(J(R"({"liquidGlass":true})")).liquidGlass, LiquidGlassMode::standard);
  EXPECT_EQ(ThemeProps::fromJson(J(R"({"liquidGlass":false})")).liquidGlass, LiquidGlassMode::none);
  EXPECT_EQ(ThemeProps::fromJson(J(R"({"liquidGlass":"ultra"})")).liquidGlass, LiquidGlassMode::ultra);
  EXPECT_DOUBLE_EQ(ThemeProps::fromJson(J(R"({"textScale":{"scale":2}})")).textScale.scale, 2.0);
  const Json written = ThemeProps{}.toJson();
  // The JSON key differs from the field name: the fontFamily field is stored as systemFontFamily.
  EXPECT_TRUE(written.contains("systemFontFamily"));
  EXPECT_FALSE(written.contains("fontFamily"));
  testing::WarningCapture warnings;
  const ThemeProps t = ThemeProps::safeFromJson(J(R"({"themeMode":"dim","pureBlack":true})"));
  // One unknown mode falls back to light while pureBlack from the same object is kept.
  EXPECT_EQ(t.themeMode, ThemeMode::light);
  EXPECT_TRUE(t.pureBlack);

  // Unset dimensions are filled with 1280 by 880.
  EXPECT_EQ(size(WindowProps{}), (WindowSize{1280, 880}));
  EXPECT_EQ(size(WindowProps{1000, 700, std::nullopt, std::nullopt, std::nullopt}), (WindowSize{1000, 700}));
  // Old card names are translated, and an unknown one gives the standard card instead of an error.
  const std::pair<const char*, ProxyCardType> cards[] = {
      {"\"expand\"", ProxyCardType::loose}, {"\"min\"", ProxyCardType::compact}, {"\"shrink\"", ProxyCardType::standard},
      {"\"odd\"", ProxyCardType::standard}};
  for (const auto& [in, out] : cards) EXPECT_EQ(proxyCardTypeSafeFromJson(J(in)), out);
  EXPECT_EQ(proxiesIconStyleSafeFromJson(J("\"icon\"")), ProxiesIconStyle::plain);
  EXPECT_EQ(proxiesIconStyleSafeFromJson(J("\"none\"")), ProxiesIconStyle::hidden);
  EXPECT_EQ(proxiesIconStyleSafeFromJson(J("3")), ProxiesIconStyle::filled);
  // The sort type has no such tolerance in the strict reader.
  EXPECT_THROW(ProxiesStyleProps::fromJson(J(R"({"sortType":"size"})")), DecodeError);
}

TEST(Network, RecordsAndReaders) {
  // The old form is one string, split at spaces and semicolons; the empty piece between ";;" is
  // dropped. An empty string means an empty list, while null brings the 17 defaults.
  EXPECT_EQ(bypassDomainFromJson(J(R"("a.com b.com;;c.com")")), (TextList{"a.com", "b.com", "c.com"}));
  EXPECT_TRUE(bypassDomainFromJson(J(R"("")")).empty());
  EXPECT_EQ(bypassDomainFromJson(nullptr).size(), 17u);
  try {
    bypassDomainFromJson(J("5"));
    ADD_FAILURE();
  } catch (const DecodeError& e) {
    // The message contains the offending value, so its exact text is pinned.
    EXPECT_STREQ(e.what(), "Invalid bypassDomain value: 5");
  }
  EXPECT_EQ(NetworkProps::fromJson(Json::object()).authentication, AuthenticationProps{});
  // Credentials need a user name: without one the list is empty even when enabled. An empty
  // password is allowed and gives "u:".
  EXPECT_TRUE(credentials(AuthenticationProps{true, "", "p"}).empty());
  EXPECT_EQ(credentials(AuthenticationProps{true, "u", ""}), TextList{"u:"});
  EXPECT_EQ(VpnProps::fromJson(J(R"({"accessControlProps":{}})")).accessControlProps, AccessControlProps{});
  // A missing key reads as unset, and the repeated modifier is kept once.
  const HotKeyAction h = HotKeyAction::fromJson(J(R"({"action":"mode","modifiers":["control","control"]})"));
  EXPECT_EQ(h.action, HotAction::mode);
  EXPECT_EQ(h.key, std::nullopt);
  EXPECT_EQ(h.modifiers.items(), std::vector<KeyboardModifier>{KeyboardModifier::control});
  EXPECT_THROW(HotKeyAction::fromJson(J(R"({"action":"fly"})")), DecodeError);
  // The action is required, and a key of the wrong type fails even when the action is valid.
  EXPECT_THROW(HotKeyAction::fromJson(J(R"({"key":4})")), DecodeError);
  EXPECT_THROW(HotKeyAction::fromJson(J(R"({"action":"mode","key":true})")), DecodeError);
}

TEST_F(SealFixture, DavPasswordIsProtectedAndOldFormsMigrate) {
  // The same password is encoded twice, and both results must decode to it.
  const std::string a = encodeDavPassword("pässwörd");
  const std::string b = encodeDavPassword("pässwörd");
  EXPECT_EQ(a.rfind("v2.", 0), 0u);
  EXPECT_EQ(a.find("pässwörd"), std::string::npos);
  EXPECT_EQ(decodeDavPassword(a), "pässwörd");
  EXPECT_EQ(decodeDavPassword(b), "pässwörd");
  EXPECT_EQ(encodeDavPassword(""), "");
  // Text without a version prefix is treated as an old unprotected password and returned as it is.
  // Damaged text that does have a prefix gives an empty password instead of the raw text.
  EXPECT_EQ(decodeDavPassword("plain.two.dots"), "plain.two.dots");
  EXPECT_EQ(decodeDavPassword("v1.AAAA.AAAA"), "");      // salt shorter than 16 bytes
  EXPECT_EQ(decodeDavPassword("v1.%%%.AAAA"), "");       // not Base64
  EXPECT_EQ(decodeDavPassword("v2.!!"), "");             // damaged
  // A v1 text: the body XORed with salt and the old built-in key.
  const QByteArray salt(16, '\x01');
  const QByteArray key = QByteArray::fromHex("5a13c72e914be8067db239f4601fa5cc");
  QByteArray body = QByteArray("old-secret");
  // Both the salt and the key are 16 bytes long, so their indexes wrap at 16; this ten-byte
  // password uses the first ten of each. XOR works on int, hence the cast back to char.
  for (int i = 0; i < body.size(); ++i) body[i] = static_cast<char>(body[i] ^ salt[i % 16] ^ key[i % 16]);
  // The URL form of Base64 has no dot in its alphabet, so dots can separate the version, salt and
  // body.
  const std::string v1 = "v1." + salt.toBase64(QByteArray::Base64UrlEncoding).toStdString() + "." +
                         body.toBase64(QByteArray::Base64UrlEncoding).toStdString();
  EXPECT_EQ(decodeDavPassword(v1), "old-secret");
  // Protected under another key (a backup restored elsewhere) reads as empty.
  auto other = std::make_shared<testing::FakeSeal>();
  setSecretSeal(other);
  const std::string sealed = encodeDavPassword("x");
  // The text was sealed above; once the seal is gone it can no longer be opened and must decode to
  // an empty string without throwing.
  setSecretSeal(nullptr);
  EXPECT_EQ(decodeDavPassword(sealed), "");

  // A seal has to be in place again before toJson, because without one the password would be
  // written empty and the round trip below would fail.
  setSecretSeal(std::make_shared<testing::FakeSeal>());
  const DAVProps dav{"https://dav.example.com", "me", "pw", "backup.zip"};
  const Json written = dav.toJson();
  EXPECT_NE(written["password"], "pw");
  EXPECT_EQ(DAVProps::fromJson(written), dav);
  EXPECT_THROW(DAVProps::fromJson(J(R"({"user":"me"})")), DecodeError);
}

// This is a plain TEST rather than a fixture test because it needs the state with no seal
// installed. The password is then dropped with one warning.
TEST(DavPassword, WithoutProtectionNothingIsWrittenInClear) {
  testing::WarningCapture warnings;
  EXPECT_EQ(encodeDavPassword("pw"), "");
  EXPECT_EQ(warnings.lines.size(), 1u);
}

TEST(Config, DefaultsAndRoundTrip) {
  const Config d = Config::realFromJson(nullptr);
  EXPECT_EQ(d, Config{});
  EXPECT_EQ(Config::fromJson(Json::object()), d);
  std::vector<std::string> keys;
  const Json written = d.toJson();
  for (const auto& [k, v] : written.items()) keys.push_back(k);
  // The order and names of the stored keys are fixed here. Note that windowProps is stored as
  // windowGeometry, and that an absent davProps is still written, as null.
  EXPECT_EQ(keys, (std::vector<std::string>{"currentProfileId", "hotKeyActions", "appSettingProps", "davProps",
                                            "networkProps", "vpnProps", "themeProps", "proxiesStyleProps",
                                            "windowGeometry", "patchDirarConfig", "excludeSSIDs"}));
  EXPECT_TRUE(d.toJson()["davProps"].is_null());
  EXPECT_EQ(d.themeProps.primaryColor, 0xFF007AFF);

  // The custom record contains a WebDAV password, which survives the round trip only under a seal.
  // Without the fixture, the seal has to be removed by hand below.
  setSecretSeal(std::make_shared<testing::FakeSeal>());
  const Config custom = d.copyWith([](Config& c) {
    c.currentProfileId = 7;
    c.hotKeyActions = {HotKeyAction{HotAction::tun, 0x00070004, {KeyboardModifier::alt}}};
    c.appSettingProps.locale = "zh_CN";
    c.davProps = DAVProps{"https://dav.example.com", "me", "pw", "b.zip"};
    c.networkProps.bypassDomain = {"x"};
    c.vpnProps.accessControlProps.acceptList = {"app"};
    c.themeProps.fontFamily = "Noto";
    c.proxiesStyleProps.type = ProxiesType::tab;
    c.windowProps.top = 10;
    c.patchDirarConfig.mixedPort = 7891;
    c.patchDirarConfig.dnsOverrideKeys = {DnsOverrideKey::nameserver};
    c.excludeSSIDs = {"home"};
  });
  // The strict reader is used so that a value which fails to read back throws instead of being
  // replaced by a default.
  EXPECT_EQ(Config::strictFromJson(custom.toJson()), custom);
  setSecretSeal(nullptr);
  // A whole number written as 12.0 is accepted as an id.
  EXPECT_EQ(Config::strictFromJson(J(R"({"currentProfileId":12.0})")).currentProfileId, 12);
}

TEST(Config, LegacyFixUps) {
  // The old routeMode "bypassPrivate" becomes the boolean flag, and the route addresses stored
  // with it are cleared.
  const Config route = Config::strictFromJson(J(
      R"({"networkProps":{"routeMode":"bypassPrivate"},"patchDirarConfig":{"tun":{"route-address":["1.0.0.0/8"]}}})"));
  EXPECT_TRUE(route.networkProps.bypassPrivateRoute);
  EXPECT_TRUE(route.patchDirarConfig.tun.routeAddress.empty());
  // When old and new fields are both present, the new one decides.
  const Config both = Config::strictFromJson(
      J(R"({"networkProps":{"routeMode":"bypassPrivate","bypassPrivateRoute":false}})"));
  EXPECT_FALSE(both.networkProps.bypassPrivateRoute);

  // The test URL moved from the app settings to the core settings. It is carried over when the
  // target has none, and the other core values keep their defaults; the next case keeps the
  // target's own URL.
  const Config testUrl = Config::strictFromJson(J(R"({"appSettingProps":{"testUrl":"http://t.example/204"}})"));
  EXPECT_EQ(testUrl.patchDirarConfig.testUrl, "http://t.example/204");
  EXPECT_EQ(testUrl.patchDirarConfig.mixedPort, 7890);
  const Config kept = Config::strictFromJson(
      J(R"({"appSettingProps":{"testUrl":"http://a"},"patchDirarConfig":{"test-url":"http://b"}})"));
  EXPECT_EQ(kept.patchDirarConfig.testUrl, "http://b");

  // The old single switch becomes a list of selected keys: off selects none, on selects the nine
  // DNS keys below, even though the dns object is empty.
  const Config off = Config::strictFromJson(J(R"({"overrideDns":false,"patchDirarConfig":{"dns":{}}})"));
  EXPECT_TRUE(off.patchDirarConfig.dnsOverrideKeys.empty());
  const Config on = Config::strictFromJson(J(R"({"overrideDns":true,"patchDirarConfig":{"dns":{}}})"));
  EXPECT_EQ(on.patchDirarConfig.dnsOverrideKeys.items(),
            (std::vector<DnsOverrideKey>{DnsOverrideKey::listen, DnsOverrideKey::ipv6, DnsOverrideKey::preferH3,
                                         DnsOverrideKey::enhancedMode, DnsOverrideKey::fakeIpFilter,
                                         DnsOverrideKey::defaultNameserver, DnsOverrideKey::nameserver,
                                         DnsOverrideKey::fallback, DnsOverrideKey::proxyServerNameserver}));
  // The earlier key windowProps is no longer read, so its width of 5 has no effect.
  EXPECT_EQ(Config::strictFromJson(J(R"({"windowProps":{"width":5}})")).windowProps, WindowProps{});
}

TEST(Config, SalvageKeepsTheRest) {
  testing::WarningCapture warnings;
  // Damage sits at several depths. Hot key 1 has an unknown action and goes, so "exit" moves from
  // index 2 to 1. The incomplete davProps is dropped whole, whereas networkProps loses just its
  // two bad fields, which return to their defaults.
  const Config c = Config::fromJson(J(R"({"currentProfileId":3,
      "hotKeyActions":[{"action":"view"},{"action":"fly"},{"action":"exit","key":5}],
      "davProps":{"user":"me","password":"x"},
      "networkProps":{"systemProxy":"yes","bypassDomain":7,"appendSystemDns":true},
      "excludeSSIDs":["a"]})"));
  EXPECT_EQ(c.currentProfileId, 3);
  ASSERT_EQ(c.hotKeyActions.size(), 2u);
  EXPECT_EQ(c.hotKeyActions[1].action, HotAction::exit);
  EXPECT_EQ(c.davProps, std::nullopt);
  EXPECT_TRUE(c.networkProps.systemProxy);
  EXPECT_EQ(c.networkProps.bypassDomain, defaultBypassDomain());
  EXPECT_TRUE(c.networkProps.appendSystemDns);
  EXPECT_EQ(c.excludeSSIDs, TextList{"a"});
  // All damage from one read is gathered into a single warning that lists the paths in order.
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("Discarded damaged config values hotKeyActions[1], davProps, "
                                   "networkProps.systemProxy, networkProps.bypassDomain: "),
            std::string::npos)
      << warnings.lines[0];
  // The same kind of damage makes the strict reader throw.
  EXPECT_THROW(Config::strictFromJson(J(R"({"hotKeyActions":[{"action":"fly"}]})")), DecodeError);
}

TEST(Config, DebugTextHidesSecrets) {
  Config c;
  c.patchDirarConfig.secret = "ctrl-secret";
  c.networkProps.authentication = {true, "user", "auth-pass"};
  // A password can also sit inside the WebDAV address, so the debug text has to hide that part as
  // well as the password field.
  c.davProps = DAVProps{"https://u:dav-pass@h/", "u", "dav-word", "b.zip"};
  const std::string text = c.debugText();
  for (const char* secret : {"ctrl-secret", "auth-pass", "dav-pass", "dav-word"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  // A placeholder still shows that a secret is set.
  EXPECT_NE(text.find("secret: <set>"), std::string::npos);
  EXPECT_EQ(text.rfind("Config(currentProfileId: null, hotKeyActions: [], appSettingProps: AppSettingProps(", 0), 0u);
}

}  // namespace
}  // namespace quorvex
