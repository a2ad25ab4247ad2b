#include "app/models/app_settings.h"
#include "app/shell/app_sidebar_container.h"
#include "app/shell/app_view_scope.h"
#include "app/manager/theme_manager.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/shell/app_window.h"
#include "app/shell/home_page.h"
#include "app/pages/tools/tools_view.h"
#include "app/pages/profiles/profiles_view.h"
#include "app/pages/profiles/profile_item.h"
#include "app/views/list_item.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/buttons/tooltip.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/scaffold/scaffold.h"
#include "app/l10n/app_localizations.h"
#include <QTest>
#include <QWindow>
#include "app/pages/dashboard/current_outbound_card.h"
#include "app/pages/dashboard/start_toggle.h"
#include "app/pages/dashboard/dashboard_page.h"
#include "app/pages/dashboard/service_status_card.h"
#include "app/pages/records/tracker_info_views.h"
#include "app/shell/home_page_view.h"
#include "app/shell/home_shell.h"
#include "app/shell/window_screenshot.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/banners/banner.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/navigation/sidebar.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigator/deferred_push.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "tests/app/desktop/desktop_fixture.h"
#include "tests/support/find_view.h"
#include "tests/support/tap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <set>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

struct HomePageFixture : testing::DesktopFixture {
  void SetUp() override {
    DesktopFixture::SetUp();
    installHomeNavigation(*container);
    page = std::make_unique<HomePage>(*container);
  }
  void TearDown() override {
    page.reset();
    DesktopFixture::TearDown();
  }
  // The view size reaches the state after a frame; here it is set directly.
  void sized(int width, int height) {
    container->notifier(state::viewSizeProvider).setValue(state::ViewSize{double(width), double(height)});
    page->resize(width, height);
    page->show();
    pump();
  }
  // A whole window at a size: shown, then its view size told, as a frame does.
  void windowSized(QWidget& window, int width, int height) {
    window.resize(width, height);
    window.show();
    pump();
    container->notifier(state::viewSizeProvider).setValue(state::ViewSize{double(width), double(height)});
    pump();
  }
  // Each frame runs what the loop would next: posted jobs and the timers
  // due now (what follows the window's resize comes on a zero timer).
  void pump() {
    for (int f = 0; f < 40; ++f) {
      settle();
      vs.advance(Duration(0));
      settle();
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
    }
    settle();
  }
  // The last shown list row below `root` with a text of `title`; null when none shows.
  static views::ListItem* shownRowTitled(QWidget& root, const QString& title) {
    views::ListItem* found = nullptr;
    for (auto* row : testing_support::findShownViews<views::ListItem>(&root))
      for (auto* text : testing_support::findViews<ui::StyledText>(row))
        if (text->text() == title) found = row;
    return found;
  }
  // The first shown page below `root` whose bar is titled `title`.
  static views::Scaffold* shownPageTitled(QWidget& root, const QString& title) {
    for (auto* page : testing_support::findShownViews<views::Scaffold>(&root))
      if (page->args().title == title) return page;
    return nullptr;
  }
  PageLabel current() { return container->read(state::currentPageLabelProvider); }
  std::vector<QString> sidebarLabels() { return page->titles(); }
  pages::DashboardPage* dashboardPageOf(const QString& key) {
    FadeTabPage* p = page->pageView()->page(key);
    if (!p) return nullptr;
    for (QWidget* w : p->findChildren<QWidget*>())
      if (auto* d = dynamic_cast<pages::DashboardPage*>(w)) return d;
    return nullptr;
  }

  ui::ScopedVirtualClock clock;
  std::unique_ptr<HomePage> page;
};

TEST_F(HomePageFixture, AWindowWithoutASizeBuildsNothingButThePageColour) {
  sized(0, 0);
  EXPECT_FALSE(page->framed());
  EXPECT_EQ(page->sidebarContainer(), nullptr);
  sized(1280, 720);
  EXPECT_TRUE(page->framed());
  sized(0, 0);
  EXPECT_FALSE(page->framed());
}

TEST_F(HomePageFixture, TheFirstSizeBuildsThePagesOnceForItsOwnLayout) {
  // Told of the size before the navigation state has followed it, the page
  // would build for the mobile layout (the one of no size) and wrap every
  // page in a navigator again a turn later.
  container->notifier(state::viewSizeProvider).setValue(state::ViewSize{1280, 720});
  page->resize(1280, 720);
  page->show();
  // Pages made now could only be the mobile ones.
  EXPECT_TRUE(page->pageView() == nullptr || !page->pageView()->mobile());
  settle();
  ASSERT_NE(page->pageView(), nullptr);
  FadeTabPage* dashboard = page->pageView()->page("dashboard");
  ASSERT_NE(dashboard, nullptr);
  EXPECT_FALSE(page->pageView()->mobile());
  QWidget* content = dashboard->content();
  EXPECT_NE(ui::Navigator::maybeOf(content), nullptr);
  pump();
  EXPECT_EQ(page->pageView()->page("dashboard"), dashboard);
  EXPECT_EQ(dashboard->content(), content);
  EXPECT_TRUE(page->framed());
}

