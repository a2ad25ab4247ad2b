/*
 * Checks that HTTP traffic follows the application's state: the cells for run time, port,
 * credentials and Wi-Fi name decide between a direct connection and the core's proxy. The first
 * test reads that state straight from a container and touches nothing global. The second installs
 * the network services, which set a state reader, a translator of core failures and extra TLS
 * roots for the whole process, and so it has to put these back when it ends.
 */
#include "app/core/core_method.h"
#include "app/net/net_startup.h"
#include "app/network_wiring.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/net/net_test_support.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using nettest::run;

// The reader holds the container by reference and is run for each lookup, so a result reflects the
// cells as they are at that call.
std::string proxyFor(state::Container& c, const char* url) {
  HttpStateReader read = [&c] { return readHttpState(c); };
  return QuorvexHttpOverrides::findProxyForReader(read, QUrl(url));
}

TEST(NetworkWiring, DecisionsFollowTheCells) {
  state::Container c;
  EXPECT_EQ(proxyFor(c, "http://example.com/"), "DIRECT");  // core not running
  // Having a run time is what marks the core as running; a new container has none, hence DIRECT
  // above.
  c.notifier(state::runTimeProvider).setValue(std::optional<Int>(5));
  c.notifier(state::patchDirarConfigProvider).update([](const PatchDirarConfig& p) {
    auto q = p;
    q.mixedPort = 7001;
    return q;
  });
  c.notifier(state::networkSettingProvider).update([](const NetworkProps& p) {
    auto q = p;
    q.authentication.enable = true;
    q.authentication.username = "u";
    q.authentication.password = "p";
    return q;
  });
  EXPECT_EQ(proxyFor(c, "http://example.com/"), "PROXY u:p@localhost:7001");
  // A loopback target goes direct even while the core runs.
  EXPECT_EQ(proxyFor(c, "http://127.0.0.1:9/"), "DIRECT");

  // Suspended only on an exactly matching excluded Wi-Fi name.
  c.notifier(state::excludeSSIDsProvider).setValue({"cafe"});
  EXPECT_FALSE(readHttpState(c).suspended);  // no Wi-Fi name known
  // "Cafe" against the excluded "cafe" does not count: the comparison minds the case.
  c.notifier(state::currentSSIDProvider).setValue(std::optional<std::string>("Cafe"));
  EXPECT_FALSE(readHttpState(c).suspended);
  c.notifier(state::currentSSIDProvider).setValue(std::optional<std::string>("cafe"));
  // The run time is still set, so it is the suspension that turns the proxy off here.
  EXPECT_EQ(proxyFor(c, "http://example.com/"), "DIRECT");

  EXPECT_TRUE(readHttpState(c).checkCertificate);
  c.notifier(state::appSettingProvider).update([](const AppSettingProps& p) {
    auto q = p;
    q.checkCertificate = false;
    return q;
  });
  EXPECT_FALSE(readHttpState(c).checkCertificate);
}

TEST(NetworkWiring, InstallWiresTheReaderAndTheCoreFailures) {
  // The default TLS configuration is the process's: the roots added here go
  // with the rest, or a later run counts them twice.
  struct Reset {
    // Saved when reset is declared, before anything is installed. The destructor also runs when a
    // failed ASSERT leaves the test early.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    ~Reset() {
      setHttpStateReader({});
      setCoreFailureExtractor({});
      QSslConfiguration::setDefaultConfiguration(tls);
    }
  } reset;
  const auto before = QSslConfiguration::defaultConfiguration().caCertificates().size();
  state::Container c;
  c.notifier(state::runTimeProvider).setValue(std::optional<Int>(1));
  auto core = std::make_exception_ptr(
      CoreMethodException("request_error", "dial failed", Json{{"reason", "timeout"}}));
  // Not recognised before the installation, which shows that the result further down comes from
  // the installed extractor.
  EXPECT_FALSE(networkFailureOf(core));

  // The build puts the core's CA bundle beside the programs (when the build
  // machine has one): its roots join the default ones.
  const auto shipped = QSslCertificate::fromPath(QString::fromStdString(assetFilePath(kCoreRootsAsset)));
  auto installing = installNetworkServices(c);
  run(installing);
  // Also holds when no bundle was shipped: the list is then empty and the count must stay the
  // same.
  EXPECT_EQ(QSslConfiguration::defaultConfiguration().caCertificates().size(), before + shipped.size());
  ASSERT_TRUE(httpStateReader());
  EXPECT_TRUE(httpStateReader()().coreRunning);
  const auto failure = networkFailureOf(core);
  ASSERT_TRUE(failure);
  // The kind comes from the "reason" in the exception's details, not from its message "dial
  // failed".
  EXPECT_EQ(failure->kind, NetworkFailureKind::timeout);
  EXPECT_FALSE(networkFailureOf(std::make_exception_ptr(CoreMethodException("other", "x"))));
  EXPECT_FALSE(coreRequestFailureOf(std::make_exception_ptr(std::runtime_error("plain"))));
}

}  // namespace
}  // namespace quorvex
