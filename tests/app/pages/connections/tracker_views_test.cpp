// The connection feeds: the speed ranker over chosen clocks, the column
// sets by width, the duration texts, grouping, the context menu, the
// detail's rows and tabs, and the live feed against a fake core.
#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/features/records/tracker_info_model.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/records/requests_view.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "tests/support/recording_dialogs.h"

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

using std::chrono::milliseconds;

TrackerInfoPtr conn(std::string id, Int up, Int down, Int startSeconds = 100, TextList chains = {}) {
  TrackerInfo t;
  t.id = std::move(id);
  t.upload = up;
  t.download = down;
  t.start = DateTime{startSeconds * 1000000, true};
  t.chains = std::move(chains);
  t.metadata.network = "tcp";
  return std::make_shared<const TrackerInfo>(std::move(t));
}

std::vector<std::string> ids(const std::vector<TrackerInfoPtr>& list) {
  std::vector<std::string> out;
  for (const auto& t : list) out.push_back(t->id);
  return out;
}

TEST(TrackerSpeedRanker, SamplesGrowDecayAndNeverGoNegative) {
  TrackerSpeedRanker r;
  // First sighting: 0 B/s, band 0.
  auto a = r.rank({conn("a", 0, 0)}, milliseconds(0));
  EXPECT_EQ(a[0]->uploadSpeed, 0);
  EXPECT_EQ(a[0]->downloadSpeed, 0);
  EXPECT_EQ(TrackerSpeedRanker::band(r.samples().at("a").score), 0);
  // Less than half a second later: the sample stays as it was.
  a = r.rank({conn("a", 0, 5000)}, milliseconds(400));
  EXPECT_EQ(a[0]->downloadSpeed, 0);
  EXPECT_EQ(r.samples().at("a").sampledAt, milliseconds(0));
  // Growth: 4000 bytes in 2 s up, 8000 down.
  a = r.rank({conn("a", 4000, 8000)}, milliseconds(2000));
  EXPECT_EQ(a[0]->uploadSpeed, 2000);
  EXPECT_EQ(a[0]->downloadSpeed, 4000);
  EXPECT_DOUBLE_EQ(r.samples().at("a").score, 3000);
  EXPECT_EQ(TrackerSpeedRanker::band(3000), 12);
  // Falling counters give 0, not a negative rate.
  a = r.rank({conn("a", 100, 8000)}, milliseconds(3000));
  EXPECT_EQ(a[0]->uploadSpeed, 0);
  EXPECT_EQ(a[0]->downloadSpeed, 0);
  // Idle: the score halves each step and drops to exactly 0 below 1.
  Duration t = milliseconds(3000);
  for (int i = 0; i < 20; ++i) r.rank({conn("a", 100, 8000)}, t += milliseconds(1000));
  EXPECT_EQ(r.samples().at("a").score, 0);
  EXPECT_EQ(TrackerSpeedRanker::band(r.samples().at("a").score), 0);
  // Gone connections lose their samples.
  r.rank({}, t + milliseconds(1000));
  EXPECT_TRUE(r.samples().empty());
}

TEST(TrackerSpeedRanker, BandsKeepOrderAndIdleOnesSortByTrafficAgeAndId) {
  struct Band {
    double score;
    int band;
  };
  for (const Band& b : {Band{0, 0}, Band{0.99, 0}, Band{1, 1}, Band{1.99, 1}, Band{2, 2}, Band{4, 3}, Band{1024, 11}})
    EXPECT_EQ(TrackerSpeedRanker::band(b.score), b.band) << b.score;

  TrackerSpeedRanker r;
  r.rank({conn("x", 0, 0), conn("y", 0, 0)}, milliseconds(0));
  // Both busy in one band (score 600 and 700: band 10); y faster.
  auto list = r.rank({conn("x", 0, 1200), conn("y", 0, 1400)}, milliseconds(1000));
  // One band: the last order (x before y, by id while both were idle) holds.
  ASSERT_EQ(ids(list), (std::vector<std::string>{"x", "y"}));
  // Speeds swap within the band: the previous order holds.
  const auto before = ids(r.rank({conn("x", 0, 1200 + 1300), conn("y", 0, 1400 + 1200)}, milliseconds(2000)));
  const auto after = ids(r.rank({conn("x", 0, 2500 + 1200), conn("y", 0, 2600 + 1300)}, milliseconds(3000)));
  EXPECT_EQ(before, after);

  // Idle ones: more traffic first, then the newer start, then the id.
  TrackerSpeedRanker idle;
  const auto order = ids(idle.rank({conn("c", 0, 10, 50), conn("b", 0, 10, 50), conn("a", 0, 10, 40),
                                    conn("d", 0, 99, 10)},
                                   milliseconds(0)));
  EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "c", "a"}));
}

