// Every route of the app's table, in the whole app on the fixture's data
// (qv-devtool fixture seed), built and closed at a wide and a narrow size,
// light and dark: each control a user can press (a press surface, a switch,
// a tap region, a tab or a group header on show and not covered) gets, in
// one of those variants, the pointer moved onto it, a press and a release
// through the window, frames until the scheduler is quiet, Escape, and the
// route back on top.
// Controls that would leave the app ask first; the recording dialog service
// answers "dismissed". A crash, or a use after free under the sanitizers,
// fails the family's run. The routes are split by family (one ctest entry
// each) so that each run stays short. QV_SWEEP_ROUTES=a,b narrows a run to
// those routes; QV_SWEEP_VERBOSE=1 names each control before its press.
#include "app/common/app_path.h"
#include "app/global_state.h"
#include "app/main.h"
#include "app/models/enums.h"
#include "app/providers/state/resource_lists.h"
#include "app/providers/state/settings_cells.h"
#include "app/shell/app_window.h"
#include "app/shell/home_page.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/rows/collapsible_section.h"
#include "app/ui_toolkit/rows/row_text.h"
#include "app/views/custom_group/group_options_section.h"
#include "app/views/custom_group/member_picker.h"
#include "app/views/forms/form_page.h"
#include "app/pages/resources/dirar_providers_view.h"
#include "app/views/route_table.h"
#include "tests/support/app_dirs.h"
#include "tests/support/find_view.h"
#include "tests/support/in_process_app.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

// The families the routes are split into (one run each).
const std::vector<testing_support::RouteFamily>& families() {
  static const std::vector<testing_support::RouteFamily> all = {
      {"dashboard", {"dashboard"}},
      {"profiles", {"profiles"}},
      {"proxies", {"proxies"}},
      {"resources", {"resources"}},
      {"tools_debug", {"tools/debug"}},
      {"tools", {"tools"}},
      // The record pages and the rest (the editor, a response).
      {"records", {""}},
  };
  return all;
}

struct Variant {
  QSize size;
  ThemeMode theme;
  const char* name;
};

const Variant kVariants[] = {
    {{1280, 720}, ThemeMode::light, "1280x720 light"},
    {{1280, 720}, ThemeMode::dark, "1280x720 dark"},
    {{600, 900}, ThemeMode::light, "600x900 light"},
    {{600, 900}, ThemeMode::dark, "600x900 dark"},
};

// At most this many controls of one route, over all variants.
constexpr std::size_t kControlsPerRoute = 40;

class Sweep : public testing_support::InProcessApp {
 public:
  // Motion off: every change settles in a frame or two, so the sweep
  // presses everything in minutes instead of watching each transition.
  Sweep() : InProcessApp({.motion = false, .quietOpener = true}) {}

  bool start() {
    if (!InProcessApp::start()) return false;
    settle(4, 60);
    return true;
  }

  // QV_SWEEP_ROUTES="a,b" narrows a run to those routes (to look into one).
  std::vector<std::string> routesOf(const std::string& family) const {
    return InProcessApp::routesOf(family, families(), "QV_SWEEP_ROUTES");
  }

  // Sweeps one route in the variant in force: builds it, presses its
  // controls `share` of every `shares` (each variant presses its own share,
  // so every control is pressed once over the variants and every route is
  // built and closed in each), and closes it. Answers how many controls it
  // pressed, or -1 when the route cannot be opened without arguments.
  int sweepRoute(const std::string& route, const Variant& v, std::size_t share, std::size_t shares) {
    int pressed = 0;
    QPointer<ui::Route> opened = open(route);
    if (!opened) return -1;
    settle(2, 24);
    for (std::size_t i = share; i < kControlsPerRoute; i += shares) {
      std::vector<QWidget*> controls = controlsOf(opened);
      // A route that was a sheet or dialog has closed: opened again.
      if (!opened || !opened->isActive() || (pressed > 0 && controls.empty())) {
        closeRoute(opened);
        opened = open(route);
        if (!opened) break;
        settle(2, 24);
        controls = controlsOf(opened);
      }
      if (i >= controls.size()) break;
      // Named before the press: a crash ends the run without a report.
      const QWidget& control = *controls[i];
      if (verbose_) std::fprintf(stderr, "%s %s #%zu %s\n", route.c_str(), v.name, i, typeid(control).name());
      press(controls[i]);
      ++pressed;
      settle();
      key(Qt::Key_Escape);
      settle();
      backTo(opened);
    }
    closeRoute(opened);
    return pressed;
  }

