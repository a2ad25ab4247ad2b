/*
 * Keeps the counts of the applied config for a dashboard card and calls `changed_` when a load
 * ends or a different cached value turns up. The cached counts are asked first; failing that, a
 * worker counts the config file, and the result goes into a process-wide cache under the config's
 * MD5. A change of the groups asks again. `generation_` orders overlapping loads: whoever raises
 * it makes the earlier ones drop their result.
 */
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/profiles_card_parts.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/common/decode_salvaging.h"
#include "app/common/number_format.h"
#include "app/features/dashboard/profile_figures.h"
#include "app/l10n/app_localizations.h"
#include "app/models/group_results.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/setup_values.h"
#include "app/ui_toolkit/app_shape.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/glyphs/glyph.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/custom_profile_entry.h"
#include "app/views/dashboard/dashboard_flex.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/external_providers_sliver.h"
#include "app/views/focus_return.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/views/scoped_sheet.h"
#include "app/views/scroll_column.h"
#include "app/views/subscription_views.h"

#include <QDateTime>
#include <QFontMetricsF>
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>
#include <filesystem>

namespace quorvex::pages {

namespace {

// The process-wide counts read from the file, per applied MD5.
std::optional<dashboard::CountsCache>& countsCache() {
  static std::optional<dashboard::CountsCache> c;
  return c;
}
std::optional<std::string>& configPathOverride() {
  static std::optional<std::string> p;
  return p;
}

}  // namespace

// ---- counts -------------------------------------------------------------------------------

ConfigCountsWatch::ConfigCountsWatch(views::AppServices services, std::function<void()> changed)
    : services_(services), bindings_(services.cells), changed_(std::move(changed)) {
  // `counts_` is set before the watch starts, so that a callback with the same cached counts finds
  // nothing changed and does not call `changed_`.
  const auto ctx = services_.cells.read(state::actionContextProvider);
  counts_ = dashboard::cachedCounts(ctx->appliedConfigCounts, ctx->appliedConfigMd5, countsCache());
  bindings_.watch(state::groupsProvider, [this](const auto&) { onGroups(); });
  if (!counts_) reload();
}

ConfigCountsWatch::~ConfigCountsWatch() = default;

void ConfigCountsWatch::setConfigPathForTesting(std::optional<std::string> path) {
  configPathOverride() = std::move(path);
}
void ConfigCountsWatch::resetCacheForTesting() { countsCache().reset(); }

void ConfigCountsWatch::onGroups() {
  const auto ctx = services_.cells.read(state::actionContextProvider);
  const std::optional<ConfigCounts> k = dashboard::cachedCounts(ctx->appliedConfigCounts, ctx->appliedConfigMd5, countsCache());
  if (!k) {
    reload();
  } else if (k != counts_) {
    // Raising the generation makes a load still under way drop its result, which could otherwise
    // replace these counts with older ones. If load 4 is reading the file when this raises the
    // number to 5, load 4 ends at its check, as 4 != 5.
    ++generation_;
    counts_ = k;
    failed_ = false;
    if (changed_) changed_();
  }
}

void ConfigCountsWatch::reload() {
  const std::uint64_t generation = ++generation_;
  detach(load(generation));
}

Task<void> ConfigCountsWatch::load(std::uint64_t generation) {
  std::optional<ConfigCounts> result;
  bool error = false;
  try {
    const auto ctx = services_.cells.read(state::actionContextProvider);
    const std::optional<ConfigCounts> cached =
        dashboard::cachedCounts(ctx->appliedConfigCounts, ctx->appliedConfigMd5, countsCache());
    if (cached) {
      result = cached;
    } else {
      // Read before the first wait: the counts are filed under the MD5 that was applied when this
      // load began, not under one applied while the file was being read.
      const std::optional<std::string> md5 = ctx->appliedConfigMd5;
      std::string path;
      if (configPathOverride()) {
        path = *configPathOverride();
      } else {
        Task<std::string> locating = appPath().configFilePath();
        path = co_await locating;
      }
      // No file yet is no failure: nothing has been applied (a start before
      // the first set-up); the counts come with the set-up.
      Task<std::optional<ConfigCounts>> counting = runInWorker([path]() -> std::optional<ConfigCounts> {
        // The worker uses nothing but its own copy of the path. With an error_code, a failing look
        // at the file gives "not there" instead of an exception.
        std::error_code missing;
        if (!std::filesystem::exists(path, missing)) return std::nullopt;
        return dashboard::countConfigFile(path);
      });
      result = co_await counting;
      // The cache is filled before the generation check below, so even a dropped load can spare a
      // later one the reading, as long as the MD5 is the same.
      if (md5 && result) countsCache() = dashboard::CountsCache{*result, *md5};
    }
  } catch (...) {
    commonPrint().log("read applied config error: " + salvaging::errorText(std::current_exception()));
    error = true;
    result.reset();
  }
  // A newer load or cached value came meanwhile: this one is dropped.
  if (generation != generation_) co_return;
  // A load without a result leaves the earlier `counts_` standing; `changed_` is called in either
  // case.
  if (result) counts_ = result;
  failed_ = error || !result;
  if (changed_) changed_();
}
}  // namespace quorvex::pages
