// The resources screen's own settings, pressed as a user does: the pointer
// moves onto the control, then presses.
#include "app/pages/resources/resources_view.h"

#include "app/common/scheduler.h"
#include "app/features/resources/resources_model.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/geo_resource_action.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/actions/resources_action.h"
#include "app/core/core_handler.h"
#include "app/pages/resources/resources_routes.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/views/external_providers_sliver.h"
#include "app/providers/state/busy_keys.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/values/switch.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvex::pages {
namespace {

class ResourcesScreen : public testing_support::ScreenTest {
 protected:
  // Where Tools opens it: a side sheet over the root navigator.
  testing_support::ScreenHostOptions hostOptions() const override {
    return {.size = {1280, 720}, .measure = true, .activate = true};
  }
  void TearDown() override {
    ScreenTest::TearDown();
    QThreadPool::globalInstance()->waitForDone();
    settle();
  }
  std::vector<ui::Switch*> switches(QWidget* root) {
    std::vector<ui::Switch*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
      if (auto* s = dynamic_cast<ui::Switch*>(w); s && s->isVisible()) out.push_back(s);
    return out;
  }

  // The lists the screen shows live in the store: an empty one of its own.
  std::unique_ptr<state::Container> makeCells(std::vector<state::Container::Override> more = {}) {
    if (!database) database = std::make_unique<db::Database>(dbDir.filePath("database.sqlite").toStdString());
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
    for (auto& o : more) overrides.push_back(std::move(o));
    db::Database* d = database.get();
    overrides.push_back({&state::databaseProvider, [d] { return std::any(d); }});
    return std::make_unique<state::Container>(std::move(overrides));
  }

  QTemporaryDir dbDir;
  std::unique_ptr<db::Database> database;
  std::unique_ptr<state::Container> container = makeCells();
  state::Container& cells = *container;
};

TEST_F(ResourcesScreen, AutoUpdateTurnsOnAndOffByAPressOnItsSwitch) {
  QPointer<ResourcesView> view;
  auto shown = ui::showExtend(nav->currentRoute()->page(), [&]() -> QWidget* {
    view = new ResourcesView(views::AppServices{cells});
    return view.data();
  });
  settle();
  ASSERT_TRUE(view);
  // The lists and file sizes are read on workers.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle();
        return !switches(view).empty();
      },
      10000));
  ASSERT_FALSE(cells.read(state::patchDirarConfigProvider).geoAutoUpdate);
  for (const bool on : {true, false}) {
    auto shown = switches(view);
    ASSERT_EQ(shown.size(), 1u);
    testing_support::tapCentre(shown.front());
    settle();
    EXPECT_EQ(cells.read(state::patchDirarConfigProvider).geoAutoUpdate, on);
    shown = switches(view);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->value(), on);
  }
}

TEST_F(ResourcesScreen, TheUpdateIntervalIsAskedInHoursAndOnlyAnAnswerIsStored) {
  testing_support::RecordingDialogs dialogs;
  auto* view = new ResourcesView(views::AppServices{cells, &dialogs}, host.get());
  settle();
  const Int before = cells.read(state::patchDirarConfigProvider).geoUpdateInterval;

  view->updateInterval();
  settle();
  ASSERT_EQ(dialogs.textInputs.size(), 1u);
  const TextInputOptions& asked = dialogs.textInputs[0];
  EXPECT_EQ(asked.value, QString::number(before));
  EXPECT_EQ(asked.suffix, std::optional<QString>(currentAppLocalizations().hours(before)));
  EXPECT_EQ(asked.keyboard, std::optional<TextInputKeyboard>(TextInputKeyboard::number));
  // Digits only, six at most.
  EXPECT_EQ(applyInputFilters(asked.filters, "1a2b3"), "123");
  EXPECT_EQ(applyInputFilters(asked.filters, "12345678"), "123456");
  ASSERT_TRUE(asked.validator);
  EXPECT_TRUE(asked.validator(QString()).has_value());
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider).geoUpdateInterval, before) << "a cancel stores nothing";

  dialogs.textAnswer = QStringLiteral("36");
  view->updateInterval();
  settle();
  EXPECT_EQ(dialogs.textInputs.size(), 2u);
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider).geoUpdateInterval, 36);
  delete view;
}


// The bar's update button of the screen shown, or null.
ui::AppBarActionButton* updateButton(QWidget* root) {
  const QString tip = currentAppLocalizations().update();
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* b = dynamic_cast<ui::AppBarActionButton*>(w); b && b->isVisible() && b->data().tooltip == tip) return b;
  return nullptr;
}

bool focusIn(QWidget* w) {
  QWidget* f = QApplication::focusWidget();
  return w && f && (f == w || w->isAncestorOf(f));
}

