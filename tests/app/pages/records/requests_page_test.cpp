// The requests page as a person uses it, pointer first: the title's feed
// switch, sorting by a header cell, dragging a column edge and a row's
// context menu, in both feeds.
#include "app/pages/records/requests_view.h"
#include "app/pages/records/record_page.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/common/scheduler.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/popups/popup_anchor.h"
#include "app/ui_toolkit/glyphs/glyph_icon.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/rows/keyed_animated_list.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/views/record_feed_list.h"
#include "app/views/record_views.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace quorvex::pages {
namespace {

using testing_support::findShownViews;
using testing_support::findViews;

using Hosts = std::vector<std::string>;

TrackerInfo request(const std::string& id, const std::string& host, Int download) {
  TrackerInfo t;
  t.id = id;
  t.download = download;
  t.start = DateTime{Int(1777629600) * 1000000 + download, true};
  t.metadata.network = "tcp";
  t.metadata.host = host;
  t.metadata.destinationIP = "203.0.113.9";
  t.metadata.destinationPort = "443";
  t.chains = {"DIRECT"};
  t.rule = "Match";
  return t;
}

struct RequestsHost {
  // Where the page stands: on the window itself, in a tab of its own that
  // can be switched out and in (as the shell's pages), or as the root page
  // of a navigator's first route.
  enum class Place { window, tab, route };
  explicit RequestsHost(std::optional<RequestFeed> fixed = std::nullopt, QSize size = QSize(1280, 720),
                        Place place = Place::window)
      : host({.size = size,
              .navigator = place == Place::route,
              .theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}),
              .show = place == Place::route}) {
    if (place == Place::tab) activity = new ui::PageActivityScope(&window, true);
    QWidget* parent = &window;
    if (place == Place::route) {
      settle();
      parent = host.home();
    }
    cells.notifier(state::appSettingProvider).update([](AppSettingProps p) {
      p.requestFeed = RequestFeed::recent;
      return p;
    });
    auto& buffer = cells.notifier(state::requestsProvider);
    buffer.addRequest(request("1", "b.example", 300));
    buffer.addRequest(request("2", "a.example", 100));
    buffer.addRequest(request("3", "c.example", 200));
    page = new RequestsView(views::AppServices{cells, &dialogs}, nullptr, fixed, parent);
    page->setGeometry(QRect(QPoint(), size));
    window.show();
    page->show();
    settle();
    if (page->feed() == RequestFeed::live) {
      // As if the core had answered with the buffer's connections.
      std::vector<TrackerInfo> list;
      for (const auto& r : *cells.read(state::requestsProvider).list()) list.push_back(r);
      page->showConnections(list);
      settle();
    }
  }
  // One more poll, answering the buffer's connections as `change` leaves them.
  void pollWith(const std::function<void(std::vector<TrackerInfo>&)>& change) {
    std::vector<TrackerInfo> next;
    for (const auto& r : *cells.read(state::requestsProvider).list()) next.push_back(r);
    change(next);
    page->showConnections(next);
    settle();
  }
  ~RequestsHost() {
    while (ui::PopupNavigator::of(&window)->depth() > 0) ui::PopupNavigator::of(&window)->pop();
    settle();
  }
  void settle() {
    clock->pumpFor(std::chrono::milliseconds(600));
    QApplication::processEvents();
  }
  // Through the window, as the window system does: Qt finds the deepest
  // widget under the point (and raises a secondary click's context menu).
  void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint p = w->mapTo(&window, at);
    QTest::mouseMove(window.windowHandle(), p);
    QTest::mouseClick(window.windowHandle(), button, {}, p);
  }
  ui::PopupMenu* openMenu() {
    auto menus = findShownViews<ui::PopupMenu>(&window);
    return menus.empty() ? nullptr : menus.back();
  }
  // Presses the menu's entry with that label.
  bool choose(const QString& label) {
    ui::PopupMenu* menu = openMenu();
    if (!menu) return false;
    for (const auto& row : menu->accessibleRows())
      if (row.label == label) {
        click(menu, row.rect.center().toPoint());
        settle();
        return true;
      }
    return false;
  }
  // The shown table rows, top to bottom.
  std::vector<views::RecordTableRow*> rows() {
    auto out = findShownViews<views::RecordTableRow>(page);
    std::sort(out.begin(), out.end(), [this](QWidget* a, QWidget* b) {
      return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    return out;
  }
  // The hosts of the shown rows, top to bottom.
  std::vector<std::string> hosts() {
    std::vector<std::string> out;
    for (auto* row : rows())
      for (auto* text : findViews<views::RecordLineText>(row))
        if (text->text().endsWith(QStringLiteral(".example"))) out.push_back(text->text().toStdString());
    return out;
  }
  // Opens the title's menu and presses the entry with that label.
  bool switchTo(const QString& label) {
    ui::PopupAnchor* title = nullptr;
    for (auto* a : findShownViews<ui::PopupAnchor>(page))
      if (a->control() && (!title || a->mapTo(&window, QPoint()).x() < title->mapTo(&window, QPoint()).x())) title = a;
    if (!title) return false;
    click(title->control(), title->control()->rect().center());
    settle();
    return choose(label);
  }
  // The connections' texts on screen, rows or cards.
  std::size_t shownTargets() {
    std::size_t n = 0;
    for (auto* text : findShownViews<views::RecordLineText>(page))
      n += text->text().contains(QStringLiteral(".example"));
    return n;
  }
  void answerWithBuffer() {
    std::vector<TrackerInfo> list;
    for (const auto& r : *cells.read(state::requestsProvider).list()) list.push_back(r);
    page->showConnections(list);
    settle();
  }
  QWidget* headerCell(const QString& id) {
    const auto& columns = page->frame()->table()->tableColumns;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].id == id) return page->frame()->header()->cells()[i];
    return nullptr;
  }
  // The window takes a new width, as the shell's does (phone layout below 600).
  void resizeTo(QSize size) {
    window.resize(size);
    page->setGeometry(QRect(QPoint(), size));
    if (auto* view = static_cast<ui::ViewScope*>(ui::ScopeBase::find(&window, typeid(ui::ViewScope))))
      view->setData(ui::ViewData{QSizeF(size), size.width() < 600, {}});
  }
  // One frame and the events it posts, no more.
  void frame() {
    clock->pump(std::chrono::milliseconds(16));
    QApplication::processEvents();
  }
  ui::ScopedVirtualClock clock;
  ui::PageActivityScope* activity = nullptr;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  testing_support::ScreenHost host;
  QWidget& window = *host.get();
  RequestsView* page = nullptr;
};

TEST(RequestsPage, TheTitleMenuSwitchesTheFeed) {
  RequestsHost h;
  ASSERT_EQ(h.page->feed(), RequestFeed::recent);
  auto anchors = findShownViews<ui::PopupAnchor>(h.page);
  // The title's is the leftmost of the bar's menus.
  ui::PopupAnchor* title = nullptr;
  for (auto* a : anchors)
    if (a->control() && (!title || a->mapTo(&h.window, QPoint()).x() < title->mapTo(&h.window, QPoint()).x())) title = a;
  ASSERT_NE(title, nullptr);
  h.click(title->control(), title->control()->rect().center());
  h.settle();
  ui::PopupMenu* menu = h.openMenu();
  ASSERT_NE(menu, nullptr) << "the title opened its menu";
  std::vector<QString> labels;
  for (const auto& row : menu->accessibleRows()) labels.push_back(row.label);
  EXPECT_EQ(labels, (std::vector<QString>{QStringLiteral("Recent requests"), QStringLiteral("Running")}));
  ASSERT_TRUE(h.choose(QStringLiteral("Running")));
  EXPECT_EQ(h.page->feed(), RequestFeed::live);
  EXPECT_EQ(h.cells.read(state::appSettingProvider).requestFeed, RequestFeed::live);
}

// With the search open and a text typed, the title still opens the feed
// switch, and the other feed shows what matches the same text.
TEST(RequestsPage, TheFeedSwitchOpensWhileSearchingAndTheSearchCarriesOver) {
  RequestsHost h(RequestFeed::recent);
  ASSERT_EQ(h.hosts().size(), 3u);
  QWidget* search = nullptr;
  for (auto* b : findShownViews<ui::AppBarActionButton>(h.page))
    if (b->data().tooltip == QStringLiteral("Search")) search = b;
  ASSERT_NE(search, nullptr);
  h.click(search, search->rect().center());
  h.settle();
  QWidget* field = QApplication::focusWidget();
  ASSERT_TRUE(field && h.page->isAncestorOf(field)) << "the search field took the keys";
  QTest::keyClicks(field, QStringLiteral("a.example"));
  h.settle();
  ASSERT_EQ(h.hosts(), Hosts{"a.example"});
  for (const auto& [label, feed] : {std::pair{QStringLiteral("Running"), RequestFeed::live},
                                    std::pair{QStringLiteral("Recent requests"), RequestFeed::recent}}) {
    SCOPED_TRACE(label.toStdString());
    ASSERT_TRUE(h.switchTo(label)) << "the title opened its menu while searching";
    ASSERT_EQ(h.page->feed(), feed);
    if (feed == RequestFeed::live) h.answerWithBuffer();
    EXPECT_EQ(h.hosts(), Hosts{"a.example"}) << "the search carried over";
  }
}

// Back and forth between the feeds while both have rows, wide (a table)
// and narrow (cards): each switch shows the other feed's rows, and the rows
// of the feed being left never build from the one being made.
TEST(RequestsPage, SwitchingFeedsBackAndForthWithRowsInBothShowsRowsEachTime) {
  for (const QSize size : {QSize(1280, 720), QSize(600, 900)}) {
    SCOPED_TRACE(size.width());
    RequestsHost h(RequestFeed::live, size);
    ASSERT_GT(h.shownTargets(), 0u);
    for (int i = 0; i < 10; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(h.switchTo(QStringLiteral("Recent requests")));
      ASSERT_EQ(h.page->feed(), RequestFeed::recent);
      EXPECT_GT(h.shownTargets(), 0u) << "recent rows shown";
      ASSERT_TRUE(h.switchTo(QStringLiteral("Running")));
      ASSERT_EQ(h.page->feed(), RequestFeed::live);
      h.answerWithBuffer();
      EXPECT_GT(h.shownTargets(), 0u) << "live rows shown";
    }
  }
}

// Both feeds' first rows stand at the same place under the header.
TEST(RequestsPage, BothFeedsStartTheirRowsAtTheSamePlace) {
  std::vector<int> tops;
  for (RequestFeed feed : {RequestFeed::recent, RequestFeed::live}) {
    RequestsHost h(feed);
    const auto rows = h.rows();
    ASSERT_FALSE(rows.empty());
    tops.push_back(rows.front()->mapTo(&h.window, QPoint()).y());
  }
  EXPECT_EQ(tops[0], tops[1]);
}

