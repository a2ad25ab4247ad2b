#include "app/shell/home_shell.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quorvex {
namespace {

using namespace std::chrono_literals;

TEST(HomeShell, MobileShowsTheBarOrTheDockAndTheDockReservesItsInset) {
  ui::ScopedVirtualClock clock;
  QWidget root;
  auto* body = new QWidget;
  auto* shell = new HomeShell(body, &root);
  std::vector<QString> asked;
  shell->onToPage = [&](const QString& key) { asked.push_back(key); };
  shell->setItems({{"dashboard", ui::Glyphs::search(), "Dashboard"}, {"proxies", ui::Glyphs::edit(), "Proxies"}}, 0);
  root.resize(400, 800);
  shell->setGeometry(0, 0, 400, 800);
  root.show();
  auto settle = [&] {
    for (int f = 0; f < 30; ++f) {
      clock->pump(16ms);
      QCoreApplication::sendPostedEvents();
    }
  };
  struct Case {
    bool mobile, floating;
    bool bar, dock;
    double inset;
    int bodyHeight;
  };
  const Case cases[] = {
      {true, false, true, false, 0, 720},
      {true, true, false, true, 83, 800},
      {false, true, false, false, 0, 800},
  };
  for (const Case& c : cases) {
    shell->setLayout(c.mobile, c.floating);
    settle();
    EXPECT_EQ(shell->barShown(), c.bar) << c.mobile << c.floating;
    EXPECT_EQ(shell->dockShown(), c.dock) << c.mobile << c.floating;
    EXPECT_EQ(ui::BottomInsetScope::of(body), c.inset) << c.mobile << c.floating;
    EXPECT_EQ(body->height(), c.bodyHeight) << c.mobile << c.floating;
  }
  shell->setLayout(true, false);
  shell->bar()->onSelected(1);
  shell->dock()->onSelected(0);
  EXPECT_EQ(asked, (std::vector<QString>{"proxies", "dashboard"}));
}

// A window widened past phone form lets the dock slide away at the width it
// had: its pill (and the shadow blurred for it) keeps its size through the
// resize frames that follow, centred in the wider window; shown again, the
// band spans the window.
TEST(HomeShell, ALeavingDockKeepsItsWidthWhileTheWindowWidens) {
  ui::ScopedVirtualClock clock;
  QWidget root;
  auto* shell = new HomeShell(new QWidget, &root);
  shell->setItems({{"dashboard", ui::Glyphs::search(), "Dashboard"}, {"proxies", ui::Glyphs::edit(), "Proxies"}}, 0);
  root.resize(600, 720);
  shell->setGeometry(0, 0, 600, 720);
  root.show();
  shell->setLayout(true, true);
  for (int f = 0; f < 30; ++f) clock->pump(16ms);
  QWidget* band = shell->dock()->parentWidget();
  ASSERT_EQ(band->width(), 600);
  // The window widens first; the shell's form follows.
  shell->setGeometry(0, 0, 640, 720);
  const double pill = shell->dock()->pillRect().width();
  shell->setLayout(false, true);
  int leavingFrames = 0;
  for (int w = 680; w <= 800; w += 40) {
    clock->pump(16ms);
    shell->setGeometry(0, 0, w, 720);
    if (!band->isVisible()) break;
    ++leavingFrames;
    EXPECT_EQ(band->width(), 640) << w;
    EXPECT_EQ(band->x(), (w - 640) / 2) << w;
    EXPECT_DOUBLE_EQ(shell->dock()->pillRect().width(), pill) << w;
  }
  EXPECT_GE(leavingFrames, 2);
  for (int f = 0; f < 30; ++f) clock->pump(16ms);
  EXPECT_FALSE(shell->dockShown());
  shell->setLayout(true, true);
  for (int f = 0; f < 30; ++f) clock->pump(16ms);
  EXPECT_EQ(band->width(), 800);
  EXPECT_EQ(band->x(), 0);
}

// At 600 px the dock's band spans the window; a press beside the pill
// reaches the page drawn there, one on the pill stays with the dock.
TEST(HomeShell, OnlyThePillTakesTheDockBandsPresses) {
  ui::ScopedVirtualClock clock;
  QWidget root;
  auto* body = new QWidget;
  auto* shell = new HomeShell(body, &root);
  shell->setItems({{"dashboard", ui::Glyphs::search(), "Dashboard"}, {"proxies", ui::Glyphs::edit(), "Proxies"}}, 0);
  root.resize(600, 720);
  shell->setGeometry(0, 0, 600, 720);
  auto* control = new QWidget(body);
  control->setGeometry(0, 600, 600, 120);  // a row drawn under the whole band
  root.show();
  shell->setLayout(true, true);
  for (int f = 0; f < 30; ++f) {
    clock->pump(16ms);
    QCoreApplication::sendPostedEvents();
  }
  ASSERT_TRUE(shell->dockShown());
  const QRectF pill = shell->dock()->pillRect().translated(shell->dock()->mapTo(&root, QPoint(0, 0)));
  const int y = static_cast<int>(pill.center().y());
  struct Case {
    QPoint at;
    bool dock;
  };
  for (const Case& c : {Case{QPoint(20, y), false}, Case{QPoint(static_cast<int>(pill.left()) - 14, y), false},
                        Case{QPoint(static_cast<int>(pill.center().x()), y), true},
                        Case{QPoint(static_cast<int>(pill.right()) + 4, y), true}, Case{QPoint(590, y), false}}) {
    QWidget* hit = root.childAt(c.at);
    ASSERT_NE(hit, nullptr) << c.at.x();
    EXPECT_EQ(shell->dock()->isAncestorOf(hit) || hit == shell->dock(), c.dock) << c.at.x();
    if (!c.dock) {
      EXPECT_EQ(hit, control) << c.at.x();
    }
  }
}

}  // namespace
}  // namespace quorvex
