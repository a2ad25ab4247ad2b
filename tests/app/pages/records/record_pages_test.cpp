// The two record pages over a container of their own: what the logs page
// shows of a routing line and how a level chip filters, the DNS page's
// table and cards by width, and the clear-cache banners and log line.
#include "app/common/common_print.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/records/dns_queries_view.h"
#include "app/pages/records/logs_view.h"
#include "app/pages/records/record_page.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/record_buffers.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/views/dns_result_texts.h"
#include "app/views/record_page_parts.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/tonal/chip.h"
#include "tests/support/find_view.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/text_recorder.h"

#include "app/ui_toolkit/lists/scroll_physics.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace quorvex::pages {
namespace {

using testing_support::findViews;

class FailingCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    methods.push_back(method);
    if (fail) return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException(code, "no core")));
    return Task<CoreResult>::fromValue(CoreResult{});
  }
  bool fail = true;
  std::string code = "core_unavailable";
  std::vector<CoreMethod> methods;
};

struct PageHost {
  PageHost()
      : cells({{&state::coreHandlerProvider, [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}}) {
    new ui::Theme(&window, ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}));
    view = new ui::ViewScope(&window, ui::ViewData{QSizeF(1000, 700), false, QSizeF()});
  }
  Log log(std::string payload, LogLevel level = LogLevel::info) {
    Log l;
    l.payload = std::move(payload);
    l.logLevel = level;
    l.dateTime = "2026-05-01 10:00:00";
    return l;
  }
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }
  ui::ScopedVirtualClock clock;
  ui::ViewScope* view = nullptr;
  FailingCore core;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  QWidget window;
};

TEST(RecordPages, ALoggedRoutingLineShowsItsPartsAndALevelChipFilters) {
  PageHost h;
  auto& logs = h.cells.notifier(state::logsProvider);
  logs.add(h.log("[TCP] 10.0.0.2:51000(client.exe) --> 203.0.113.5:443 match GeoIP(LAN) using Proxy"));
  logs.add(h.log("[APP] Core started", LogLevel::warning));
  auto* page = new LogsView(h.services(), &h.window);
  h.window.resize(500, 900);
  page->setGeometry(0, 0, 500, 900);
  h.window.show();
  ASSERT_EQ(page->shown()->size(), 2u);
  page->feed()->view()->relayout();
  std::vector<QString> bodies;
  for (LogItem* item : findViews<LogItem>(page)) bodies.push_back(item->bodyText());
  EXPECT_NE(std::find(bodies.begin(), bodies.end(),
                      QStringLiteral("203.0.113.5:443\nGeoIP(LAN) → Proxy\nTCP  ·  10.0.0.2:51000  ·  client.exe")),
            bodies.end());
  EXPECT_NE(std::find(bodies.begin(), bodies.end(), QStringLiteral("Core started\nAPP")), bodies.end());

  // A chip inside a card adds its level through the page's scope.
  LogItem* warning = nullptr;
  for (LogItem* item : findViews<LogItem>(page))
    if (item->log()->logLevel == LogLevel::warning) warning = item;
  ASSERT_NE(warning, nullptr);
  views::RecordFilterScope::add(warning, RecordFilter{RecordFacetKind::level, "warning"});
  ASSERT_EQ(page->shown()->size(), 1u);
  EXPECT_EQ((*page->shown())[0]->logLevel, LogLevel::warning);

  // New lines reach the page through its refresh; the filter stays.
  logs.add(h.log("[APP] again", LogLevel::warning));
  page->refresh();
  EXPECT_EQ(page->shown()->size(), 2u);
}

