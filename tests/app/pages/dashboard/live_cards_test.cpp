// The dashboard's live figures on virtual time: the throttled counters,
// the connection polling (stopped while hidden, failures logged and the
// last figure kept, the core stopped empties the list), the table's column
// sets, sort cycle, row cap and saved widths, the layout measures, the
// update texts and the memory shares.
#include "app/pages/dashboard/connection_stats_card.h"
#include "app/pages/dashboard/connections_table_card.h"
#include "app/pages/dashboard/feed_columns.h"
#include "app/pages/dashboard/throttled_count.h"
#include "app/pages/dashboard/live_text.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/dashboard/memory_card.h"
#include "app/pages/dashboard/network_speed_card.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/dashboard/update_status.h"

#include "app/common/common_print.h"
#include "app/common/scheduler.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/features/records/record_settings.h"
#include "app/features/records/tracker_info_model.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/service_status.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/layout/scale_down_box.h"
#include "app/ui_toolkit/glass/liquid_glass_style.h"
#include "app/ui_toolkit/glass/liquid_glass_views.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/tonal_button.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_style.h"
#include "app/views/record_views.h"
#include "app/views/record_table.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QThreadPool>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

// Emitting the signal by hand tells its listeners of a state change while
// QGuiApplication::applicationState() keeps its real value. The cast is unchecked, so the test
// program must run a QGuiApplication or a class derived from it.
void appState(Qt::ApplicationState s) {
  emit static_cast<QGuiApplication*>(QCoreApplication::instance())->applicationStateChanged(s);
}

// The start is in microseconds and the true beside it marks it as UTC. Every record gets the same
// host, so a test that tells rows apart by host has to set its own afterwards.
TrackerInfo connection(std::string id, Int startMicros, std::string network, Int download) {
  TrackerInfo t;
  t.id = std::move(id);
  t.start = DateTime{startMicros, true};
  t.metadata.network = std::move(network);
  t.metadata.host = "example.com";
  t.download = download;
  return t;
}

// Answers the core calls the cards make; counts them.
class FakeCore : public CoreHandlerInterface {
 public:
  // Answers with a task that is already complete, so a card has its result without any virtual
  // time passing. The parameters and the time limit are ignored; what comes back depends on the
  // method and on the fields a test has set.
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    // Recorded before the failure check, so a failed call counts as well as an answered one.
    calls.push_back(method);
    // The failure stays in force for each later call until the test resets failWith.
    if (failWith)
      return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException(*failWith, "no answer")));
    CoreResult r;
    switch (method) {
      case CoreMethod::connectionCount: r.value = count; break;
      case CoreMethod::connectionList: {
        // The entries go through toJson, so a card has to read them back from JSON just as it
        // would from the core. A field that did not survive that round trip would show up as a
        // wrong row.
        Json entries = Json::array();
        for (const TrackerInfo& t : list) entries.push_back(t.toJson());
        r.value = Json::object();
        r.value["connections"] = std::move(entries);
        break;
      }
      case CoreMethod::coreMemory: r.value = memory.toJson(); break;
      // Any other method, the coreGc of a memory release among them, succeeds with an empty
      // object.
      default: r.value = Json::object();
    }
    return Task<CoreResult>::fromValue(std::move(r));
  }
  int callsOf(CoreMethod m) const { return static_cast<int>(std::count(calls.begin(), calls.end(), m)); }
  std::vector<CoreMethod> calls;
  std::optional<std::string> failWith;
  Int count = 0;
  std::vector<TrackerInfo> list;
  CoreMemoryStats memory;
};

// Gives each test a connected core that answers from plain fields, a virtual clock, and a page to
// parent cards to. A card runs its first poll once the page is shown and the clock has run until
// idle; later polls come from advancing the clock.
struct live : ::testing::Test {
  // The cast to the interface matters: std::any gives a value back only under the exact type it
  // was stored with, so a stored FakeCore pointer would not be found as a CoreHandlerInterface
  // pointer.
  live() : cells({{&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}}) {
    appState(Qt::ApplicationActive);
    cells.notifier(state::coreStatusProvider).setValue(CoreStatus::connected);
    // The sink holds this fixture's address in an object that outlives the test, which is why the
    // destructor has to clear it before logs goes.
    commonPrint().setBufferSink([this](const LogLine& l) { logs.push_back(l); });
    page.resize(1000, 700);
  }
  ~live() override { commonPrint().setBufferSink({}); }
  // The dialogs are handed over by address, so whatever a card shows through these services lands
  // in the fixture's own recorder.
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }
  // The order of the members is part of the design. The clock is installed before the cells and
  // cards that set timers on it, and core is built before the cells that hand out its address.
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  FakeCore core;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  std::vector<LogLine> logs;
  // Declared last and so destroyed first: the cards it owns go while the cells, the core and the
  // clock they use still exist.
  QWidget page;
};

// ---- throttle -------------------------------------------------------------------------------------

TEST_F(live, a_throttled_count_rebuilds_at_most_four_times_in_a_burst_and_ends_on_the_newest) {
  ThrottledCount count(cells, state::requestCountProvider, [](Int) { return new QWidget; });
  // Building the count may itself count as a rebuild, so the limits below are taken against this
  // starting figure.
  const int initial = count.rebuilds();
  auto& counter = cells.notifier(state::requestCountProvider);
  // 150 events spread over one second.
  for (int i = 1; i <= 150; ++i) {
    counter.setValue(i);
    clock.advance(Duration(1000) / 150);
  }
  // With a wait of 300 ms, one second has room for three full waits, ending at 300, 600 and 900
  // ms; the limit of 4 leaves one to spare. Rebuilding on each event would give 150.
  EXPECT_LE(count.rebuilds() - initial, 4);
  // One more full wait lets the last pending one end, which brings up the newest value and costs
  // at most one further rebuild.
  clock.advance(300ms);
  EXPECT_EQ(count.shown(), 150);
  EXPECT_LE(count.rebuilds() - initial, 5);
  // A quiet spell, then one change: shown 300 ms later, not before.
  const int before = count.rebuilds();
  counter.setValue(151);
  clock.advance(299ms);
  EXPECT_EQ(count.shown(), 150);
  clock.advance(1ms);
  EXPECT_EQ(count.shown(), 151);
  EXPECT_EQ(count.rebuilds(), before + 1);
  // A change undone within the wait: the count shown stays, nothing is built.
  counter.setValue(152);
  // The value is back at the 151 already shown when the wait ends, so the comparison made at that
  // point finds nothing to build.
  counter.setValue(151);
  clock.advance(300ms);
  EXPECT_EQ(count.shown(), 151);
  EXPECT_EQ(count.rebuilds(), before + 1);
}

