// The captured-exchange screens over a core of the test's own: what the
// list and the detail show, the hex page's width, and the exchange menu's
// entries, privacy warning and HAR export.
#include "app/common/mitm_feature.h"
#include "app/common/scheduler.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/l10n/app_localizations.h"
#include "app/mitm/mitm_export.h"
#include "app/mitm/mitm_lines.h"
#include "app/net/request.h"
#include "app/pages/mitm/mitm_exchange_menu.h"
#include "app/pages/mitm/mitm_exchange_view.h"
#include "app/pages/mitm/mitm_exchanges_view.h"
#include "app/pages/mitm/mitm_module_editor.h"
#include "app/pages/editor/editor_page.h"
#include "app/pages/editor/editor_route.h"
#include "app/pages/editor/editor_view.h"
#include "app/pages/mitm/mitm_routes.h"
#include "app/pages/mitm/mitm_status_body.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/sheets/paged_sheet.h"
#include "app/ui_toolkit/values/segmented_control.h"
#include "app/views/detail_tabs.h"
#include "app/views/list_item.h"
#include "tests/support/find_view.h"
#include "tests/support/tap.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/mitm_modules_action.h"
#include "app/providers/state/mitm_cells.h"
#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/ui_toolkit/seeded_color_scheme.h"
#include "app/ui_toolkit/theme.h"
#include "tests/app/editor/editor_test_support.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/text_recorder.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

MitmExchange exchange(Int id, bool pending = false) {
  MitmExchange e;
  e.id = id;
  e.start = DateTime{Int(1777629600) * 1000000, true};
  e.method = "POST";
  e.url = "https://api.example.org/v1/items?page=2";
  e.proto = "HTTP/1.1";
  e.pending = pending;
  e.status = pending ? 0 : 201;
  e.duration = 1500;
  e.ttfb = 40;
  e.requestSize = 5;
  e.responseSize = pending ? 0 : 7;
  e.requestHeader = {{"Host", {"api.example.org"}}, {"Content-Type", {"text/plain"}}};
  e.responseHeader = {{"Content-Type", {"text/plain"}}};
  return e;
}

class CaptureCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json args, std::optional<Duration>) override {
    calls.push_back(method);
    Json out;
    if (method == CoreMethod::mitmExchanges) {
      out = list.toJson();
    } else if (method == CoreMethod::mitmExchange) {
      if (auto it = exchanges.find(args.value("id", Int(0))); it != exchanges.end()) out = it->second.toJson();
    } else if (method == CoreMethod::mitmBody) {
      const auto key = std::make_pair(args.value("id", Int(0)), args.value("response", false));
      if (auto it = bodies.find(key); it != bodies.end()) out = it->second.toJson();
    }
    return Task<CoreResult>::fromValue(CoreResult{out, {}});
  }
  MitmExchangeList list;
  std::map<Int, MitmExchange> exchanges;
  std::map<std::pair<Int, bool>, MitmBody> bodies;
  std::vector<CoreMethod> calls;
};

MitmBody body(const QByteArray& bytes) {
  MitmBody b;
  b.data = bytes.toBase64().toStdString();
  return b;
}

// The loop and the frames run with the workers and the time all but still,
// so the 2 s re-reads never fire.
struct Host : testing_support::VirtualFrames {
  Host()
      : cells({{&state::coreHandlerProvider,
                [this]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}}) {
    settlePolicy = {.timers = false, .workers = true};
  }
  views::AppServices services() { return views::AppServices{cells, &dialogs}; }
  CaptureCore core;
  state::Container cells;
  testing_support::RecordingDialogs dialogs;
  testing_support::ScreenHost host{
      {.size = {1000, 800},
       .navigator = false,
       .theme = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::light, 0xFF3E6FD8)}),
       .show = false}};
  QWidget& window = *host.get();
};

std::vector<QString> rowTexts(QWidget* root) {
  std::vector<QString> out;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* t = dynamic_cast<ui::RowText*>(w)) out.push_back(t->text());
  return out;
}