  // The size and theme of `v` (a theme change restyles every view: once
  // per variant, not once per route).
  void use(const Variant& v) { apply(v); }
  bool verbose() const { return verbose_; }

 private:
  void apply(const Variant& v) {
    window()->resize(v.size);
    app()->container().notifier(state::themeSettingProvider).update([&](const ThemeProps& p) {
      ThemeProps n = p;
      n.themeMode = v.theme;
      return n;
    });
    settle();
  }

  // The page's own loads (a store read in a worker) land before it is
  // pressed, as the picture facility waits for them.
  QPointer<ui::Route> open(const std::string& route) {
    QPointer<ui::Route> pushed = InProcessApp::open(route);
    if (pushed) pumpUntil([] { return views::pendingLoadCount() == 0; }, 10s);
    return pushed;
  }

  // The toolkit's pressable controls: press surfaces that answer a press
  // (buttons, rows, cards, chips, tabs, segments), widgets with a tap
  // recogniser (switches, press regions), the navigation bar's cells and the
// headers of collapsible groups.
  static bool pressable(const QWidget* w) {
    if (auto* s = dynamic_cast<const ui::PressSurface*>(w)) return s->enabled();
    if (dynamic_cast<const ui::NavigationBarCell*>(w)) return true;
    if (auto* h = dynamic_cast<const ui::CollapsibleHeader*>(w)) return h->enabled();
    const ui::GestureDetector* d = ui::GestureDetector::of(w);
    if (!d) return false;
    for (ui::GestureRecognizer* r : d->recognizers())
      if (dynamic_cast<ui::TapGestureRecognizer*>(r)) return true;
    return false;
  }