// While deactivated a count neither keeps its timer nor starts one for new values. Activating it
// reads the cell directly: the 7 that was waiting is skipped and 9 appears without another wait.
TEST_F(live, a_deactivated_count_drops_its_wait_and_shows_the_latest_when_back) {
  ThrottledCount count(cells, state::dnsQueryCountProvider, [](Int) { return new QWidget; });
  cells.notifier(state::dnsQueryCountProvider).setValue(7);
  EXPECT_TRUE(count.timerPending());
  count.deactivate();
  EXPECT_FALSE(count.timerPending());
  cells.notifier(state::dnsQueryCountProvider).setValue(9);
  clock.advance(1s);
  // Still the initial 0 although a full second has passed, more than three times the wait, and the
  // cell has changed twice.
  EXPECT_EQ(count.shown(), 0);
  count.activate();
  EXPECT_EQ(count.shown(), 9);
  EXPECT_FALSE(count.timerPending());
}

// ---- polling --------------------------------------------------------------------------------------

TEST_F(live, hiding_the_card_stops_the_count_calls_and_showing_it_polls_at_once) {
  core.count = 5;
  auto* card = new ConnectionStatsCard(services(), &page);
  card->resize(400, 120);
  page.show();
  clock.runUntilIdle();
  // The first call comes with the card being shown, before any virtual time has passed.
  EXPECT_EQ(core.callsOf(CoreMethod::connectionCount), 1);
  EXPECT_EQ(card->connections().count(), 5);
  clock.advance(4s);
  // The poll on show and those at 2 s and 4 s make 3.
  EXPECT_EQ(core.callsOf(CoreMethod::connectionCount), 3);
  // The light call only, never the list.
  EXPECT_EQ(core.callsOf(CoreMethod::connectionList), 0);
  // The page is hidden, not the card, so the card has to notice that it is out of sight through
  // its parent. Ten seconds of polling would have added five calls.
  page.hide();
  clock.advance(10s);
  EXPECT_EQ(core.callsOf(CoreMethod::connectionCount), 3);
  page.show();
  clock.runUntilIdle();
  // Showing the page polls at once instead of waiting out the 2 s period, so a figure that went
  // stale while hidden is replaced straight away.
  EXPECT_EQ(core.callsOf(CoreMethod::connectionCount), 4);
}

TEST_F(live, a_failed_count_is_logged_at_the_core_failure_level_and_keeps_the_figure) {
  core.count = 12;
  auto* card = new ConnectionStatsCard(services(), &page);
  page.show();
  clock.runUntilIdle();
  ASSERT_EQ(card->connections().count(), 12);
  // The error's code picks the log level: an unavailable core is an expected state and goes to
  // debug, while rejected parameters are a warning.
  for (const auto& [code, level] : {std::pair{"core_unavailable", LogLevel::debug}, std::pair{"bad_params", LogLevel::warning}}) {
    // Lines logged earlier must not count, since the check below wants exactly one line for the
    // single poll that falls within the 2 s.
    logs.clear();
    core.failWith = code;
    clock.advance(2s);
    EXPECT_EQ(card->connections().count(), 12);
    ASSERT_EQ(logs.size(), 1u) << code;
    EXPECT_EQ(logs[0].level, level) << code;
    EXPECT_NE(logs[0].payload.find("dashboard connections error: "), std::string::npos) << logs[0].payload;
  }
  // The core stopped: 0 without a call.
  core.failWith.reset();
  // The fake would still answer 12 if it were asked. A figure of 0 with the number of calls
  // unchanged therefore has to come from the core's status alone.
  const auto calls = core.calls.size();
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  clock.advance(2s);
  EXPECT_EQ(card->connections().count(), 0);
  EXPECT_EQ(core.calls.size(), calls);
}

// ---- table ----------------------------------------------------------------------------------------

std::vector<std::string> idsOf(const std::vector<FeedColumn<TrackerInfo>>& columns) {
  std::vector<std::string> out;
  for (const auto& c : columns) out.push_back(c.column.id.toStdString());
  return out;
}

// Columns join as the width grows and keep their order: protocol and duration are there at 700,
// rule at 900. The three widths are samples from each set; where exactly one set gives way to the
// next is not fixed here.
TEST(live_columns, the_live_column_set_follows_the_width) {
  using V = std::vector<std::string>;
  EXPECT_EQ(idsOf(dashboardConnectionColumns(600)), (V{"source", "target", "exit", "download", "upload"}));
  EXPECT_EQ(idsOf(dashboardConnectionColumns(700)),
            (V{"source", "target", "protocol", "exit", "download", "upload", "duration"}));
  EXPECT_EQ(idsOf(dashboardConnectionColumns(900)),
            (V{"source", "target", "protocol", "rule", "exit", "download", "upload", "duration"}));
  // The source column's own width grows with the set as well, from 140 at 700 to 160 at 900.
  EXPECT_EQ(dashboardConnectionColumns(900)[0].column.width, 160.0);
  EXPECT_EQ(dashboardConnectionColumns(700)[0].column.width, 140.0);
  // The request columns take no width: that set is the same however wide the card is.
  EXPECT_EQ(idsOf(dashboardRequestColumns()), (V{"time", "source", "target", "rule", "exit", "traffic"}));
}

