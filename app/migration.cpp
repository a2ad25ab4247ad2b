#include "app/migration.h"

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"

#include <algorithm>
#include <map>

namespace quorvex {

Task<void> AppMigrationStore::restore(db::RestoreLists lists) {
  if (lists.empty()) co_return;
  auto r = database_().restore(std::move(lists));
  co_await r;
}

LegacyConversion settingsOnlyLegacyConversion() {
  return [](Json map) -> Task<MigrationData> {
    commonPrint().log("legacy data: settings converted, legacy rule and script files left as they are",
                      LogLevel::warning);
    co_return MigrationData{std::move(map), {}};
  };
}

bool isV0(const std::optional<Json>& map) {
  if (!map || !map->is_object()) return false;
  const auto it = map->find("proxiesStyle");
  return it != map->end() && !it->is_null();
}

std::optional<std::string> storedDavPassword(const std::optional<Json>& map) {
  if (!map || !map->is_object()) return std::nullopt;
  const Json* dav = nullptr;
  if (auto it = map->find("davProps"); it != map->end() && !it->is_null()) dav = &*it;
  else if (auto legacy = map->find("dav"); legacy != map->end()) dav = &*legacy;
  if (!dav || !dav->is_object()) return std::nullopt;
  const auto p = dav->find("password");
  if (p == dav->end() || !p->is_string() || p->get<std::string>().empty()) return std::nullopt;
  return p->get<std::string>();
}

Config applyUpgradeStep(int step, const Config& config) {
  Config next = config;
  ThemeProps& theme = next.themeProps;
  switch (step) {
    case 1:
      theme.primaryColor = 0xFF007AFF;
      theme.primaryColors = {0xFF007AFF, 0xFFCB30E0, 0xFFFF2D55, 0xFFFF383C,
                             0xFFFF8D28, 0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
      theme.colorStyle = ColorStyle::vivid;
      break;
    case 2:
      if (theme.liquidGlass == LiquidGlassMode::standard) theme.liquidGlass = LiquidGlassMode::ultra;
      break;
    case 3: {
      static const std::map<Int, Int> mapped{
          {0xFFAF52DE, 0xFFCB30E0}, {0xFFFF3B30, 0xFFFF383C}, {0xFFFF9500, 0xFFFF8D28}};
      auto map = [](Int c) {
        const auto it = mapped.find(c);
        return it == mapped.end() ? c : it->second;
      };
      if (theme.primaryColor) theme.primaryColor = map(*theme.primaryColor);
      IntList colors;
      for (Int c : theme.primaryColors) {
        const Int m = map(c);
        if (std::find(colors.begin(), colors.end(), m) == colors.end()) colors.push_back(m);
      }
      theme.primaryColors = std::move(colors);
      break;
    }
    case 4:
      theme.sidebarBlur = false;
      break;
    default:
      break;
  }
  return next;
}

Task<Config> Migration::run() {
  auto mapCall = store_.getConfigMap();
  const std::optional<Json> map = co_await mapCall;
  auto migrated = migrate(map);
  Config config = co_await migrated;
  auto upgraded = upgrade(std::move(config), map.has_value());
  co_return co_await upgraded;
}

Task<Config> Migration::migrate(std::optional<Json> map) {
  auto versionCall = store_.getVersion();
  std::int64_t v = co_await versionCall;
  if (v > kDataVersion)
    throw StateError("Local data version " + std::to_string(v) + " is newer than " + std::to_string(kDataVersion) +
                     ".");
  if (v == kDataVersion) {
    std::optional<Config> settings;
    if (!map) {
      settings = Config::realFromJson(Json());
    } else if (isV0(map)) {
      try {
        settings = Config::strictFromJson(*map);
      } catch (const std::exception& e) {
        commonPrint().log(std::string("stored settings in the old layout are converted again: ") + e.what(),
                          LogLevel::warning);
        v = 0;
      }
    } else {
      settings = Config::realFromJson(*map);
    }
    if (settings) {
      const auto stored = storedDavPassword(map);
      if (stored && settings->davProps && settings->davProps->password == *stored) {
        // Stored readable by an old release: the settings codec protects it.
        auto save = store_.saveConfig(*settings);
        if (!co_await save) throw StateError("Failed to obfuscate the legacy WebDAV password");
      }
      co_return *settings;
    }
  }

  MigrationData carrier{map, {}};
  bool clearLegacy = false;
  if (v == 0) {
    auto legacyCall = store_.getDirarConfigMap();
    const std::optional<Json> legacy = co_await legacyCall;
    if (isV0(map)) {
      Json copy = *map;
      if (legacy) {
        copy["patchDirarConfig"] = *legacy;
        clearLegacy = true;
      }
      auto convert = oldToNowTask_(std::move(copy));
      carrier = co_await convert;
    } else if (legacy) {
      Json copy = map && map->is_object() ? *map : Json::object();
      if (!copy.contains("patchDirarConfig")) copy["patchDirarConfig"] = *legacy;
      carrier = MigrationData{std::move(copy), {}};
      clearLegacy = true;
    }
  }
  Config settings = Config::realFromJson(carrier.configMap.value_or(Json()));
  auto restore = store_.restore(std::move(carrier.lists));
  co_await restore;
  auto save = store_.saveConfig(settings);
  if (co_await save) {
    if (clearLegacy) {
      auto clear = store_.clearDirarConfig();
      co_await clear;
    }
    auto setVersion = store_.setVersion();
    co_await setVersion;
  } else {
    auto availableCall = store_.isAvailable();
    if (co_await availableCall) throw StateError("Failed to save migrated preferences");
  }
  co_return settings;
}

Task<Config> Migration::upgrade(Config config, bool hadStoredSettings) {
  auto versionCall = store_.getUpgradeVersion();
  const std::int64_t u = co_await versionCall;
  if (u >= kUpgradeVersion) co_return config;
  Config next = config;
  if (hadStoredSettings)
    for (std::int64_t step = std::max<std::int64_t>(u, 0) + 1; step <= kUpgradeVersion; ++step)
      next = applyUpgradeStep(static_cast<int>(step), next);
  if (!(next == config)) {
    auto save = store_.saveConfig(next);
    if (!co_await save) co_return config;
  }
  auto setVersion = store_.setUpgradeVersion();
  co_await setVersion;
  co_return next;
}

}  // namespace quorvex