  // The point a user would press: the middle of the part of `w` on show,
  // in window coordinates, when what is there is `w` or inside it.
  std::optional<QPoint> pressPoint(QWidget* w) const {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) return std::nullopt;
    // Its rectangle as its ancestors clip it.
    QRect shown(w->mapTo(window(), QPoint(0, 0)), w->size());
    for (QWidget* a = w->parentWidget(); a && shown.isValid(); a = a->parentWidget())
      shown &= QRect(a->mapTo(window(), QPoint(0, 0)), a->size());
    if (!shown.isValid() || shown.isEmpty()) return std::nullopt;
    const QPoint at = shown.center();
    QWidget* hit = window()->childAt(at);
    if (verbose_ && (!hit || (hit != w && !w->isAncestorOf(hit))))
      std::fprintf(stderr, "  covered %s by %s\n", typeid(*w).name(), hit ? typeid(*hit).name() : "nothing");
    if (!hit || (hit != w && !w->isAncestorOf(hit))) return std::nullopt;
    return at;
  }

  // The pages shown for `route`: its own and those of the routes over it
  // (a route that opens as a sheet or dialog shows little else).
  std::vector<QWidget*> pagesOf(const QPointer<ui::Route>& route) const {
    std::vector<QWidget*> pages;
    if (!route) return pages;
    bool above = false;
    if (ui::Navigator* n = route->navigator())
      for (ui::Route* r : n->routes()) {
        above = above || r == route.data();
        if (above && r->page()) pages.push_back(r->page());
      }
    ui::Navigator* root = ui::Navigator::root();
    if (root && root != route->navigator()) {
      const std::vector<ui::Route*> rs = root->routes();
      for (std::size_t k = rootRoutes(); k < rs.size(); ++k)
        if (rs[k]->page()) pages.push_back(rs[k]->page());
    }
    // Menus and popups open over the window in a navigator of their own.
    if (ui::PopupRoute* popup = ui::PopupNavigator::of(app())->current())
      if (popup->window()) pages.push_back(popup->window());
    return pages;
  }

  std::vector<QWidget*> controlsOf(const QPointer<ui::Route>& route) const {
    std::vector<QWidget*> out;
    for (QWidget* page : pagesOf(route))
      for (QWidget* w : page->findChildren<QWidget*>())
        if (pressable(w) && pressPoint(w)) out.push_back(w);
    return out;
  }

  // As a user does: the pointer moves onto it, presses and lets go.
  void press(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    if (const std::optional<QPoint> at = pressPoint(w)) pressAt(*at, button);
  }
  // At `at` of the window: the pointer moves there, presses, a frame, lets go.
  void pressAt(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWindow* handle = window()->windowHandle();
    QTest::mouseMove(handle, at);
    QCoreApplication::processEvents();
    QTest::mousePress(handle, button, {}, at);
    clock().pump(16ms);
    QCoreApplication::processEvents();
    QTest::mouseRelease(handle, button, {}, at);
  }

  void key(Qt::Key k) {
    QWindow* handle = window()->windowHandle();
    if (!handle) return;
    QTest::keyClick(handle, k);
  }

 public:
  // For the flows below: a route opened in the first variant, and closed
  // with all over it when the flow is over.
  QPointer<ui::Route> show(const std::string& route) {
    apply(kVariants[0]);
    QPointer<ui::Route> opened = open(route);
    if (opened) settle(2, 24);
    shownRoute_ = opened;
    return opened;
  }
  void closeAll() {
    closeRoute(shownRoute_);
    shownRoute_ = nullptr;
  }

  // The texts inside `w` (its StyledTexts and RowTexts, the names it and
  // they give assistive technology, a bar button's tooltip).
  static QStringList textsOf(const QWidget* w) {
    QStringList out;
    if (!w->accessibleName().isEmpty()) out << w->accessibleName();
    if (auto* b = dynamic_cast<const ui::AppBarActionButton*>(w); b && b->data().tooltip) out << *b->data().tooltip;
    for (QWidget* c : w->findChildren<QWidget*>()) {
      if (!c->accessibleName().isEmpty()) out << c->accessibleName();
      if (auto* t = dynamic_cast<ui::StyledText*>(c)) out << t->text();
      if (auto* t = dynamic_cast<ui::RowText*>(c)) out << t->text();
    }
    return out;
  }

  // The innermost control on show over `route` with `text` in it, or null.
  QWidget* controlWith(const QPointer<ui::Route>& route, const QString& text) const {
    QWidget* found = nullptr;
    for (QWidget* c : controlsOf(route))
      if (textsOf(c).contains(text) && (!found || found->isAncestorOf(c))) found = c;
    return found;
  }

  // controlWith once it is there: a page's rows, even its bar, can be on
  // show some frames after the push (data read off the loop, an entrance
  // that starts on a timer), more of them on a busy machine.
  QWidget* controlOnShow(const QPointer<ui::Route>& route, const QString& text) {
    QWidget* found = nullptr;
    pumpUntil([&] { return (found = controlWith(route, text)) != nullptr; }, std::chrono::seconds(10));
    return found;
  }

  // The controls on show, one a line with their texts (for a failure).
  std::string describe(const QPointer<ui::Route>& route) const {
    std::string out;
    if (ui::Navigator* root = ui::Navigator::root())
      out += "root routes " + std::to_string(root->routes().size()) + " (" + std::to_string(rootRoutes()) +
             " before the sweep)\n";
    for (QWidget* p : pagesOf(route)) {
      const QRect g(p->mapTo(window(), QPoint(0, 0)), p->size());
      out += std::string("page ") + typeid(*p).name() + " at " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
             " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) + (p->isVisible() ? "" : " hidden") + "\n";
    }
    for (QWidget* c : controlsOf(route))
      out += std::string(typeid(*c).name()) + " [" + textsOf(c).join(" | ").toStdString() + "]\n";
    return out;
  }

  template <class T>
  T* shown(const QPointer<ui::Route>& route) const {
    for (QWidget* page : pagesOf(route))
      if (auto* t = testing_support::findViewFrom<T>(page)) return t;
    return nullptr;
  }

  // Pointer onto `w`, press, release, and the frames after it.
  void tap(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    press(w, button);
    settle();
  }
  // Presses the open menu's row `label` as a user does; false without one.
  bool tapMenuRow(const QPointer<ui::Route>& route, const QString& label) {
    ui::PopupMenu* menu = shown<ui::PopupMenu>(route);
    if (!menu) return false;
    for (const ui::PopupMenu::AccessibleRow& row : menu->accessibleRows()) {
      if (row.label != label) continue;
      pressAt(menu->mapTo(window(), row.rect.center().toPoint()));
      settle();
      return true;
    }
    return false;
  }

  // A secondary click's context-menu event, to the widget under the pointer
  // (the offscreen platform raises none of its own).
  void contextClick(QWidget* w) {
    const std::optional<QPoint> at = pressPoint(w);
    if (!at) return;
    QTest::mouseMove(window()->windowHandle(), *at);
    QWidget* hit = window()->childAt(*at);
    QContextMenuEvent e(QContextMenuEvent::Mouse, hit->mapFrom(window(), *at), window()->mapToGlobal(*at));
    QCoreApplication::sendEvent(hit, &e);
    settle();
  }
  // Frames until quiet, for what lands a little later (a store write).
  void frames() { settle(); }
  void escape() {
    key(Qt::Key_Escape);
    settle();
  }
  void typeText(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window()->windowHandle(), c.toLatin1());
    settle();
  }

 private:
  QPointer<ui::Route> shownRoute_;
  bool verbose_ = qEnvironmentVariableIsSet("QV_SWEEP_VERBOSE");
};