bool holds(const std::vector<QString>& texts, const QString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(MitmExchangeList, EmptyTextsFollowTheCaptureAndTheConnectionsStart) {
  const AppLocalizations& t = currentAppLocalizations();
  TrackerInfo early;
  early.id = "c1";
  early.start = DateTime{100, true};
  TrackerInfo late = early;
  late.start = DateTime{900, true};
  auto listOf = [](bool capturing, std::optional<Int> since, std::size_t rows) {
    state::AsyncValue<MitmExchangeList> v;
    v.loading = false;
    MitmExchangeList l;
    l.capturing = capturing;
    if (since) l.since = DateTime{*since, true};
    for (std::size_t i = 0; i < rows; ++i) l.exchanges.push_back(MitmExchangeSummary{Int(i), {}});
    v.data = l;
    return v;
  };
  state::AsyncValue<MitmExchangeList> failed;
  failed.loading = false;
  failed.error = std::make_exception_ptr(MessageException("no capture here"));
  state::AsyncValue<MitmExchangeList> loading;

  struct Case {
    const char* what;
    state::AsyncValue<MitmExchangeList> value;
    const TrackerInfo* info;
    QString empty;
    bool missing;
    bool isLoading;
  };
  const Case cases[] = {
      {"capture off", listOf(false, std::nullopt, 0), &late, t.httpCaptureOff(), false, false},
      {"nothing yet", listOf(true, 500, 0), &late, t.nullTip(t.httpRequests()), false, false},
      {"began before capture", listOf(true, 500, 0), &early, t.httpRequestsMissing(), true, false},
      {"rows with earlier ones missing", listOf(true, 500, 2), &early, t.httpRequestsMissing(), true, false},
      {"a failed first read", failed, &late, QStringLiteral("no capture here"), false, false},
      {"the first read", loading, &late, t.nullTip(t.httpRequests()), false, true},
  };
  for (const auto& c : cases) {
    const MitmExchangesShown s = mitmExchangesShown(c.value, *c.info);
    EXPECT_EQ(s.emptyText, c.empty) << c.what;
    EXPECT_EQ(s.missingEarlier, c.missing) << c.what;
    EXPECT_EQ(s.loading, c.isLoading) << c.what;
  }
  // A failed re-read keeps the rows it had.
  auto reread = listOf(true, std::nullopt, 2);
  reread.error = failed.error;
  EXPECT_EQ(mitmExchangesShown(reread, late).rows.size(), 2u);
}

TEST(MitmExchangeList, RowsShowTargetStatusAndDurationOrInProgress) {
  Host h;
  MitmExchangeSummary done{1, {}, false, 1500, "GET", "https://h.example/a?b=1", 200, 0, 10, ""};
  MitmExchangeSummary running{2, {}, true, 0, "POST", "https://h.example", 0, 3, 0, ""};
  MitmExchangeSummary failed{3, {}, false, 12, "GET", "https://h.example/x", 0, 0, 0, "connection reset"};
  h.core.list.capturing = true;
  h.core.list.exchanges = {done, running, failed};
  TrackerInfo info;
  info.id = "c1";
  auto* view = new MitmExchangesView(h.services(), info, &h.window);
  view->setGeometry(0, 0, 500, 900);
  h.window.show();
  h.settle();
  ASSERT_EQ(view->body()->state(), MitmStatusBody::State::content);
  const auto texts = rowTexts(view);
  for (const QString& s : {QStringLiteral("GET /a?b=1"), QStringLiteral("200"), QStringLiteral("1.5 s"),
                           QStringLiteral("POST /"), currentAppLocalizations().inProgress(),
                           QStringLiteral("connection reset"), QStringLiteral("12 ms")})
    EXPECT_TRUE(holds(texts, s)) << s.toStdString();
  // The running one has no subtitle: no "0" anywhere.
  EXPECT_FALSE(holds(texts, QStringLiteral("0")));
}

// A connection's detail sheet, its "HTTP requests" tab, then a press on a
// captured exchange: the exchange's page comes onto the sheet, as tall as
// the sheet's page it covers, and its back arrow returns to the list.
TEST(MitmExchangeList, AnExchangePressedInTheConnectionSheetOpensOnTheSheet) {
  qputenv("QV_MITM_FEATURE", "1");
  registerMitmRoutes();
  ASSERT_TRUE(mitmFeatureOn());
  testing_support::VirtualFrames frames;
  frames.settlePolicy = {.timers = false, .workers = true};
  CaptureCore core;
  state::Container cells({{&state::coreHandlerProvider,
                           [&core]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }}});
  cells.notifier(state::patchDirarConfigProvider).update([](PatchDirarConfig p) {
    p.mitm.enable = true;
    p.mitm.capture = true;
    return p;
  });
  core.list.capturing = true;
  core.list.exchanges = {MitmExchangeSummary{7, {}, false, 40, "POST", "https://api.example.org/v1/items", 201, 5, 7, ""}};
  core.exchanges[7] = exchange(7);
  testing_support::ScreenHost host({.size = {1000, 800}, .measure = true, .activate = true, .media = true});
  frames.settle();
  TrackerInfo info;
  info.id = "c1";
  info.metadata.mitm = true;
  info.metadata.host = "api.example.org";
  showTrackerInfoDetail(host.home(), &cells, info, QStringLiteral("Connection details"));
  frames.settle();
  const auto tabs = testing_support::findShownViews<views::DetailTabs>(host.get());
  ASSERT_EQ(tabs.size(), 1u);
  ASSERT_EQ(tabs[0]->count(), 2) << "the HTTP requests tab is offered";
  testing_support::tapCentre(tabs[0]->control()->segment(1));
  frames.settle();
  const auto rows = testing_support::findShownViews<views::ListItem>(host.get());
  ASSERT_EQ(rows.size(), 1u) << "the captured exchange is listed";
  ui::NestedPagedSheet* sheet = testing_support::findShownViews<ui::NestedPagedSheet>(host.get()).at(0);
  const int listHeight = tabs[0]->height();
  testing_support::tapCentre(rows[0]);
  for (int i = 0; i < 4; ++i) frames.settle();
  ASSERT_TRUE(sheet->hasPushedPages()) << "the exchange went onto the sheet";
  const auto pages = testing_support::findShownViews<MitmExchangeView>(host.get());
  ASSERT_EQ(pages.size(), 1u) << "the exchange's page shows";
  MitmExchangeView* page = pages[0];
  EXPECT_EQ(page->body()->state(), MitmStatusBody::State::content);
  EXPECT_GE(page->height(), listHeight) << "as tall as the page it covers";
  EXPECT_EQ(page->width(), sheet->pages()->width());
  // No second sheet (with its dimming barrier) opened over the first.
  EXPECT_EQ(testing_support::findShownViews<ui::NestedPagedSheet>(host.get()).size(), 1u);
  // The page's back arrow, pressed.
  QWidget* back = nullptr;
  for (auto* b : testing_support::findShownViews<ui::AppBarActionButton>(host.get()))
    if (page->isAncestorOf(b) && b->data().tooltip == ui::UiLocalizations::english().back()) back = b;
  ASSERT_NE(back, nullptr);
  testing_support::tapCentre(back);
  for (int i = 0; i < 4; ++i) frames.settle();
  EXPECT_FALSE(sheet->hasPushedPages());
  EXPECT_EQ(testing_support::findShownViews<views::ListItem>(host.get()).size(), 1u) << "back at the list";
}