TEST(TrackerSpeedRanker, UnchangedConnectionsKeepTheirObjects) {
  TrackerSpeedRanker r;
  const auto first = r.rank({conn("a", 0, 0), conn("b", 5, 5)}, milliseconds(0));
  const auto again = r.rank({conn("a", 0, 0), conn("b", 5, 5)}, milliseconds(1000));
  ASSERT_EQ(again.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(again[i].get(), first[i].get());
  const auto moved = r.rank({conn("a", 0, 0), conn("b", 5, 900)}, milliseconds(2000));
  ASSERT_EQ(ids(moved), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(moved[1].get(), first[1].get());  // a unchanged
  EXPECT_NE(moved[0].get(), first[0].get());  // b changed
}

TEST(TrackerDuration, TextsAcrossUnitChanges) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {59'000, "59 s"}, {60'000, "1.0 min"}, {599'000, "10.0 min"}, {600'000, "10 min"},
      {3'599'000, "60 min"}, {3'600'000, "1.0 h"}, {-5'000, "0 s"}, {999, "0 s"},
  };
  for (const auto& [ms, text] : cases) EXPECT_EQ(trackerDurationText(ms), text) << ms;
}

TEST(TrackerFilters, ExitGroupingPutsChainlessConnectionsInTheEmptyGroupAndNetworkLabelsUpperCase) {
  auto filters = trackerInfoFilterController(RecordGrouping::exit, nullptr);
  const std::vector<TrackerInfoPtr> list{conn("a", 0, 0, 1, {"Tokyo", "Auto"}), conn("b", 0, 0, 1, {}),
                                         conn("c", 0, 0, 1, {"Tokyo"})};
  const auto groups = filters->groupsOf(list);
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].key, "Tokyo");
  EXPECT_EQ((*groups)[0].records.size(), 2u);
  EXPECT_EQ((*groups)[1].key, "");
  filters->offer(list);
  EXPECT_EQ(filters->labelOf({RecordFacetKind::network, "tcp"}), QStringLiteral("TCP"));
  // App and proxy values are not offered, only added from rows.
  for (const auto& [kind, values] : filters->options().value())
    EXPECT_TRUE(kind != RecordFacetKind::app && kind != RecordFacetKind::proxy);
  EXPECT_EQ(endpointText("", "443"), "");
  EXPECT_EQ(endpointText("1.2.3.4", ""), "1.2.3.4");
  EXPECT_EQ(endpointText("1.2.3.4", "443"), "1.2.3.4:443");
}

struct Host {
  Host() : cells({{&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}}) {
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    view = new ui::ViewScope(&window, ui::ViewData{QSizeF(1300, 800), false, QSizeF()});
  }
  class Core : public CoreHandlerInterface {
   public:
    Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
      methods.push_back(method);
      if (method == CoreMethod::connectionList && unavailable)
        return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("core_unavailable", "no core")));
      if (method == CoreMethod::connectionList) return Task<CoreResult>::fromValue(CoreResult{reply, {}});
      return Task<CoreResult>::fromValue(CoreResult{});
    }
    Json reply;
    bool unavailable = false;
    std::vector<CoreMethod> methods;
  };
  ui::ScopedVirtualClock clock;
  ui::ViewScope* view = nullptr;
  Core core;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  QWidget window;
};

std::vector<QString> columnIds(bool live, double width) {
  Host h;
  std::vector<QString> out;
  for (const auto& c : trackerInfoColumns(&h.window, live, width)) out.push_back(c.id());
  return out;
}

