#include "app/shell/app_sidebar_container.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "tests/support/painting.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <set>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

struct SidebarHost : ::testing::Test {
  SidebarHost() {
    new ui::Scope<ui::UiLocalizations>(&root, std::shared_ptr<const ui::UiLocalizations>(
                                                  &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
    container = new AppSidebarContainer(new QWidget, &root);
    container->setDestinations({{ui::Glyphs::search(), "Dashboard"}, {ui::Glyphs::edit(), "Proxies"}}, 0);
    container->onSideWidth = [this](double w) { sideWidth = w; };
    container->onExpandedChanged = [this](bool e) {
      stored.push_back(e);
      container->setExpandedSetting(e);
    };
    root.resize(1000, 700);
    container->setGeometry(0, 0, 1000, 700);
    root.show();
  }
  ui::ScopedVirtualClock clock;
  QWidget root;
  AppSidebarContainer* container;
  double sideWidth = -1;
  std::vector<bool> stored;
};

TEST_F(SidebarHost, SideWidthFollowsTheModeAndTheDesktopToggleIsStored) {
  clock->pumpUntilIdle();
  EXPECT_EQ(sideWidth, 49);  // the collapsed rail and its divider
  container->sidebar()->toggle();
  clock->pumpUntilIdle();
  EXPECT_EQ(stored, std::vector<bool>{true});
  EXPECT_EQ(sideWidth, 221);
  // Narrower: collapsed, while the setting keeps its value; no copy stored.
  container->setViewMode(SidebarViewMode::laptop);
  clock->pumpUntilIdle();
  EXPECT_EQ(sideWidth, 49);
  EXPECT_EQ(stored, std::vector<bool>{true});
  container->setViewMode(SidebarViewMode::mobile);
  for (int f = 0; f < 40; ++f) {
    clock->pump(16ms);
    QCoreApplication::sendPostedEvents();
  }
  clock->pumpUntilIdle();
  EXPECT_EQ(sideWidth, 0);
  EXPECT_EQ(container->content()->width(), 1000);
}

// The frame fills itself with the page colour, so what lies under it is not
// painted; with the blur it fills nothing, and what lies under shows again.
// While the rail narrows or leaves, the content is laid out once at the
// width it ends at and slides with the rail's edge, its far side out of the
// window meanwhile, instead of being laid out again at every frame.
TEST_F(SidebarHost, ContentTakesItsEndWidthAtOnceWhileTheRailNarrowsOrLeaves) {
  container->sidebar()->toggle();
  clock->pumpUntilIdle();
  ASSERT_EQ(sideWidth, 221);
  struct Step {
    SidebarViewMode mode;
    int endWidth;
  };
  for (const Step step : {Step{SidebarViewMode::laptop, 951}, Step{SidebarViewMode::mobile, 1000}}) {
    SCOPED_TRACE(step.endWidth);
    container->setViewMode(step.mode);
    std::set<int> widths;
    std::vector<int> lefts;
    for (int f = 0; f < 40; ++f) {
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
      widths.insert(container->content()->width());
      lefts.push_back(container->content()->x());
    }
    clock->pumpUntilIdle();
    EXPECT_EQ(widths, std::set<int>{step.endWidth});
    EXPECT_TRUE(std::is_sorted(lefts.rbegin(), lefts.rend()));
    EXPECT_GT(lefts.front(), lefts.back());  // it slid
    EXPECT_EQ(container->content()->geometry(), QRect(1000 - step.endWidth, 0, step.endWidth, 700));
  }
}

TEST(SidebarFill, TheBlurLetsWhatLiesUnderShowThrough) {
  ui::ScopedVirtualClock clock;
  testing_support::SolidBlock root(nullptr, QColor(255, 0, 255));
  new ui::Scope<ui::UiLocalizations>(&root, std::shared_ptr<const ui::UiLocalizations>(
                                                &ui::UiLocalizations::english(), [](const ui::UiLocalizations*) {}));
  auto* container = new AppSidebarContainer(new QWidget, &root);
  container->setViewMode(SidebarViewMode::mobile);
  root.resize(300, 200);
  container->setGeometry(0, 0, 300, 200);
  root.show();
  QCoreApplication::processEvents();
  clock->pumpUntilIdle();
  auto shownAt = [&](QPoint at) {
    root.repaint();
    return root.screen()->grabWindow(root.winId()).toImage().pixelColor(at);
  };
  const QColor magenta(255, 0, 255);
  EXPECT_NE(shownAt({150, 100}), magenta);
  container->setBlur(0.0);
  EXPECT_EQ(shownAt({150, 100}), magenta);
  container->setBlur(std::nullopt);
  EXPECT_NE(shownAt({150, 100}), magenta);
}

}  // namespace
}  // namespace quorvex