TEST(live_columns, a_duration_counts_alike_from_a_utc_start_and_from_a_local_wall_time) {
  // A fixed moment in local time stands in for the clock, so the ages below do not depend on when
  // the test runs.
  const QDateTime now(QDate(2026, 12, 30), QTime(10, 0, 0), Qt::LocalTime);
  // Milliseconds times 1000, since a record's start is held in microseconds.
  const Int nowMicros = now.toMSecsSinceEpoch() * 1000;
  // A start without a zone is the local wall time, written as if UTC.
  const Int wallMicros = QDateTime(now.date(), now.time(), Qt::UTC).toMSecsSinceEpoch() * 1000;
  struct Case {
    DateTime start;
    const char* shown;
  };
  // In a zone three hours ahead of UTC, 10:00 local time is 07:00 UTC, while the zoneless value
  // reads as 10:00 UTC. Subtracting one kind from the other would be three hours out, so each
  // start is measured against now in its own terms. The units show too: 90 s becomes 1.5 min, 25
  // min drops its decimal, 2.0 h keeps it.
  const Case cases[] = {
      {{nowMicros - 90'000'000, true}, "1.5 min"},
      {{nowMicros - 2 * 3600'000'000LL, true}, "2.0 h"},
      {{nowMicros + 5'000'000, true}, "0 s"},  // a start ahead of the clock
      {{wallMicros - 45'000'000, false}, "45 s"},
      {{wallMicros - 25 * 60'000'000LL, false}, "25 min"},
  };
  const auto columns = dashboardConnectionColumns(900, [now] { return now; });
  const auto at = std::find_if(columns.begin(), columns.end(), [](const auto& c) { return c.column.id == "duration"; });
  ASSERT_NE(at, columns.end());
  for (const Case& c : cases) {
    TrackerInfo r;
    r.start = c.start;
    // The cell is made without a parent, so the test owns it and has to free it.
    std::unique_ptr<QWidget> cell(at->cell(r));
    auto* line = dynamic_cast<views::RecordLineText*>(cell.get());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QString::fromLatin1(c.shown)) << c.start.micros;
    // The cell must agree with the shared age and text functions, so that the same record cannot
    // read differently in two places.
    EXPECT_EQ(line->text().toStdString(), trackerDurationText(trackerAgeMs(r, now)));
    // The poll's update shows the same text in place.
    ASSERT_TRUE(at->update(cell.get(), r));
    // A true result from update means the existing widget took the record, which lets a poll
    // refresh a row without replacing its cells.
    EXPECT_EQ(line->text(), QString::fromLatin1(c.shown));
  }
}

// A live line keeps its cut text between paints: after its text or width
// changes it must still paint exactly as a fresh record line would.
TEST(live_text, a_live_line_paints_as_a_record_line_after_its_text_and_width_change) {
  const auto style = [](QWidget*) {
    ui::TextStyle s;
    s.fontSize = 13;
    s.color = ui::Color::fromArgb(0xFF202020);
    return s;
  };
  struct Step {
    QString text;
    int width;
  };
  for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter}) {
    std::unique_ptr<QWidget> live(liveTextLine(QStringLiteral("12.5 MB"), style, align));
    auto* line = dynamic_cast<views::RecordLineText*>(live.get());
    ASSERT_TRUE(line);
    // Each step changes the text or the width, not both, so a cut text kept from the step before
    // is caught whichever of the two should have dropped it. Going from 50 to 240 gives a cut line
    // its room back; the last step squeezes a short text into 20.
    for (const Step& step : {Step{QStringLiteral("12.5 MB"), 90}, Step{QStringLiteral("a-long-host.example.com"), 90},
                             Step{QStringLiteral("a-long-host.example.com"), 50},
                             Step{QStringLiteral("a-long-host.example.com"), 240}, Step{QStringLiteral("7 KB"), 240},
                             Step{QStringLiteral("7 KB"), 20}}) {
      line->setText(step.text);
      live->resize(step.width, 20);
      // Built anew for each step, so it has no earlier cut text to reuse and can serve as the
      // reference.
      views::RecordLineText fresh(step.text, style, align);
      fresh.resize(step.width, 20);
      // Compares whole images: a difference in cut, alignment or colour fails, even where the text
      // property is right.
      EXPECT_EQ(live->grab().toImage(), fresh.grab().toImage()) << step.text.toStdString() << " " << step.width;
      EXPECT_EQ(line->isCut(), fresh.isCut());
    }
  }
}

TEST(live_measures, table_top_and_minimum_height_by_density) {
  EXPECT_DOUBLE_EQ(connectionsTableMinHeight(views::DashboardDensity::standard, 1), 196);
  EXPECT_DOUBLE_EQ(connectionsTableMinHeight(views::DashboardDensity::compact, 1), 188);
  EXPECT_DOUBLE_EQ(connectionsTableTop(views::DashboardDensity::standard, 2), 14 + 72 + 12);
}

TEST(live_widths, unusable_saved_widths_are_dropped_and_small_ones_raised) {
  const double inf = std::numeric_limits<double>::infinity();
  // Zero, negative, NaN and infinite widths are left out of the result, so those columns fall back
  // to their own width. A usable but small one is raised instead: 10 becomes 48, and 90 passes
  // unchanged.
  const RecordColumnWidths saved{{"a", 0}, {"b", -3}, {"c", std::nan("")}, {"d", inf}, {"e", 10}, {"f", 90}};
  EXPECT_EQ(dashboardColumnWidths(saved), (RecordColumnWidths{{"e", 48}, {"f", 90}}));
}

TEST_F(live, the_table_shows_the_newest_hundred_with_tcp_and_udp_counts_and_empties_when_the_core_stops) {
  // Starts lie one second apart, which makes c149 the newest. Every third connection from c0 to
  // c147 is UDP, 50 of them, and the other 100 are spelled "TCP" in capitals, so the counts must
  // not depend on letter case.
  for (int i = 0; i < 150; ++i)
    core.list.push_back(connection("c" + std::to_string(i), Int(i) * 1000000, i % 3 == 0 ? "udp" : "TCP", i));
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  clock.runUntilIdle();
  // The list and the counts cover all 150 connections; the row cap applies only to what the table
  // is given.
  ASSERT_EQ(card->connectionList().size(), 150u);
  EXPECT_EQ(card->connections().count(), 150);
  EXPECT_EQ(card->udpCount(), 50);
  EXPECT_EQ(card->tcpCount(), 100);
  EXPECT_EQ(card->connectionList().front().id, "c149");  // newest first
  EXPECT_EQ(card->table()->rowIds().size(), kDashboardTableRows);
  EXPECT_EQ(card->table()->rowIds().front(), "c149");
  EXPECT_TRUE(card->table()->fadesOut());
  // The TCP and UDP chips need a header of 620 or more.
  EXPECT_TRUE(card->chipsShown());
  card->resize(600, 600);
  EXPECT_FALSE(card->chipsShown());
  card->resize(900, 600);
  EXPECT_TRUE(card->chipsShown());
  // Still a single list call after two resizes: a new width lays the card out again without
  // polling. The list is then read every second, twice as often as the stats card reads its count.
  EXPECT_EQ(core.callsOf(CoreMethod::connectionList), 1);
  clock.advance(1s);
  EXPECT_EQ(core.callsOf(CoreMethod::connectionList), 2);

  // The fake still holds its 150 connections, so the emptied list comes from the stopped core and
  // not from an empty answer.
  cells.notifier(state::coreStatusProvider).setValue(CoreStatus::disconnected);
  clock.advance(1s);
  EXPECT_TRUE(card->connectionList().empty());
  EXPECT_EQ(card->connections().count(), 0);
  EXPECT_EQ(card->table()->rowCount(), 0u);
}