TEST(MitmExchangeDetail, OverviewRowsAndBodyFooters) {
  const AppLocalizations& t = currentAppLocalizations();
  auto labels = [&](const MitmExchange& e) {
    std::vector<QString> out;
    for (const auto& [label, value] : mitmBasicInfoRows(t, e)) out.push_back(label);
    return out;
  };
  const MitmExchange pending = exchange(1, true);
  const auto pendingRows = mitmBasicInfoRows(t, pending);
  const auto status = std::find_if(pendingRows.begin(), pendingRows.end(), [&](const auto& r) { return r.first == t.status(); });
  ASSERT_NE(status, pendingRows.end());
  EXPECT_EQ(status->second, t.inProgress());
  EXPECT_FALSE(holds(labels(pending), t.duration()));
  EXPECT_FALSE(holds(labels(pending), t.timeToFirstByte()));

  MitmExchange noStatus = exchange(2);
  noStatus.status = 0;
  noStatus.requestSize = 0;
  EXPECT_FALSE(holds(labels(noStatus), t.status()));
  EXPECT_FALSE(holds(labels(noStatus), t.requestBody()));
  EXPECT_TRUE(holds(labels(noStatus), t.responseBody()));
  EXPECT_TRUE(holds(labels(exchange(3)), t.timeToFirstByte()));

  MitmBodyContent c;
  EXPECT_EQ(mitmBodyFooter(t, c), std::nullopt);
  c.truncated = true;
  c.format = MitmBodyFormat::protobuf;
  EXPECT_EQ(mitmBodyFooter(t, c), t.httpBodyTruncated() + QLatin1Char('\n') + t.httpBodyProtobufGuess());
  c.encoding = "br";
  EXPECT_EQ(mitmBodyFooter(t, c), t.httpBodyUndecoded(QStringLiteral("br")) + QLatin1Char('\n') + t.httpBodyProtobufGuess());

  EXPECT_EQ(mitmActionLabel(t, MitmAction{"map-local", "", ""}), t.mapLocal());
  EXPECT_EQ(mitmActionLabel(t, MitmAction{"future-kind", "", ""}), QStringLiteral("future-kind"));
  EXPECT_EQ(mitmPhaseLabel(t, "response"), t.response());
  EXPECT_EQ(mitmPhaseLabel(t, "late"), QStringLiteral("late"));
}