// A request still open moves on: its recent row shows the figure the
// table sorts it by, in the row it has.
TEST(RequestsPage, ARecentRowShowsTheTrafficOfItsRequestNow) {
  RequestsHost h(RequestFeed::recent);
  auto rowOf = [&h](const std::string& host) -> views::RecordTableRow* {
    for (auto* row : h.rows())
      for (auto* text : findViews<views::RecordLineText>(row))
        if (text->text().toStdString() == host) return row;
    return nullptr;
  };
  auto shows = [](views::RecordTableRow* row, const QString& figure) {
    for (auto* text : findViews<views::RecordLineText>(row))
      if (text->text() == figure) return true;
    return false;
  };
  QPointer<views::RecordTableRow> row = rowOf("a.example");
  ASSERT_TRUE(row);
  h.cells.notifier(state::requestsProvider).updateTraffic({{"2", {7 * 1024 * 1024, 0}}});
  h.page->refreshRecent();
  h.settle();
  ASSERT_EQ(rowOf("a.example"), row.data()) << "the row stays";
  EXPECT_TRUE(shows(row, QStringLiteral("7MB")));
}

// Sorted or not, in both feeds, the rows' stripes alternate down the table
// (rows kept through a sort take their new place's stripe).
TEST(RequestsPage, StripesFollowTheShownOrder) {
  for (RequestFeed feed : {RequestFeed::recent, RequestFeed::live}) {
    RequestsHost h(feed);
    for (const char* column : {"", "target", "download"}) {
      SCOPED_TRACE(std::string(feed == RequestFeed::live ? "live " : "recent ") + column);
      if (*column) h.page->frame()->setSort(RecordSort{column, false});
      h.settle();
      const auto rows = h.rows();
      ASSERT_EQ(rows.size(), 3u);
      for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_NE(rows[i]->striped(), rows[i + 1]->striped()) << i;
      // The live feed stripes by place; the recent one keeps a record's
      // stripe while older ones fall off (its first row may be either).
      if (feed == RequestFeed::live) {
        EXPECT_FALSE(rows[0]->striped());
      }
    }
  }
}


// A row that takes another place shows its new stripe at once, in every
// frame: a fade between the stripe and the clear row passed through a dark
// mix, and a reordering of every row on screen drew them all grey.
TEST(RequestsPage, ARowsStripeChangesAtOnceWhenItMoves) {
  RequestsHost h(RequestFeed::live);
  auto surfaceOf = [](views::RecordTableRow* row) -> ui::PressSurface* {
    for (QWidget* w : row->findChildren<QWidget*>())
      if (auto* s = dynamic_cast<ui::PressSurface*>(w)) return s;
    return nullptr;
  };
  std::optional<ui::Color> stripe, clear;
  for (auto* row : h.rows()) {
    ui::PressSurface* s = surfaceOf(row);
    ASSERT_TRUE(s);
    (row->striped() ? stripe : clear) = s->paintedColor();
  }
  ASSERT_TRUE(stripe && clear);
  ASSERT_GT(stripe->alpha, 0.0);
  // Each order moves some rows to a place of the other stripe.
  for (const char* column : {"target", "download"}) {
    SCOPED_TRACE(column);
    std::map<views::RecordTableRow*, bool> was;
    for (auto* row : h.rows()) was[row] = row->striped();
    h.page->frame()->setSort(RecordSort{column, false});
    int flipped = 0;
    for (int frame = 0; frame < 20; ++frame) {
      h.frame();
      for (auto* row : h.rows()) {
        const ui::Color shown = surfaceOf(row)->paintedColor();
        EXPECT_EQ(shown, row->striped() ? *stripe : *clear) << "frame " << frame;
        if (const auto at = was.find(row); at != was.end() && at->second != row->striped()) {
          ++flipped;
          at->second = row->striped();
        }
      }
    }
    EXPECT_GT(flipped, 0) << "no row changed its stripe";
  }
}

// Presses on the title and on the blank part of a header cell both sort:
// first direction, the other, then the feed's own order; the top row is
// the one shown at the top.
TEST(RequestsPage, AHeaderCellSortsInThreeSteps) {
  struct Case {
    RequestFeed feed;
    const char* column;
    Hosts first, second, unsorted;
  };
  const Hosts recentOrder{"c.example", "a.example", "b.example"};  // newest first
  const Hosts liveOrder{"b.example", "c.example", "a.example"};    // most traffic first
  const Hosts byName{"a.example", "b.example", "c.example"};
  const Hosts byNameDown{"c.example", "b.example", "a.example"};
  const Case cases[] = {
      {RequestFeed::recent, "target", byName, byNameDown, recentOrder},
      {RequestFeed::recent, "download", liveOrder, {"a.example", "c.example", "b.example"}, recentOrder},
      {RequestFeed::live, "target", byName, byNameDown, liveOrder},
  };
  for (const Case& c : cases) {
    for (bool onTitle : {true, false}) {
      RequestsHost h(c.feed);
      ASSERT_TRUE(h.page->frame()->showsTable());
      ASSERT_EQ(h.hosts(), c.unsorted);
      for (const Hosts* expected : {&c.first, &c.second, &c.unsorted}) {
        QWidget* cell = h.headerCell(QString::fromLatin1(c.column));
        ASSERT_NE(cell, nullptr);
        QPoint at = cell->rect().center();
        if (onTitle) {
          const auto titles = findViews<views::RecordLineText>(cell);
          ASSERT_EQ(titles.size(), 1u);
          at = titles[0]->mapTo(cell, titles[0]->rect().center());
        }
        h.click(cell, at);
        h.settle();
        EXPECT_EQ(h.hosts(), *expected) << c.column << (onTitle ? " title" : " blank");
        // What the debug route's detail opens: the row at the top.
        ASSERT_NE(h.page->topRow(), nullptr);
        EXPECT_EQ(h.page->topRow()->metadata.host, expected->front());
      }
      EXPECT_FALSE(h.page->frame()->sort().has_value());
    }
  }
}

// Rows already on screen take the dragged widths at once, in line with the
// header.
TEST(RequestsPage, RowsOnScreenFollowAColumnDrag) {
  for (RequestFeed feed : {RequestFeed::recent, RequestFeed::live}) {
    RequestsHost h(feed);
    ASSERT_EQ(h.rows().size(), 3u);
    ui::TableColumnResizer* resizer = h.page->frame()->header()->resizer();
    ASSERT_FALSE(resizer->handles().empty());
    QWidget* handle = resizer->handles()[1];
    const QPoint at = handle->rect().center();
    QTest::mouseMove(handle, at);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseMove(handle, at + QPoint(40, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(40, 0));
    h.settle();
    const auto& header = h.page->frame()->header()->cells();
    const auto rows = h.rows();
    ASSERT_EQ(rows.size(), 3u);
    for (auto* row : rows)
      for (std::size_t i = 1; i < header.size(); ++i) {
        // Row cells start 8 px into their column, header cells at its edge.
        const double headerX = header[i]->mapTo(&h.window, QPoint()).x();
        const QRectF cell = row->cells()->cellRect(i);
        if (h.page->frame()->table()->tableColumns[i].endAligned) continue;
        EXPECT_NEAR(row->cells()->mapTo(&h.window, cell.topLeft().toPoint()).x() - 8, headerX, 1.0)
            << "column " << i << (feed == RequestFeed::live ? " live" : " recent");
      }
  }
}

// A secondary click on a row opens its menu at the pointer; only the live
// feed offers to close the connection.
TEST(RequestsPage, ASecondaryClickOnARowOpensItsMenu) {
  for (RequestFeed feed : {RequestFeed::recent, RequestFeed::live}) {
    RequestsHost h(feed);
    const auto rows = h.rows();
    ASSERT_FALSE(rows.empty());
    h.click(rows[0], QPoint(rows[0]->width() / 2, rows[0]->height() / 2), Qt::RightButton);
    h.settle();
    ui::PopupMenu* menu = h.openMenu();
    ASSERT_NE(menu, nullptr) << (feed == RequestFeed::live ? "live" : "recent");
    std::vector<QString> labels;
    for (const auto& row : menu->accessibleRows()) labels.push_back(row.label);
    std::vector<QString> expected{QStringLiteral("Copy host"), QStringLiteral("Copy destination")};
    if (feed == RequestFeed::live) expected.push_back(QStringLiteral("Close connection"));
    EXPECT_EQ(labels, expected);
  }
}

// Grouped, a row opens the same menu by a secondary press and by the menu
// key as a flat row does.
TEST(RequestsPage, AGroupedRowOpensItsMenuByPressAndByKey) {
  for (RequestFeed feed : {RequestFeed::recent, RequestFeed::live})
    for (bool byKey : {false, true}) {
      SCOPED_TRACE(feed == RequestFeed::live ? "live" : "recent");
      SCOPED_TRACE(byKey ? "menu key" : "secondary press");
      RequestsHost h(feed);
      h.page->filters().setGrouping(RecordGrouping::host);
      h.settle();
      if (feed == RequestFeed::live) h.answerWithBuffer();
      std::vector<ui::CollapsibleHeader*> headers = findShownViews<ui::CollapsibleHeader>(h.page);
      ASSERT_FALSE(headers.empty());
      h.click(headers.front(), headers.front()->rect().center());
      h.settle();
      const auto rows = h.rows();
      ASSERT_FALSE(rows.empty()) << "the group opened";
      if (byKey) {
        // The menu key, as the window system sends it to the row under focus.
        const QPoint at = rows[0]->rect().center();
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, rows[0]->mapToGlobal(at));
        QApplication::sendEvent(rows[0], &key);
      } else {
        h.click(rows[0], rows[0]->rect().center(), Qt::RightButton);
      }
      h.settle();
      // The feed moves on meanwhile (a poll, new requests): the menu stays.
      if (feed == RequestFeed::live) {
        h.pollWith([](std::vector<TrackerInfo>& next) { next[0].download += 4096; });
      } else {
        h.cells.notifier(state::requestsProvider).addRequest(request("9", "d.example", 50));
        h.page->refreshRecent();
        h.settle();
      }
      std::vector<QString> labels;
      if (ui::PopupMenu* menu = h.openMenu())
        for (const auto& row : menu->accessibleRows()) labels.push_back(row.label);
      std::vector<QString> expected{QStringLiteral("Copy host"), QStringLiteral("Copy destination")};
      if (feed == RequestFeed::live) expected.push_back(QStringLiteral("Close connection"));
      EXPECT_EQ(labels, expected);
    }
}

