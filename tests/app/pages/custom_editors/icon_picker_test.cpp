// The icon picker's grid on the virtual frame clock: a tap selects, a
// secondary click or a long press deletes only where deleting is offered,
// a press shows the ink, and while the page arrives only the visible rows
// of tiles are built.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QThreadPool>

#include "app/database/database.h"
#include "app/pages/profiles/custom_editors/icon_picker_view.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/resource_lists.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigator/page_routes.h"
#include "app/ui_toolkit/press_surface.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/own_icon_cache.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/screen_host.h"

namespace quorvex::pages {
namespace icon_picker {

using namespace std::chrono_literals;
constexpr auto kFrame = std::chrono::microseconds(16667);

IconList iconsNamed(const std::string& set, int count) {
  IconList out;
  for (int i = 0; i < count; ++i) {
    IconSetIcon icon;
    icon.name = set + std::to_string(i) + ".png";
    icon.url = "https://" + set + ".example/" + std::to_string(i) + ".png";
    out.push_back(icon);
  }
  return out;
}

// Cells with no store that hold one set, "Big", of `count` icons.
std::vector<state::Container::Override> oneSetOf(int count) {
  IconSet big;
  big.id = 1;
  big.name = "Big";
  big.icons = iconsNamed("big", count);
  return {{&state::databaseProvider, []() -> std::any { return static_cast<db::Database*>(nullptr); }},
          testing_support::iconSetsHolding({big})};
}

struct IconPicker : ::testing::Test {
  ui::ScopedVirtualClock clock;
  // The tiles' icons: no address of the fixture is fetched over the network.
  // Declared before the host: it goes after the tiles that load from it.
  testing_support::OwnIconCache icons;
  testing_support::ScreenHost host;
  quint64 stamp = 1000;

  void SetUp() override { host.open({.size = {400, 600}, .navigator = false, .theme = ui::Theme::fallback()}); }
  void TearDown() override {
    host.reset();
    clock->pumpUntilIdle(kFrame);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) clock->pump(kFrame);
  }
  void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    e.setTimestamp(stamp += 10);
    QApplication::sendEvent(w, &e);
  }
  void press(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, button, button);
  }
  void release(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonRelease, button, Qt::NoButton);
  }
};

TEST_F(IconPicker, TilesSelectOnATapAndDeleteOnASecondaryClickOrLongPressOnlyWhereOffered) {
  std::vector<std::string> selected, deleted;
  IconGridScrollView::GridArgs args;
  args.localImage = "Local image";
  args.onSelect = [&](const IconSetIcon& i) { selected.push_back(i.url); };
  args.onDelete = [&](const IconSetIcon& i) { deleted.push_back(i.url); };
  const IconList used = iconsNamed("used", 3), set = iconsNamed("set", 3);
  std::vector<IconGridScrollView::Part> parts{IconGridScrollView::GridPart{used, true},
                                              IconGridScrollView::GridPart{set, false}};
  auto* body = new IconGridScrollView(std::move(parts), args);
  body->setParent(host.get());
  body->setGeometry(host->rect());
  body->show();
  frames(2);
  const auto grids = body->grids();
  ASSERT_EQ(grids.size(), 2u);
  EXPECT_EQ(grids[0]->columns(), SliverIconGrid::columnsFor(400));
  ui::PressSurface* usedSquare = grids[0]->squareAt(1);
  ui::PressSurface* setSquare = grids[1]->squareAt(2);
  ASSERT_TRUE(usedSquare && setSquare);

  // A short press selects, and the ink shows while it is held.
  press(usedSquare);
  frames(6);
  EXPECT_GT(usedSquare->pressValue(), 0.0) << "the ink press look";
  release(usedSquare);
  clock->pumpUntilIdle(kFrame);
  EXPECT_EQ(selected, std::vector<std::string>{used[1].url});
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(usedSquare->pressValue(), 0.0);

  // A secondary click deletes where deleting is offered, and only there.
  press(usedSquare, Qt::RightButton);
  release(usedSquare, Qt::RightButton);
  press(setSquare, Qt::RightButton);
  release(setSquare, Qt::RightButton);
  EXPECT_EQ(deleted, std::vector<std::string>{used[1].url});

  // Held for the long-press time: deleted, and the release selects nothing.
  selected.clear();
  deleted.clear();
  press(usedSquare);
  clock->pump(490ms);
  EXPECT_TRUE(deleted.empty());
  frames(2);
  EXPECT_EQ(deleted, std::vector<std::string>{used[1].url});
  release(usedSquare);
  clock->pumpUntilIdle(kFrame);
  EXPECT_TRUE(selected.empty());

  // A tile that offers no delete never deletes, however long it is held.
  press(setSquare);
  clock->pump(600ms);
  release(setSquare);
  clock->pumpUntilIdle(kFrame);
  EXPECT_EQ(deleted.size(), 1u);
  delete body;
}