TEST(MitmExchangeDetail, ADroppedExchangeSaysItIsNoLongerKept) {
  Host h;
  auto* view = new MitmExchangeView(h.services(), 404, 0, &h.window);
  view->setGeometry(0, 0, 500, 900);
  h.window.show();
  h.settle();
  EXPECT_EQ(view->body()->state(), MitmStatusBody::State::empty);
  EXPECT_EQ(view->body()->emptyText(), currentAppLocalizations().httpRequestCleared());
}

TEST(MitmHexView, BytesPerLineFollowTheWidth) {
  Host h;
  MitmBodyContent c;
  c.bytes = QByteArray(20, 'a');
  auto* view = new MitmHexView(h.services(), QStringLiteral("Body"), c, &h.window);
  view->setGeometry(0, 0, 1000, 800);
  h.window.show();
  h.settle();
  EXPECT_EQ(view->perLine(), 16);
  EXPECT_EQ(view->lineCount(), 2u);
  view->setGeometry(0, 0, 150, 800);
  h.settle();
  EXPECT_LT(view->perLine(), 16);
  view->setGeometry(0, 0, 60, 800);
  h.settle();
  EXPECT_EQ(view->perLine(), 4);
  EXPECT_EQ(view->lineCount(), 5u);
}

// The copy is encoded off the loop: a page that stays puts the text on the
// clipboard and says so; one closed meanwhile does neither.
TEST(MitmHexView, CopyAsBase64LandsOnlyWhileThePageLasts) {
  for (const bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "stays" : "closed");
    Host h;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    MitmBodyContent c;
    c.bytes = QByteArray("\x00\x01hex body", 10);
    auto* view = new MitmHexView(h.services(), QStringLiteral("Body"), c, &h.window);
    view->copyBase64();
    if (!stays) delete view;
    h.settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              stays ? QString::fromLatin1(c.bytes.toBase64()) : QStringLiteral("before"));
    EXPECT_EQ(h.dialogs.banners.size(), stays ? 1u : 0u);
  }
}