// A poll that moves the traffic keeps every row widget and updates its
// figures; a connection whose row draws differently (now captured) gets a
// new row.
TEST(RequestsPage, LiveRowsAreKeptByTheirConnectionAndUpdated) {
  RequestsHost h(RequestFeed::live);
  auto rowsByHost = [&h] {
    std::map<std::string, QPointer<views::RecordTableRow>> out;
    for (auto* row : h.rows())
      for (auto* text : findViews<views::RecordLineText>(row))
        if (text->text().endsWith(QStringLiteral(".example"))) out[text->text().toStdString()] = row;
    return out;
  };
  auto texts = [](views::RecordTableRow* row) {
    QStringList out;
    for (auto* text : findViews<views::RecordLineText>(row)) out << text->text();
    return out;
  };
  const auto before = rowsByHost();
  ASSERT_EQ(before.size(), 3u);
  h.pollWith([](std::vector<TrackerInfo>& next) {
    for (auto& t : next) t.download += 5 * 1024 * 1024;
    next[0].metadata.mitm = true;  // b.example
  });
  const auto after = rowsByHost();
  ASSERT_EQ(after.size(), 3u);
  for (const char* host : {"a.example", "c.example"}) {
    EXPECT_TRUE(before.at(host)) << host << " kept";
    EXPECT_EQ(after.at(host), before.at(host)) << host << " kept";
    EXPECT_TRUE(texts(after.at(host)).contains(QStringLiteral("5MB"))) << texts(after.at(host)).join(" ").toStdString();
  }
  EXPECT_NE(after.at("b.example"), before.at("b.example")) << "drawn anew with its MITM label";
  EXPECT_EQ(findViews<views::RecordLabel>(after.at("b.example")).size(), 1u);
}

// "Close connection" reads the list again at once, somewhere between two
// polls: the rows left keep the speeds the last poll measured rather than
// what the short span since (no traffic in it) would give.
TEST(RequestsPage, AfterClosingAConnectionTheOthersKeepTheirSpeeds) {
  RequestsHost h(RequestFeed::live);
  ASSERT_NE(h.page->polling(), nullptr);
  h.page->polling()->stopPolling();  // the readings come when the test says
  // Speeds are measured on the loop's clock: a virtual one, moved here.
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  auto settle = [&] {
    for (int i = 0; i < 2; ++i) {
      h.settle();
      vs.runUntilIdle();
    }
  };
  std::vector<TrackerInfo> core{request("11", "a.example", 100), request("12", "b.example", 300),
                                request("13", "c.example", 200)};
  int reads = 0;
  h.page->setReader([&core, &reads] {
    ++reads;
    return Task<ConnectionReading>::fromValue(ConnectionReading(core));
  });
  auto speedOf = [&h](const std::string& host) -> std::optional<Int> {
    for (const auto& t : *h.page->shown())
      if (t->metadata.host == host) return t->downloadSpeed;
    return std::nullopt;
  };
  auto poll = [&] {
    h.page->showConnections(core);
    settle();
  };
  poll();
  vs.advance(std::chrono::milliseconds(1000));
  for (auto& t : core) t.download += 64 * 1024;
  poll();
  ASSERT_EQ(speedOf("a.example"), Int(64 * 1024));
  ASSERT_EQ(speedOf("c.example"), Int(64 * 1024));

  views::RecordTableRow* row = nullptr;
  for (auto* r : h.rows())
    for (auto* text : findViews<views::RecordLineText>(r))
      if (text->text() == QStringLiteral("b.example")) row = r;
  ASSERT_NE(row, nullptr);
  vs.advance(std::chrono::milliseconds(600));
  h.click(row, row->rect().center(), Qt::RightButton);
  settle();
  core.erase(core.begin() + 1);  // b.example, as the core closed it
  ASSERT_TRUE(h.choose(QStringLiteral("Close connection")));
  settle();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(h.hosts().size(), 2u);
  EXPECT_FALSE(speedOf("b.example")) << "gone with its connection";
  EXPECT_EQ(speedOf("a.example"), Int(64 * 1024));
  EXPECT_EQ(speedOf("c.example"), Int(64 * 1024));

  // The next poll measures from the last poll's counts, over its own span.
  vs.advance(std::chrono::milliseconds(400));
  for (auto& t : core) t.download += 64 * 1024;
  poll();
  EXPECT_EQ(speedOf("a.example"), Int(64 * 1024));
}

// A row taken over for another connection keeps its exit chip: the chip
// shows the new name at its new width, and a tap filters by the name it
// shows; an exit that goes shows the dash, and one that comes a chip.
TEST(RequestsPage, ARowTakenOverShowsTheNewExitInItsChipAndFiltersByIt) {
  RequestsHost h(RequestFeed::live);
  views::RecordTableRow* row = nullptr;
  for (auto* r : h.rows())
    for (auto* text : findViews<views::RecordLineText>(r))
      if (text->text() == QStringLiteral("b.example")) row = r;
  ASSERT_NE(row, nullptr);
  const auto& table = *h.page->frame()->table();
  std::size_t exit = table.tableColumns.size();
  for (std::size_t i = 0; i < table.tableColumns.size(); ++i)
    if (table.tableColumns[i].id == QStringLiteral("exit")) exit = i;
  ASSERT_LT(exit, row->columnCount());
  // The row as the live list holds it: the cells under its menu region.
  QWidget* built = row->parentWidget()->parentWidget();
  auto takeOver = [&](const std::string& id, std::vector<std::string> chains) {
    TrackerInfo t = request(id, "z" + id + ".example", 10);
    t.chains = std::move(chains);
    const bool taken = rebindTrackerInfoTableRow(built, std::make_shared<const TrackerInfo>(t), table, false, TrackerItemArgs{});
    h.settle();
    return taken;
  };
  QPointer<QWidget> cell = row->cells()->cell(exit);
  ASSERT_EQ(findViews<ui::TonalChip>(cell).size(), 1u);
  QPointer<ui::TonalChip> chip = findViews<ui::TonalChip>(cell).front();
  EXPECT_EQ(chip->label(), QStringLiteral("DIRECT"));
  const int narrow = cell->width();

  const std::string longer = "Tokyo relay 07";
  ASSERT_TRUE(takeOver("9", {longer, "Proxy"}));
  ASSERT_TRUE(cell) << "the cell is kept";
  ASSERT_TRUE(chip) << "the chip is kept";
  EXPECT_EQ(chip->label(), QString::fromStdString(longer));
  EXPECT_GT(cell->width(), narrow);
  EXPECT_EQ(cell->geometry(), row->cells()->cellRect(exit).toAlignedRect());
  EXPECT_EQ(chip->size(), cell->size());
  h.click(chip, chip->rect().center());
  h.settle();
  EXPECT_EQ(h.page->filters().filters(), (std::vector<RecordFilter>{RecordFilter{RecordFacetKind::proxy, longer}}));

  ASSERT_TRUE(takeOver("10", {}));
  EXPECT_TRUE(findViews<ui::TonalChip>(row->cells()->cell(exit)).empty());
  auto* dash = dynamic_cast<views::RecordLineText*>(row->cells()->cell(exit));
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->text(), QStringLiteral("\u2014"));
  ASSERT_TRUE(takeOver("11", {"DIRECT"}));
  ASSERT_EQ(findViews<ui::TonalChip>(row->cells()->cell(exit)).size(), 1u);
  EXPECT_EQ(findViews<ui::TonalChip>(row->cells()->cell(exit)).front()->label(), QStringLiteral("DIRECT"));
}

// Across polls, rows go with the connections that close, come for the new
// ones (and for an id seen before that opens again), and the others keep
// their rows.
TEST(RequestsPage, LiveRowsFollowConnectionsThatCloseAndOpen) {
  RequestsHost h(RequestFeed::live);
  auto rowOf = [&h](const std::string& host) -> views::RecordTableRow* {
    for (auto* row : h.rows())
      for (auto* text : findViews<views::RecordLineText>(row))
        if (text->text().toStdString() == host) return row;
    return nullptr;
  };
  auto shownHosts = [&h] {
    auto out = h.hosts();
    std::sort(out.begin(), out.end());
    return out;
  };
  QPointer<views::RecordTableRow> a = rowOf("a.example");
  ASSERT_TRUE(a);
  h.pollWith([](std::vector<TrackerInfo>& next) {
    next.erase(next.begin());  // b.example closes
    next.push_back(request("4", "d.example", 50));
  });
  EXPECT_EQ(shownHosts(), (std::vector<std::string>{"a.example", "c.example", "d.example"}));
  EXPECT_EQ(rowOf("a.example"), a.data());
  h.pollWith([](std::vector<TrackerInfo>& next) {
    next = {request("1", "b.example", 300), request("4", "d.example", 60)};
  });
  EXPECT_EQ(shownHosts(), (std::vector<std::string>{"b.example", "d.example"}));
  h.pollWith([](std::vector<TrackerInfo>& next) { next.clear(); });
  EXPECT_TRUE(h.hosts().empty());
}

// Polls that keep the connections in their order, and ones that reorder
// them: the rows always stand in the list's order, each showing its
// connection's newest figures in cells fitted to them.
TEST(RequestsPage, LiveRowsFollowTheListThroughPollsThatKeepOrMoveTheOrder) {
  RequestsHost h(RequestFeed::live);
  const std::vector<std::function<void(std::vector<TrackerInfo>&)>> polls{
      [](std::vector<TrackerInfo>&) {},
      [](std::vector<TrackerInfo>& next) { next[1].download += 900 * 1024 * 1024; },  // a wider figure
      [](std::vector<TrackerInfo>& next) { next[1].download += 900 * 1024 * 1024; },
      [](std::vector<TrackerInfo>& next) {
        next[0].download += 4 * 1024;
        std::reverse(next.begin(), next.end());
      },
      [](std::vector<TrackerInfo>& next) { next[2].download += 1; },
  };
  for (std::size_t step = 0; step < polls.size(); ++step) {
    h.pollWith(polls[step]);
    const auto& list = *h.page->live().records();
    const auto rows = h.rows();
    ASSERT_EQ(rows.size(), list.size()) << "poll " << step;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      QStringList texts;
      for (auto* text : findViews<views::RecordLineText>(rows[i])) texts << text->text();
      EXPECT_TRUE(texts.contains(QString::fromStdString(list[i]->metadata.host))) << "poll " << step << " row " << i;
      // A row that moved with its connection unchanged takes its new place's stripe.
      EXPECT_EQ(rows[i]->striped(), i % 2 == 1) << "poll " << step << " row " << i;
      EXPECT_TRUE(texts.contains(trackerTrafficText(list[i]->download)))
          << "poll " << step << " row " << i << ": " << texts.join(" | ").toStdString();
      // End-aligned figures end at their column's end, however wide they grew.
      const ui::TableCells* cells = rows[i]->cells();
      for (std::size_t c = 0; c < rows[i]->columnCount(); ++c)
        if (QWidget* cell = cells->cell(c)) {
          EXPECT_EQ(cell->geometry(), cells->cellRect(c).toAlignedRect()) << "poll " << step;
        }
    }
  }
}