TEST_F(IconPicker, AnArrivingPageBuildsOnlyTheVisibleRowsAndTheRestOnceItHasSettled) {
  constexpr int kIcons = 400;
  state::Container cells(oneSetOf(kIcons));
  testing_support::RecordingDialogs dialogs;
  auto* nav = new ui::Navigator(host.get());
  nav->setGeometry(host->rect());
  nav->show();
  nav->addInitialRoute(new ui::HomeRoute([] { return new QWidget(); }));
  clock->pumpUntilIdle(kFrame);

  IconPickerView* picker = nullptr;
  Task<QVariant> pushed = nav->push(new ui::CardPageRoute([&]() -> QWidget* {
    picker = new IconPickerView(views::AppServices{cells, &dialogs}, std::nullopt, "Proxy");
    return picker;
  }));
  frames(3);
  ASSERT_TRUE(picker);
  ASSERT_FALSE(picker->loading());
  ASSERT_TRUE(picker->body());
  ASSERT_EQ(picker->body()->grids().size(), 1u);
  const SliverIconGrid* grid = picker->body()->grids()[0];
  const auto perRow = static_cast<std::size_t>(grid->columns());
  const double rowExtent = SliverIconGrid::tileHeight() + 8;
  const auto visibleRows = static_cast<std::size_t>(std::ceil(picker->body()->height() / rowExtent)) + 1;
  EXPECT_EQ(picker->body()->viewport().cacheExtent(), 0.0);
  EXPECT_LE(grid->builtTiles(), visibleRows * perRow) << "nothing below the view while arriving";
  EXPECT_GT(grid->builtTiles(), 0u);
  const std::size_t arriving = grid->builtTiles();

  clock->pumpUntilIdle(kFrame);
  frames(2);
  EXPECT_EQ(picker->body()->viewport().cacheExtent(), ui::ListViewport::kDefaultCacheExtent);
  EXPECT_GT(grid->builtTiles(), arriving) << "rows below the view are built once settled";
  EXPECT_LT(grid->builtTiles(), static_cast<std::size_t>(kIcons)) << "but not the whole set";

  // A body made after the arrival (a search) keeps the default extent.
  picker->setQuery("big1");
  ASSERT_TRUE(picker->body());
  EXPECT_EQ(picker->body()->viewport().cacheExtent(), ui::ListViewport::kDefaultCacheExtent);
  pushed.ignoreFailure();
}

// Many icons are matched off the loop. A page that stays takes the match;
// one closed meanwhile is not reached by it when it lands.
TEST_F(IconPicker, AMatchOffTheLoopLandsOnlyOnAPageThatStayed) {
  state::Container cells(oneSetOf(static_cast<int>(groups::kIconMatchWorkerFrom) + 200));
  testing_support::RecordingDialogs dialogs;
  for (const bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "stays" : "closed");
    QPointer<IconPickerView> picker =
        new IconPickerView(views::AppServices{cells, &dialogs}, std::nullopt, "big1", host.get());
    ASSERT_TRUE(picker->loading()) << "the match runs off the loop";
    if (!stays) delete picker.data();
    // The worker's answer comes back through the event loop.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      clock->pumpUntilIdle(kFrame);
    }
    if (stays) {
      ASSERT_TRUE(picker);
      EXPECT_FALSE(picker->loading());
      delete picker.data();
    }
  }
}

}  // namespace icon_picker
}  // namespace quorvex::pages