// By the keyboard: Tab to the bar's update button, Space presses it, the
// button gives way to a spinner while a file is updating (the focus falls
// off it); when the update ends the focus is on the button built in its
// place.
TEST_F(ResourcesScreen, TheUpdateButtonPressedByKeyHasTheFocusAgainWhenTheUpdateEnds) {
  std::unique_ptr<ResourcesAction> action;
  auto own = makeCells({{&state::resourcesActionProvider, [&]() -> std::any { return action.get(); }}});
  state::Container& c = *own;
  ActionContext context(c);
  Completer<void> gate;
  int started = 0;
  ResourcesEnvironment env;
  env.iconSets = []() -> Task<std::vector<IconSet>> { co_return std::vector<IconSet>{}; };
  env.scripts = []() -> Task<std::vector<Script>> { co_return std::vector<Script>{}; };
  env.ruleProviders = []() -> Task<std::vector<DirarProvider>> { co_return std::vector<DirarProvider>{}; };
  env.patch = [] { return PatchDirarConfig{}; };
  env.coreConnected = [] { return false; };
  // One geo file stays busy until the gate opens; the others are done at once.
  env.updateGeoQuietly = [&](GeoResource r) -> Task<void> {
    if (r != GeoResource::MMDB) co_return;
    ++started;
    state::UpdatingMark busy(c.notifier(state::updatingKeysProvider), resources::geoUpdatingKey(r));
    auto waiting = gate.task();
    co_await waiting;
  };
  action = std::make_unique<ResourcesAction>(context, std::move(env));
  QPointer<ResourcesView> view;
  auto shown = ui::showExtend(nav->currentRoute()->page(), [&]() -> QWidget* {
    view = new ResourcesView(views::AppServices{c});
    return view.data();
  });
  settle();
  ASSERT_TRUE(view);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle();
        return updateButton(view) && !switches(view).empty();
      },
      10000));
  for (int i = 0; i < 30 && !focusIn(updateButton(view)); ++i) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
    QTest::keyClick(at, Qt::Key_Tab);
    settle();
  }
  const QPointer<QWidget> pressed = updateButton(view);
  ASSERT_TRUE(focusIn(pressed)) << "Tab reaches the update button";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  settle();
  ASSERT_EQ(started, 1);
  EXPECT_FALSE(pressed && pressed->isVisible()) << "a spinner stands in its place";
  // It fell to nowhere, or on to the control after the button as it hid.
  EXPECT_FALSE(focusIn(pressed)) << "the focus is still on the hidden button";
  gate.complete();
  settle();
  QCoreApplication::processEvents();
  settle();
  ASSERT_TRUE(updateButton(view));
  EXPECT_TRUE(focusIn(updateButton(view))) << "the focus is back on the update button";
  // The screen goes before the cells it reads.
  host.reset();
  QThreadPool::globalInstance()->waitForDone();
  settle();
}

// The geo row titled `label`: the focusable row that shows that title.
QWidget* geoRow(QWidget* root, const QString& label) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isVisible()) continue;
    for (QWidget* c : w->findChildren<QWidget*>())
      if (auto* t = dynamic_cast<ui::StyledText*>(c); t && t->text() == label) return w;
  }
  return nullptr;
}