// Each row's key is its connection's, whatever the poll did to the order
// (moved, closed, opened, given twice): the rows as ranked, and the rows of
// a search that keeps them all (a list of its own, keyed here by id).
TEST(RequestsPage, LiveKeysFollowTheirConnectionsThroughOrderChanges) {
  for (const char* query : {"", "example"}) {
    SCOPED_TRACE(query);
    RequestsHost h(RequestFeed::live);
    h.page->search(query);
    auto conn = [](int i, Int download) { return request(std::to_string(i), "h" + std::to_string(i) + ".example", download); };
    auto reading = [&](std::vector<std::pair<int, Int>> ids) {
      std::vector<TrackerInfo> out;
      for (auto [i, d] : ids) out.push_back(conn(i, d));
      return out;
    };
    const std::vector<std::pair<const char*, std::vector<std::pair<int, Int>>>> polls{
        {"first", {{1, 600}, {2, 500}, {3, 400}, {4, 300}, {5, 200}, {6, 100}}},
        {"same order", {{1, 600}, {2, 500}, {3, 400}, {4, 300}, {5, 200}, {6, 100}}},
        {"head closed, tail opened", {{2, 500}, {3, 400}, {4, 300}, {5, 200}, {6, 100}, {7, 50}}},
        {"one opened in the middle", {{2, 500}, {3, 400}, {8, 350}, {4, 300}, {5, 200}, {6, 100}, {7, 50}}},
        {"neighbours swapped", {{3, 500}, {2, 400}, {8, 350}, {5, 300}, {4, 200}, {6, 100}, {7, 50}}},
        {"reversed", {{7, 50}, {6, 100}, {4, 200}, {5, 300}, {8, 350}, {2, 400}, {3, 500}}},
        {"an id given twice", {{2, 500}, {3, 400}, {3, 400}, {8, 350}, {6, 100}}},
        {"all new", {{10, 600}, {11, 500}, {12, 400}}},
        {"back to the old ones", {{2, 500}, {3, 400}, {8, 350}}},
    };
    for (const auto& [name, ids] : polls) {
      h.page->showConnections(reading(ids));
      h.settle();
      const auto& list = *h.page->shown();
      if (*query) {
        EXPECT_NE(h.page->shown(), h.page->live().records()) << name;
      }
      auto lists = findViews<ui::KeyedAnimatedList>(h.page);
      ASSERT_EQ(lists.size(), 1u) << name;
      std::vector<QString> want, keys;
      std::set<std::string> seen;
      for (const auto& r : list)
        if (seen.insert(r->id).second) want.push_back(QString::fromStdString(r->id));
      for (const auto& e : lists[0]->entries()) keys.push_back(e.key);
      EXPECT_EQ(keys, want) << name;
      // Each row shows the connection of its key.
      const auto rows = h.rows();
      ASSERT_EQ(rows.size(), want.size()) << name;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        QStringList texts;
        for (auto* text : findViews<views::RecordLineText>(rows[i])) texts << text->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("h%1.example").arg(want[i]))) << name << " row " << i;
      }
    }
  }
}

// The plan made with each ranked reading against what it must tell the
// rows: a connection keeps its handle while it stays open, no two open ones
// share one, each row's place in the last reading, the handles that opened
// (with their ids) and closed, and a closed handle reused by the next plan
// at the earliest.
TEST(RequestsPage, TheRowsPlanFollowsEachConnectionThroughItsReadings) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> readings{
      {"first", {"a", "b", "c"}},
      {"same", {"a", "b", "c"}},
      {"moved", {"c", "a", "b"}},
      {"one closed, one opened", {"c", "d", "a"}},
      {"opened where one closed", {"e", "c", "d"}},
      {"given twice", {"e", "c", "e", "d"}},
      {"all closed", {}},
      {"none again", {}},
      {"an old id again", {"a", "f"}},
      {"the same two", {"a", "f"}},
  };
  LiveRowsPlanner planner;
  std::map<std::string, std::uint32_t> handleOf;
  std::vector<std::string> last;
  std::uint64_t sequence = 0;
  for (const auto& [name, ids] : readings) {
    SCOPED_TRACE(name);
    auto records = std::make_shared<std::vector<TrackerInfoPtr>>();
    for (const auto& id : ids) records->push_back(std::make_shared<const TrackerInfo>(request(id, "h.example", 0)));
    const auto plan = planner.plan(records);
    EXPECT_EQ(plan->sequence, ++sequence);
    EXPECT_EQ(plan->records.get(), records.get());
    EXPECT_EQ(plan->sameOrder, sequence > 1 && ids == last && std::set<std::string>(ids.begin(), ids.end()).size() == ids.size());
    ASSERT_EQ(plan->handles.size(), ids.size());
    ASSERT_EQ(plan->lastIndex.size(), ids.size());
    std::map<std::string, std::uint32_t> now;
    std::set<std::string> opened;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string& id = ids[i];
      const std::uint32_t h = plan->handles[i];
      if (const auto was = handleOf.find(id); was != handleOf.end()) {
        EXPECT_EQ(h, was->second) << id;
      } else if (!now.count(id)) {
        opened.insert(id);
      }
      if (const auto seen = now.find(id); seen != now.end()) {
        EXPECT_EQ(h, seen->second) << id;
      }
      now[id] = h;
      const auto at = std::find(last.begin(), last.end(), id);
      const bool first = std::find(ids.begin(), ids.begin() + std::ptrdiff_t(i), id) == ids.begin() + std::ptrdiff_t(i);
      const std::size_t want = first && at != last.end() ? std::size_t(at - last.begin()) : LiveRowsPlan::kNew;
      EXPECT_EQ(plan->lastIndex[i], want) << id;
      ASSERT_LT(h, plan->rowOfHandle.size());
      EXPECT_EQ(ids[plan->rowOfHandle[h]], id);
    }
    std::set<std::uint32_t> used;
    for (const auto& [id, h] : now) EXPECT_TRUE(used.insert(h).second) << "shared handle " << h;
    std::set<std::string> openedIds;
    for (const auto& [h, id] : plan->opened) {
      openedIds.insert(id);
      EXPECT_EQ(now.at(id), h);
    }
    EXPECT_EQ(openedIds, opened);
    std::set<std::uint32_t> closed(plan->closed.begin(), plan->closed.end()), wantClosed;
    for (const auto& [id, h] : handleOf)
      if (!now.count(id)) wantClosed.insert(h);
    EXPECT_EQ(closed, wantClosed);
    // A handle closed here is not another connection's in the same plan.
    for (const std::uint32_t h : closed) {
      EXPECT_FALSE(used.count(h)) << h;
      EXPECT_EQ(plan->rowOfHandle[h], LiveRowsPlan::kNoRow);
    }
    handleOf = std::move(now);
    last = ids;
  }
}

// A large reading's offered values are counted on the worker: across
// readings where values come and go, and with an active value the records
// no longer carry, the page offers what counting them here would.
TEST(RequestsPage, ALargeReadingOffersTheValuesItsRecordsCarry) {
  RequestsHost h(RequestFeed::live);
  auto reading = [](std::size_t n, int rules, bool udp, bool mitm) {
    std::vector<TrackerInfo> out;
    for (std::size_t i = 0; i < n; ++i) {
      TrackerInfo t = request("c" + std::to_string(i), "h.example", Int(i));
      // Every rule, then the first three again: counts that differ.
      t.rule = "R" + std::to_string(i < n / 2 ? int(i) % rules : int(i) % 3);
      if (udp && i % 3 == 0) t.metadata.network = "udp";
      t.metadata.mitm = mitm && i % 5 == 0;
      out.push_back(std::move(t));
    }
    return out;
  };
  auto showAndWait = [&h](std::vector<TrackerInfo> list) {
    const std::size_t n = list.size();
    h.page->showConnections(std::move(list));
    QDeadlineTimer deadline(10000);
    while (h.page->live().records()->size() != n && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      h.settle();
    }
    ASSERT_EQ(h.page->live().records()->size(), n);
  };
  auto offered = [&h](RecordFacetKind kind) {
    for (const auto& [k, values] : h.page->filters().options().value())
      if (k == kind) return values;
    return TextList{};
  };
  auto countedHere = [&h] {
    TrackerInfoFilters here(trackerInfoFacets());
    for (const auto& f : h.page->filters().filters()) here.add(f);
    here.offer(*h.page->live().records());
    return here.options().value();
  };
  const std::size_t n = kRankOffLoopFrom + 50;
  showAndWait(reading(n, 20, true, false));
  EXPECT_EQ(h.page->filters().options().value(), countedHere());
  EXPECT_EQ(offered(RecordFacetKind::rule).size(), kRecordOfferedValues);
  EXPECT_EQ(offered(RecordFacetKind::network), (TextList{"tcp", "udp"}));

  h.page->filters().add({RecordFacetKind::rule, "R1"});
  showAndWait(reading(n + 1, 5, false, true));  // fewer rules, no UDP, some captured
  EXPECT_EQ(h.page->filters().options().value(), countedHere());
  EXPECT_EQ(offered(RecordFacetKind::network), (TextList{"tcp"}));
  EXPECT_EQ(offered(RecordFacetKind::mitm), (TextList{"MITM"}));

  h.page->filters().add({RecordFacetKind::rule, "R19"});  // carried by none of the next
  showAndWait(reading(n + 2, 3, false, false));
  EXPECT_EQ(h.page->filters().options().value(), countedHere());
  EXPECT_EQ(offered(RecordFacetKind::rule), (TextList{"R0", "R1", "R19", "R2"}));
  EXPECT_TRUE(offered(RecordFacetKind::mitm).empty());
  const auto& strip = h.page->filters().optionKeywords().value();
  EXPECT_TRUE(std::any_of(strip.begin(), strip.end(), [](const RecordKeyword& k) {
    return k.filter.value == "R19" && k.selected;
  }));
}

// What a trim leaves for the next reading grows with the list, up to a cap.
TEST(RequestsPage, TheTrimPadFollowsTheListUpToItsCap) {
  const std::size_t mb = std::size_t(1) << 20;
  const std::vector<std::pair<std::size_t, std::size_t>> cases{
      {0, 0}, {1, 1024}, {2000, 2000 * 1024}, {16 * 1024, 16 * mb}, {1000000, 16 * mb}};
  for (const auto& [shown, pad] : cases) EXPECT_EQ(trimPadFor(shown), pad) << shown;
}

// The narrow page's cards are kept the same way: a poll shows the new
// speeds in the card already there; a connection drawn differently gets a
// new card.
TEST(RequestsPage, LiveCardsAreKeptByTheirConnectionAndUpdated) {
  RequestsHost h(RequestFeed::live, QSize(600, 900));
  ASSERT_FALSE(h.page->frame()->table()) << "cards below the table's width";
  auto cardsByHost = [&h] {
    std::map<std::string, QPointer<views::RecordListItem>> out;
    for (auto* card : findShownViews<views::RecordListItem>(h.page))
      for (auto* text : findViews<views::RecordLineText>(card))
        if (text->text().startsWith(QStringLiteral("a.example")) || text->text().startsWith(QStringLiteral("b.example")) ||
            text->text().startsWith(QStringLiteral("c.example")))
          out[text->text().section(QLatin1Char(':'), 0, 0).toStdString()] = card;
    return out;
  };
  const auto before = cardsByHost();
  ASSERT_EQ(before.size(), 3u);
  h.pollWith([](std::vector<TrackerInfo>& next) {
    for (auto& t : next) t.download += 5 * 1024 * 1024;
    next[0].metadata.mitm = true;  // b.example
  });
  const auto after = cardsByHost();
  ASSERT_EQ(after.size(), 3u);
  for (const char* host : {"a.example", "c.example"}) {
    ASSERT_TRUE(before.at(host)) << host << " kept";
    EXPECT_EQ(after.at(host), before.at(host)) << host << " kept";
  }
  EXPECT_NE(after.at("b.example"), before.at("b.example")) << "drawn anew with its MITM label";
  EXPECT_EQ(findViews<views::RecordLabel>(after.at("b.example")).size(), 1u);
}

