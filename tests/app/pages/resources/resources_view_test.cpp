// The resources screen's own settings, pressed as a user does: the pointer
// moves onto the control, then presses.
#include "app/pages/resources/resources_view.h"

#include "app/common/scheduler.h"
#include "app/database/database.h"
#include "app/l10n/app_localizations.h"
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
#include "tests/support/recording_dialogs.h"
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

}  // namespace
}  // namespace quorvex::pages