// The dump's lines are built before the page stands under its theme (a
// pushed page): every line, the first ones too, is drawn in the colour of
// the theme it is shown under.
TEST(MitmHexView, EveryLineTakesTheColourOfTheThemeItIsShownUnder) {
  Host h;
  const ui::ThemePtr dark = ui::ThemeData::make({.colorScheme = ui::seededColorScheme(ui::Brightness::dark, 0xFF3E6FD8)});
  auto* page = new QWidget(&h.window);
  new ui::Theme(page, dark);
  MitmBodyContent c;
  c.bytes = QByteArray(400, 'a');
  auto* view = new MitmHexView(h.services(), QStringLiteral("Body"), c);
  view->setGeometry(0, 0, 1000, 800);
  h.settle();
  view->setParent(page);
  page->setGeometry(0, 0, 1000, 800);
  view->show();
  h.window.show();
  h.settle();
  const QColor want = dark->colorScheme()->onSurface.toQColor();
  int lines = 0;
  for (const auto& t : testing::recordTexts(&h.window)) {
    if (!t.text.startsWith(QStringLiteral("0000"))) continue;
    ++lines;
    EXPECT_EQ(t.color.rgba(), want.rgba()) << t.text.toStdString();
  }
  EXPECT_GE(lines, 10);
}

struct MenuHost : Host {
  MenuHost() {
    e = exchange(7);
    core.exchanges[7] = e;
    core.bodies[{7, false}] = body("hello");
    core.bodies[{7, true}] = body("created");
    dialogs.messageAnswer = true;
    dialogs.onBanner = [this](const std::string& text, BannerLevel) { banners.push_back(text); };
  }
  std::vector<ui::PopupMenuItem> items(std::vector<MitmModule> local = {}) {
    MitmExchangeSource source = [this]() { return Task<std::optional<MitmExchange>>::fromValue(e); };
    return mitmExchangeMenuItems(&window, services(), source, std::move(local),
                                 MitmMenuFacts{e.pending, e.responseSize, e.status, e.url});
  }
  void run(const QString& label) {
    for (const auto& item : items())
      if (item.label == label) {
        item.action();
        settle();
        return;
      }
    ADD_FAILURE() << "no entry " << label.toStdString();
  }
  MitmExchange e;
  std::vector<std::string> banners;
};

TEST(MitmExchangeMenu, EntriesFollowTheExchangeAndTheLocalModules) {
  const AppLocalizations& t = currentAppLocalizations();
  MenuHost h;
  MitmModule local;
  local.id = 3;
  local.name = "Mine";
  std::vector<QString> labels;
  const auto all = h.items({local});
  for (const auto& i : all) labels.push_back(i.label);
  EXPECT_EQ(labels, (std::vector<QString>{t.copyLink(), t.copyAsCurl(), t.copyRequest(), t.copyResponse(),
                                          t.copyResponseBody(), t.exportHar(), t.mitmAddRejectRule(),
                                          t.mitmAddMapLocalRule()}));
  EXPECT_TRUE(all[6].section.has_value());
  ASSERT_EQ(all[6].subItems.size(), 2u);
  EXPECT_EQ(all[6].subItems[0].label, t.mitmNewModule());
  EXPECT_EQ(all[6].subItems[1].label, QStringLiteral("Mine"));
  EXPECT_EQ(all[1].subtitle, t.copyAsCurlPosix());

  h.e = exchange(8, true);
  labels.clear();
  for (const auto& i : h.items()) labels.push_back(i.label);
  EXPECT_EQ(labels, (std::vector<QString>{t.copyLink(), t.copyAsCurl(), t.copyRequest(), t.exportHar(),
                                          t.mitmAddRejectRule()}));
  EXPECT_EQ(h.items().back().subItems.size(), 1u) << "only New module";
}

TEST(MitmExchangeMenu, TheFirstDataActionWarnsOnceAndCopyLinkNever) {
  const AppLocalizations& t = currentAppLocalizations();
  MenuHost h;
  h.run(t.copyLink());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(h.e.url));
  EXPECT_TRUE(h.dialogs.messages.empty());

  // Declined: nothing is copied, and it asks again next time.
  h.dialogs.messageAnswer = false;
  h.run(t.copyRequest());
  ASSERT_EQ(h.dialogs.messages.size(), 1u);
  EXPECT_EQ(h.dialogs.messages[0].options.confirmText, t.copyRequest());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(h.e.url));

  h.dialogs.messageAnswer = true;
  h.run(t.copyRequest());
  EXPECT_EQ(h.dialogs.messages.size(), 2u);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(mitmRawRequest({h.e, body("hello")})));
  h.run(t.copyResponseBody());
  EXPECT_EQ(h.dialogs.messages.size(), 2u) << "no second warning in this run";
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("created"));
}