// The logs page out of sight and inactive (the phone form has no tab for
// it) takes the new form's filter menu and chips once it is shown, or once
// it becomes the shown tab; in sight it takes them at once.
TEST(RecordPages, TheLogsPageOutOfSightTakesANewFormWhenShown) {
  PageHost h;
  auto& logs = h.cells.notifier(state::logsProvider);
  logs.add(h.log("[APP] one", LogLevel::info));
  logs.add(h.log("[APP] two", LogLevel::warning));
  // The frame hears of the form under the toolkit's texts.
  new ui::Scope<ui::UiLocalizations>(&h.window, std::shared_ptr<const ui::UiLocalizations>(
                                                    &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  auto* activity = new ui::PageActivityScope(&h.window, true);
  auto* page = new LogsView(h.services(), &h.window);
  h.window.resize(1000, 700);
  page->setGeometry(0, 0, 1000, 700);
  h.window.show();
  // Wide: the levels are chips under the bar, the menu has no filter.
  const auto wideForm = [page] {
    return page->args().menuItems.empty() && !page->recordBody()->strip()->keywords().empty();
  };
  const auto phoneForm = [page] {
    return !page->args().menuItems.empty() && page->recordBody()->strip()->keywords().empty();
  };
  ASSERT_TRUE(wideForm());

  page->hide();
  activity->setActive(false);
  h.view->setData(ui::ViewData{QSizeF(400, 700), true, QSizeF()});
  EXPECT_TRUE(wideForm()) << "nothing is built while out of sight";
  page->show();
  EXPECT_TRUE(phoneForm());

  page->hide();
  h.view->setData(ui::ViewData{QSizeF(1000, 700), false, QSizeF()});
  EXPECT_TRUE(phoneForm());
  activity->setActive(true);
  EXPECT_TRUE(wideForm());
  page->show();
  EXPECT_TRUE(wideForm());

  h.view->setData(ui::ViewData{QSizeF(400, 700), true, QSizeF()});
  EXPECT_TRUE(phoneForm());
  EXPECT_TRUE(page->frame()->isAncestorOf(page->recordBody()));
}

// A level chip of the strip turned on and off leaves every level offered;
// a card's level label filters by its level.
TEST(RecordPages, LevelChipsOnAndOffKeepEveryLevelAndACardsLabelFilters) {
  PageHost h;
  auto& logs = h.cells.notifier(state::logsProvider);
  logs.add(h.log("[APP] one", LogLevel::info));
  logs.add(h.log("[APP] two", LogLevel::warning));
  logs.add(h.log("[APP] three", LogLevel::info));
  auto* page = new LogsView(h.services(), &h.window);
  h.window.resize(1000, 700);
  page->setGeometry(0, 0, 1000, 700);
  h.window.show();
  auto labels = [page] {
    std::vector<QString> out;
    for (const auto& k : page->recordBody()->strip()->keywords()) out.push_back(k.label);
    return out;
  };
  // A press on the chip as a person makes it: the pointer moves there, then clicks.
  auto tap = [&h, page](const QString& label) {
    for (auto* chip : findViews<ui::Chip>(page->recordBody()->strip()))
      if (chip->isVisible() && chip->label() && chip->label()->text() == label) {
        const QPoint at = chip->mapTo(&h.window, chip->rect().center());
        QTest::mouseMove(h.window.windowHandle(), at);
        QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, at);
        for (int f = 0; f < 20; ++f) {
          QCoreApplication::sendPostedEvents();
          h.clock->pump(std::chrono::milliseconds(16));
        }
        return true;
      }
    return false;
  };
  const std::vector<QString> both{QStringLiteral("info"), QStringLiteral("warning")};
  ASSERT_EQ(labels(), both);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(tap(QStringLiteral("info")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->shown()->size(), 2u);
    EXPECT_EQ(labels(), both) << "with info on";
    ASSERT_TRUE(tap(QStringLiteral("info")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->shown()->size(), 3u);
    EXPECT_EQ(labels(), both) << "with info off again";
    page->refresh();
    EXPECT_EQ(labels(), both) << "after a refresh";
  }
  // The level label of a card, pressed.
  views::RecordLabel* level = nullptr;
  for (LogItem* item : findViews<LogItem>(page))
    for (auto* l : findViews<views::RecordLabel>(item))
      if (l->isVisible() && l->text() == QStringLiteral("warning")) level = l;
  ASSERT_NE(level, nullptr);
  const QPoint at = level->mapTo(&h.window, level->rect().center());
  QTest::mouseMove(h.window.windowHandle(), at);
  QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, at);
  for (int f = 0; f < 20; ++f) {
    QCoreApplication::sendPostedEvents();
    h.clock->pump(std::chrono::milliseconds(16));
  }
  ASSERT_EQ(page->shown()->size(), 1u) << "the card's label filtered by its level";
  EXPECT_EQ((*page->shown())[0]->logLevel, LogLevel::warning);
}

TEST(RecordPages, TheDnsPageShowsATableFrom720AndTheSourceColumnFrom1000) {
  PageHost h;
  DnsQuery q;
  q.domain = "example.com";
  q.type = "A";
  q.rcode = "NXDOMAIN";
  h.cells.notifier(state::dnsQueriesProvider).addDnsQuery(q);
  auto* page = new DnsQueriesView(h.services(), nullptr, &h.window);
  h.window.show();
  struct Case {
    int width;
    bool table;
    std::size_t columns;
  };
  for (const Case c : {Case{600, false, 0}, Case{999, true, 6}, Case{1000, true, 7}}) {
    h.window.resize(c.width, 700);
    page->setGeometry(0, 0, c.width, 700);
    page->frame()->setGeometry(0, 0, c.width, 600);
    EXPECT_EQ(page->frame()->showsTable(), c.table) << c.width;
    page->frame()->body()->show();
    std::size_t cards = 0;
    for (DnsQueryItem* item : findViews<DnsQueryItem>(page)) cards += item->isVisibleTo(&h.window);
    EXPECT_EQ(cards, c.table ? 0u : 1u) << c.width;
    if (c.table) {
      EXPECT_EQ(page->frame()->table()->columns.size(), c.columns) << c.width;
    }
  }
}

// The type chips of the common record types and every initiator's chip, in
// the longest language's words, are drawn whole in the table.
TEST(RecordPages, TheDnsTypeAndInitiatorColumnsHoldTheirChips) {
  AppLocalizations::load({QStringLiteral("ru"), {}, {}});
  {
    PageHost h;
    new ui::MeasureScope(&h.window, ui::Measure::of(&h.window, 1.0));
    auto& queries = h.cells.notifier(state::dnsQueriesProvider);
    const struct {
      const char* type;
      DnsQueryInitiator initiator;
    } rows[] = {{"HTTPS", DnsQueryInitiator::app},
                {"CNAME", DnsQueryInitiator::rule},
                {"AAAA", DnsQueryInitiator::direct},
                {"A", DnsQueryInitiator::proxy},
                {"A", DnsQueryInitiator::other}};
    std::vector<QString> wanted;
    for (const auto& r : rows) {
      DnsQuery q;
      q.domain = "example.com";
      q.type = r.type;
      q.initiator = r.initiator;
      queries.addDnsQuery(q);
      wanted.push_back(QString::fromLatin1(r.type));
      wanted.push_back(QString::fromStdString(initiatorLabel(r.initiator)));
    }
    auto* page = new DnsQueriesView(h.services(), nullptr, &h.window);
    h.window.resize(1280, 700);
    page->setGeometry(0, 0, 1280, 700);
    h.window.show();
    page->frame()->setGeometry(0, 0, 1280, 600);
    ASSERT_TRUE(page->frame()->showsTable());
    page->frame()->body()->show();
    for (int f = 0; f < 10; ++f) {
      QCoreApplication::sendPostedEvents();
      h.clock->pump(std::chrono::milliseconds(16));
    }
    const std::vector<testing::DrawnText> drawn = testing::recordTexts(&h.window);
    // Whole in the keyword strip and in a row: drawn without an ellipsis and
    // not clipped by the cell.
    for (const QString& w : wanted) {
      const auto whole = std::count_if(drawn.begin(), drawn.end(), [&](const testing::DrawnText& t) {
        return t.text == w && t.visible.width() >= t.rect.width() - 0.5;
      });
      EXPECT_GE(whole, 2) << w.toStdString();
    }
    for (const auto& t : drawn) EXPECT_FALSE(t.text.endsWith(QChar(0x2026))) << t.text.toStdString();
  }
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
}

// Every column of the record tables has its own title, in every language
// (two headers of one word leave the reader guessing which is which).
TEST(RecordPages, EachTableColumnHasItsOwnTitleInEveryLanguage) {
  QWidget context;
  for (const char* locale : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
    SCOPED_TRACE(locale);
    AppLocalizations::load({QString::fromLatin1(locale), {}, {}});
    auto unique = [](const std::vector<QString>& titles) {
      std::set<QString> seen(titles.begin(), titles.end());
      return seen.size() == titles.size();
    };
    std::vector<QString> dns;
    for (const auto& c : dnsQueryColumns(&context, true)) dns.push_back(c.column.title);
    EXPECT_TRUE(unique(dns)) << QStringList(dns.begin(), dns.end()).join(", ").toStdString();
    for (bool live : {false, true}) {
      std::vector<QString> titles;
      for (const auto& c : trackerInfoColumns(&context, live, kTrackerFullFrom)) titles.push_back(c.column.title);
      EXPECT_TRUE(unique(titles)) << QStringList(titles.begin(), titles.end()).join(", ").toStdString();
    }
  }
  AppLocalizations::load({QStringLiteral("en"), {}, {}});
}

TEST(RecordPages, ClearingTheDnsCacheTellsHowItWent) {
  PageHost h;
  std::vector<std::pair<std::string, BannerLevel>> banners;
  h.dialogs.onBanner = [&](const std::string& text, BannerLevel level) { banners.push_back({text, level}); };
  std::vector<LogLine> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l); });
  auto* page = new DnsQueriesView(h.services(), nullptr, &h.window);
  h.window.show();

  page->clearDnsCache();
  h.clock->pumpFor(std::chrono::milliseconds(10));
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0], (std::pair<std::string, BannerLevel>{"Failed to clear DNS cache", BannerLevel::error}));
  // The failure's own line, the last one about it.
  const auto failureLevel = [&lines]() -> std::optional<LogLevel> {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->payload.find("clearDnsCache ===> ") != std::string::npos) return it->level;
    return std::nullopt;
  };
  EXPECT_EQ(failureLevel(), LogLevel::debug) << "a core that is not running is no warning";

  // Any other failure logs at warning level.
  h.core.code = "bad_request";
  lines.clear();
  page->clearDnsCache();
  h.clock->pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(failureLevel(), LogLevel::warning);
  EXPECT_EQ(banners.back(), (std::pair<std::string, BannerLevel>{"Failed to clear DNS cache", BannerLevel::error}));

  h.core.fail = false;
  page->clearDnsCache();
  h.clock->pumpFor(std::chrono::milliseconds(10));
  EXPECT_EQ(banners.back(), (std::pair<std::string, BannerLevel>{"DNS cache cleared", BannerLevel::success}));
  EXPECT_EQ(h.core.methods, std::vector<CoreMethod>(3, CoreMethod::dnsClearCache));
  commonPrint().setBufferSink(nullptr);
}