TEST_F(HomePageFixture, TheWideLayoutShowsTheSidebarWithTheStatesPagesAndTitledPlaceholders) {
  sized(1280, 720);
  // No profile yet and logs off: the proxies and logs pages are not offered.
  // Pages not built yet stand as titled placeholders.
  EXPECT_EQ(sidebarLabels(), (std::vector<QString>{"Dashboard", "Profiles", "Requests", "Tools"}));
  EXPECT_FALSE(page->shell()->barShown());
  EXPECT_FALSE(page->shell()->dockShown());
  EXPECT_EQ(page->pageView()->activeKey(), "dashboard");
  // The dashboard and the tools destination have their own pages; a page
  // is built when it is first shown, not with the start's.
  EXPECT_NE(dashboardPageOf("dashboard"), nullptr);
  const auto toolsPage = [&] {
    FadeTabPage* p = page->pageView()->page("tools");
    for (QWidget* w : p ? p->findChildren<QWidget*>() : QList<QWidget*>())
      if (dynamic_cast<pages::ToolsView*>(w)) return true;
    return false;
  };
  ASSERT_NE(page->pageView()->page("tools"), nullptr);
  EXPECT_FALSE(page->pageView()->page("tools")->built());
  EXPECT_EQ(page->pageView()->page("tools")->view(), nullptr);
  page->sidebarContainer()->onSelected(3);
  pump();
  EXPECT_EQ(page->pageView()->activeKey(), "tools");
  EXPECT_TRUE(toolsPage());

  // A pick in the sidebar sets the current page, and the pager follows.
  page->sidebarContainer()->onSelected(2);
  pump();
  EXPECT_EQ(current(), PageLabel::requests);
  EXPECT_EQ(page->pageView()->activeKey(), "requests");
  EXPECT_EQ(page->sidebarContainer()->sidebar()->selectedIndex(), 2);
  // An index the list does not hold changes nothing.
  page->sidebarContainer()->onSelected(9);
  pump();
  EXPECT_EQ(current(), PageLabel::requests);

  // Turning logs on adds the page without moving off the shown one.
  edit(state::appSettingProvider, [](const AppSettingProps& p) {
    AppSettingProps n = p;
    n.openLogs = true;
    return n;
  });
  pump();
  EXPECT_EQ(sidebarLabels(), (std::vector<QString>{"Dashboard", "Profiles", "Requests", "Logs", "Tools"}));
  EXPECT_EQ(page->pageView()->activeKey(), "requests");
  EXPECT_EQ(page->sidebarContainer()->sidebar()->selectedIndex(), 2);
}

TEST_F(HomePageFixture, TheMobileLayoutShowsTheDockOrTheBarBySettingAndFallsBackToTheFirstPage) {
  sized(1280, 720);
  page->sidebarContainer()->onSelected(2);  // requests: a desktop-only page
  pump();
  QPointer<FadeTabPage> requests = page->pageView()->page("requests");
  sized(400, 800);
  // Its page leaves the layout at once, not when the loop deletes it.
  EXPECT_TRUE(!requests || requests->isHidden());
  // The requested page is not offered here: the first one is shown.
  EXPECT_EQ(current(), PageLabel::requests);
  EXPECT_EQ(page->pageView()->activeKey(), "dashboard");
  EXPECT_TRUE(page->pageView()->mobile());
  EXPECT_TRUE(page->shell()->dockShown());
  EXPECT_FALSE(page->shell()->barShown());
  EXPECT_EQ(page->sidebarContainer()->content()->x(), 0);  // no rail beside the shell

  edit(state::appSettingProvider, [](const AppSettingProps& p) {
    AppSettingProps n = p;
    n.floatingNavigationBar = false;
    return n;
  });
  pump();
  EXPECT_TRUE(page->shell()->barShown());
  EXPECT_FALSE(page->shell()->dockShown());

  page->shell()->bar()->onSelected(1);
  pump();
  EXPECT_EQ(current(), PageLabel::profiles);
  EXPECT_EQ(page->pageView()->activeKey(), "profiles");

  // A swipe back to the first page makes it the current one: the bar follows.
  ui::PagerView* pager = page->pageView()->pager();
  pager->dragStart();
  pager->dragUpdate(260);
  pager->dragEnd(0);
  clock->pumpUntilIdle();
  pump();
  EXPECT_EQ(current(), PageLabel::dashboard);
  EXPECT_EQ(page->shell()->bar()->selectedIndex(), 0);
}

TEST_F(HomePageFixture, TheSidebarToggleStoresTheSettingInTheDesktopModeOnly) {
  sized(1280, 720);
  const bool before = container->read(state::appSettingProvider).sidebarExpanded;
  page->sidebarContainer()->sidebar()->toggle();
  pump();
  EXPECT_EQ(container->read(state::appSettingProvider).sidebarExpanded, !before);
  EXPECT_EQ(page->sidebarContainer()->sidebar()->expanded(), !before);
  EXPECT_GT(container->read(state::sideWidthProvider), 0);
}