// The texts a row shows, top to bottom as built.
std::vector<QString> rowTexts(QWidget* row) {
  std::vector<QString> out;
  // A row the table has not built is null and yields no texts, so shows() is false for it. A check
  // that a text is absent says something only about a row known to exist.
  if (!row) return out;
  // By type: the views carry no meta-object of their own.
  for (QWidget* w : row->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<views::RecordLineText*>(w); t && t->isVisibleTo(row)) out.push_back(t->text());
  return out;
}

// Matches a whole line, not a part of one, so "200 B" would not be found inside "1200 B".
bool shows(QWidget* row, const QString& text) {
  const auto texts = rowTexts(row);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(live, a_row_keeps_its_widget_while_its_figures_change_and_a_closed_connections_row_goes) {
  auto at = [](std::string id, Int start, Int download) {
    // The id is copied, not moved, because the next line still needs it. A host made from the id
    // lets a row be traced to its connection.
    TrackerInfo t = connection(id, start, "tcp", download);
    t.metadata.host = id + ".example";
    return t;
  };
  core.list = {at("a", 1000000, 100), at("b", 2000000, 200), at("c", 3000000, 300)};
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  clock.runUntilIdle();
  auto* table = card->table();
  using V = std::vector<std::string>;
  ASSERT_EQ(table->rowIds(), (V{"c", "b", "a"}));
  // QPointer turns null when its widget is deleted. A plain pointer could match a new row that
  // happened to be allocated at the same address and hide a rebuild.
  const QPointer<QWidget> b = table->rowWidget(1);
  const QPointer<QWidget> a = table->rowWidget(2);
  ASSERT_TRUE(b && a);
  ASSERT_TRUE(shows(b, QStringLiteral("b.example")));
  ASSERT_TRUE(shows(b, views::dashboardTraffic(200)));

  // b moves 5 MB, c closes and d opens at the top.
  core.list = {at("a", 1000000, 100), at("b", 2000000, 5 * 1024 * 1024), at("d", 4000000, 7)};
  clock.advance(1s);
  ASSERT_EQ(table->rowIds(), (V{"d", "b", "a"}));
  // Rows are matched by connection id. b and a keep their widgets even though the connection in
  // the row above them was replaced.
  EXPECT_EQ(table->rowWidget(1), b.data());
  EXPECT_EQ(table->rowWidget(2), a.data());
  EXPECT_TRUE(shows(b, QStringLiteral("b.example")));
  EXPECT_TRUE(shows(b, views::dashboardTraffic(5 * 1024 * 1024)));
  // The old figure must be gone, which shows that the line was changed in place and not joined by
  // a second one.
  EXPECT_FALSE(shows(b, views::dashboardTraffic(200)));
  EXPECT_TRUE(shows(table->rowWidget(0), QStringLiteral("d.example")));
  for (QWidget* row : {table->rowWidget(0), table->rowWidget(1), table->rowWidget(2)})
    EXPECT_FALSE(shows(row, QStringLiteral("c.example")));

  // A connection whose route changed keeps its place but shows the new one.
  core.list.back().chains = {"Proxy B"};
  // Index 1 of the core's list is b and the back is d; the core's order is not the table's. The
  // starts are untouched, so the rows keep their places.
  core.list[1].chains = {"Proxy A"};
  clock.advance(1s);
  ASSERT_EQ(table->rowIds(), (V{"d", "b", "a"}));
  EXPECT_EQ(table->rowWidget(1), b.data());
  EXPECT_TRUE(shows(b, views::dashboardTraffic(5 * 1024 * 1024)));

  // All closed: "No data", no rows.
  core.list.clear();
  clock.advance(1s);
  EXPECT_EQ(table->rowCount(), 0u);
  // An index past the last row gives null, so a caller has to check before using the widget.
  EXPECT_EQ(table->rowWidget(0), nullptr);
}

TEST_F(live, tapping_download_three_times_sorts_largest_first_smallest_first_then_newest_first) {
  // Age and size are deliberately out of step, so the three orders in the cycle all differ: by
  // start 3, 2, 1 s, by download 900, 500, 10, and then 10, 500, 900.
  core.list = {connection("old-big", 1000000, "tcp", 900), connection("mid-small", 2000000, "tcp", 10),
               connection("new-mid", 3000000, "udp", 500)};
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  clock.runUntilIdle();
  auto* table = card->table();
  const auto& columns = table->tableColumns();
  const auto at = std::find_if(columns.begin(), columns.end(), [](const ui::TableColumn& c) { return c.id == "download"; });
  ASSERT_NE(at, columns.end());
  // The position is looked up by id because it depends on which column set the card's width
  // selects.
  const std::size_t download = static_cast<std::size_t>(at - columns.begin());
  using V = std::vector<std::string>;
  EXPECT_EQ(table->rowIds(), (V{"new-mid", "mid-small", "old-big"}));
  table->tapHeader(download);
  // The tap sorts before it returns; the clock need not run for the new order to show.
  EXPECT_EQ(table->rowIds(), (V{"old-big", "new-mid", "mid-small"}));
  table->tapHeader(download);
  EXPECT_EQ(table->rowIds(), (V{"mid-small", "new-mid", "old-big"}));
  table->tapHeader(download);
  EXPECT_EQ(table->rowIds(), (V{"new-mid", "mid-small", "old-big"}));
  EXPECT_FALSE(table->sort().has_value());

  // Another feed and back: the list is read again at once, the sort is gone.
  table->tapHeader(download);
  card->select(DashboardFeed::requests);
  EXPECT_TRUE(card->connectionList().empty());
  // Counted after leaving the connections feed, so the difference below belongs to the return
  // alone.
  const int lists = core.callsOf(CoreMethod::connectionList);
  card->select(DashboardFeed::connections);
  clock.runUntilIdle();
  EXPECT_EQ(core.callsOf(CoreMethod::connectionList), lists + 1);
  // The table is asked of the card again, because the pointer above was taken before the feeds
  // were switched.
  EXPECT_FALSE(card->table()->sort().has_value());
}

// At the width a 1280-wide window gives the card, each header title shows
// whole, also with the sort arrow beside it.
TEST_F(live, the_header_titles_show_whole_at_the_cards_narrow_width_sorted_or_not) {
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(600, 400);
  page.show();
  clock.runUntilIdle();
  auto* table = card->table();
  ASSERT_NE(table->header(), nullptr);
  // Collects the titles that are visible and cut. Comparing the names with an empty list, instead
  // of counting, makes a failure say which title did not fit.
  auto cutTitles = [&] {
    std::vector<std::string> cut;
    for (QWidget* w : table->header()->findChildren<QWidget*>())
      if (auto* title = dynamic_cast<views::RecordLineText*>(w); title && title->isVisibleTo(table) && title->isCut())
        cut.push_back(title->text().toStdString());
    return cut;
  };
  EXPECT_EQ(cutTitles(), std::vector<std::string>{});
  for (std::size_t i = 0; i < table->tableColumns().size(); ++i) {
    // One tap sorts by this column and puts the arrow beside its title, leaving the title less
    // room than before.
    table->tapHeader(i);
    clock.runUntilIdle();
    EXPECT_EQ(cutTitles(), std::vector<std::string>{}) << table->tableColumns()[i].id.toStdString() << " sorted";
  }
}

// With a column chosen, the poll of hundreds of connections brings its rows
// in that column's order from the worker: the loop sorts only on the tap.
TEST_F(live, a_chosen_columns_sort_of_a_poll_is_made_off_the_loop) {
  for (int i = 0; i < 300; ++i)
    core.list.push_back(connection("c" + std::to_string(i), 1000000 + i, "tcp", (i * 37) % 301));
  // The workers finish in real time between the loop's turns.
  const auto settle = [this] {
    // Virtual time does not wait for threads. Each round lets the pool finish and then runs the
    // loop to take in the result; since that may start further work, it is repeated. The 5000 is
    // real milliseconds, a limit for a worker that hangs.
    for (int i = 0; i < 3; ++i) {
      QThreadPool::globalInstance()->waitForDone(5000);
      clock.runUntilIdle();
    }
  };
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  settle();
  ASSERT_EQ(card->connectionList().size(), 300u);
  auto* table = card->table();
  const auto& columns = table->tableColumns();
  const auto at = std::find_if(columns.begin(), columns.end(), [](const ui::TableColumn& c) { return c.id == "download"; });
  ASSERT_NE(at, columns.end());
  table->tapHeader(static_cast<std::size_t>(at - columns.begin()));
  // The tap reorders rows already held, so that one sort is made on the loop.
  EXPECT_EQ(table->loopSorts(), 1);
  EXPECT_EQ(table->rowIds().front(), "c122");  // 122 * 37 % 301 = 300

  // c0 starts with a download of 0, the smallest of all. Raising it to 1000 puts it above c122's
  // 300, so the next poll has to bring a really different order.
  core.list[0].download = 1000;
  clock.advance(1s);
  settle();
  const auto ids = table->rowIds();
  ASSERT_EQ(ids.size(), kDashboardTableRows);
  EXPECT_EQ(ids.front(), "c0");
  EXPECT_EQ(ids[1], "c122");
  const auto download = [](const std::string& id) { return (std::stoi(id.substr(1)) * 37) % 301; };
  // 37 and 301 have no common factor, so the 300 figures all differ and the order can be checked
  // as strictly falling. The loop starts at 2 because c0's figure no longer follows the formula.
  for (std::size_t i = 2; i < ids.size(); ++i) EXPECT_GT(download(ids[i - 1]), download(ids[i])) << i;
  // Still the tap's one sort: the poll's new order reached the table already made.
  EXPECT_EQ(table->loopSorts(), 1);
}

// Sorted by download, the rows follow the column through polls where
// connections open, close and move bytes, each row showing its own
// connection: sorted on the loop (a few) and on the worker (hundreds).
TEST_F(live, a_sorted_table_shows_each_row_its_own_connection_as_connections_come_go_and_change) {
  const auto settle = [this] {
    for (int i = 0; i < 3; ++i) {
      QThreadPool::globalInstance()->waitForDone(5000);
      clock.runUntilIdle();
    }
  };
  // Host and download are derived from the call, so a row showing another connection's figures can
  // be told from its own.
  const auto at = [](int i, Int download) {
    TrackerInfo t = connection("c" + std::to_string(i), 1000000 + i, "tcp", download);
    t.metadata.host = "h" + std::to_string(i) + ".example";
    return t;
  };
  for (const int n : {12, 300}) {
    SCOPED_TRACE(n);
    core.list.clear();
    // The figures are distinct multiples of 1000, from 1000 for c0 upwards. Later steps add
    // multiples of 2000, so rows can overtake each other or meet at equal figures.
    for (int i = 0; i < n; ++i) core.list.push_back(at(i, Int((i * 37) % 301 + 1) * 1000));
    auto* card = new ConnectionsTableCard(services(), &page);
    card->resize(900, 600);
    // The second pass adds its card to a page that is already shown, and Qt keeps such a child
    // hidden until it is shown itself.
    card->show();
    page.show();
    settle();
    auto* table = card->table();
    const auto& columns = table->tableColumns();
    const auto download =
        std::find_if(columns.begin(), columns.end(), [](const ui::TableColumn& c) { return c.id == "download"; });
    ASSERT_NE(download, columns.end());
    table->tapHeader(static_cast<std::size_t>(download - columns.begin()));
    const auto check = [&] {
      // Equal figures keep the newest first.
      std::vector<TrackerInfo> expected = core.list;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const TrackerInfo& a, const TrackerInfo& b) { return a.start.micros > b.start.micros; });
      // The second sort is stable, so connections with equal downloads stay newest first as the
      // sort before it left them.
      std::stable_sort(expected.begin(), expected.end(),
                       [](const TrackerInfo& a, const TrackerInfo& b) { return a.download > b.download; });
      expected.resize(std::min(expected.size(), kDashboardTableRows));
      std::vector<std::string> ids;
      for (const auto& t : expected) ids.push_back(t.id);
      // A failed ASSERT leaves this lambda, not the test, so the steps after it still run.
      ASSERT_EQ(table->rowIds(), ids);
      std::size_t built = 0;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        QWidget* row = table->rowWidget(i);
        // The table need not have a widget for each of its rows; those without one are passed
        // over.
        if (!row) continue;
        ++built;
        EXPECT_TRUE(shows(row, QString::fromStdString(expected[i].metadata.host))) << i;
        EXPECT_TRUE(shows(row, views::dashboardTraffic(double(expected[i].download)))) << i;
      }
      // Without this the loop above would pass if no row had been built at all. At least ten are
      // expected, or all when there are fewer.
      EXPECT_GE(built, std::min<std::size_t>(ids.size(), 10));
    };
    check();
    for (int step = 1; step <= 3; ++step) {
      SCOPED_TRACE(step);
      // The largest closes, two open (one on top), the rest move bytes
      // by different amounts so that neighbours swap.
      const auto top = std::max_element(core.list.begin(), core.list.end(),
                                        [](const auto& a, const auto& b) { return a.download < b.download; });
      core.list.erase(top);
      // In step 1 the connection at index 1 gains 2 * 2000 = 4000 bytes, as 7919 % 13 is 2, while
      // the one at index 0 gains nothing. The factor step makes the shifts larger with each poll.
      for (std::size_t i = 0; i < core.list.size(); ++i) core.list[i].download += Int((i * 7919) % 13) * 2000 * step;
      // Larger than all the others, so it takes the top row now and is the one closed in the next
      // step. Its id and start lie beyond those of the first n, so nothing collides.
      core.list.push_back(at(1000 + 2 * step, 10'000'000 + step));
      core.list.push_back(at(1001 + 2 * step, 3000 + step));
      clock.advance(1s);
      settle();
      check();
    }
    // Holds for both sizes: the tap made one sort and the three polls added none to the count.
    EXPECT_EQ(table->loopSorts(), 1);
    // Removed by hand so that the card for 12 connections no longer polls while the one for 300 is
    // tested.
    delete card;
  }
}