// One wheel notch over the list; answers whether it moved.
bool wheelOver(ui::ScrollView* list, int notches) {
  const double before = list->position().pixels();
  const QPointF at(list->width() / 2.0, list->height() / 2.0);
  QWheelEvent e(at, list->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(list, &e);
  return list->position().pixels() != before;
}

bool atFollowingEnd(ui::ScrollView* list) {
  const ui::ScrollPosition& p = list->position();
  return ui::FollowEndScrollPhysics::isAtEnd({p.pixels(), p.minScrollExtent(), p.maxScrollExtent(), p.viewportDimension()});
}

// Scrolling away from the newest entries pauses the feed: entries that
// arrive meanwhile neither move the list nor turn following back on;
// scrolling back to the end follows again and shows them.
TEST(RecordPages, LeavingTheEndPausesFollowingAndReachingItResumes) {
  PageHost h;
  auto& logs = h.cells.notifier(state::logsProvider);
  for (int i = 0; i < 40; ++i) logs.add(h.log("[APP] line " + std::to_string(i)));
  auto* page = new LogsView(h.services(), &h.window);
  h.window.resize(500, 900);
  page->setGeometry(0, 0, 500, 900);
  h.window.show();
  QApplication::processEvents();
  ui::ScrollView* list = page->feed()->view();
  list->relayout();
  ASSERT_GT(list->position().maxScrollExtent(), 400);
  ASSERT_TRUE(atFollowingEnd(list));
  EXPECT_TRUE(page->list().state().autoScrollToEnd);

  // Away from the end, whichever way the feed runs.
  const int away = wheelOver(list, -3) && !atFollowingEnd(list) ? -1 : 1;
  if (atFollowingEnd(list)) {
    ASSERT_TRUE(wheelOver(list, 3 * away));
  }
  h.clock->pumpFor(std::chrono::milliseconds(50));
  ASSERT_FALSE(atFollowingEnd(list));
  EXPECT_FALSE(page->list().state().autoScrollToEnd);
  const double kept = list->position().pixels();

  for (int i = 40; i < 45; ++i) logs.add(h.log("[APP] line " + std::to_string(i)));
  h.clock->pumpFor(std::chrono::milliseconds(400));
  QApplication::processEvents();
  list->relayout();
  EXPECT_FALSE(page->list().state().autoScrollToEnd) << "arrivals do not resume following";
  EXPECT_FALSE(atFollowingEnd(list));
  EXPECT_NEAR(list->position().pixels(), kept, 1.0 + 5 * 200.0) << "the list did not jump to the end";

  // Back at the end: following again, with what arrived meanwhile.
  for (int i = 0; i < 200 && !atFollowingEnd(list); ++i) wheelOver(list, -3 * away);
  h.clock->pumpFor(std::chrono::milliseconds(400));
  QApplication::processEvents();
  ASSERT_TRUE(atFollowingEnd(list));
  EXPECT_TRUE(page->list().state().autoScrollToEnd);
  ASSERT_FALSE(page->shown()->empty());
  EXPECT_EQ(page->shown()->back()->payload, "[APP] line 44");
}

// The card of the newest entry shown, and whether it stands at the top of
// the list's viewport, below the keyword strip.
LogItem* newestCard(LogsView* page) {
  if (!page->shown() || page->shown()->empty()) return nullptr;
  for (LogItem* item : findViews<LogItem>(page))
    if (item->isVisible() && item->log() == page->shown()->back()) return item;
  return nullptr;
}

bool topsTheList(LogsView* page, LogItem* card) {
  if (!card) return false;
  QWidget* root = page->window();
  ui::ScrollView* list = page->feed()->view();
  const QRect at(card->mapTo(root, QPoint()), card->size());
  const QRect viewport(list->mapTo(root, QPoint()), list->size());
  const auto* strip = page->recordBody()->strip();
  const int stripBottom = strip->mapTo(root, QPoint()).y() + strip->height();
  // The list's top padding is 8 px above the newest card.
  return at.top() >= stripBottom && at.top() >= viewport.top() && at.top() <= viewport.top() + 16;
}

// A full buffer, a card's level label pressed (the list narrows to that
// level) and more lines arriving: the newest entry of the level stays at the
// top in sight below the chip strip, and the wheel and a jump to the top
// reach it; on a wide page (option chips) and a narrow one (the active
// filter's chip).
TEST(RecordPages, AfterALevelLabelIsPressedTheNewestCardStaysInSight) {
  for (const QSize size : {QSize(1000, 700), QSize(500, 700)}) {
    SCOPED_TRACE(size.width());
    PageHost h;
    h.view->setData(ui::ViewData{QSizeF(size), size.width() < 600, QSizeF()});
    auto& logs = h.cells.notifier(state::logsProvider);
    int next = 0;
    auto add = [&](int n) {
      for (int i = 0; i < n; ++i, ++next)
        logs.add(h.log(next % 2 ? "[APP] line " + std::to_string(next)
                                : "[TCP] 10.0.0.2:" + std::to_string(40000 + next % 20000) +
                                      "(client.exe) --> 203.0.113.5:443 match GeoIP(LAN) using Proxy",
                       next % 3 == 0 ? LogLevel::warning : LogLevel::info));
    };
    add(5100);
    auto* page = new LogsView(h.services(), &h.window);
    h.window.resize(size);
    page->setGeometry(QRect(QPoint(), size));
    h.window.show();
    auto frames = [&h](int n) {
      for (int f = 0; f < n; ++f) {
        QCoreApplication::sendPostedEvents();
        h.clock->pump(std::chrono::milliseconds(16));
      }
    };
    frames(10);
    ASSERT_TRUE(topsTheList(page, newestCard(page))) << "before the press";
    // The label of a warning card on screen, pressed as a person does.
    ui::ScrollView* list = page->feed()->view();
    views::RecordLabel* level = nullptr;
    for (LogItem* item : findViews<LogItem>(page))
      for (auto* l : findViews<views::RecordLabel>(item))
        if (!level && l->isVisible() && l->text() == QStringLiteral("warning") &&
            QRect(l->mapTo(list, QPoint()), l->size()).intersects(list->rect()))
          level = l;
    ASSERT_NE(level, nullptr);
    const QPoint at = level->mapTo(&h.window, level->rect().center());
    QTest::mouseMove(h.window.windowHandle(), at);
    QTest::mouseClick(h.window.windowHandle(), Qt::LeftButton, {}, at);
    frames(20);
    ASSERT_TRUE(page->filters().isFiltering());
    if (size.width() < 600) {
      // The active filter's chip, at once.
      const auto& keywords = page->recordBody()->strip()->keywords();
      ASSERT_EQ(keywords.size(), 1u);
      EXPECT_EQ(keywords.front().label, QStringLiteral("warning"));
    }
    for (int round = 0; round < 4; ++round) {
      add(120);
      page->refresh();
      frames(20);
      ASSERT_EQ(page->shown()->back()->logLevel, LogLevel::warning);
      EXPECT_TRUE(topsTheList(page, newestCard(page))) << "after arrivals " << round;
    }
    // Down by the wheel and back up again.
    const QPointF centre(list->width() / 2.0, list->height() / 2.0);
    auto wheel = [&](int notches) {
      QTest::mouseMove(h.window.windowHandle(), list->mapTo(&h.window, centre.toPoint()));
      for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent e(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &e);
        frames(2);
      }
      frames(30);
    };
    wheel(-4);
    EXPECT_FALSE(topsTheList(page, newestCard(page))) << "the wheel went down";
    wheel(40);
    EXPECT_TRUE(topsTheList(page, newestCard(page))) << "after the wheel";
    wheel(-4);
    list->jumpTo(list->position().maxScrollExtent());
    frames(30);
    EXPECT_TRUE(topsTheList(page, newestCard(page))) << "after a jump to the top";
  }
}