TEST_F(HomePageFixture, BackPopsInsideTheShownPageFirstThenRunsTheCloseHandling) {
  int closes = 0;
  page->setOnBackClose([&] { ++closes; });
  sized(1280, 720);
  page->sidebarContainer()->onSelected(1);
  pump();
  auto* navigator = dynamic_cast<ui::Navigator*>(page->pageView()->page("profiles")->content());
  ASSERT_NE(navigator, nullptr);
  detach(navigator->push(new ui::PageRoute([] { return new QWidget; }, {})));
  clock->pumpUntilIdle();
  ASSERT_TRUE(navigator->canPop());

  QKeyEvent back(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
  QCoreApplication::sendEvent(page.get(), &back);
  clock->pumpUntilIdle();
  EXPECT_FALSE(navigator->canPop());
  EXPECT_EQ(closes, 0);
  QCoreApplication::sendEvent(page.get(), &back);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(navigator->routes().size(), 1u);  // the page's own route stays
}

// Sets the environment for the test's lifetime and puts it back after.
struct ScopedEnv {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  explicit ScopedEnv(std::vector<std::pair<const char*, const char*>> values) {
    for (auto [name, value] : values) {
      const char* was = std::getenv(name);
      saved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
};

// "Follow system" takes the desktop's text scaling: GNOME's, written with
// gsettings into this test's own settings file, at start and when the
// desktop's fonts change; a custom scale wins over it.
TEST_F(HomePageFixture, FollowSystemTakesTheDesktopsTextScalingAtStartAndOnChange) {
  if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) GTEST_SKIP() << "no gsettings";
  page.reset();
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  const QByteArray configPath = config.path().toUtf8();
  ScopedEnv env({{"XDG_CURRENT_DESKTOP", "GNOME"},
                 {"GSETTINGS_BACKEND", "keyfile"},
                 {"XDG_CONFIG_HOME", configPath.constData()},
                 {"DISPLAY", nullptr}});  // no X resources: GNOME's setting decides
  auto setScaling = [](const char* value) {
    return QProcess::execute(QStringLiteral("gsettings"), {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
                                                           QStringLiteral("text-scaling-factor"), QString::fromLatin1(value)});
  };
  auto desktopChanged = [this] {
    QEvent fontChange(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &fontChange);
    pump();
  };
  ASSERT_EQ(setScaling("1.25"), 0);

  AppWindow window(*container, nullptr, [] {});
  window.resize(1280, 720);
  ThemeManager manager(*container, &window);
  pump();
  EXPECT_FALSE(container->read(state::themeSettingProvider).textScale.enable);
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 1.25);
  EXPECT_DOUBLE_EQ(ui::mediaSettingsOf(window.home()).textScale, 1.25);

  ASSERT_EQ(setScaling("1.15"), 0);
  desktopChanged();
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 1.15);
  ASSERT_EQ(setScaling("2.0"), 0);  // beyond the app's bounds
  desktopChanged();
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 1.4);

  edit(state::themeSettingProvider, [](ThemeProps p) {
    p.textScale = TextScale{true, 0.9};
    return p;
  });
  pump();
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 0.9);
  ASSERT_EQ(setScaling("1.0"), 0);
  desktopChanged();
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 0.9);
  edit(state::themeSettingProvider, [](ThemeProps p) {
    p.textScale.enable = false;
    return p;
  });
  pump();
  EXPECT_DOUBLE_EQ(window.root()->textScaleFactor(), 1.0);
}

TEST_F(HomePageFixture, InTheAppWindowTheHomeIsTheRootNavigatorsRouteAndEscapeNeverClosesTheWindow) {
  page.reset();
  int closes = 0;
  AppWindow window(*container, nullptr, [&] { ++closes; });
  container->notifier(state::viewSizeProvider).setValue(state::ViewSize{1280, 720});
  window.resize(1280, 720);
  window.show();
  pump();
  ui::Navigator* root = window.navigator();
  ASSERT_EQ(ui::Navigator::root(), root);
  ASSERT_EQ(ui::Route::of(window.home()), root->routes().front());
  // Everything below the frame knows the view's size and layout.
  const ui::ViewData& view = ui::ViewScope::of(window.home());
  EXPECT_EQ(view.size, QSizeF(1280, 720));
  EXPECT_FALSE(view.isMobile);
  EXPECT_EQ(view.windowControls, QSizeF());
  // Banners asked for through the root navigator have a host: a column of
  // them on the wide layout.
  ui::BannerHost* banners = ui::BannerHost::maybeOf(root);
  ASSERT_NE(banners, nullptr);
  EXPECT_TRUE(banners->stacked());

  // A dialog-like route over the home page: Escape takes it first.
  detach(root->push(new ui::PageRoute([] { return new QWidget; }, {})));
  clock->pumpUntilIdle();
  ASSERT_EQ(root->routes().size(), 2u);
  auto press = [&](Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(root, &e);
    clock->pumpUntilIdle();
    pump();
  };
  press(Qt::Key_Escape);
  EXPECT_EQ(root->routes().size(), 1u);
  // On the bare home page Escape does nothing, the platform's Back closes.
  press(Qt::Key_Escape);
  EXPECT_EQ(root->routes().size(), 1u);
  EXPECT_EQ(closes, 0);
  press(Qt::Key_Back);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(root->routes().size(), 1u);  // the home route is never popped
}