TEST_F(live, narrow_feed_tabs_scale_down_to_fit_and_a_tap_on_a_scaled_tab_selects_it) {
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  clock.runUntilIdle();
  EXPECT_DOUBLE_EQ(card->tabsBox()->fit().scale, 1);

  card->resize(200, 600);
  clock.runUntilIdle();
  ui::ScaleDownBox* box = card->tabsBox();
  const ui::ScaleDownFit fit = box->fit();
  ASSERT_LT(fit.scale, 1) << box->width() << " " << box->naturalSize().width() << " " << card->width();
  // The right edge as drawn is the origin plus the scaled width of the child. One pixel is allowed
  // for rounding.
  EXPECT_LE(fit.origin.x() + box->child()->width() * fit.scale, box->width() + 1.0);
  QWidget* dns = card->segments()[2];
  // The child keeps its full-size geometry and is only drawn smaller, so the tab's centre has to
  // be scaled and shifted by hand. With a scale of 0.5 and an origin of 0, a centre at 300 is
  // drawn at 150.
  const QPointF drawn = fit.origin + QPointF(dns->mapTo(box->child(), dns->rect().center())) * fit.scale;
  // Where the tab is drawn is not where it stands unscaled.
  ASSERT_LT(drawn.x(), dns->mapTo(box, QPoint(0, 0)).x());
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    // The event goes to the box at the drawn point, not to the tab. The box has to turn the point
    // back into the child's coordinates; a hit test on unscaled positions would find a tab further
    // left.
    QMouseEvent e(type, drawn, box->mapToGlobal(drawn), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  clock.runUntilIdle();
  EXPECT_EQ(card->feed(), DashboardFeed::dns);
}

TEST_F(live, saved_widths_of_the_table_key_are_read_and_bad_ones_lay_out_without_error) {
  // Saved before the card exists, under the key its table reads. The 0 and the -5 are dropped, and
  // 300 is the one width that should take effect.
  cells.notifier(state::appSettingProvider).update([](const AppSettingProps& p) {
    return withColumnWidths(p, "dashboard.connections", {{"source", 0}, {"exit", -5}, {"target", 300}});
  });
  core.list = {connection("a", 1, "tcp", 1)};
  auto* card = new ConnectionsTableCard(services(), &page);
  card->resize(900, 600);
  page.show();
  clock.runUntilIdle();
  const auto& widths = card->table()->widths();
  ASSERT_FALSE(widths.empty());
  for (double w : widths) EXPECT_TRUE(std::isfinite(w) && w >= 0) << w;
  // The saved target width stands beside the source's own (the dropped
  // saved one), both scaled alike to the table's width.
  const auto& columns = card->table()->tableColumns();
  double source = 0, sourceOwn = 0, target = 0, sum = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sum += widths[i];
    if (columns[i].id == "target") target = widths[i];
    if (columns[i].id == "source") {
      source = widths[i];
      sourceOwn = columns[i].width.value_or(0);
    }
  }
  ASSERT_GT(source, 0);
  // Both widths carry the same scale, which cancels out in the ratio. If the source's own width is
  // 160, the ratio is 300 / 160 = 1.875 at any table width.
  EXPECT_NEAR(target / source, 300.0 / sourceOwn, 1e-9);
  // Dropping widths must not leave a gap or an overflow: the columns together still take up the
  // table's width less 16.
  EXPECT_NEAR(sum, card->table()->width() - 16, 1e-6);
}