// A row that tells the widths it is measured at.
class MeasuredRow : public ui::View {
 public:
  explicit MeasuredRow(std::vector<double>* widths) : widths_(widths) {}
  QSizeF measure(const ui::BoxConstraints& c) const override {
    widths_->push_back(c.maxWidth);
    return c.constrain(QSizeF(c.maxWidth, 60));
  }

 private:
  std::vector<double>* widths_;
};

// A width change of a feed lays out the rows on screen once, at the new
// width: measured at another width first, each card's text would be laid
// out three times per step of a live resize.
TEST(RecordPages, AFeedsWidthChangeLaysItsRowsOutOnceAtTheNewWidth) {
  PageHost h;
  using Ptr = std::shared_ptr<const int>;
  std::vector<double> widths;
  views::RecordFeedOptions o;
  o.spacing = 8;
  o.estimatedExtent = 60;
  auto* feed = new views::RecordFeedList<Ptr>(
      views::identityKey<Ptr>, [&widths](const Ptr&, bool, auto) -> QWidget* { return new MeasuredRow(&widths); }, o,
      &h.window);
  h.window.resize(500, 700);
  feed->setGeometry(0, 0, 500, 700);
  h.window.show();
  auto records = std::make_shared<std::vector<Ptr>>();
  for (int i = 0; i < 1000; ++i) records->push_back(std::make_shared<const int>(i));
  feed->setRecords(records);
  QApplication::processEvents();
  const std::size_t live = feed->view()->sliver().liveRows().size();
  ASSERT_GE(live, 8u);
  for (const int w : {520, 480, 500}) {
    widths.clear();
    feed->setGeometry(0, 0, w, 700);
    QApplication::processEvents();
    h.clock->pump(std::chrono::milliseconds(16));
    EXPECT_EQ(std::count_if(widths.begin(), widths.end(), [w](double x) { return x != w; }), 0) << w;
    EXPECT_LE(widths.size(), live + 2) << w;
    EXPECT_GE(widths.size(), live - 2) << w;
  }
  // A short list still shrinks to its rows, and grows with them.
  feed->setRecords(std::make_shared<std::vector<Ptr>>(records->begin(), records->begin() + 3));
  EXPECT_EQ(feed->view()->height(), 3 * 60 + 2 * 8);
  feed->setRecords(std::make_shared<std::vector<Ptr>>(records->begin(), records->begin() + 5));
  EXPECT_EQ(feed->view()->height(), 5 * 60 + 4 * 8);
}


