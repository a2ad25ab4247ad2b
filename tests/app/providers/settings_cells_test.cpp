/*
 * Checks how the stored settings are split into cells and joined again. buildConfigOverrides turns
 * a Config into one seed per part, configProvider puts the parts together, and writeConfig pushes
 * a whole Config into cells that are already running. The tests compare the joined result by value
 * with what went in. Listeners of the joined value are told when the virtual scheduler runs, so
 * changes made before that arrive together.
 */
#include "app/common/scheduler.h"
#include "app/providers/state/settings_cells.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

struct SettingsCells : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
};

// Fills several parts with recognizable values, so a part lost on the way shows up when the joined
// config is compared.
Config storedConfig() {
  Config c;
  c.currentProfileId = 7;
  c.appSettingProps.autoLaunch = true;
  c.windowProps.width = 900;
  c.windowProps.height = 600;
  c.networkProps.systemProxy = false;
  c.excludeSSIDs = {"home", "office"};
  c.patchDirarConfig.mixedPort = 7891;
  DAVProps dav;
  dav.uri = "https://dav.example";
  dav.user = "me";
  c.davProps = dav;
  return c;
}

}  // namespace

TEST_F(SettingsCells, SeedingGivesBackTheLoadedConfig) {
  const Config loaded = storedConfig();
  const auto overrides = buildConfigOverrides(loaded);
  ASSERT_EQ(overrides.size(), 11u);
  const std::vector<const ProviderBase*> order = {
      &appSettingProvider,      &windowSettingProvider, &vpnSettingProvider,          &networkSettingProvider,
      &themeSettingProvider,    &currentProfileIdProvider, &davSettingProvider,       &hotKeyActionsProvider,
      &proxiesStyleSettingProvider, &patchDirarConfigProvider, &excludeSSIDsProvider};
  // Compares addresses, so a seed has to name the very provider object listed here and not merely
  // a cell of the same type.
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(overrides[i].provider, order[i]) << i;

  Container c(overrides);
  EXPECT_EQ(c.read(currentProfileIdProvider), std::optional<Int>(7));
  EXPECT_EQ(c.read(excludeSSIDsProvider), (TextList{"home", "office"}));
  EXPECT_EQ(c.read(configProvider), loaded);

  // Absent parts stay absent.
  Config empty;
  Container e(buildConfigOverrides(empty));
  EXPECT_FALSE(e.read(currentProfileIdProvider).has_value());
  EXPECT_FALSE(e.read(davSettingProvider).has_value());
  EXPECT_EQ(e.read(configProvider), empty);
}

TEST_F(SettingsCells, UnseededCellsStartFromTheRecordDefaults) {
  Container c;
  EXPECT_EQ(c.read(windowSettingProvider).width, 0.0);
  EXPECT_FALSE(c.read(windowSettingProvider).top.has_value());
  EXPECT_FALSE(c.read(themeSettingProvider).primaryColor.has_value());
  EXPECT_TRUE(c.read(hotKeyActionsProvider).empty());
  EXPECT_TRUE(c.read(excludeSSIDsProvider).empty());
  EXPECT_EQ(c.read(patchDirarConfigProvider), PatchDirarConfig{});
}

TEST_F(SettingsCells, JoinedConfigFollowsOnlyRealChanges) {
  Container c(buildConfigOverrides(storedConfig()));
  std::vector<Config> seen;
  auto sub = c.listen(configProvider, [&](const Config*, const Config& next) { seen.push_back(next); });

  // The value it already has changes nothing.
  c.notifier(appSettingProvider).update([](const AppSettingProps& p) {
    return p.copyWith([](AppSettingProps& q) { q.autoLaunch = true; });
  });
  vs.runUntilIdle();
  EXPECT_TRUE(seen.empty());

  c.notifier(appSettingProvider).update([](const AppSettingProps& p) {
    return p.copyWith([](AppSettingProps& q) { q.autoLaunch = false; });
  });
  // No run in between: both writes must be pending when the scheduler next runs, or the listener
  // would hear two configs.
  c.notifier(excludeSSIDsProvider).setValue({"cafe"});
  vs.runUntilIdle();
  ASSERT_EQ(seen.size(), 1u);  // one recomputation for both changes
  EXPECT_FALSE(seen.back().appSettingProps.autoLaunch);
  EXPECT_EQ(seen.back().excludeSSIDs, TextList{"cafe"});
  EXPECT_EQ(c.read(configProvider), seen.back());
}

TEST_F(SettingsCells, ChangeWhileNothingWatchesIsKept) {
  Container c(buildConfigOverrides(storedConfig()));
  c.notifier(currentProfileIdProvider).setValue(std::optional<Int>(42));
  c.notifier(networkSettingProvider).update([](const NetworkProps& p) {
    return p.copyWith([](NetworkProps& q) { q.systemProxy = true; });
  });
  // Nothing watches: a disposable cell would be built again from the seed.
  vs.runUntilIdle();
  EXPECT_EQ(c.read(currentProfileIdProvider), std::optional<Int>(42));
  EXPECT_TRUE(c.read(networkSettingProvider).systemProxy);
  vs.runUntilIdle();
  // The joined cell must pick up 42 and not the seeded 7, though nothing was watching it when the
  // part changed.
  EXPECT_EQ(c.read(configProvider).currentProfileId, std::optional<Int>(42));
  EXPECT_TRUE(c.exists(currentProfileIdProvider));
  EXPECT_TRUE(c.exists(configProvider));
}

TEST_F(SettingsCells, WriteConfigRestoresEveryPartAndFixesTheControllerSecret) {
  Container c(buildConfigOverrides(Config{}));
  std::vector<Config> seen;
  auto sub = c.listen(configProvider, [&](const Config*, const Config& next) { seen.push_back(next); });

  Config restored = storedConfig();
  restored.patchDirarConfig.externalController = ExternalControllerStatus::open;
  // An open controller with an empty secret is the case in which writeConfig makes up a secret, 16
  // characters long.
  restored.patchDirarConfig.secret.clear();
  writeConfig(c, restored);
  vs.runUntilIdle();
  const std::string secret = c.read(patchDirarConfigProvider).secret;
  EXPECT_EQ(secret.size(), 16u);
  // The generated secret is not known in advance, so it is copied from the cell; all other parts
  // must match what was passed in.
  Config expected = restored;
  expected.patchDirarConfig.secret = secret;
  EXPECT_EQ(c.read(configProvider), expected);
  // writeConfig changes many cells, yet the listener hears one finished config instead of
  // half-restored ones.
  EXPECT_EQ(seen.size(), 1u);

  Config closed = storedConfig();
  closed.patchDirarConfig.externalController = ExternalControllerStatus::close;
  closed.patchDirarConfig.secret = "left-over";
  // The opposite case: a closed controller drops the secret it was given. The part is read
  // directly, so no scheduler run is needed first.
  writeConfig(c, closed);
  EXPECT_TRUE(c.read(patchDirarConfigProvider).secret.empty());
}