// A resize across the narrow breakpoint and back: the page opened from
// Tools stays shown and every page keeps its content.
// The dashboard changes form at widths of its own, inside one layout class
// too: its bar takes the other form's items (the edit button in phone form).
// A tab out of sight keeps its frame across the phone width until it is
// the shown tab again, and then builds it for the new layout.
TEST_F(HomePageFixture, BarsFollowTheFormAndHiddenTabsCatchUpWhenShown) {
  const auto editButtons = [&](QWidget* root) {
    int n = 0;
    for (QWidget* w : root->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<ui::StyledButton*>(w);
          b && b->isVisible() && b->tooltip() && b->tooltip()->message() == currentAppLocalizations().editDashboard())
        ++n;
    return n;
  };
  const auto toolsScaffold = [&]() -> views::Scaffold* {
    FadeTabPage* p = page->pageView()->page("tools");
    for (QWidget* w : p ? p->findChildren<QWidget*>() : QList<QWidget*>())
      if (auto* s = dynamic_cast<views::Scaffold*>(w)) return s;
    return nullptr;
  };
  struct Step {
    int width;
    bool phone;
  };
  sized(1280, 720);
  // The tools page, shown once, is then out of sight.
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
  pump();
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::dashboard);
  pump();
  pages::DashboardPage* dashboard = dashboardPageOf("dashboard");
  ASSERT_NE(dashboard, nullptr);
  // 640 and 820 are both the laptop class, beside the sidebar's rail.
  for (const Step s : {Step{640, true}, Step{820, false}, Step{640, true}, Step{1280, false}}) {
    sized(s.width, 720);
    EXPECT_EQ(dashboard->dashboardBody()->phoneForm(), s.phone) << s.width;
    EXPECT_EQ(editButtons(dashboard), s.phone ? 1 : 0) << s.width;
  }

  views::Scaffold* tools = toolsScaffold();
  ASSERT_NE(tools, nullptr);
  QPointer<ui::OrmellScaffold> wide = tools->frame();
  QPointer<ui::AppBar> wideBar = tools->appBar();
  sized(560, 720);
  // Out of sight, it waits.
  EXPECT_EQ(tools->frame(), wide.data());
  EXPECT_EQ(tools->appBar(), wideBar.data());
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
  pump();
  ASSERT_EQ(toolsScaffold(), tools);
  EXPECT_TRUE(tools->isVisible());
  EXPECT_TRUE(tools->frame()->isVisible());
  EXPECT_TRUE(tools->appBar() && tools->appBar()->isVisible());
}

// In the phone form a swipe shows the next page as it comes in: it is built
// once it starts to come into sight, not only when it settles.
TEST_F(HomePageFixture, APageSwipedIntoSightIsBuiltAsItComesIn) {
  sized(400, 800);
  ASSERT_TRUE(page->pageView()->mobile());
  FadeTabPage* profiles = page->pageView()->page("profiles");
  ASSERT_NE(profiles, nullptr);
  EXPECT_FALSE(profiles->built());
  ui::PagerView* pager = page->pageView()->pager();
  pager->dragStart();
  pager->dragUpdate(-120);
  pump();
  EXPECT_TRUE(profiles->built());
  EXPECT_NE(profiles->view(), nullptr);
  EXPECT_TRUE(profiles->showsSnapshot());
  pager->dragEnd(0);
  clock->pumpUntilIdle();
  pump();
}