// The filter chips stand above the rows made after them: Tab reaches the
// chips first, in their order, also after a new offer makes them anew;
// the chip with the keys hands them to its new self.
TEST(RecordPages, FilterChipsMadeAnewKeepTheirPlaceInTabAndTheKeys) {
  PageHost h;
  auto* strip = new views::RecordKeywordStrip(&h.window);
  strip->setGeometry(0, 0, 600, 40);
  auto* row = new QWidget(&h.window);  // a row of the table under them
  row->setObjectName("row");
  row->setFocusPolicy(Qt::StrongFocus);
  row->setGeometry(0, 50, 600, 30);
  h.window.resize(600, 100);
  h.window.show();
  QApplication::setActiveWindow(&h.window);
  auto offer = [&](std::vector<const char*> labels) {
    std::vector<RecordKeyword> keywords;
    for (const char* l : labels) keywords.push_back(RecordKeyword{RecordFilter{RecordFacetKind::network, l}, l, [] {}, nullptr});
    strip->setKeywords(keywords);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old chips go
  };
  // The stops after the strip as Tab reaches them: a chip by its label.
  auto order = [&] {
    std::vector<QString> out;
    for (QWidget* w = strip->nextInFocusChain(); w && w != strip && out.size() < 4; w = w->nextInFocusChain()) {
      if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()) continue;
      if (w == row) out.push_back("row");
      for (auto* chip : findViews<ui::Chip>(strip))
        if (chip == w || chip->isAncestorOf(w))
          for (auto* text : findViews<ui::StyledText>(chip)) out.push_back(text->text());
    }
    return out;
  };
  offer({"TCP", "UDP"});
  EXPECT_EQ(order(), (std::vector<QString>{"TCP", "UDP", "row"}));
  QWidget* second = nullptr;
  for (QWidget* w = strip->nextInFocusChain(); w && !second; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && strip->isAncestorOf(w) && w != row) {
      w = w->nextInFocusChain();
      while (w && !((w->focusPolicy() & Qt::TabFocus) && w->isVisible())) w = w->nextInFocusChain();
      second = w;
    }
  ASSERT_NE(second, nullptr);
  second->setFocus(Qt::TabFocusReason);
  offer({"TCP", "UDP", "Direct"});
  EXPECT_EQ(order(), (std::vector<QString>{"TCP", "UDP", "Direct", "row"}));
  QWidget* now = QApplication::focusWidget();
  ASSERT_NE(now, nullptr) << "the keys fell to nowhere with the old chip";
  ASSERT_TRUE(strip->isAncestorOf(now));
  bool onUdp = false;
  for (auto* chip : findViews<ui::Chip>(strip))
    if (chip == now || chip->isAncestorOf(now))
      for (auto* text : findViews<ui::StyledText>(chip)) onUdp = text->text() == "UDP";
  EXPECT_TRUE(onUdp) << "the keys are on the second chip, UDP";
}
}  // namespace
}  // namespace quorvex::pages