// A geo file's Sync from its row's menu in the side sheet, by the keys
// alone: Tab to the row, the menu key, Return on Sync. The menu has the
// keys though it lies outside the sheet; the row shows a spinner while the
// core updates the file and the screen is built again around it; when the
// core reports the end, the keys are on that row.
TEST_F(ResourcesScreen, AGeoRowsSyncByTheKeysGivesTheFocusBackToTheRow) {
  struct GeoCore : CoreHandlerInterface {
    Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
      updates += method == CoreMethod::geoUpdate;
      return Task<CoreResult>::fromValue(CoreResult{});
    }
    int updates = 0;
  } core;
  std::unique_ptr<ResourcesAction> resources;
  std::unique_ptr<GeoResourceAction> geo;
  auto own = makeCells({{&state::coreHandlerProvider, [&]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
                        {&state::resourcesActionProvider, [&]() -> std::any { return resources.get(); }},
                        {&state::geoResourceActionProvider, [&]() -> std::any { return geo.get(); }}});
  state::Container& c = *own;
  ActionContext context(c);
  ResourcesEnvironment env;
  env.iconSets = []() -> Task<std::vector<IconSet>> { co_return std::vector<IconSet>{}; };
  env.scripts = []() -> Task<std::vector<Script>> { co_return std::vector<Script>{}; };
  env.ruleProviders = []() -> Task<std::vector<DirarProvider>> { co_return std::vector<DirarProvider>{}; };
  env.patch = [] { return PatchDirarConfig{}; };
  env.coreConnected = [] { return false; };
  resources = std::make_unique<ResourcesAction>(context, std::move(env));
  geo = std::make_unique<GeoResourceAction>(context, GeoResourceEnvironment::defaults(c));
  // As under the app's root: the focus moved by keys is watched and kept.
  new ui::RemoteFocusAdapter(host.get(), false);
  QPointer<ResourcesView> view;
  auto shown = ui::showExtend(nav->currentRoute()->page(), [&]() -> QWidget* {
    view = new ResourcesView(views::AppServices{c});
    return view.data();
  });
  const QString label = QStringLiteral("ASN");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle();
        return view && geoRow(view, label);
      },
      10000));
  for (int i = 0; i < 40 && !focusIn(geoRow(view, label)); ++i) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
    QTest::keyClick(at, Qt::Key_Tab);
    settle();
  }
  ASSERT_TRUE(focusIn(geoRow(view, label))) << "Tab reaches the row";
  // The menu key on the row.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Menu);
  settle();
  ui::PopupNavigator* popups = ui::PopupNavigator::of(host.get());
  ui::PopupRoute* route = popups ? popups->current() : nullptr;
  ASSERT_TRUE(route && route->content()) << "the row's menu is open";
  auto* menu = dynamic_cast<ui::PopupMenu*>(route->content());
  if (!menu) menu = route->content()->findChild<ui::PopupMenu*>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(QApplication::focusWidget() == menu || menu->isAncestorOf(QApplication::focusWidget()))
      << "the menu has the keys";
  ASSERT_EQ(menu->focusedRow(), std::optional<int>(0));
  ASSERT_EQ(menu->accessibleRows().at(0).label, QStringLiteral("Sync"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  ASSERT_EQ(core.updates, 1);
  // The core's reports: the update runs, then ends.
  geo->handleCoreUpdate("ASN", true, false, std::nullopt);
  settle();
  geo->handleCoreUpdate("ASN", false, false, std::nullopt);
  settle();
  QCoreApplication::processEvents();
  settle();
  QWidget* now = QApplication::focusWidget();
  EXPECT_TRUE(focusIn(geoRow(view, label))) << "the keys are on " << (now ? typeid(*now).name() : "nothing");
  host.reset();
  QThreadPool::globalInstance()->waitForDone();
  settle();
}

// Answers only the provider's update, once the gate opens.
class GatedCore : public CoreHandlerInterface {
 public:
  Task<CoreResult> call(CoreMethod method, Json, std::optional<Duration>) override {
    if (method == CoreMethod::providerUpdate) {
      ++updates;
      return gate.task();
    }
    return Task<CoreResult>::fromError(std::make_exception_ptr(CoreMethodException("core_unavailable", "no core")));
  }
  Completer<CoreResult> gate;
  int updates = 0;
};

// The providers' section's update button (an icon button of its header).
ui::IconButton* providersUpdateButton(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* s = dynamic_cast<views::ExternalProvidersSliver*>(w))
      for (QWidget* b : s->findChildren<QWidget*>())
        if (auto* button = dynamic_cast<ui::IconButton*>(b); button && button->isVisible()) return button;
  return nullptr;
}

// The same for the proxy providers' update of every provider: Tab to it,
// Space, the update waits on the core; once it ends the focus is on it.
TEST_F(ResourcesScreen, TheProvidersUpdatePressedByKeyHasTheFocusAgainWhenItEnds) {
  GatedCore core;
  std::unique_ptr<ProxiesAction> action;
  auto own = makeCells({{&state::coreHandlerProvider, [&]() -> std::any { return static_cast<CoreHandlerInterface*>(&core); }},
                        {&state::proxiesActionProvider, [&]() -> std::any { return action.get(); }}});
  state::Container& c = *own;
  ActionContext context(c);
  ProxiesEnvironment env;
  env.currentProfile = [] { return std::optional<Profile>(); };
  env.putProfile = [](const Profile&) {};
  env.remoteProviderOf = [](ExternalProvider) -> Task<std::optional<DirarProvider>> { co_return std::nullopt; };
  action = std::make_unique<ProxiesAction>(context, std::move(env));
  ExternalProvider provider;
  provider.name = "Remote";
  provider.type = "Proxy";
  provider.vehicleType = "HTTP";
  c.notifier(state::providersProvider)
      .setValue(std::make_shared<const std::vector<ExternalProvider>>(std::vector<ExternalProvider>{provider}));
  QPointer<QWidget> page;
  auto shown = ui::showExtend(nav->currentRoute()->page(), [&]() -> QWidget* {
    page = externalProvidersPage(views::AppServices{c});
    return page.data();
  });
  settle();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        settle();
        return page && providersUpdateButton(page);
      },
      10000));
  for (int i = 0; i < 30 && !focusIn(providersUpdateButton(page)); ++i) {
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : host.get();
    QTest::keyClick(at, Qt::Key_Tab);
    settle();
  }
  const QPointer<QWidget> pressed = providersUpdateButton(page);
  ASSERT_TRUE(focusIn(pressed)) << "Tab reaches the update button";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  settle();
  ASSERT_EQ(core.updates, 1);
  EXPECT_FALSE(focusIn(page)) << "a spinner stands in its place and the focus fell to nowhere";
  core.gate.complete(CoreResult{Json::object(), {}});
  settle();
  QCoreApplication::processEvents();
  settle();
  ASSERT_TRUE(providersUpdateButton(page));
  EXPECT_TRUE(focusIn(providersUpdateButton(page))) << "the focus is back on the update button";
  host.reset();
  QThreadPool::globalInstance()->waitForDone();
  settle();
  action.reset();
}
}  // namespace
}  // namespace quorvex::pages