// Where the shell changes its own form, the dashboard's cards take the form
// of the width they settle at once the rail has moved, and only that: from
// 1280 to 820 px the expanded sidebar becomes the rail, and the old shell's
// width alone (820 less the expanded sidebar) would be phone form for a
// moment. The card and what it holds stay; the phone width builds it once.
TEST_F(HomePageFixture, AResizeAcrossTheShellsBreakpointBuildsTheCardsForTheFormThatStays) {
  sized(1280, 720);
  ASSERT_GT(page->sidebarContainer()->sidebar()->width(), 150);  // expanded
  pages::DashboardPage* dashboard = dashboardPageOf("dashboard");
  ASSERT_NE(dashboard, nullptr);
  const auto toggle = [&]() -> QPointer<QWidget> {
    pages::CurrentOutboundCard* card = dashboard->dashboardBody()->outboundCard();
    return QPointer<QWidget>(card ? static_cast<QWidget*>(card->toggle()) : nullptr);
  };
  QPointer<QWidget> wide = toggle();
  ASSERT_NE(wide, nullptr);
  sized(820, 720);
  EXPECT_FALSE(dashboard->dashboardBody()->phoneForm());
  EXPECT_EQ(toggle(), wide);
  EXPECT_FALSE(wide.isNull());
  // The settled width is the shown one once the rail has stopped.
  EXPECT_DOUBLE_EQ(ui::SettledWidthScope::settledWidthOf(dashboard->dashboardBody()),
                   dashboard->dashboardBody()->width());
  sized(580, 720);
  EXPECT_TRUE(dashboard->dashboardBody()->phoneForm());
  sized(1280, 720);
  EXPECT_FALSE(dashboard->dashboardBody()->phoneForm());
  EXPECT_NE(toggle(), nullptr);
  // Once each form has been shown, going to and fro moves the page into the
  // phone navigator and out to a new one: its cards stand under the same
  // scopes and hear nothing of the move.
  pages::CurrentOutboundCard* grid = dashboard->dashboardBody()->outboundCard();
  QWidget* column = dashboard->dashboardBody()->cardOf(DashboardWidget::currentOutbound);
  const int gridTold = grid->dependencyChanges();
  const int columnTold = static_cast<ui::View*>(column)->dependencyChanges();
  sized(580, 720);
  ASSERT_TRUE(dashboard->dashboardBody()->phoneForm());
  sized(1280, 720);
  ASSERT_EQ(dashboard->dashboardBody()->outboundCard(), grid);
  EXPECT_EQ(grid->dependencyChanges(), gridTold);
  EXPECT_EQ(static_cast<ui::View*>(column)->dependencyChanges(), columnTold);
}

// The desktop tabs and the phone form's are not the same set: a page whose
// tab goes at the phone width waits out of sight and inactive, and is the
// same page when the window widens again (it was built again at every
// crossing).
TEST_F(HomePageFixture, APageWhoseTabLeavesAtThePhoneWidthIsKeptForItsReturn) {
  sized(1280, 720);
  std::vector<QString> desktopOnly;
  std::map<QString, QPointer<FadeTabPage>> wide;
  for (const PageLabel label : {PageLabel::dashboard, PageLabel::proxies, PageLabel::profiles, PageLabel::requests,
                                PageLabel::logs, PageLabel::tools}) {
    const QString key = QString::fromUtf8(enumName(label).data(), static_cast<int>(enumName(label).size()));
    FadeTabPage* p = page->pageView()->page(key);
    if (!p) continue;
    // Each built, as a visit builds it.
    container->notifier(state::currentPageLabelProvider).setValue(label);
    pump();
    ASSERT_TRUE(p->built()) << key.toStdString();
    wide[key] = p;
  }
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::dashboard);
  pump();
  sized(580, 720);
  ASSERT_TRUE(page->pageView()->mobile());
  for (const auto& [key, p] : wide) {
    if (page->pageView()->page(key)) continue;
    desktopOnly.push_back(key);
    ASSERT_FALSE(p.isNull()) << key.toStdString();
    EXPECT_FALSE(p->isVisible()) << key.toStdString();
    EXPECT_FALSE(ui::PageActivityScope::isActiveOf(p->view())) << key.toStdString();
  }
  ASSERT_FALSE(desktopOnly.empty());
  sized(1280, 720);
  for (const QString& key : desktopOnly) EXPECT_EQ(page->pageView()->page(key), wide[key].data()) << key.toStdString();
}

TEST_F(HomePageFixture, ThePageOpenedFromToolsAndThePagesContentSurviveAResizeBothWays) {
  page.reset();
  std::vector<Profile> profiles;
  for (int i = 0; i < 3; ++i) {
    Profile p = Profile::normal(std::string("P") + char('a' + i));
    p.id = 100 + i;
    profiles.push_back(p);
  }
  AppWindow window(*container, nullptr, [] {});
  // The window takes its size first; its layout class follows a frame later.
  auto resize = [&](int w, int h) { windowSized(window, w, h); };
  resize(1280, 720);
  // The stored profiles arrive once the window stands.
  container->notifier(state::profilesProvider).setValue(state::ProfileList(std::make_shared<const std::vector<Profile>>(profiles)));
  container->notifier(state::currentProfileIdProvider).setValue(std::optional<Int>(101));
  pump();
  resize(1152, 720);
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
  pump();
  // The Theme row, pressed where it is shown.
  views::ListItem* theme = shownRowTitled(window, currentAppLocalizations().theme());
  ASSERT_TRUE(theme);
  testing_support::tapCentre(theme);
  pump();
  auto shownTheme = [&] { return shownPageTitled(window, currentAppLocalizations().theme()); };
  ASSERT_TRUE(shownTheme());
  auto profilesGrid = [&]() -> pages::ProfilesGrid* {
    for (QWidget* w : window.findChildren<QWidget*>())
      if (auto* g = dynamic_cast<pages::ProfilesGrid*>(w)) return g;
    return nullptr;
  };
  for (const int width : {560, 1152}) {
    resize(width, 720);
    EXPECT_TRUE(shownTheme()) << width;
    // The Profiles page, first shown after the switch, shows its cards.
    container->notifier(state::currentPageLabelProvider).setValue(PageLabel::profiles);
    pump();
    pages::ProfilesGrid* grid = profilesGrid();
    ASSERT_TRUE(grid) << width;
    EXPECT_EQ(grid->liveCards().size(), profiles.size()) << width;
    EXPECT_GT(grid->width(), width / 2) << width;
    // And they are drawn: the first card's middle differs from the page.
    ASSERT_FALSE(grid->liveCards().empty());
    pages::ProfileItem* card = grid->liveCards().front();
    const QImage shot = grid->grab().toImage();
    const QPoint mid = card->mapTo(grid, QPoint(card->width() / 4, card->height() / 2));
    EXPECT_NE(shot.pixelColor(mid), shot.pixelColor(2, grid->height() - 3)) << width;
    container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
    pump();
  }
}