// A kept card shows the new speeds and age in place, its header placed
// anew; a state that draws differently, or none, asks for a new card.
TEST(RequestsPage, ALiveCardTakesTheNewFiguresInPlace) {
  QWidget window;
  new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
  new ui::ViewScope(&window, ui::ViewData{QSizeF(600, 900), false, QSizeF()});
  auto was = std::make_shared<const TrackerInfo>(request("1", "a.example", 100));
  const QDateTime started = trackerStartTime(*was);
  TrackerItemArgs args;
  args.live = true;
  args.now = started.addSecs(5);
  QWidget* card = trackerInfoItem(was, args);
  card->setParent(&window);
  card->setGeometry(0, 0, 560, 160);
  window.resize(600, 900);
  window.show();
  QApplication::processEvents();
  auto header = [card] { return findViews<views::RecordHeader>(card).at(0); };
  const QString ageBefore = dynamic_cast<views::RecordLineText*>(header()->leading()->at(0))->text();

  TrackerInfo moved = *was;
  moved.download += 4096;
  moved.downloadSpeed = 2048;
  auto now = std::make_shared<const TrackerInfo>(moved);
  ASSERT_TRUE(updateTrackerInfoItem(card, was, now, started.addSecs(125)));
  EXPECT_TRUE(header()->trailing()->text().contains(QStringLiteral("↓ 2KB/s"))) << header()->trailing()->text().toStdString();
  const QString ageAfter = dynamic_cast<views::RecordLineText*>(header()->leading()->at(0))->text();
  EXPECT_NE(ageAfter, ageBefore);
  // The new, wider text still ends at the header's far edge.
  EXPECT_EQ(header()->trailing()->geometry().right(), header()->width() - 1);

  TrackerInfo captured = moved;
  captured.metadata.mitm = true;
  EXPECT_FALSE(updateTrackerInfoItem(card, now, std::make_shared<const TrackerInfo>(captured)));
  EXPECT_FALSE(updateTrackerInfoItem(card, nullptr, now));
}

// A live card's age is said in the language loaded, and follows a switch.
TEST(RequestsPage, ALiveCardsAgeIsInTheLanguageLoaded) {
  auto info = std::make_shared<const TrackerInfo>(request("1", "a.example", 100));
  TrackerItemArgs args;
  args.live = true;
  args.now = trackerStartTime(*info).addSecs(125);
  auto ageOf = [&] {
    std::unique_ptr<QWidget> card(trackerInfoItem(info, args));
    return dynamic_cast<views::RecordLineText*>(findViews<views::RecordHeader>(card.get()).at(0)->leading()->at(0))
        ->text();
  };
  struct Restore {
    ~Restore() { AppLocalizations::load({QStringLiteral("en"), {}, {}}); }
  } restore;
  for (const char* locale : {"ru", "en"}) {
    const AppLocalizations t = AppLocalizations::load({QString::fromLatin1(locale), {}, {}});
    EXPECT_EQ(ageOf(), t.minutesAgoShort(2)) << locale;
  }
  EXPECT_EQ(ageOf(), QStringLiteral("2m ago"));
}

// A large reading is ranked off the loop; one that comes while another is
// being ranked waits, and the page ends on the newest in the ranker's order.
// Poll `step` of 2000 open connections as real traffic gives them: a tenth
// closed since the step before and as many opened, a third moving the same
// bytes every second (tied speeds), the rest a different amount each time.
std::vector<TrackerInfo> churningReading(int step, std::size_t n = 2000) {
  auto mix = [](std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  };
  const std::size_t first = std::size_t(step) * (n / 10);
  std::vector<TrackerInfo> out;
  for (std::size_t i = first; i < first + n; ++i) {
    TrackerInfo t = request("c" + std::to_string(i), "h" + std::to_string(mix(i) % 97) + ".example", 0);
    // The exit follows the host: a row taken over for another host shows its exit.
    t.chains = {"Node " + std::to_string(mix(i) % 97 % 7)};
    for (int k = std::max(0, int(i / (n / 10)) - 9); k <= step; ++k)
      t.download += i % 3 == 0 ? 64 * 1024 : Int(mix((std::uint64_t(i) << 20) ^ std::uint64_t(k)) % (4 << 20));
    out.push_back(std::move(t));
  }
  return out;
}

// Waits for the worker's ranking of a large reading to be shown.
// `vs`: the loop's scheduler when a test moves it (the speeds are measured
// on it); its jobs are run while waiting.
void showAndWait(RequestsHost& h, std::vector<TrackerInfo> reading, VirtualScheduler* vs = nullptr) {
  const void* before = h.page->live().records().get();
  h.page->showConnections(std::move(reading));
  QDeadlineTimer deadline(20000);
  // Until this reading is in: a slow worker may still be ranking the one
  // before it, which would land first and be taken for this one.
  while ((h.page->live().records().get() == before || h.page->rankingAReading()) && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    if (vs) vs->runUntilIdle();
    h.clock->pumpFor(std::chrono::milliseconds(5));
  }
  h.settle();
  if (vs) {
    vs->runUntilIdle();
    h.settle();
  }
}

// 2000 live connections through 20 polls that tie, reorder and replace a
// tenth of them: the table shows rows after every poll, and the only rows
// destroyed are those of connections that closed.
TEST(RequestsPage, TwoThousandChurningConnectionsKeepTheirRows) {
  RequestsHost h(RequestFeed::live);
  showAndWait(h, churningReading(0));
  ASSERT_EQ(h.page->live().records()->size(), 2000u);
  ASSERT_GE(h.rows().size(), 10u) << "the table shows rows";
  for (int step = 1; step <= 20; ++step) {
    SCOPED_TRACE(step);
    std::set<QString> rowKeys;
    for (auto* row : findViews<ui::KeyedRow>(h.page)) rowKeys.insert(row->key());
    const std::vector<TrackerInfo> next = churningReading(step);
    std::set<QString> open;
    for (const auto& t : next) open.insert(QString::fromStdString(t.id));
    std::size_t closedWithRows = 0;
    for (const QString& k : rowKeys) closedWithRows += !open.count(k);
    auto destroyed = std::make_shared<std::size_t>(0);
    QObject counter;
    for (auto* row : findViews<views::RecordTableRow>(h.page))
      QObject::connect(row, &QObject::destroyed, &counter, [destroyed] { ++*destroyed; });
    showAndWait(h, next);
    ASSERT_EQ(h.page->live().records()->size(), 2000u);
    EXPECT_GE(h.rows().size(), 10u) << "the table shows rows";
    EXPECT_LE(*destroyed, closedWithRows);
    // The rows on screen stand in the list's order, each its connection's
    // (once the table has taken the ranking, which a loaded machine delays).
    const auto inOrder = [&h] {
      const auto rows = h.rows();
      const auto& order = *h.page->shown();
      for (std::size_t i = 0; i + 1 < rows.size() && i < 5; ++i) {
        bool same = false;
        for (auto* text : findViews<views::RecordLineText>(rows[i]))
          same = same || text->text().toStdString() == order[i]->metadata.host;
        if (!same) return false;
      }
      return true;
    };
    // Bounded by the frames' time, not the machine's: on a loaded machine
    // each frame takes longer, and the rows' moves still need their frames.
    for (int frames = 0; !inOrder() && frames < 600; frames += 3) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      h.clock->pumpFor(std::chrono::milliseconds(50));
    }
    const auto shown = h.rows();
    const auto& ranked = *h.page->shown();
    // Each of the first rows shows a connection ranked at or near its place
    // (tied speeds may trade neighbours while a ranking is on its way).
    for (std::size_t i = 0; i + 1 < shown.size() && i < 5; ++i) {
      const auto texts = findViews<views::RecordLineText>(shown[i]);
      bool found = false;
      for (std::size_t k = 0; k < ranked.size() && k <= i + 8; ++k)
        for (auto* text : texts) found = found || text->text().toStdString() == ranked[k]->metadata.host;
      EXPECT_TRUE(found) << "row " << i << " shows none of the connections ranked near it, such as "
                         << ranked[i]->metadata.host;
    }
    for (auto* row : shown)
      for (auto* text : findViews<views::RecordLineText>(row))
        if (text->text().startsWith(QStringLiteral("h")) && text->text().endsWith(QStringLiteral(".example"))) {
          const int host = text->text().mid(1).section(QLatin1Char('.'), 0, 0).toInt();
          const auto chips = findViews<ui::TonalChip>(row);
          ASSERT_EQ(chips.size(), 1u);
          EXPECT_EQ(chips.front()->label(), QStringLiteral("Node %1").arg(host % 7)) << text->text().toStdString();
        }
  }
}

// `n` connections that all stay open, each moving its own amount in every
// poll: the ranking by speed is a new order at every step. Each has a port
// of its own to search for.
std::vector<TrackerInfo> reorderedReading(int step, std::size_t n = 300) {
  static constexpr std::size_t primes[] = {7919, 7927, 7933, 7937, 7949, 7951, 7963, 7993};
  std::vector<TrackerInfo> out;
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t = request("c" + std::to_string(i), "h" + std::to_string(i) + ".example", 0);
    t.metadata.destinationPort = std::to_string(20000 + i);
    // Spread over twenty doublings: the ranking keeps its order within a
    // speed band, and nearly every connection changes band.
    for (int k = 0; k <= step; ++k) {
      const std::size_t rank = (i * primes[k % 8] + std::size_t(k) * 31) % n;
      t.download += Int(64 + rank % 64) << (rank % 20);
    }
    out.push_back(std::move(t));
  }
  return out;
}

// The tester's echo tunnels: each of `n` connections moves 64 bytes every
// other poll, half of them on the even ones: every speed ties (64 B/s or
// none) and the two halves trade the top at every poll.
std::vector<TrackerInfo> tiedReading(int step, std::size_t n = 300) {
  std::vector<TrackerInfo> out;
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t = request("c" + std::to_string(i), "h" + std::to_string(i) + ".example", 0);
    t.metadata.destinationPort = std::to_string(20000 + i);
    for (int k = 0; k <= step; ++k) t.download += (std::size_t(k) + i) % 2 == 0 ? 64 : 0;
    out.push_back(std::move(t));
  }
  return out;
}

ui::KeyedAnimatedList* liveList(RequestsHost& h) {
  const auto lists = findShownViews<ui::KeyedAnimatedList>(h.page);
  return lists.size() == 1 ? lists.front() : nullptr;
}