// ---- speed ----------------------------------------------------------------------------------------

Traffic reading(double up, double down) {
  Traffic t;
  t.up = up;
  t.down = down;
  return t;
}

TEST(live_speed, current_and_peak_per_direction_with_the_rate_unit) {
  // Holds the latest 30 readings, so the peak is that of a moving window and not of all time. With
  // no readings both figures are 0.
  FixedList<Traffic> readings(30);
  EXPECT_EQ(speedFiguresOf(readings, TrafficDirection::upload).current, 0);
  EXPECT_EQ(speedFiguresOf(readings, TrafficDirection::upload).peak, 0);
  readings.add(reading(100, 10.0 * 1024 * 1024));
  readings.add(reading(1536, 20));
  const SpeedFigures up = speedFiguresOf(readings, TrafficDirection::upload);
  // The current figure is the newest reading, so upload gives 1536 bytes, or 1.5 KB. The download
  // peak comes from the older reading, as its newest is just 20.
  EXPECT_EQ(up.current, 1536);
  EXPECT_EQ(speedUnitOf(traffic(up.current)), "KB/s");
  EXPECT_EQ(traffic(up.current).value, "1.5");
  EXPECT_EQ(speedFiguresOf(readings, TrafficDirection::download).peak, 10.0 * 1024 * 1024);
  // The burst falls out after 30 quiet readings.
  for (int i = 0; i < 30; ++i) readings.add(reading(0, 5));
  EXPECT_EQ(speedFiguresOf(readings, TrafficDirection::download).peak, 5);
}