// Flows the sweep found crashing, walked by the pointer as a user does. The
// app starts once per process: the flows share it, each on its own route
// (a run of more than the flows, or a repeated one, gives each flow a
// process of its own).
struct Flow : ::testing::Test {
  static Sweep* shared;
  static bool started;
  static void SetUpTestSuite() {
    if (!testing_support::runsHere("Flow")) return;
    shared = new Sweep();
    started = shared->seeded() && shared->start();
    if (started) shared->noteRootRoutes();
  }
  static void TearDownTestSuite() {
    if (started) shared->close();
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    if (testing_support::runsHere("Flow")) {
      ASSERT_TRUE(started) << "start-up failure: " << initFailure();
    }
  }
  void TearDown() override {
    if (started) shared->closeAll();
  }
  // Only read where the flows run here (none was made otherwise).
  static Sweep& sweep() { return *shared; }
};
Sweep* Flow::shared = nullptr;
bool Flow::started = false;

TEST_F(Flow, TheGroupEditorsAddSettingSheetClosesAfterAPickAndWithoutOne) {
  QV_OWN_PROCESS("Flow");
  QPointer<ui::Route> editor = sweep().show("profiles/3/custom/groups/new");
  ASSERT_TRUE(editor);
  for (bool pick : {false, true}) {
    QWidget* add = sweep().controlOnShow(editor, QStringLiteral("Add setting"));
    ASSERT_TRUE(add);
    sweep().tap(add);
    ASSERT_FALSE(editor->isCurrent()) << "the sheet is open";
    if (pick) {
      QWidget* hide = sweep().controlWith(editor, QStringLiteral("Hide from list"));
      ASSERT_TRUE(hide) << sweep().describe(editor);
      sweep().tap(hide);
    }
    sweep().escape();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isCurrent()) << "the sheet has closed";
  }
  auto* options = sweep().shown<views::GroupOptionsSection>(editor);
  ASSERT_TRUE(options);
  const auto rows = options->displayedRows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), groups::GroupOption::hidden), rows.end())
      << "the picked setting has its row";
}

