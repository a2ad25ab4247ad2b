// The resources screen's own settings, pressed as a user does: the pointer
// moves onto the control, then presses.
#include "app/pages/resources/resources_view.h"

#include "app/common/scheduler.h"
#include "app/database/database.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/layout/measure.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/sheets/show_sheet.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/values/switch.h"
#include "tests/support/screen_host.h"
#include "tests/support/tap.h"

#include <QApplication>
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
  std::unique_ptr<state::Container> makeCells() {
    database = std::make_unique<db::Database>(dbDir.filePath("database.sqlite").toStdString());
    std::vector<state::Container::Override> overrides = state::buildAppStateOverrides(state::AppState{});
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

}  // namespace
}  // namespace quorvex::pages