// A 2 MB download between two polls, whose tick of the core's own rate
// no poll read: the card shows the burst as its peak while the rate falls
// back to 0.
TEST_F(live, a_burst_between_two_polls_stays_the_peak_while_the_rate_falls_back) {
  auto* card = new SpeedCard(services(), TrafficDirection::download, &page);
  card->setGeometry(0, 0, 240, 170);
  page.show();
  auto& traffics = cells.notifier(state::trafficsProvider);
  const double mb2 = 2.0 * 1024 * 1024;
  // The running total jumps by 2 MB between polls 0 and 1 and then stands still.
  const double totals[] = {0, mb2, mb2, mb2};
  for (int i = 0; i < 4; ++i) {
    Traffic total;
    total.down = totals[i];
    // Each reading reports a rate of 0, so the burst can be seen only in the totals: 2 MB more
    // over 1000 ms is 2 MB/s. Poll 0 has no earlier total to compare with and gives a peak of 0.
    traffics.addReading(reading(0, 0), total, false, std::chrono::milliseconds(1000 * i));
    clock.runUntilIdle();
    EXPECT_EQ(card->peakText(), i == 0 ? "Peak 0 B/s" : "Peak 2 MB/s") << "poll " << i;
  }
  EXPECT_EQ(card->figureText(), "0 B/s");
}

// ---- update ---------------------------------------------------------------------------------------

TEST(live_update, labels_progress_and_clamping) {
  struct Case {
    std::int64_t received, total;
    const char* label;
    const char* progress;
    std::optional<double> value;
  };
  const std::int64_t mb = 1024 * 1024;
  // A total of 0 or less means the size is unknown: the label falls back to the bytes received and
  // there is no progress value. Past the total, the percentage and value stop at 100% and 1.0
  // while the progress text keeps the real 5MB / 4MB.
  const Case cases[] = {
      {1, 3, "33%", "1B / 3B", 1.0 / 3},
      {50 * mb, 100 * mb, "50%", "50MB / 100MB", 0.5},
      {1536, 0, "1.5KB", "1.5KB", std::nullopt},
      {1536, -1, "1.5KB", "1.5KB", std::nullopt},
      {5 * mb, 4 * mb, "100%", "5MB / 4MB", 1.0},
  };
  for (const Case& c : cases) {
    const UpdateDownloading d{"v2", c.received, c.total};
    EXPECT_EQ(updateButtonLabel(d).toStdString(), c.label) << c.received << "/" << c.total;
    EXPECT_EQ(updateProgressText(d).toStdString(), c.progress);
    // Asserted first because the next step reads the optional's value.
    ASSERT_EQ(updateProgressValue(d).has_value(), c.value.has_value());
    if (c.value) {
      EXPECT_NEAR(*updateProgressValue(d), *c.value, 1e-9);
    }
  }
}

// Built before it is placed, as the bar builds its trailing views: the
// ready look follows the bar it lands in and that bar's theme.
TEST_F(live, the_ready_button_is_success_tinted_glass_among_glass_bar_buttons_and_filled_elsewhere) {
  cells.notifier(state::updateDownloadStateProvider).setValue(UpdateDownload{UpdateReady{"v2", "/x", "ab"}});
  for (const ui::Brightness brightness : {ui::Brightness::light, ui::Brightness::dark}) {
    for (const bool glass : {false, true}) {
      SCOPED_TRACE(std::string(glass ? "glass " : "plain ") + (brightness == ui::Brightness::dark ? "dark" : "light"));
      const ui::ColorSchemePtr scheme = ui::seededColorScheme(brightness, 0xFF3E6FD8);
      const views::DashboardColors colors = views::DashboardColors::of(*scheme);
      QWidget bar;
      new ui::Theme(&bar, ui::ThemeData::make({.colorScheme = scheme}));
      new ui::TonalButtonTheme(&bar, {false, glass, ui::TonalButtonSize::bar});
      // Made without a parent on purpose: it finds neither bar nor theme at this point and has to
      // work out its look again once setParent places it under both.
      auto* button = new UpdateStatusButton(services());
      button->setParent(&bar);
      bar.resize(300, 48);
      button->resize(200, 40);
      bar.show();
      clock.runUntilIdle();
      auto* filled = dynamic_cast<ui::StyledButton*>(button->button());
      ASSERT_NE(filled, nullptr);
      EXPECT_EQ(button->glassLook(), glass);
      EXPECT_EQ(filled->shownContentColor(), std::optional<ui::Color>(colors.onSuccessContainer));
      const ui::LiquidGlassStyle tinted = ui::LiquidGlassStyle::tinted(*scheme, colors.successContainer);
      // A pane given to deleteLater remains a child until its deferred delete is handled, which
      // would not happen by itself here. Counting before that could include panes the button has
      // already replaced.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // panes of earlier looks
      int tintedPanes = 0;
      for (QWidget* w : filled->findChildren<QWidget*>())
        if (auto* pane = dynamic_cast<ui::LiquidGlass*>(w); pane && pane->glassStyle() == tinted) ++tintedPanes;
      EXPECT_EQ(tintedPanes, glass ? 1 : 0);
      // Among glass buttons the pane carries the tint, so the button's own fill is transparent.
      // Elsewhere there is no tinted pane and the fill carries the colour.
      EXPECT_EQ(filled->currentLook().fill, glass ? ui::kTransparent : colors.successContainer);
    }
  }
}

// ---- service sheet ------------------------------------------------------------------------------