// The rows in the list's viewport: each stands for the shown connection
// at its place in the list, at the table's row height, showing that
// connection; and they fill it.
void expectRowsOnScreen(RequestsHost& h, const std::string& when) {
  ui::KeyedAnimatedList* list = liveList(h);
  ASSERT_NE(list, nullptr) << when;
  const auto& shown = *h.page->shown();
  std::map<QString, std::string> hostOf;
  for (const auto& r : shown) hostOf[QString::fromStdString(r->id)] = r->metadata.host;
  const auto& entries = list->entries();
  ASSERT_EQ(entries.size(), shown.size()) << when;
  const double rowHeight = h.page->frame()->table()->rowHeight;
  std::size_t onScreen = 0;
  for (auto* row : findShownViews<ui::KeyedRow>(list)) {
    if (!QRect(row->mapTo(list, QPoint()), row->size()).intersects(list->rect())) continue;
    ++onScreen;
    const auto item = list->sliver().itemOfRow(row);
    ASSERT_TRUE(item.has_value()) << when << ": a row on screen the list does not hold";
    ASSERT_LT(*item, entries.size()) << when;
    EXPECT_EQ(row->key(), entries[*item].key) << when << " item " << *item;
    EXPECT_EQ(row->height(), int(rowHeight)) << when << " item " << *item;
    ASSERT_TRUE(hostOf.count(entries[*item].key)) << when;
    const std::string& host = hostOf[entries[*item].key];
    bool showsIt = false;
    for (auto* text : findViews<views::RecordLineText>(row)) showsIt = showsIt || text->text().toStdString() == host;
    EXPECT_TRUE(showsIt) << when << " item " << *item << " does not show " << host;
  }
  const std::size_t fits = std::size_t(list->height() / rowHeight) - 1;
  EXPECT_GE(onScreen, std::min(shown.size(), fits)) << when << ": the table is blank";
}

// The same connections in a new order, at the top and scrolled: no row
// widget is destroyed, and the rows on screen show the new order where
// the reader was, also once the page is shown again.
TEST(RequestsPage, AReorderingPollRebindsTheRowsOnScreen) {
  using Reading = std::vector<TrackerInfo> (*)(int, std::size_t);
  for (const auto& [kind, readingOf] : {std::pair<const char*, Reading>{"reordered", reorderedReading},
                                        std::pair<const char*, Reading>{"tied", tiedReading}}) {
    SCOPED_TRACE(kind);
    RequestsHost h(RequestFeed::live);
    ASSERT_NE(h.page->polling(), nullptr);
    h.page->polling()->stopPolling();  // the readings come when the test says
    // Speeds are measured on the loop's clock: a virtual one, moved a
    // second before each reading, so that every poll measures (a machine
    // fast or slow would otherwise decide which polls fall within the
    // ranker's shortest span).
    VirtualScheduler vs;
    ScopedScheduler scope{vs};
    auto poll = [&, readingOf = readingOf](int step) {
      vs.advance(std::chrono::milliseconds(1000));
      showAndWait(h, readingOf(step, 300), &vs);
    };
    poll(0);
    poll(1);
    ASSERT_EQ(h.page->shown()->size(), 300u);
    const double rowHeight = h.page->frame()->table()->rowHeight;
    int step = 2;
    int reorders = 0;
    for (const double scrolledRows : {0.0, 30.0, 120.0}) {
      const std::string at = std::to_string(int(scrolledRows)) + " rows down";
      ui::KeyedAnimatedList* list = liveList(h);
      ASSERT_NE(list, nullptr);
      list->jumpTo(scrolledRows * rowHeight);
      h.settle();
      expectRowsOnScreen(h, "scrolled " + at);
      for (const int last = step + 4; step < last; ++step) {
        const std::string when = at + ", poll " + std::to_string(step);
        std::vector<std::string> before;
        for (const auto& r : *h.page->shown()) before.push_back(r->id);
        auto destroyed = std::make_shared<std::size_t>(0);
        QObject counter;
        for (QWidget* w : h.page->findChildren<QWidget*>())
          QObject::connect(w, &QObject::destroyed, &counter, [destroyed] { ++*destroyed; });
        poll(step);
        std::vector<std::string> after;
        for (const auto& r : *h.page->shown()) after.push_back(r->id);
        reorders += before != after;
        EXPECT_EQ(*destroyed, 0u) << when;
        EXPECT_NEAR(list->position().pixels(), scrolledRows * rowHeight, 1.0) << when;
        expectRowsOnScreen(h, when);
      }
      // Away while a poll reorders the rows, then back.
      h.page->hide();
      h.settle();
      poll(step++);
      h.page->show();
      h.settle();
      expectRowsOnScreen(h, at + ", shown again");
    }
    EXPECT_GE(reorders, 3) << "the polls did not reorder the connections";
  }
}

// The tester's echo tunnels as the core reports them: each of `n`
// connections echoes 64 bytes every one or two seconds, at its own pace,
// so that their speeds come and go, tie and trade bands at every poll.
std::vector<TrackerInfo> echoReading(int step, std::size_t n = 2000) {
  auto mix = [](std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
  };
  std::vector<TrackerInfo> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TrackerInfo t = request("c" + std::to_string(i), "h" + std::to_string(i) + ".example", 0);
    t.metadata.destinationPort = std::to_string(20000 + i);
    for (int k = 0; k <= step; ++k)
      if (mix((std::uint64_t(i) << 20) ^ std::uint64_t(k)) % 3 != 0) {
        t.download += 64;
        t.upload += 64;
      }
    out.push_back(std::move(t));
  }
  return out;
}

// Opens the bar's search with the pointer and types `text` into it.
void searchFor(RequestsHost& h, const QString& text) {
  QWidget* search = nullptr;
  for (auto* b : findShownViews<ui::AppBarActionButton>(h.page))
    if (b->data().tooltip == QStringLiteral("Search")) search = b;
  ASSERT_NE(search, nullptr);
  h.click(search, search->rect().center());
  h.settle();
  QWidget* field = QApplication::focusWidget();
  ASSERT_TRUE(field && h.page->isAncestorOf(field)) << "the search field took the keys";
  QTest::keyClicks(field, text);
  h.settle();
}

// Every cell of the shown rows stands under its header cell (start-aligned
// columns: the cells start 8 px into their column, the header cells at its
// edge) and inside the page.
void expectCellsUnderTheHeader(RequestsHost& h, const std::string& when) {
  const auto& header = h.page->frame()->header()->cells();
  const auto& columns = h.page->frame()->table()->tableColumns;
  const auto rows = h.rows();
  ASSERT_FALSE(rows.empty()) << when;
  for (auto* row : rows) {
    ASSERT_EQ(row->columnCount(), header.size()) << when;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (columns[i].endAligned) continue;
      const double headerX = header[i]->mapTo(&h.window, QPoint()).x();
      const QRectF cell = row->cells()->cellRect(i);
      EXPECT_NEAR(row->cells()->mapTo(&h.window, cell.topLeft().toPoint()).x() - 8, headerX, 1.0)
          << "column " << i << " " << when;
      EXPECT_LE(row->cells()->mapTo(&h.window, cell.bottomRight().toPoint()).x(), h.page->width()) << when;
    }
  }
}

// Scrolled to the end of 2000 echoing connections, a sort by the totals and
// its undo, each followed by polls whose ranking moves blocks of rows
// together (idle ones turning busy and back): rows fill the table at every
// step, each its connection's at its place; narrowed to cards and widened
// again, the cells stand under their header.
TEST(RequestsPage, ScrolledToTheEndASortAndItsUndoKeepRowsThroughReorderingPolls) {
  RequestsHost h(RequestFeed::live);
  int step = 0;
  for (; step < 3; ++step) showAndWait(h, echoReading(step));
  ASSERT_EQ(h.page->shown()->size(), 2000u);
  ui::KeyedAnimatedList* list = liveList(h);
  ASSERT_NE(list, nullptr);
  list->jumpTo(list->position().maxScrollExtent());
  h.settle();
  expectRowsOnScreen(h, "at the end");
  QWidget* cell = h.headerCell(QStringLiteral("download"));
  ASSERT_NE(cell, nullptr);
  const auto pollThrice = [&](const std::string& when) {
    for (const int last = step + 3; step < last; ++step) {
      showAndWait(h, echoReading(step));
      expectRowsOnScreen(h, when + ", poll " + std::to_string(step));
    }
  };
  h.click(cell, cell->rect().center());
  h.settle();
  ASSERT_TRUE(h.page->frame()->sort().has_value());
  expectRowsOnScreen(h, "sorted");
  pollThrice("sorted");
  h.click(cell, cell->rect().center());
  h.settle();
  h.click(cell, cell->rect().center());
  h.settle();
  ASSERT_FALSE(h.page->frame()->sort().has_value());
  expectRowsOnScreen(h, "unsorted");
  pollThrice("unsorted");
  pollThrice("unsorted");
  expectCellsUnderTheHeader(h, "wide");
  h.resizeTo(QSize(600, 720));
  h.settle();
  showAndWait(h, echoReading(step++));
  EXPECT_FALSE(h.page->frame()->showsTable());
  EXPECT_GT(h.shownTargets(), 0u) << "cards at 600 px";
  h.resizeTo(QSize(1280, 720));
  h.settle();
  showAndWait(h, echoReading(step++));
  ASSERT_TRUE(h.page->frame()->showsTable());
  expectRowsOnScreen(h, "wide again");
  expectCellsUnderTheHeader(h, "wide again");
  // Typed a key at a time, a poll coming between two.
  searchFor(h, QStringLiteral("2"));
  for (const char* more : {"1", "2", "3", "4"}) {
    showAndWait(h, echoReading(step++));
    expectRowsOnScreen(h, std::string("searching, then ") + more);
    QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(more));
  }
  h.frame();
  h.frame();
  showAndWait(h, echoReading(step++));
  ASSERT_EQ(h.page->shown()->size(), 1u);
  expectRowsOnScreen(h, "searched");
  EXPECT_EQ(h.hosts(), (std::vector<std::string>{"h1234.example"}));
}