TEST(MitmExchangeMenu, TheHarExportSavesTheDocumentOfBothBodies) {
  const AppLocalizations& t = currentAppLocalizations();
  MenuHost h;
  QString savedName;
  std::string saved;
  const MitmSaveFile previous = mitmSaveFile();
  mitmSaveFile() = [&](QString name, std::string bytes) {
    savedName = name;
    saved = bytes;
    return Task<std::optional<QString>>::fromValue(QStringLiteral("/chosen"));
  };
  h.run(t.exportHar());
  mitmSaveFile() = previous;
  EXPECT_EQ(savedName, QStringLiteral("api.example.org-7.har"));
  MitmHarInput input{h.e, body("hello"), body("created"), packageVersion()};
  EXPECT_EQ(saved, mitmHar(input));
  EXPECT_NE(std::find(h.banners.begin(), h.banners.end(), t.exportSuccess().toStdString()), h.banners.end());
}

TEST(MitmExchangeMenu, TheHarExportOffersTheDocumentInTheSaveDialog) {
  const AppLocalizations& t = currentAppLocalizations();
  MenuHost h;
  h.dialogs.savePath = QStringLiteral("/chosen");
  h.run(t.exportHar());
  ASSERT_EQ(h.dialogs.saves.size(), 1u);
  EXPECT_EQ(h.dialogs.saves[0].suggestedName, QStringLiteral("api.example.org-7.har"));
  EXPECT_EQ(h.dialogs.saves[0].preparedFile, std::nullopt);
  EXPECT_EQ(h.dialogs.saves[0].bytes, mitmHar(MitmHarInput{h.e, body("hello"), body("created"), packageVersion()}));
  EXPECT_EQ(std::count(h.banners.begin(), h.banners.end(), t.exportSuccess().toStdString()), 1);

  // Closed without a choice: nothing to report.
  h.dialogs.savePath = std::nullopt;
  h.run(t.exportHar());
  EXPECT_EQ(h.dialogs.saves.size(), 2u);
  EXPECT_EQ(std::count(h.banners.begin(), h.banners.end(), t.exportSuccess().toStdString()), 1);
}

// The module actions over a list of the test's own.
struct ConsentHost : Host {
  ConsentHost() {
    MitmModulesEnvironment e;
    e.putModule = [this](MitmModule m, bool) {
      put.push_back(m);
      return Task<void>::done();
    };
    action = std::make_unique<MitmModulesAction>(*cells.read(state::actionContextProvider), std::move(e));
    scope = std::make_unique<state::Container>(
        cells, std::vector<state::Container::Override>{
                   {&state::mitmModulesActionProvider, [this]() -> std::any { return action.get(); }}});
  }
  views::AppServices scoped() { return views::AppServices{*scope, &dialogs}; }
  std::vector<MitmModule> put;
  std::unique_ptr<MitmModulesAction> action;
  std::unique_ptr<state::Container> scope;
};