std::vector<QString> shownTexts(QWidget* root) {
  // Hidden texts are included, as are those waiting to be deleted, so a caller has to flush
  // deferred deletes before relying on a text being absent.
  std::vector<QString> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<ui::StyledText*>(w)) out.push_back(t->text());
  return out;
}

TEST_F(live, hide_ip_covers_the_exit_address_on_the_service_sheet) {
  ServiceCheck check;
  check.status = ServiceProbeStatus::available;
  // The service's chain names the same key that the address entry below is stored under; that link
  // is how the sheet finds which exit address belongs to the service.
  check.chains = {"tokyo-1"};
  state::RoutedProbeState<ServiceTarget, ServiceCheck> statuses;
  statuses.entries[ServiceTarget::google] = {state::ProbePhase::fresh, check, std::nullopt};
  cells.notifier(state::serviceStatusProvider).setValue(statuses);
  state::RoutedProbeState<std::string, IpInfo> ips;
  ips.entries["tokyo-1"] = {state::ProbePhase::fresh, IpInfo{"198.51.100.7", "jp"}, std::nullopt};
  cells.notifier(state::outboundIpProbeProvider).setValue(ips);
  auto hide = [&](bool on) {
    cells.notifier(state::appSettingProvider).update([on](AppSettingProps p) {
      p.hideIp = on;
      return p;
    });
    clock.runUntilIdle();
  };
  hide(true);
  QWidget* sheet = makeServiceStatusSheet(services());
  sheet->setParent(&page);
  sheet->resize(420, 700);
  page.show();
  clock.runUntilIdle();
  auto has = [&](const QString& text) {
    // Texts replaced by the last change may still await deletion and would otherwise be found as
    // if shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto texts = shownTexts(sheet);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  EXPECT_TRUE(has("*****"));
  EXPECT_FALSE(has("198.51.100.7"));
  // Changed while the sheet is open: it has to follow the setting without being made again.
  hide(false);
  EXPECT_FALSE(has("*****"));
}

// ---- memory ---------------------------------------------------------------------------------------

// The detail button's tooltip names the details once in every language.
TEST(live_memory, the_detail_tooltip_says_details_once) {
  struct Case {
    const char* locale;
    const char* tooltip;
  };
  for (const Case& c : {Case{"en", "Memory info details"}, Case{"ru", "Сведения о памяти"}}) {
    const AppLocalizations t = AppLocalizations::load({QString::fromLatin1(c.locale), {}, {}});
    EXPECT_EQ(memoryDetailsTooltip(t), QString::fromUtf8(c.tooltip)) << c.locale;
  }
  // Called for its effect and not its result: English is loaded again for the tests that compare
  // English texts.
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
}

TEST(live_memory, shares_and_the_other_row) {
  // One decimal, dropped when it is zero: 33.3% but 50%. A total of 0 gives 0% instead of a
  // division by zero.
  EXPECT_EQ(memoryShareText(1, 3), "33.3%");
  EXPECT_EQ(memoryShareText(1, 2), "50%");
  EXPECT_EQ(memoryShareText(5, 0), "0%");
  CoreMemoryStats stats;
  stats.rss = 100;
  stats.heapInuse = 40;
  stats.heapIdle = 20;
  stats.stackInuse = 10;
  stats.runtimeOther = 5;
  MemorySnapshot s = MemorySnapshot::resolve(stats, 7);
  EXPECT_EQ(s.coreBytes, 100);
  // What the four statistics leave of the resident size: 100 - 40 - 20 - 10 - 5 = 25. It makes the
  // fifth row.
  EXPECT_EQ(s.coreOther(), 25);
  EXPECT_EQ(memoryCoreRows(s).size(), 5u);
  // The statistics pass the resident size: no "Other".
  stats.heapInuse = 90;
  s = MemorySnapshot::resolve(stats, 7);
  // The statistics now add up to 90 + 20 + 10 + 5 = 125, more than the 100 resident. The rest is
  // held at 0 instead of going to -25, and its row is left out.
  EXPECT_EQ(s.coreOther(), 0);
  EXPECT_EQ(memoryCoreRows(s).size(), 4u);
  // Without statistics the core counts as 0 bytes and gets no rows at all.
  EXPECT_EQ(MemorySnapshot::resolve(std::nullopt, 7).coreBytes, 0);
  EXPECT_TRUE(memoryCoreRows(MemorySnapshot::resolve(std::nullopt, 7)).empty());
  // Bar shares of the positive bytes.
  EXPECT_EQ(memoryBarShares({{1, {}}, {2, {}}}), (std::vector<double>{33, 67}));
  // With no positive bytes there is no whole to divide by, so each share is 0.
  EXPECT_EQ(memoryBarShares({{0, {}}, {-4, {}}}), (std::vector<double>{0, 0}));
  EXPECT_EQ(memoryReleasedText(0), "Memory released");
  EXPECT_EQ(memoryReleasedText(Int(12.5 * 1024 * 1024)), "Released 12.5MB");
}

// The fake answers at once, so the half second is a least duration kept by the sheet and not the
// time the core takes. The sheet stays busy until the banner is shown.
TEST_F(live, release_shows_its_banner_after_at_least_half_a_second) {
  std::vector<std::pair<std::string, BannerLevel>> banners;
  dialogs.onBanner = [&](const std::string& text, BannerLevel level) { banners.emplace_back(text, level); };
  core.memory.rss = 10;
  auto* sheet = new MemoryDetailSheet(services(), MemorySnapshot::resolve(std::nullopt, 0), &page);
  sheet->handleRelease();
  EXPECT_TRUE(sheet->busy());
  sheet->handleRelease();  // a second press while it runs does nothing
  clock.advance(499ms);
  EXPECT_TRUE(banners.empty());
  EXPECT_TRUE(sheet->busy());
  clock.advance(1ms);
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].second, BannerLevel::success);
  EXPECT_FALSE(sheet->busy());
  // Two presses, one call: the second was turned away while the first was still running.
  EXPECT_EQ(core.callsOf(CoreMethod::coreGc), 1);

  // The same sheet takes another press after finishing, and a failure waits out the same half
  // second before it ends in an error banner.
  core.failWith = "bad_params";
  sheet->handleRelease();
  clock.advance(500ms);
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_EQ(banners[1], (std::pair<std::string, BannerLevel>{"Failed to release memory", BannerLevel::error}));
}

}  // namespace
}  // namespace quorvex::pages
