// The application's connectivity reports reach the dashboard's address: the
// wired hooks refresh it, so the Intranet IP card leaves its placeholder.
#include "app/action_wiring.h"
#include "app/application.h"
#include "app/bootstrap.h"
#include "app/net/app_links.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/support/pump_until.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>

namespace quorvex {
namespace {

template <class F>
bool pumpUntil(F condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return testing_support::pumpUntil(std::move(condition), limit);
}

TEST(LocalIpWiring, AConnectivityReportStoresTheAddressFound) {
  struct Lister {
    Lister() {
      setInterfaceLister([] { return std::vector<NetworkInterfaceInfo>{{"eth0", {"192.0.2.2"}, {true}}}; });
    }
    ~Lister() { setInterfaceLister({}); }
  } lister;
  state::Container cells;
  BootstrapHooks boot;
  wireActions(cells, boot);
  ApplicationHooks hooks;
  wireApplication(hooks);
  ASSERT_TRUE(hooks.updateLocalIp) << "no connectivity report would ever refresh the address";
  EXPECT_EQ(cells.read(state::localIpProvider), std::nullopt);
  hooks.updateLocalIp();
  ASSERT_TRUE(pumpUntil([&] { return cells.read(state::localIpProvider).has_value(); }));
  EXPECT_EQ(cells.read(state::localIpProvider), std::optional<std::string>("192.0.2.2"));

  // A machine with no address: the card's empty value, not its placeholder.
  setInterfaceLister([] { return std::vector<NetworkInterfaceInfo>{}; });
  hooks.updateLocalIp();
  ASSERT_TRUE(pumpUntil([&] { return cells.read(state::localIpProvider) == std::optional<std::string>(""); }));
}

}  // namespace
}  // namespace quorvex