// A sort and its undo show within 100 ms of the press, with no poll between:
// the list takes the ranking's order again at once, and the rows on screen
// show its connections, at the top and scrolled to the end, after polls
// that came while sorted.
TEST(RequestsPage, UndoingASortShowsTheRankingAtOnce) {
  for (const bool atEnd : {false, true}) {
    SCOPED_TRACE(atEnd ? "at the end" : "at the top");
    RequestsHost h(RequestFeed::live);
    ASSERT_NE(h.page->polling(), nullptr);
    h.page->polling()->stopPolling();  // the readings come when the test says
    int step = 0;
    for (; step < 3; ++step) showAndWait(h, echoReading(step));
    ui::KeyedAnimatedList* list = liveList(h);
    ASSERT_NE(list, nullptr);
    if (atEnd) list->jumpTo(list->position().maxScrollExtent());
    h.settle();
    QWidget* cell = h.headerCell(QStringLiteral("download"));
    ASSERT_NE(cell, nullptr);
    // Unsorted, the list's keys in the ranking's order.
    const auto inShownOrder = [&] {
      const auto& entries = list->entries();
      const auto& shown = *h.page->shown();
      if (entries.size() != shown.size()) return false;
      for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].key.toStdString() != shown[i]->id) return false;
      return true;
    };
    const auto within100ms = [&] {
      for (int i = 0; i < 6; ++i) h.frame();
    };
    for (int round = 0; round < 3; ++round) {
      const std::string when = "round " + std::to_string(round);
      h.click(cell, cell->rect().center());
      within100ms();
      ASSERT_TRUE(h.page->frame()->sort().has_value()) << when;
      for (int k = 0; k < 2; ++k) showAndWait(h, echoReading(step++));
      h.click(cell, cell->rect().center());
      within100ms();
      h.click(cell, cell->rect().center());
      within100ms();
      ASSERT_FALSE(h.page->frame()->sort().has_value()) << when;
      EXPECT_TRUE(inShownOrder()) << when << ": the list still holds the sorted order";
      expectRowsOnScreen(h, "undone, " + when);
      showAndWait(h, echoReading(step++));
    }
  }
}

// After sorts and a deep scroll, a search for one connection's port shows
// that row alone at full height; leaving the search brings the table back.
TEST(RequestsPage, ASearchAfterSortsAndADeepScrollShowsOnlyTheMatchingRow) {
  RequestsHost h(RequestFeed::live);
  showAndWait(h, reorderedReading(0));
  showAndWait(h, reorderedReading(1));
  for (const char* column : {"target", "download", "download"}) {
    h.click(h.headerCell(QString::fromLatin1(column)), h.headerCell(QString::fromLatin1(column))->rect().center());
    h.settle();
  }
  ASSERT_TRUE(h.page->frame()->sort().has_value());
  showAndWait(h, reorderedReading(2));
  ui::KeyedAnimatedList* list = liveList(h);
  ASSERT_NE(list, nullptr);
  list->jumpTo(200 * h.page->frame()->table()->rowHeight);
  h.settle();
  expectRowsOnScreen(h, "deep");
  h.page->openSearch();
  h.settle();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20123"));
  h.settle();
  showAndWait(h, reorderedReading(3));
  ASSERT_EQ(h.page->shown()->size(), 1u);
  EXPECT_EQ(h.page->shown()->front()->id, "c123");
  expectRowsOnScreen(h, "searching");
  EXPECT_EQ(h.hosts(), (std::vector<std::string>{"h123.example"}));
  // What Escape comes to through the page's route (this host has no navigator).
  h.page->handleExitSearching();
  h.settle();
  showAndWait(h, reorderedReading(4));
  EXPECT_EQ(h.page->shown()->size(), 300u);
  expectRowsOnScreen(h, "after the search");
}

// Every cell stays under its header cell as the page narrows (to the same
// columns in less room, to fewer columns, or to cards) and widens again,
// through polls.
TEST(RequestsPage, RowsStayUnderTheHeaderThroughNarrowingAndWidening) {
  for (const int narrow : {1220, 1100, 900, 700}) {
    SCOPED_TRACE(narrow);
    RequestsHost h(RequestFeed::live);
    showAndWait(h, reorderedReading(0));
    int step = 1;
    for (const int width : {1280, narrow, 1280, narrow, 1280}) {
      h.page->resize(width, 720);
      h.settle();
      showAndWait(h, reorderedReading(step++));
      if (width < views::kRecordTableMinWidth) {
        EXPECT_FALSE(h.page->frame()->showsTable());
        continue;
      }
      ASSERT_TRUE(h.page->frame()->showsTable());
      expectRowsOnScreen(h, "at " + std::to_string(width));
      expectCellsUnderTheHeader(h, "at " + std::to_string(width));
    }
  }
}

TEST(RequestsPage, ALargeReadingIsRankedOffTheLoop) {
  RequestsHost h(RequestFeed::live);
  auto reading = [](Int step, std::size_t n) {
    std::vector<TrackerInfo> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(request("c" + std::to_string(i), "h" + std::to_string(i % 7) + ".example",
                            Int((i * 7919) % 1000) * 10 + step));
    return out;
  };
  const std::size_t n = kRankOffLoopFrom + 100;
  h.page->showConnections(reading(1, n));
  h.page->showConnections(reading(2, n - 1));
  // The ranking runs on a worker thread: wait for its hand-back, bounded by
  // the clock rather than a count of rounds (a busy machine schedules the
  // worker late, and the rounds go by in no time).
  QDeadlineTimer deadline(10000);
  while (h.page->live().records()->size() != n - 1 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    h.settle();
  }
  const auto& shown = *h.page->live().records();
  ASSERT_EQ(shown.size(), n - 1);
  std::vector<TrackerInfoPtr> ptrs;
  for (auto& t : reading(2, n - 1)) ptrs.push_back(std::make_shared<const TrackerInfo>(t));
  const auto expected = TrackerSpeedRanker().rank(ptrs, Duration(0));
  for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i]->id, expected[i]->id) << i;
  EXPECT_EQ(shown.front()->download, expected.front()->download);
}

// The list a large reading's rows replaced is freed off the loop at the
// next reading (or at once when most of it closed, or when the page goes),
// never held on: each reading's rows are its connections.
TEST(RequestsPage, AReplacedLargeListIsFreedByTheNextReading) {
  RequestsHost h(RequestFeed::live);
  h.page->polling()->stopPolling();
  auto reading = [](Int step, std::size_t n) {
    std::vector<TrackerInfo> out;
    for (std::size_t i = 0; i < n; ++i)
      out.push_back(request("c" + std::to_string(i), "h.example", Int((i * 7919 + std::size_t(step) * 31) % 1000) * 10 + step));
    return out;
  };
  auto showAndWait = [&](const std::vector<TrackerInfo>& list) {
    h.page->showConnections(list);
    QDeadlineTimer deadline(10000);
    while ((h.page->rankingAReading() || h.page->live().records()->size() != list.size()) && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      h.settle();
    }
    ASSERT_EQ(h.page->live().records()->size(), list.size());
    std::set<std::string> shown, given;
    for (const auto& t : *h.page->live().records()) shown.insert(t->id);
    for (const auto& t : list) given.insert(t.id);
    EXPECT_EQ(shown, given);
  };
  auto freed = [](const std::weak_ptr<const std::vector<TrackerInfoPtr>>& list) {
    QThreadPool::globalInstance()->waitForDone();
    return list.expired();
  };
  const std::size_t n = kRankOffLoopFrom + 40;
  showAndWait(reading(1, n));
  std::weak_ptr<const std::vector<TrackerInfoPtr>> first = h.page->live().records();
  showAndWait(reading(2, n - 1));
  std::weak_ptr<const std::vector<TrackerInfoPtr>> second = h.page->live().records();
  // Large and small readings after it alike.
  showAndWait(reading(3, n));
  EXPECT_TRUE(freed(first));
  std::weak_ptr<const std::vector<TrackerInfoPtr>> third = h.page->live().records();
  showAndWait(reading(4, 3));
  EXPECT_TRUE(freed(second));
  // Most of them closed by that one: the list is given back without waiting.
  EXPECT_TRUE(freed(third));
  showAndWait(reading(5, n));
  std::weak_ptr<const std::vector<TrackerInfoPtr>> fifth = h.page->live().records();
  showAndWait(reading(6, n));
  delete h.page;
  EXPECT_TRUE(freed(fifth));
  h.settle();
}

