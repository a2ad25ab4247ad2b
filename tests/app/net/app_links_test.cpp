#include "app/net/app_links.h"
#include "tests/app/net/net_test_support.h"

#include "platform/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

TEST(Snowflake, SequenceWrapAndClockGoingBack) {
  std::int64_t now = Snowflake::kEpochMs + 1000;
  Snowflake ids([&] { return now; });
  const auto a = ids.id();
  const auto b = ids.id();
  EXPECT_EQ(b - a, 1);
  EXPECT_EQ(a & 0x3FFFFF, 0x1000);
  EXPECT_EQ(a >> 22, 1000);
  for (int i = 2; i < 4096; ++i) ids.id();
  // The 4097th id of a millisecond waits for the next one and starts at 0.
  int spins = 0;
  int advanceAfter = -1;
  Snowflake waiting([&] { return advanceAfter >= 0 && ++spins > advanceAfter ? now + 1 : now; });
  for (int i = 0; i < 4096; ++i) waiting.id();
  advanceAfter = 3;
  const std::int64_t wrapped = waiting.id();
  EXPECT_GT(spins, 3);
  EXPECT_EQ(wrapped & 0xFFF, 0);
  EXPECT_EQ(wrapped >> 22, 1001);
  EXPECT_EQ(ids.buildId(42), 42);
  now -= 5;
  try {
    ids.id();
    ADD_FAILURE() << "no failure";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Clock moved backwards. Refusing to generate id for 5 milliseconds");
  }
}

TEST(LocalAddress, WifiAndIpv4First) {
  const NetworkInterfaceInfo ethernet{"Ethernet", {"192.168.1.20"}, {true}};
  const NetworkInterfaceInfo wifi{"Wi-Fi", {"fe80::1", "10.0.0.7"}, {false, true}};
  const NetworkInterfaceInfo v6only{"tun0", {"fd00::5", "fd00::6"}, {false, false}};
  const NetworkInterfaceInfo empty{"wlan9", {}, {}};
  EXPECT_EQ(localIpAddressOf({ethernet, empty, wifi}), "10.0.0.7");
  EXPECT_EQ(localIpAddressOf({v6only}), "fd00::5");
  EXPECT_EQ(localIpAddressOf({}), "");
  setInterfaceLister([&] { return std::vector<NetworkInterfaceInfo>{ethernet}; });
  auto asking = getLocalIpAddress();
  EXPECT_EQ(nettest::run(asking), "192.168.1.20");
  setInterfaceLister({});
}

TEST(Protocol, RegistersTheCommandForTheCurrentUser) {
  QTemporaryDir root;
  platform::RegistryOptions options;
  options.root = root.path().toStdString();
  platform::Registry registry(options);
  registerProtocol(registry, "quorvex-vimo", "C:\\Apps\\Quorvex Vimo\\quorvex_vimo.exe");
  auto command = registry.stringValue(platform::RegistryHive::currentUser,
                                      "Software\\Classes\\quorvex-vimo\\shell\\open\\command", "");
  ASSERT_TRUE(command.ok());
  EXPECT_EQ(*command, "\"C:\\Apps\\Quorvex Vimo\\quorvex_vimo.exe\" \"%1\"");
  auto marker = registry.stringValue(platform::RegistryHive::currentUser, "Software\\Classes\\quorvex-vimo",
                                     "URL Protocol");
  ASSERT_TRUE(marker.ok());
  EXPECT_EQ(*marker, "");
}

TEST(AppLinks, InstallConfigLinksReachTheCallback) {
  std::function<void(const QUrl&)> deliver;
  int cancels = 0;
  LinkManager links([&](std::function<void(const QUrl&)> f) {
    deliver = std::move(f);
    return std::function<void()>([&cancels] { ++cancels; });
  });
  std::vector<QString> got;
  links.initAppLinksListen([&](const QString& url) { got.push_back(url); });
  deliver(QUrl("quorvex-vimo://install-config?url=https%3A%2F%2Fsub.example%2Fa%3Ftoken%3Dx"));
  deliver(QUrl("quorvex-vimo://install-config?url=%20%20"));
  deliver(QUrl("quorvex-vimo://other?url=https%3A%2F%2Fx"));
  deliver(QUrl("https://install-config?url=https%3A%2F%2Fx"));
  deliver(QUrl("DIRAR://install-config?url=https%3A%2F%2Fy"));
  EXPECT_EQ(got, (std::vector<QString>{"https://sub.example/a?token=x", "https://y"}));
  links.initAppLinksListen([](const QString&) {});
  EXPECT_EQ(cancels, 1);
  links.destroy();
  EXPECT_EQ(cancels, 2);
}

TEST(AppLinks, ProfileUrlFromQrCodes) {
  EXPECT_EQ(profileUrlFromQrCodes({"word", "dirar://install-config?url=notaurl", "https://sub.example/x"}),
            "https://sub.example/x");
  EXPECT_EQ(profileUrlFromQrCodes({"  ", "quorvex://install-config?url=https%3A%2F%2Fa.example%2Fs"}),
            "https://a.example/s");
  EXPECT_EQ(profileUrlFromQrCodes({"vmess://eyJhZGQiOiJ4In0="}), "vmess://eyJhZGQiOiJ4In0=");
  EXPECT_EQ(profileUrlFromQrCodes({"plain", ""}), std::nullopt);
}

}  // namespace
}  // namespace quorvex