TEST(TrackerColumns, SetsOnBothSidesOf1000And1200) {
  using V = std::vector<QString>;
  auto v = [](std::initializer_list<const char*> l) {
    V out;
    for (auto* s : l) out.push_back(QString::fromLatin1(s));
    return out;
  };
  EXPECT_EQ(columnIds(true, 999), v({"process", "target", "exit", "downloadSpeed", "uploadSpeed", "traffic"}));
  EXPECT_EQ(columnIds(true, 1000),
            v({"process", "target", "rule", "exit", "downloadSpeed", "uploadSpeed", "download", "upload"}));
  EXPECT_EQ(columnIds(true, 1199), columnIds(true, 1000));
  EXPECT_EQ(columnIds(true, 1200), v({"process", "target", "protocol", "rule", "exit", "downloadSpeed", "uploadSpeed",
                                      "download", "upload", "duration"}));
  EXPECT_EQ(columnIds(false, 999), v({"time", "process", "target", "rule", "exit", "traffic"}));
  EXPECT_EQ(columnIds(false, 1000), v({"time", "process", "target", "protocol", "rule", "exit", "download", "upload"}));
  EXPECT_EQ(columnIds(false, 1200), columnIds(false, 1000));
}

// No fixed column is narrower than its title in the longest language's
// words (Russian "Длительность" was cut).
TEST(TrackerColumns, FixedColumnsHoldTheirTitlesInRussian) {
  AppLocalizations::load({QStringLiteral("ru"), {}, {}});
  for (const bool live : {true, false}) {
    Host h;
    for (const auto& c : trackerInfoColumns(&h.window, live, 1280)) {
      if (!c.column.width) continue;
      EXPECT_GE(*c.column.width, views::recordHeaderWidth(&h.window, c.column.title))
          << c.id().toStdString() << " " << c.column.title.toStdString() << (live ? " live" : " recent");
    }
  }
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
}

TEST(TrackerMenu, CopyEntriesFollowTheDestinationAndCloseOnlyInTheLiveFeed) {
  Host h;
  const AppLocalizations& t = currentAppLocalizations();
  TrackerInfo noAddress = *conn("a", 0, 0);
  noAddress.metadata.host = "example.com";
  auto items = trackerInfoMenuItems(&h.window, noAddress, nullptr, t);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, QStringLiteral("Copy host"));
  TrackerInfo withIp = noAddress;
  withIp.metadata.destinationIP = "1.2.3.4";
  items = trackerInfoMenuItems(&h.window, withIp, [](const TrackerInfo&) {}, t);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].label, QStringLiteral("Copy destination"));
  EXPECT_EQ(items[2].label, QStringLiteral("Close connection"));
  EXPECT_TRUE(items[2].section.has_value());
}

TEST(TrackerDetail, RowsLeaveOutEmptyValuesAndTabsFollowCapture) {
  const AppLocalizations& t = currentAppLocalizations();
  TrackerInfo info = *conn("a", 1536, 0);
  info.metadata.destinationIP = "1.2.3.4";
  info.metadata.dnsMode = DnsMode::fakeIp;
  info.metadata.mitm = true;
  const auto sections = trackerDetailSections(info, t);
  ASSERT_EQ(sections.size(), 3u);
  auto has = [&](std::size_t s, const QString& label) {
    for (const auto& [l, v] : sections[s].rows)
      if (l == label) return v;
    return QStringLiteral("<none>");
  };
  EXPECT_EQ(has(1, t.host()), QStringLiteral("<none>"));
  EXPECT_EQ(has(1, t.destination()), QStringLiteral("1.2.3.4"));
  EXPECT_EQ(has(1, t.destinationGeoIP()), QStringLiteral("<none>"));
  EXPECT_EQ(has(2, t.dnsMode()), QStringLiteral("fakeIp"));
  EXPECT_EQ(has(0, t.upload()), QStringLiteral("1.5KB"));

  Mitm mitm;
  mitm.enable = true;
  EXPECT_FALSE(trackerShowsHttpRequests(info, mitm));
  mitm.capture = true;
  EXPECT_TRUE(trackerShowsHttpRequests(info, mitm));

  Host h;
  auto* tabs = new DetailTabs({{"A", [] { return new QWidget(); }}, {"B", [] { return new QWidget(); }}}, &h.window);
  EXPECT_NE(tabs->control(), nullptr);
  tabs->select(1);
  EXPECT_EQ(tabs->index(), 1);
  tabs->setTabs({{"A", [] { return new QWidget(); }}});
  EXPECT_EQ(tabs->index(), 0);
  EXPECT_EQ(tabs->control(), nullptr);  // one tab shows bare

  // The sheet's body measures at the height of its rows (a sheet that fits
  // its page would otherwise show nothing), and a second tab adds its control.
  QWidget* body = trackerInfoDetailView(info, nullptr);
  body->setParent(&h.window);
  const ui::BoxConstraints at{400, 400, 0, ui::BoxConstraints::kInfinity};
  const double bare = ui::measureWidget(body, at).height();
  EXPECT_GT(bare, 10 * 40.0);
  auto* twoTabs = new DetailTabs({{"A", [] { return new QWidget(); }}, {"B", [] { return new QWidget(); }}}, &h.window);
  auto* oneTab = new DetailTabs({{"A", [] { return new QWidget(); }}}, &h.window);
  EXPECT_GT(ui::measureWidget(twoTabs, at).height(), ui::measureWidget(oneTab, at).height());
}

