/*
 * Narrows lists of logs and connections in two ways, by filter chips and by a text query, and maps
 * record tones to colours. The controller holds the chips and applies them to a shared list,
 * handing back that very list while no chip is set.
 */
#include "app/models/record_filters.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Builds an app log and then overrides its level, the facet these tests filter on.
Log log(LogLevel level, const std::string& payload) {
  Log l = Log::app(payload);
  l.logLevel = level;
  return l;
}

TEST(RecordFilters, FacetsCombine) {
  const std::vector<Log> logs = {log(LogLevel::error, "a"), log(LogLevel::warning, "b"), log(LogLevel::info, "c")};
  using K = RecordFacetKind;
  // Two chips of the same kind widen the choice: a log passes if it matches either one.
  EXPECT_EQ(whereFilters(logs, logFacets(), {{K::level, "error"}, {K::level, "warning"}}).size(), 2u);
  // Logs have no network facet, so this chip is ignored instead of hiding all three.
  EXPECT_EQ(whereFilters(logs, logFacets(), {{K::network, "tcp"}}).size(), 3u);
  EXPECT_EQ(whereFilters(logs, logFacets(), {{K::level, "info"}, {K::level, "info"}}).size(), 1u);

  EXPECT_EQ((RecordFilter{K::level, "error"}).debugText(), "RecordFilter(level: error)");
}

TEST(RecordFilters, TextSearch) {
  LogsState logs;
  logs.logs = {log(LogLevel::error, "Example DNS failure"), log(LogLevel::info, "dns only"), log(LogLevel::debug, "")};
  // A query of spaces alone is no search.
  logs.query = "   ";
  EXPECT_FALSE(logs.isSearching());
  EXPECT_EQ(logs.list().size(), 3u);
  // The query is split into words at any run of spaces, case is ignored, and each word must occur.
  // "dns only" fails because it lacks "example".
  logs.query = "EXAMPLE  dns";
  EXPECT_TRUE(logs.isSearching());
  ASSERT_EQ(logs.list().size(), 1u);
  logs.query = "debug";
  EXPECT_EQ(logs.list().size(), 1u);  // found by its level name

  TrackerInfosState conns;
  TrackerInfo t;
  t.metadata.host = "Video.Example.com";
  t.chains = {"HK-01"};
  conns.trackerInfos = {t, TrackerInfo{}};
  // The words may match in different fields and in any order: hk in the chain, video in the host.
  conns.query = "hk video";
  EXPECT_EQ(conns.list().size(), 1u);
}

TEST(RecordFilters, ControllerKeepsTheListWithoutChips) {
  using K = RecordFacetKind;
  RecordFilterController<Log> controller(logFacets());
  const auto all = std::make_shared<const std::vector<Log>>(
      std::vector<Log>{log(LogLevel::error, "a"), log(LogLevel::info, "b")});
  // Pointers are compared, so an equal copy would fail.
  EXPECT_EQ(controller.apply(all), all);  // the same list, not a copy

  controller.toggle({K::level, "error"});
  // Adding a chip that is already set changes nothing, whereas toggling it again below removes it.
  controller.add({K::level, "error"});
  EXPECT_EQ(controller.filters().size(), 1u);
  const auto filtered = controller.apply(all);
  EXPECT_NE(filtered, all);
  ASSERT_EQ(filtered->size(), 1u);
  EXPECT_EQ((*filtered)[0].payload, "a");

  controller.toggle({K::level, "error"});
  EXPECT_FALSE(controller.hasFilters());
  EXPECT_EQ(controller.apply(all), all);
}

TEST(RecordFilters, ToneColours) {
  // Every role gets its own number, so a mixed-up role shows in the result.
  RecordToneRoles roles;
  roles.onSurfaceVariant = 1;
  roles.raisedSurface = 2;
  roles.warning = 3;
  roles.warningContainer = 4;
  roles.onWarningContainer = 5;
  roles.error = 6;
  roles.errorContainer = 7;
  roles.onErrorContainer = 8;
  struct Row {
    RecordTone tone;
    std::optional<std::uint32_t> accent;
    std::uint32_t label, container;
  };
  // A neutral record has no accent. The label uses the "on" colour of its container, for a warning
  // 5 on 4.
  for (const Row& r : {Row{RecordTone::neutral, std::nullopt, 1, 2}, Row{RecordTone::warning, 3u, 5, 4},
                       Row{RecordTone::error, 6u, 8, 7}}) {
    EXPECT_EQ(accentColor(r.tone, roles), r.accent) << enumName(r.tone);
    EXPECT_EQ(labelColor(r.tone, roles), r.label) << enumName(r.tone);
    EXPECT_EQ(labelContainerColor(r.tone, roles), r.container) << enumName(r.tone);
  }
}

}  // namespace
}  // namespace quorvex