// General opened in a wide window (from the Tools row, or over the whole
// window as `--route` opens it), the window narrowed to the phone form,
// then back: the home was hidden under the page while its sidebar left and
// its dock came, and shows both motions' ends: Tools at the window's left
// edge and the dock whole on screen, leading elsewhere.
TEST_F(HomePageFixture, BackFromAPageOpenedWideThenNarrowedLeavesToolsAndTheDockInPlace) {
  page.reset();
  const AppLocalizations& t = currentAppLocalizations();
  for (const bool overWindow : {false, true}) {
    SCOPED_TRACE(overWindow ? "over the whole window" : "from the Tools row");
    AppWindow window(*container, nullptr, [] {});
    auto resize = [&](int w, int h) { windowSized(window, w, h); };
    resize(overWindow ? 1280 : 1152, 720);
    container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
    pump();
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(handle);
    ui::Navigator* root = window.navigator();
    ASSERT_TRUE(root);
    if (overWindow) {
      const views::AppServices services{*container};
      detach(root->push(new ui::CardPageRoute([services] { return views::buildRoute(services, "tools/general"); })));
    } else {
      views::ListItem* general = shownRowTitled(window, t.general());
      ASSERT_TRUE(general);
      const QPoint at = general->mapTo(&window, general->rect().center());
      QTest::mouseMove(handle, at);
      QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    }
    pump();
    auto shownTitled = [&](const QString& title) { return shownPageTitled(window, title); };
    ASSERT_TRUE(shownTitled(t.general()));

    resize(600, 720);
    ASSERT_TRUE(shownTitled(t.general())) << "General stays open in the phone form";
    root->maybePop();
    pump();
    EXPECT_FALSE(shownTitled(t.general()));
    EXPECT_EQ(root->routes().size(), 1u);
    views::Scaffold* tools = shownTitled(t.tools());
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->mapTo(&window, QPoint(0, 0)).x(), 0) << "Tools starts at the window's left edge";
    EXPECT_EQ(tools->width(), window.width());
    HomeShell* shell = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>())
      if (auto* h = dynamic_cast<HomeShell*>(w); h && h->isVisible()) shell = h;
    ASSERT_TRUE(shell);
    EXPECT_EQ(shell->mapTo(&window, QPoint(0, 0)).x(), 0);
    EXPECT_EQ(shell->width(), window.width());
    ui::NavigationDock* dock = shell->dock();
    ASSERT_TRUE(shell->dockShown());
    ASSERT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->width(), shell->width()) << "the dock's band spans the window";
    const QRect pillLocal = dock->pillRect().toAlignedRect();
    const QRect pill(dock->mapTo(&window, pillLocal.topLeft()), pillLocal.size());
    EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(pill)) << "the dock's pill lies on screen";
    EXPECT_GT(pill.top(), window.height() - 120) << "at the bottom";
    // A press on the dock's first item (Dashboard) goes there.
    const QPoint first = dock->mapTo(&window, QPoint(int(dock->pillRect().left()) + 40, int(dock->pillRect().center().y())));
    QTest::mouseMove(handle, first);
    QTest::mouseClick(handle, Qt::LeftButton, {}, first);
    pump();
    EXPECT_EQ(current(), PageLabel::dashboard);
  }
}