// What the live page waits for when it goes ends with it: the reading after
// a close, and a large reading ranked off the loop, arrive to nothing.
TEST(RequestsPage, APageGoneWhileItsReadingsAreOnTheirWayTakesNone) {
  for (const bool goes : {false, true}) {
    RequestsHost h(RequestFeed::live);
    h.page->polling()->stopPolling();
    Completer<ConnectionReading> answer;
    int reads = 0;
    h.page->setReader([&answer, &reads] {
      ++reads;
      return answer.task();
    });
    h.page->closeAll();
    h.settle();
    ASSERT_EQ(reads, 1) << goes;
    if (goes) delete h.page;
    answer.complete(ConnectionReading(std::vector<TrackerInfo>{request("9", "after.example", 1)}));
    h.settle();
    if (!goes) {
      ASSERT_EQ(h.page->shown()->size(), 1u);
      EXPECT_EQ(h.page->shown()->front()->metadata.host, "after.example");
    }
  }
  RequestsHost h(RequestFeed::live);
  std::vector<TrackerInfo> large;
  for (std::size_t i = 0; i < kRankOffLoopFrom + 10; ++i)
    large.push_back(request("c" + std::to_string(i), "h.example", Int(i)));
  h.page->showConnections(large);
  ASSERT_TRUE(h.page->rankingAReading());
  delete h.page;
  // The worker's hand-back comes to a gone page.
  QDeadlineTimer deadline(10000);
  while (QThreadPool::globalInstance()->activeThreadCount() > 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  h.settle();
}

// The window narrowed below the phone width in the frames right after a
// feed switch made while searching, the search closed there and the page's
// tab switched out and in: the search's back layer is gone by then and
// hears nothing of the tab, and no view looks up what it no longer stands
// under. A few frames apart, as a person's drag lands anywhere in them.
TEST(RequestsPage, NarrowedRightAfterAFeedSwitchWhileSearching) {
  for (int lag = 0; lag < 4; ++lag) {
    SCOPED_TRACE(lag);
    RequestsHost h(RequestFeed::recent, QSize(1280, 720), RequestsHost::Place::tab);
    searchFor(h, QStringLiteral("example"));
    ASSERT_TRUE(h.page->appBarState() && h.page->appBarState()->searching());
    ASSERT_TRUE(h.switchTo(QStringLiteral("Running")));
    h.answerWithBuffer();
    for (int i = 0; i < lag; ++i) h.frame();
    h.resizeTo(QSize(560, 720));
    h.frame();
    h.page->handleExitSearching();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    h.frame();
    h.activity->setActive(false);
    h.frame();
    h.activity->setActive(true);
    h.frame();
    h.resizeTo(QSize(1280, 720));
    h.settle();
    EXPECT_EQ(h.page->feed(), RequestFeed::live);
    EXPECT_GT(h.shownTargets(), 0u) << "the rows show at the new width";
  }
}

// Thousands of connections are ranked off the loop: until the first
// reading is in, the Running feed shows its loading state, not its empty
// panel, even when the page lays out meanwhile.
TEST(RequestsPage, TheRunningFeedShowsNoEmptyPanelWhileItsFirstReadingIsRanked) {
  RequestsHost h(RequestFeed::recent);
  ASSERT_TRUE(h.switchTo(QStringLiteral("Running")));
  RecordPageBody* body = nullptr;
  for (auto* b : findShownViews<RecordPageBody>(h.page)) body = b;
  ASSERT_NE(body, nullptr);
  std::vector<TrackerInfo> reading;
  for (std::size_t i = 0; i < kRankOffLoopFrom + 100; ++i)
    reading.push_back(request("c" + std::to_string(i), "h" + std::to_string(i % 7) + ".example", Int(i)));
  h.page->showConnections(reading);
  ASSERT_TRUE(h.page->live().records()->empty()) << "the ranking is still on its way";
  // A search typed and cleared meanwhile lays the page out again.
  h.page->search("h1");
  h.page->search("");
  EXPECT_NE(body->switcher()->slot(), ui::NullStatusSlot::empty) << "No Connections yet, with 300 on their way";
  QDeadlineTimer deadline(20000);
  while (h.page->live().records()->empty() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    h.clock->pumpFor(std::chrono::milliseconds(5));
  }
  h.settle();
  EXPECT_EQ(body->switcher()->slot(), ui::NullStatusSlot::content);
  EXPECT_TRUE(h.page->contentShown());
}

// The search's back layer closes with Back but is no reason for a back
// arrow: a root page searched, its feed switched meanwhile, shows none in
// its bar, and its search stays open.
TEST(RequestsPage, ASearchOnARootPageShowsNoBackArrowThroughAFeedSwitch) {
  RequestsHost h(std::nullopt, QSize(1280, 720), RequestsHost::Place::route);
  ASSERT_NE(ui::Route::of(h.page), nullptr);
  const auto backArrows = [&h] {
    std::size_t n = 0;
    for (auto* b : findShownViews<ui::AppBarActionButton>(h.page)) n += b->data().tooltip == QStringLiteral("Back");
    return n;
  };
  EXPECT_EQ(backArrows(), 0u);
  searchFor(h, QStringLiteral("example"));
  h.settle();
  EXPECT_EQ(backArrows(), 0u) << "searching";
  for (const QString& feed : {QStringLiteral("Running"), QStringLiteral("Recent requests")}) {
    SCOPED_TRACE(feed.toStdString());
    ASSERT_TRUE(h.switchTo(feed));
    h.settle();
    EXPECT_EQ(backArrows(), 0u);
    EXPECT_TRUE(h.page->appBarState() && h.page->appBarState()->searching());
  }
  // Back still closes the search first, and the page stays.
  EXPECT_TRUE(ui::Route::of(h.page)->hasLocalHistory());
  EXPECT_TRUE(h.host.nav()->maybePop());
  h.settle();
  EXPECT_FALSE(h.page->appBarState() && h.page->appBarState()->searching());
  EXPECT_NE(ui::Route::of(h.page), nullptr);
}


// The connection texts in the recent feed's viewport, top to bottom, with
// where each stands in the list (rows or cards).
std::vector<std::pair<std::string, int>> recentOnScreen(RequestsHost& h) {
  auto* feed = dynamic_cast<views::RecordFeedList<TrackerInfoPtr>*>(h.page->frame()->body());
  if (!feed) return {};
  ui::ScrollView* list = feed->view();
  std::vector<std::pair<std::string, int>> out;
  for (auto* text : findShownViews<views::RecordLineText>(list)) {
    if (!text->text().contains(QStringLiteral(".example"))) continue;
    const QRect at(text->mapTo(list, QPoint()), text->size());
    if (at.bottom() < 0 || at.top() >= list->height()) continue;
    out.emplace_back(text->text().toStdString(), at.top());
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return out;
}

// A burst of requests (hundreds per refresh, past the buffer's 2000): a
// reader at the top sees the newest request at the top after each refresh;
// one scrolled down keeps the rows under their eyes where they were, while
// the buffer grows and once it is full.
TEST(RequestsPage, ABurstKeepsTheNewestOnTopAndAReadersRowsInPlace) {
  for (const QSize size : {QSize(1280, 720), QSize(560, 720)}) {
    SCOPED_TRACE(size.width());
    RequestsHost h(RequestFeed::recent, size);
    // What the throttled refresh runs once the burst is in.
    auto settle = [&h] {
      h.page->refreshRecent();
      h.settle();
    };
    auto& buffer = h.cells.notifier(state::requestsProvider);
    int next = 4;
    auto burst = [&](int n) {
      for (int i = 0; i < n; ++i, ++next)
        buffer.addRequest(request(std::to_string(next), "r" + std::to_string(next) + ".example", next));
    };
    auto newest = [&next] { return "r" + std::to_string(next - 1) + ".example"; };
    auto* feed = dynamic_cast<views::RecordFeedList<TrackerInfoPtr>*>(h.page->frame()->body());
    ASSERT_NE(feed, nullptr);
    ui::ScrollView* list = feed->view();
    // Wheel notches over the list, the pointer on it (negative: down, to older requests).
    auto wheel = [&](int notches) {
      QTest::mouseMove(h.window.windowHandle(), list->mapTo(&h.window, list->rect().center()));
      for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(QPointF(list->rect().center()), QPointF(list->mapToGlobal(list->rect().center())), QPoint(),
                      QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
        h.frame();
      }
      h.settle();
    };
    auto atTheTop = [&](int polls, const std::string& when) {
      for (int poll = 0; poll < polls; ++poll) {
        burst(300);
        settle();
        const auto shown = recentOnScreen(h);
        ASSERT_FALSE(shown.empty()) << when << poll;
        EXPECT_TRUE(shown.front().first.starts_with(newest())) << when << poll << ": " << shown.front().first;
        EXPECT_TRUE(h.page->recent().state().autoScrollToEnd) << when << poll;
      }
    };
    auto awayFromTheTop = [&](int polls, const std::string& when) {
      wheel(-6);
      ASSERT_FALSE(h.page->recent().state().autoScrollToEnd) << when << "the wheel left the top";
      const auto read = recentOnScreen(h);
      ASSERT_FALSE(read.empty());
      EXPECT_FALSE(read.front().first.starts_with(newest()));
      for (int poll = 0; poll < polls; ++poll) {
        burst(300);
        settle();
        EXPECT_EQ(recentOnScreen(h), read) << when << poll;
      }
    };
    atTheTop(3, "growing, at the top, poll ");
    awayFromTheTop(2, "growing, away from the top, poll ");
    // Back at the top: the latest requests again, and following.
    for (int i = 0; i < 100 && !h.page->recent().state().autoScrollToEnd; ++i) wheel(10);
    ASSERT_TRUE(h.page->recent().state().autoScrollToEnd);
    atTheTop(5, "full, at the top, poll ");
    awayFromTheTop(3, "full, away from the top, poll ");
  }
}

// While a row's menu is open the rows stand: polls with tied speeds (the
// ranking free to reorder them), a reordering one, a connection opened on
// top and one closed leave every row on its connection, so "Close
// connection" closes the one the user sees. The first poll after the menu
// closes shows the list as it is then. On the loop and ranked off it.
TEST(RequestsPage, RowsUnderAnOpenRowMenuKeepTheirConnectionsAcrossPolls) {
  struct Case {
    const char* name;
    std::size_t n;
  };
  for (const Case c : {Case{"on the loop", 40}, Case{"off the loop", 2000}}) {
    SCOPED_TRACE(c.name);
    RequestsHost h(RequestFeed::live);
    ASSERT_NE(h.page->polling(), nullptr);
    h.page->polling()->stopPolling();  // the readings come when the test says
    int step = 0;
    for (; step < 2; ++step) showAndWait(h, echoReading(step, c.n));
    ASSERT_EQ(h.page->shown()->size(), c.n);
    const std::vector<std::string> before = h.hosts();
    ASSERT_GE(before.size(), 4u);
    views::RecordTableRow* row = h.rows()[2];
    const std::string underMenu = before[2];
    h.click(row, row->rect().center(), Qt::RightButton);
    h.settle();
    ASSERT_NE(h.openMenu(), nullptr);

    // Each poll keeps the changes of those before it.
    std::vector<std::function<void(std::vector<TrackerInfo>&)>> polls{
        [](std::vector<TrackerInfo>&) {},  // tied speeds
        [](std::vector<TrackerInfo>& r) { r.back().download += 1 << 20; },
        [](std::vector<TrackerInfo>& r) {
          TrackerInfo t = request("fresh", "fresh.example", 0);
          t.download = 1 << 24;
          r.push_back(std::move(t));
        },
        [&](std::vector<TrackerInfo>& r) {
          std::erase_if(r, [&](const TrackerInfo& t) { return t.metadata.host == before[0]; });
        },
    };
    std::vector<TrackerInfo> reading;
    for (std::size_t i = 0; i < polls.size(); ++i) {
      SCOPED_TRACE("poll " + std::to_string(i));
      reading = echoReading(step++, c.n);
      for (std::size_t k = 0; k <= i; ++k) polls[k](reading);
      h.page->showConnections(reading);
      // A reading that is ranked anyway (the fault) lands before the check.
      QDeadlineTimer deadline(20000);
      do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        h.clock->pumpFor(std::chrono::milliseconds(5));
      } while (h.page->rankingAReading() && !deadline.hasExpired());
      h.settle();
      EXPECT_EQ(h.hosts(), before);
      ASSERT_NE(h.openMenu(), nullptr) << "the menu stays";
      EXPECT_EQ(h.rows()[2], row) << "the row under the menu is the same row";
    }
    EXPECT_EQ(h.hosts()[2], underMenu);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    h.settle();
    ASSERT_EQ(ui::PopupNavigator::of(&h.window)->depth(), 0) << "the menu closed";
    showAndWait(h, reading);
    const std::vector<std::string> after = h.hosts();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "fresh.example") << "the next poll shows the list as it is";
    EXPECT_EQ(std::count(after.begin(), after.end(), before[0]), 0) << "closed";
  }
}

// Sorted by any column, its header shows its title whole beside the arrow,
// at the widths the window is used at, in both feeds.
TEST(RequestsPage, ASortedColumnShowsItsTitleWhole) {
  for (const RequestFeed feed : {RequestFeed::live, RequestFeed::recent})
    for (const int width : {1280, 1152, 900}) {
      SCOPED_TRACE((feed == RequestFeed::live ? "live at " : "recent at ") + std::to_string(width));
      RequestsHost h(feed, QSize(width, 720));
      ASSERT_TRUE(h.page->frame()->showsTable());
      const auto columns = h.page->frame()->table()->tableColumns;
      for (const auto& column : columns) {
        QWidget* cell = h.headerCell(column.id);
        ASSERT_NE(cell, nullptr);
        h.click(cell, cell->rect().center());
        h.settle();
        ASSERT_TRUE(h.page->frame()->sort().has_value()) << column.id.toStdString();
        cell = h.headerCell(column.id);
        const auto texts = findViews<views::RecordLineText>(cell);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_FALSE(texts[0]->isCut()) << texts[0]->shownText().toStdString() << " cut at " << texts[0]->width();
        EXPECT_EQ(findShownViews<ui::GlyphIcon>(cell).size(), 1u) << column.title.toStdString() << ": the arrow";
      }
    }
}

}  // namespace
}  // namespace quorvex::pages