TEST(MitmModuleEditor, ScriptsOfAModuleStoredOffRunOnlyAfterConsent) {
  const AppLocalizations& t = currentAppLocalizations();
  ConsentHost h;
  MitmModule m;
  m.id = 4;
  m.enabled = true;
  h.dialogs.messageAnswer = true;
  detach(offerMitmScripts(h.scoped(), m));
  h.settle();
  EXPECT_TRUE(h.dialogs.messages.empty()) << "an enabled module is not asked about";

  m.enabled = false;
  h.dialogs.messageAnswer = false;
  detach(offerMitmScripts(h.scoped(), m, "#!name=S\n[Script]\nS = type=cron,cronexp=\"0 1 * * *\",script-path=http://plain.example/s.js\n"));
  h.settle();
  ASSERT_EQ(h.dialogs.messages.size(), 1u);
  EXPECT_EQ(h.dialogs.messages[0].options.title, t.mitmScriptRiskTitle());
  EXPECT_EQ(h.dialogs.messages[0].options.confirmText, t.turnOn());
  EXPECT_TRUE(h.dialogs.messages[0].body.contains(QStringLiteral("http://plain.example/s.js")));
  EXPECT_TRUE(h.put.empty()) << "refused: stays off";

  h.dialogs.messageAnswer = true;
  detach(offerMitmScripts(h.scoped(), m));
  h.settle();
  ASSERT_EQ(h.put.size(), 1u);
  EXPECT_TRUE(h.put[0].enabled);
  EXPECT_EQ(h.put[0].id, 4);
}

// From the exchange menu: "New module" opens the module template in the
// editor with the rule under [URL Rewrite], as an unsaved change.
TEST(MitmExchangeMenu, ARejectRuleForANewModuleOpensTheTemplateUnsaved) {
  editor_test::initNativeLib();
  // The menu opens the editor page through the route table.
  registerEditorRoutes();
  const AppLocalizations& t = currentAppLocalizations();
  MenuHost h;
  new ui::Scope<ui::UiLocalizations>(&h.window, std::shared_ptr<const ui::UiLocalizations>(
                                                     &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  auto* nav = new ui::Navigator(&h.window);
  nav->setGeometry(0, 0, 1000, 800);
  nav->addInitialRoute(new ui::HomeRoute([] { return new QWidget(); }));
  auto* home = new QWidget(nav);
  h.window.show();
  h.settle();
  std::optional<ui::PopupMenuItem> reject;
  const MitmExchangeSource source = [&h]() { return Task<std::optional<MitmExchange>>::fromValue(h.e); };
  for (auto& item : mitmExchangeMenuItems(home, h.services(), source, {},
                                          MitmMenuFacts{h.e.pending, h.e.responseSize, h.e.status, h.e.url}))
    if (item.label == t.mitmAddRejectRule()) reject = item;
  ASSERT_TRUE(reject);
  ASSERT_FALSE(reject->subItems.empty());
  ASSERT_EQ(reject->subItems[0].label, t.mitmNewModule());
  reject->subItems[0].action();
  // The page has no meta-object of its own, so findChildren cannot tell it from other widgets.
  std::vector<EditorPage*> pages;
  auto findPages = [&] {
    pages.clear();
    for (QWidget* w : h.window.findChildren<QWidget*>())
      if (auto* p = dynamic_cast<EditorPage*>(w)) pages.push_back(p);
  };
  // The document shows once the page's route has settled.
  for (int round = 0; round < 40; ++round) {
    h.settle();
    findPages();
    if (pages.size() == 1 && pages[0]->editorView()->controller()) break;
    h.clock->pumpFor(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(pages.size(), 1u);
  EditorPage* page = pages[0];
  ASSERT_NE(page->editorView()->controller(), nullptr);
  const QString line = QString::fromStdString(mitmRejectLine(h.e.url));
  const QString text = page->editorView()->controller()->text();
  EXPECT_TRUE(text.startsWith(QStringLiteral("#!name=")));
  EXPECT_TRUE(text.contains(QStringLiteral("[URL Rewrite]\n") + line + QStringLiteral("\n"))) << text.toStdString();
  EXPECT_TRUE(page->barState().dirty) << "the rule waits for a save";
}

TEST(MitmModuleEditor, ARejectRuleOnANewModuleLandsUnderUrlRewrite) {
  const std::string line = mitmRejectLine("https://ads.example.com/x?y");
  const auto text = mitmAddLine(mitmModuleTemplate(QStringLiteral("Module")).toStdString(), "URL Rewrite", line);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "#!name=Module\n#!desc=\n\n[URL Rewrite]\n" + line + "\n\n[MITM]\nhostname = %APPEND%\n");
}

}  // namespace
}  // namespace quorvex::pages