// Side sheets from the wide window fill its height under the caption; a
// page opened from Tools in the phone form moves beside the sidebar when
// the window widens.
TEST_F(HomePageFixture, SideSheetsFillTheWindowAndAPageFromToolsStaysBesideTheSidebar) {
  page.reset();
  AppWindow window(*container, nullptr, [] {});
  auto resize = [&](int w, int h) { windowSized(window, w, h); };
  auto shown = [&](auto* pick) {
    using T = std::remove_pointer_t<decltype(pick)>;
    for (QWidget* w : window.findChildren<QWidget*>())
      if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
    return static_cast<T*>(nullptr);
  };
  resize(1280, 720);
  ui::Navigator* root = window.navigator();
  ASSERT_TRUE(root);
  const int top = root->mapTo(&window, QPoint(0, 0)).y();

  pages::DashboardPage* dashboard = shown(static_cast<pages::DashboardPage*>(nullptr));
  ASSERT_TRUE(dashboard);
  const views::AppServices services{*container};
  const std::function<void()> openers[] = {
      [&] { detach(pages::showServiceStatusSheet(dashboard, services)); },
      [&] { pages::showTrackerInfoDetail(dashboard, container.get(), TrackerInfo{}, QStringLiteral("Request details")); },
  };
  for (std::size_t i = 0; i < std::size(openers); ++i) {
    SCOPED_TRACE(i);
    openers[i]();
    pump();
    QWidget* card = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>())
      if (w->objectName() == "sideSheet" && w->isVisible()) card = w;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->mapTo(&window, QPoint(0, 0)).y(), top);
    views::Scaffold* sheetPage = nullptr;
    for (QWidget* w : card->findChildren<QWidget*>())
      if (auto* s = dynamic_cast<views::Scaffold*>(w); s && s->isVisible()) sheetPage = s;
    ASSERT_TRUE(sheetPage);
    EXPECT_EQ(sheetPage->mapTo(&window, QPoint(0, 0)).y(), top) << "the page starts at the window's top";
    EXPECT_EQ(sheetPage->height(), card->height()) << "and ends at its bottom";
    root->maybePop();
    pump();
  }

  // The Theme page, opened from the Tools list of the phone form.
  resize(560, 720);
  container->notifier(state::currentPageLabelProvider).setValue(PageLabel::tools);
  pump();
  views::ListItem* theme = shownRowTitled(window, currentAppLocalizations().theme());
  ASSERT_TRUE(theme);
  testing_support::tapCentre(theme);
  pump();
  auto themePage = [&] { return shownPageTitled(window, currentAppLocalizations().theme()); };
  ASSERT_TRUE(themePage());

  resize(1280, 720);
  ui::NavigationSidebar* sidebar = shown(static_cast<ui::NavigationSidebar*>(nullptr));
  ASSERT_TRUE(sidebar) << "the wide window shows its sidebar";
  const int side = sidebar->mapTo(&window, QPoint(sidebar->width(), 0)).x();
  views::Scaffold* wide = themePage();
  ASSERT_TRUE(wide) << "the page stays open";
  EXPECT_GE(wide->mapTo(&window, QPoint(0, 0)).x(), side) << "beside the sidebar, not over it";
  EXPECT_EQ(root->routes().size(), 1u) << "nothing is left over the whole window";
  // One copy of the page's bar.
  int themeTitles = 0;
  for (QWidget* w : window.findChildren<QWidget*>())
    if (auto* s = dynamic_cast<views::Scaffold*>(w); s && s->isVisible() && s->args().title == currentAppLocalizations().theme())
      ++themeTitles;
  EXPECT_EQ(themeTitles, 1);

  // Back to the Tools list, beside the sidebar.
  ui::Navigator* tools = ui::Navigator::maybeOf(wide);
  ASSERT_TRUE(tools);
  ASSERT_NE(tools, root);
  tools->maybePop();
  pump();
  EXPECT_FALSE(themePage());
  EXPECT_TRUE(sidebar->isVisible());
  // Nothing lifted over the whole window stays there once no page moves:
  // the dashboard's bar buttons are not left over the sidebar's header.
  const QRect sideRect(sidebar->mapTo(&window, QPoint(0, 0)), sidebar->size());
  for (QWidget* w : root->overlayLayer()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!w->isVisible()) continue;
    EXPECT_FALSE(QRect(w->mapTo(&window, QPoint(0, 0)), w->size()).intersects(sideRect))
        << "a lifted item over the sidebar: " << w->metaObject()->className();
    auto* owner = qobject_cast<QWidget*>(w->property("qvBarItemOwner").value<QObject*>());
    EXPECT_TRUE(owner && owner->isVisible()) << "a lifted item whose page is out of sight";
  }
}