TEST_F(Flow, ALocalProxyPickedInAddNodesByThePointerIsTicked) {
  QV_OWN_PROCESS("Flow");
  QPointer<ui::Route> editor = sweep().show("profiles/3/custom/groups/new");
  ASSERT_TRUE(editor);
  QWidget* add = sweep().controlOnShow(editor, QStringLiteral("Add nodes"));
  ASSERT_TRUE(add) << sweep().describe(editor);
  sweep().tap(add);
  QPointer<views::MemberPicker> picker = sweep().shown<views::MemberPicker>(editor);
  ASSERT_TRUE(picker) << "the picker is open";
  if (QWidget* local = sweep().controlWith(editor, QStringLiteral("Local proxies")); local &&
      !sweep().controlWith(editor, QStringLiteral("Osaka")))
    sweep().tap(local);
  for (const char* name : {"Osaka", "Hong Kong"}) {
    QWidget* proxy = sweep().controlWith(editor, QString::fromLatin1(name));
    ASSERT_TRUE(proxy) << name << "\n" << sweep().describe(editor);
    sweep().tap(proxy);
  }
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->selection().size(), 2u);
  // A second press unticks.
  sweep().tap(sweep().controlWith(editor, QStringLiteral("Osaka")));
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->selection().size(), 1u);
}

TEST_F(Flow, ARuleProvidersOptionsTakeANewNameByThePointerAndSave) {
  QV_OWN_PROCESS("Flow");
  QPointer<ui::Route> page = sweep().show("tools/advanced/rule-providers");
  ASSERT_TRUE(page);
  // The local provider's row ("LAN").
  QWidget* row = sweep().controlOnShow(page, QStringLiteral("Local"));
  ASSERT_TRUE(row) << sweep().describe(page);
  sweep().contextClick(row);
  ASSERT_TRUE(sweep().tapMenuRow(page, QStringLiteral("Options"))) << "the row's menu is open\n" << sweep().describe(page);
  QPointer<pages::ProviderForm> form = sweep().shown<pages::ProviderForm>(page);
  ASSERT_TRUE(form) << "the options sheet is open";
  auto* field = sweep().shown<views::FormRowTextField>(page);
  ASSERT_TRUE(field);
  sweep().tap(field);
  sweep().typeText(QStringLiteral("2"));
  ASSERT_TRUE(form);
  EXPECT_EQ(form->nameText().text(), QStringLiteral("LAN2"));
  QWidget* save = sweep().controlWith(page, QStringLiteral("Save"));
  ASSERT_TRUE(save) << sweep().describe(page);
  sweep().tap(save);
  auto labels = [&] {
    std::vector<std::string> out;
    const auto& stored = sweep().cells().read(state::dirarProvidersProvider);
    if (stored.data)
      for (const DirarProvider& p : *stored.data) out.push_back(p.label);
    return out;
  };
  for (int round = 0; round < 50 && labels() != std::vector<std::string>{"Ads", "LAN2"}; ++round) sweep().frames();
  EXPECT_EQ(labels(), (std::vector<std::string>{"Ads", "LAN2"})) << "stored under the new name";
  EXPECT_TRUE(page->isCurrent()) << "the sheet closed on Save";
}

// A menu open over the page closes when the window widens: its row moves
// with the new layout and the menu would stay over another control. Last of
// the flows: the window is resized and given back its size.
TEST_F(Flow, AnOpenMenuClosesWhenTheWindowWidens) {
  QV_OWN_PROCESS("Flow");
  QPointer<ui::Route> page = sweep().show("tools/advanced/rule-providers");
  ASSERT_TRUE(page);
  sweep().window()->resize(1100, 720);
  sweep().settle(4, 60);
  QWidget* row = sweep().controlOnShow(page, QStringLiteral("Local"));
  ASSERT_TRUE(row) << sweep().describe(page);
  sweep().contextClick(row);
  ui::PopupNavigator* popups = ui::PopupNavigator::of(sweep().app());
  ASSERT_TRUE(popups->current() && dynamic_cast<ui::AnchoredPopupRoute*>(popups->current())) << "the menu is open";
  sweep().window()->resize(1280, 720);
  sweep().settle(4, 60);
  EXPECT_EQ(popups->current(), nullptr) << "the menu stayed open over the wider window";
}

class RouteSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(RouteSweep, every_control_of_every_route_presses_and_comes_back) {
  QV_OWN_PROCESS();
  const std::string family = GetParam();
  const auto began = std::chrono::steady_clock::now();
  Sweep sweep;
  ASSERT_TRUE(sweep.seeded());
  ASSERT_TRUE(sweep.start()) << "start-up failure: " << initFailure();
  sweep.noteRootRoutes();
  const std::vector<std::string> routes = sweep.routesOf(family);
  std::map<std::string, int> pressed;
  std::map<std::string, double> seconds;
  for (std::size_t k = 0; k < std::size(kVariants); ++k) {
    const Variant& v = kVariants[k];
    sweep.use(v);
    for (const std::string& route : routes) {
      const auto start = std::chrono::steady_clock::now();
      const int n = sweep.sweepRoute(route, v, k, std::size(kVariants));
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      seconds[route] += took;
      if (sweep.verbose())
        std::fprintf(stderr, "== %s %s: %d presses, %.1f s, %ld frames, %ld unsettled\n", route.c_str(), v.name, n,
                     took, sweep.frameCounts().first, sweep.frameCounts().second);
      if (n >= 0) pressed[route] += n;
      else pressed.emplace(route, -1);
    }
  }
  sweep.close();
  int opened = 0, controls = 0;
  std::vector<std::string> unopened;
  for (const std::string& route : routes) {
    if (pressed[route] < 0) {
      unopened.push_back(route);
      continue;
    }
    ++opened;
    controls += pressed[route];
    std::printf("  %-48s %4d presses %6.1f s\n", route.c_str(), pressed[route], seconds[route]);
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("route sweep %s: %d routes opened, %d controls pressed in %zu sizes and themes, %.0f s", family.c_str(),
              opened, controls, std::size(kVariants), total);
  if (!unopened.empty()) {
    std::printf("; not opened without arguments:");
    for (const std::string& r : unopened) std::printf(" %s", r.c_str());
  }
  std::printf("\n");
  EXPECT_GT(opened, 0);
}

// The routes' pages reached only through a sub-page or an argument, for the
// exits below (the sweep builds them in its flows).
const std::vector<std::string> kExitSubPages = {"tools/advanced/proxies/new", "tools/advanced/proxies/301",
                                                "profiles/3/custom", "profiles/3/custom/groups/new"};

bool sanitizerReport(const QByteArray& err) {
  return err.contains("runtime error:") || err.contains("Sanitizer") || err.contains("==ERROR");
}

// Each route of the family as a user's own run makes it: the runner on the
// seeded folder writes the route's picture and exits, with the route still
// open, so the window's teardown at exit takes the page with it (what the
// sweep, which closes each route before the next, never does).
class RouteExit : public ::testing::TestWithParam<const char*> {};

TEST_P(RouteExit, the_runner_pictures_each_route_and_exits_cleanly) {
  const std::string family = GetParam();
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  ASSERT_TRUE(testing::seedFixture(root, data, bin));
  registerAppRoutes();
  std::vector<std::string> routes;
  const QStringList named = QString::fromLocal8Bit(qgetenv("QV_SWEEP_ROUTES")).split(',', Qt::SkipEmptyParts);
  for (const QString& r : named) routes.push_back(r.toStdString());
  if (named.isEmpty()) {
    routes = views::routeTable().names();
    routes.insert(routes.end(), kExitSubPages.begin(), kExitSubPages.end());
  }
  std::erase_if(routes, [&](const std::string& r) { return testing_support::familyOf(r, families()) != family; });
  ASSERT_FALSE(routes.empty());
  const auto began = std::chrono::steady_clock::now();
  int pictured = 0;
  std::vector<std::string> refused;
  for (const std::string& route : routes) {
    const QString shot = root.filePath("shot.png");
    QFile::remove(shot);
    QProcess runner;
    runner.start(bin + "/Quorvex_Vimo", {"--screenshot-route", QString::fromStdString(route), shot});
    const bool ended = runner.waitForFinished(90000);
    if (!ended) {
      runner.kill();
      runner.waitForFinished(10000);
    }
    const QByteArray err = runner.readAllStandardError();
    ASSERT_TRUE(ended) << route << ": no exit within 90 s\n" << err.toStdString();
    ASSERT_EQ(runner.exitStatus(), QProcess::NormalExit) << route << " crashed\n" << err.toStdString();
    EXPECT_FALSE(sanitizerReport(err)) << route << "\n" << err.toStdString();
    // A route that needs an argument it was not given is refused before
    // any page is built.
    if (runner.exitCode() == 2 && (err.startsWith("error: ") || err.contains("\nerror: ")) && !QFile::exists(shot)) {
      refused.push_back(route);
      continue;
    }
    EXPECT_EQ(runner.exitCode(), 0) << route << "\n" << err.toStdString();
    EXPECT_TRUE(QFile::exists(shot)) << route << ": no picture";
    ++pictured;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("route exits %s: %d routes pictured and exited in %.0f s", family.c_str(), pictured, total);
  if (!refused.empty()) {
    std::printf("; refused without arguments:");
    for (const std::string& r : refused) std::printf(" %s", r.c_str());
  }
  std::printf("\n");
  EXPECT_GT(pictured, 0);
}

// Routes that name a record no row has: each is refused as an unknown
// argument is, with "error: ..." and exit status 2 and no picture, whether
// the builder sees it at once or the page only once its data is read.
TEST(RouteRefusal, routes_naming_records_that_do_not_exist_exit_2) {
  const QString bin = QString::fromLocal8Bit(qgetenv("QV_BIN_DIR"));
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString data = testing::useAppDirsUnder(root, bin);
  ASSERT_TRUE(testing::seedFixture(root, data, bin));
  const char* const routes[] = {
      "profiles/3/custom/rules/99999",        "profiles/3/custom/groups/99999",
      "tools/debug/mitm-module?id=99999",     "tools/debug/mitm/requests/99999",
      "tools/advanced/icon-sets/99999",       "tools/advanced/proxies/99999",
      "profiles/3/custom/providers?edit=NoSuch",
  };
  for (const char* route : routes) {
    const QString shot = root.filePath("shot.png");
    QFile::remove(shot);
    QProcess runner;
    runner.start(bin + "/Quorvex_Vimo", {"--screenshot-route", QString::fromLatin1(route), shot});
    const bool ended = runner.waitForFinished(90000);
    if (!ended) {
      runner.kill();
      runner.waitForFinished(10000);
    }
    const QByteArray err = runner.readAllStandardError();
    ASSERT_TRUE(ended) << route << ": no exit within 90 s";
    EXPECT_EQ(runner.exitStatus(), QProcess::NormalExit) << route;
    EXPECT_EQ(runner.exitCode(), 2) << route << "\n" << err.toStdString();
    EXPECT_TRUE(err.startsWith("error: ") || err.contains("\nerror: ")) << route << "\n" << err.toStdString();
    EXPECT_FALSE(QFile::exists(shot)) << route << ": a picture was written";
    EXPECT_FALSE(sanitizerReport(err)) << route << "\n" << err.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Family, RouteExit,
                         ::testing::Values("dashboard", "profiles", "proxies", "records", "resources", "tools_debug",
                                           "tools"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Family, RouteSweep,
                         ::testing::Values("dashboard", "profiles", "proxies", "records", "resources", "tools_debug",
                                           "tools"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quorvex
