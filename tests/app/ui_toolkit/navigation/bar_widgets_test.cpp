#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/navigation/navigation_bar.h"
#include "app/ui_toolkit/navigation/navigation_dock.h"
#include "app/ui_toolkit/scope.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

void sendKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

TEST(NavigationBar, KeyboardPicksEvenTheSelectedCellAndTheIndicatorFollows) {
  ScopedVirtualClock clock;
  QWidget root;
  root.resize(400, 80);
  auto* bar = new NavigationBar(&root);
  bar->setGeometry(0, 0, 400, 80);
  std::vector<int> picks;
  bar->onSelected = [&](int i) { picks.push_back(i); };
  bar->setDestinations({{Glyphs::search(), "One"}, {Glyphs::edit(), "Two"}, {Glyphs::copy(), "Three"}});
  bar->setSelectedIndex(1);
  root.show();
  clock->pumpUntilIdle();
  EXPECT_EQ(bar->cells()[1]->indicator(), 1);
  EXPECT_NEAR(bar->cells()[1]->width(), 400.0 / 3, 1);
  sendKey(bar->cells()[1], Qt::Key_Space);
  sendKey(bar->cells()[2], Qt::Key_Return);
  EXPECT_EQ(picks, (std::vector<int>{1, 2}));
  EXPECT_EQ(bar->selectedIndex(), 1);  // the host decides
  bar->setSelectedIndex(7);            // matches nothing: no indicator anywhere
  clock->pumpUntilIdle();
  for (auto* c : bar->cells()) EXPECT_TRUE(c->indicatorRect().isEmpty());
  // Reduced motion: the indicator is shown at once.
  new Scope<MediaSettings>(&root, std::make_shared<const MediaSettings>(MediaSettings{true, 1.0, false}));
  bar->setSelectedIndex(0);
  EXPECT_EQ(bar->cells()[0]->indicator(), 1);
}

class DockWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root.resize(400, 200);
    dock = new NavigationDock(&root);
    dock->setGeometry(0, 100, 400, 91);
    dock->onSelected = [this](int i) { picks.push_back(i); };
    std::vector<NavigationDockDestination> d;
    for (const char* label : {"Dashboard", "Proxies", "Profiles", "Requests", "Connections and more", "Tools"})
      d.push_back({Glyphs::search(), label});
    dock->setDestinations(d);
    dock->setSelectedIndex(0);
    root.show();
  }
  ScopedVirtualClock clock;
  QWidget root;
  NavigationDock* dock = nullptr;
  std::vector<int> picks;
};

TEST_F(DockWidgetTest, FramePlacesThePillAndItsHitSlopReachesIt) {
  EXPECT_EQ(dock->pillRect(), QRectF(21, 8, 358, 62));
  EXPECT_EQ(dock->bar()->pillRect().size(), QSizeF(358, 62));
  EXPECT_NEAR(dock->bar()->motion().layout().pitch, 53.2, 1e-9);
  // A press 5 px below the pill, over slot 3, lands on the pill's spine.
  const QPointF below(21 + 4 + 15.4 + 3.5 * 53.2, 8 + 62 + 5);
  QMouseEvent press(QEvent::MouseButtonPress, below, dock->mapToGlobal(below), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dock, &press);
  EXPECT_EQ(dock->bar()->motion().activeIndex(), 3);
  QMouseEvent release(QEvent::MouseButtonRelease, below, dock->mapToGlobal(below), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(dock, &release);
  EXPECT_EQ(picks, std::vector<int>{3});
}

TEST_F(DockWidgetTest, KeyboardActivatesTheFocusedCellEvenWhenSelected) {
  QApplication::setActiveWindow(&root);
  dock->bar()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dock->bar()->focusedCell(), 0);
  sendKey(dock->bar(), Qt::Key_Return);
  sendKey(dock->bar(), Qt::Key_Right);
  sendKey(dock->bar(), Qt::Key_Space);
  EXPECT_EQ(picks, (std::vector<int>{0, 1}));
}

TEST_F(DockWidgetTest, OnlyItemsUnderTheLensPaintThroughALayerAndLongLabelsAreCut) {
  QImage image(420, 82, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    dock->bar()->paintPill(p);
  }
  // The lens on slot 0 reaches into slot 1; slots 2 to 5 paint plainly.
  EXPECT_EQ(dock->bar()->splitItemsPainted(), 2);
  EXPECT_TRUE(dock->bar()->labelIsCut(4));
  EXPECT_EQ(dock->bar()->tooltipOf(4), "Connections and more");
  EXPECT_FALSE(dock->bar()->labelIsCut(5));
  EXPECT_EQ(dock->bar()->tooltipOf(5), "");
  EXPECT_GE(dock->bar()->labelScale(), 0.9);
}

}  // namespace
}  // namespace quorvex::ui