// A bottom sheet open while the phone form widens: the page's bar keeps one
// button per action, in the bar and lifted over the window alike, and so it
// does once the sheet is gone.
TEST_F(HomePageFixture, ABarKeepsOneSetOfActionsWhenTheWindowWidensUnderABottomSheet) {
  page.reset();
  AppWindow window(*container, nullptr, [] {});
  auto resize = [&](int w, int h) { windowSized(window, w, h); };
  ui::Navigator* root = nullptr;
  // Every shown action button with its place in the window; a lifted copy
  // counts as shown as well.
  auto shownActions = [&] {
    std::vector<std::pair<QPoint, QString>> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
      auto* b = dynamic_cast<ui::IconButton*>(w);
      if (!b || !b->isVisible()) continue;
      out.emplace_back(b->mapTo(&window, QPoint(0, 0)), b->toolTip());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
      return std::make_tuple(a.first.x(), a.first.y(), a.second) < std::make_tuple(b.first.x(), b.first.y(), b.second);
    });
    return out;
  };
  for (const PageLabel label : {PageLabel::proxies, PageLabel::dashboard}) {
    SCOPED_TRACE(static_cast<int>(label));
    resize(1280, 720);
    container->notifier(state::currentPageLabelProvider).setValue(label);
    pump();
    const auto wide = shownActions();
    ASSERT_FALSE(wide.empty());

    resize(560, 720);
    root = window.navigator();
    ASSERT_TRUE(root);
    QPointer<QLabel> sheet;
    detach(ui::showSheet(root, [&sheet]() -> QWidget* { return sheet = new QLabel(QStringLiteral("sheet")); }));
    pump();
    ASSERT_TRUE(sheet && sheet->isVisible());
    for (int w = 600; w <= 1280; w += 80) resize(w, 720);
    resize(1280, 720);
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the sheet stays open through the resize";
    const auto underSheet = shownActions();
    std::set<std::pair<int, QString>> seen;
    for (const auto& [at, tip] : underSheet)
      EXPECT_TRUE(seen.insert({at.x(), tip}).second) << "two buttons at x " << at.x() << " " << tip.toStdString();
    root->maybePop();
    pump();
    EXPECT_FALSE(sheet && sheet->isVisible());
    resize(1280, 720);
    EXPECT_EQ(shownActions(), wide) << "the bar as it was before the sheet";
  }
}

TEST(WindowScreenshot, TheFlagAndItsFile) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<QString> path;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{"quorvex://install?url=x"}, std::nullopt},
      {{"--screenshot", "/tmp/a.png"}, QString("/tmp/a.png")},
      {{"--screenshot=b.png"}, QString("b.png")},
      {{"--screenshot"}, QString()},
      {{"--screenshot", "--other"}, QString()},
  };
  for (const Case& c : cases) {
    const auto r = screenshotRequestOf(c.arguments);
    ASSERT_EQ(r.has_value(), c.path.has_value()) << c.arguments.size();
    if (r) {
      EXPECT_EQ(r->path, *c.path);
    }
  }
}

TEST(WindowScreenshot, WritesThePictureOrSaysWhyNot) {
  QTemporaryDir dir;
  QWidget w;
  w.resize(120, 80);
  QString error;
  const QString file = dir.filePath("shot.png");
  ASSERT_TRUE(writeWidgetPng(&w, file, &error)) << error.toStdString();
  QImage image(file, "PNG");
  EXPECT_EQ(image.size(), QSize(120, 80));

  EXPECT_FALSE(writeWidgetPng(&w, dir.filePath("missing/shot.png"), &error));
  EXPECT_TRUE(error.contains("cannot write")) << error.toStdString();
  EXPECT_FALSE(writeWidgetPng(&w, QString(), &error));
  EXPECT_FALSE(writeWidgetPng(nullptr, file, &error));
}

// A shown window with nothing under way is written one frame after the
// still check, a frame asked for at once rather than at the display's pace;
// a motion that starts in that frame still holds the picture to its end.
// The file is whole once the writes are waited for.
TEST(WindowScreenshot, AStillWindowIsWrittenOneFrameOn) {
  using namespace std::chrono_literals;
  ui::ScopedVirtualClock clock;
  QTemporaryDir dir;
  QWidget w;
  w.resize(120, 80);
  w.show();
  for (const bool moves : {false, true}) {
    SCOPED_TRACE(moves ? "a motion starts" : "still");
    std::optional<ui::Duration> at;
    const ui::Duration from = clock->now();
    screenshotWhenIdle(&w, dir.filePath("shot.png"), [&](bool ok, const QString& error) {
      EXPECT_TRUE(ok) << error.toStdString();
      at = clock->now() - from;
    });
    ui::AnimationController fade(&w);
    fade.setDuration(300ms);
    if (moves) ui::FrameScheduler::instance().scheduleMicrotask([&fade] { fade.forward(0.0); });
    clock->pumpFor(1s);
    ASSERT_TRUE(at.has_value());
    if (moves) EXPECT_GE(*at, 300ms);
    else EXPECT_LT(*at, 16ms);
  }
  QString error;
  ASSERT_TRUE(waitForPictureWrites(&error)) << error.toStdString();
  EXPECT_EQ(QImage(dir.filePath("shot.png"), "PNG").size(), QSize(120, 80));

  // A file that cannot be opened fails the picture at once, before any
  // write is under way, and leaves nothing to wait for.
  std::optional<QString> refused;
  screenshotWhenIdle(&w, dir.filePath("missing/shot.png"), [&](bool ok, const QString& why) {
    EXPECT_FALSE(ok);
    refused = why;
  });
  clock->pumpFor(1s);
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(refused->contains("cannot write")) << refused->toStdString();
  EXPECT_TRUE(waitForPictureWrites());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing/shot.png")));
}

}  // namespace
}  // namespace quorvex