TEST(RequestsPage, ABadConnectionKeepsTheRowsAndPollingGoesOn) {
  Host h;
  std::vector<LogLine> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l); });
  auto* page = new RequestsView(views::AppServices{h.cells, &h.dialogs}, nullptr, RequestFeed::live, &h.window);
  page->resize(1300, 800);
  h.window.resize(1300, 800);
  h.window.show();
  // Disconnected: the empty list, without a core call or an error.
  page->showConnections(std::vector<TrackerInfo>{});
  h.clock->pumpFor(milliseconds(600));
  EXPECT_TRUE(page->contentShown());
  EXPECT_TRUE(page->live().records()->empty());

  page->showConnections(std::vector<TrackerInfo>{*conn("a", 1, 2)});
  h.clock->pumpFor(milliseconds(600));
  ASSERT_EQ(page->live().records()->size(), 1u);
  // A failed read keeps what is shown.
  page->showConnections(std::nullopt);
  h.clock->pumpFor(milliseconds(600));
  EXPECT_EQ(page->live().records()->size(), 1u);

  // A reply holding a connection that fails to decode is logged.
  h.core.reply = Json::parse(R"({"connections":[{"id":"x"}]})");
  auto reading = readConnections(&h.core, CoreStatus::connected);
  h.clock->pumpFor(milliseconds(10));
  ASSERT_TRUE(reading.isDone());
  EXPECT_FALSE(reading.result().has_value());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().payload.find("updateConnections error: "), std::string::npos);
  // Not connected: no call at all.
  h.core.methods.clear();
  auto none = readConnections(&h.core, CoreStatus::disconnected);
  h.clock->pumpFor(milliseconds(10));
  EXPECT_TRUE(h.core.methods.empty());
  // A core that went away: logged at debug level, not as a warning.
  h.core.unavailable = true;
  const std::size_t before = lines.size();
  auto gone = readConnections(&h.core, CoreStatus::connected);
  h.clock->pumpFor(milliseconds(10));
  ASSERT_TRUE(gone.isDone());
  EXPECT_FALSE(gone.result().has_value());
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back().level, LogLevel::debug);
  EXPECT_NE(lines.back().payload.find("updateConnections error: "), std::string::npos);
  commonPrint().setBufferSink(nullptr);
}

// A picture of a page that is not shown yet (as a route transition takes)
// makes Qt hand over the resize made meanwhile with the widget's updates
// held off, and turn them on again for that widget alone. A table body
// built in that resize must paint once it is over.
TEST(RequestsPage, ATableBodyBuiltWhileQtHoldsUpdatesPaints) {
  Host h;
  h.window.resize(1300, 800);
  h.window.show();
  std::vector<QPointer<QWidget>> built;
  auto* frame = new views::RecordTableFrame<TrackerInfoPtr>(
      "connections", nullptr, false, [&h](double width) { return trackerInfoColumns(&h.window, true, width); },
      [&built](const views::RecordTable<TrackerInfoPtr>*, const std::shared_ptr<const std::vector<TrackerInfoPtr>>&) {
        built.push_back(new QWidget());
        return built.back().data();
      },
      &h.window);
  frame->resize(500, 800);
  frame->show();
  ASSERT_FALSE(frame->showsTable());
  // What Qt does around such a resize.
  frame->setAttribute(Qt::WA_UpdatesDisabled, true);
  frame->resize(1300, 800);
  frame->setAttribute(Qt::WA_UpdatesDisabled, false);
  ASSERT_TRUE(frame->showsTable());
  EXPECT_TRUE(frame->header()->updatesEnabled());
  EXPECT_TRUE(built.back()->updatesEnabled());
}

}  // namespace
}  // namespace quorvex::pages
