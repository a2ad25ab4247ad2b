#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/navigation/sidebar.h"
#include "app/ui_toolkit/scope.h"
#include "app/ui_toolkit/ui_localizations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

using namespace std::chrono_literals;

TEST(SidebarGeometry, RailSizesAndIndicatorTable) {
  struct Row {
    double sizeWidth, growth;
    double w0, d, r, g, label;
  };
  const Row rows[] = {
      {0, 0, 48, 4, 40, 8, 156},
      {56, 0, 56, 8, 40, 8, 148},
      {80, 0, 80, 12, 40, 16, 132},
      {0, 7.5, 48, 4, 47.5, 8, 156},  // text scale 1.5 on a 15 px subheadline
  };
  for (const Row& r : rows) {
    const SidebarGeometry g = sidebar::geometryFor(r.sizeWidth, r.growth);
    EXPECT_EQ(g.railWidth, r.w0);
    EXPECT_EQ(g.inset, r.d);
    EXPECT_EQ(g.rowHeight, r.r);
    EXPECT_EQ(g.glyphInset, r.g);
    EXPECT_EQ(g.labelWidth, r.label);
  }
  EXPECT_EQ(sidebar::indicatorTopOf(5, 44), 234);
  EXPECT_EQ(sidebar::paneWidth(sidebar::geometryFor(0), 0), 48);
  EXPECT_EQ(sidebar::paneWidth(sidebar::geometryFor(0), 1), 220);
  EXPECT_EQ(sidebar::labelOpacity(0.4), 0);
  EXPECT_EQ(sidebar::labelOpacity(1), 1);
  EXPECT_NEAR(sidebar::labelOpacity(0.7), 0.5, 1e-12);
  EXPECT_TRUE(sidebar::rowNeedsTooltip(true, 0.99, true));
  EXPECT_FALSE(sidebar::rowNeedsTooltip(true, 1, true));
  EXPECT_TRUE(sidebar::rowNeedsTooltip(true, 1, false));
  EXPECT_TRUE(sidebar::rowNeedsTooltip(false, 1, true));
}

TEST(SidebarGeometry, IndicatorStretchesWithItsLeadingEndFirst) {
  const double pitch = 44;
  // Moving down from 0 to 3: the bottom races ahead, the top follows.
  auto [top, bottom] = sidebar::indicatorSpan(0, 3, pitch, 0.3);
  EXPECT_GT(bottom - sidebar::indicatorTopOf(0, pitch), 0.5 * 3 * pitch);
  EXPECT_EQ(top, sidebar::indicatorTopOf(0, pitch));
  auto [upTop, upBottom] = sidebar::indicatorSpan(3, 0, pitch, 0.3);
  EXPECT_LT(upTop, sidebar::indicatorTopOf(3, pitch) - 0.5 * 3 * pitch);
  EXPECT_EQ(upBottom, sidebar::indicatorTopOf(3, pitch));
  auto [endTop, endBottom] = sidebar::indicatorSpan(0, 3, pitch, 1);
  EXPECT_EQ(endTop, sidebar::indicatorTopOf(3, pitch));
  EXPECT_EQ(endBottom, endTop);
}

class SidebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 600);
    new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                              [](const UiLocalizations*) {}));
    bar = new NavigationSidebar(&window);
    bar->setDestinations({{Glyphs::search(), "Dashboard"},
                          {Glyphs::edit(), "Proxies"},
                          {Glyphs::copy(), "A label far too long to fit one line of the rail"}});
    bar->onSelected = [this](int i) { picks.push_back(i); };
    bar->setGeometry(0, 0, 48, 600);
    window.show();
  }
  ScopedVirtualClock clock;
  QWidget window;
  NavigationSidebar* bar = nullptr;
  std::vector<int> picks;
};

TEST_F(SidebarTest, CollapsedRowsCarryTooltipsAndCutLabelsKeepThem) {
  EXPECT_EQ(bar->pane()->tooltipOf(1), "Dashboard");
  EXPECT_EQ(bar->pane()->tooltipOf(0), "Expand");
  bar->setOnToggle([] {});
  bar->setExpanded(true);
  clock->pumpFor(100ms);
  EXPECT_EQ(bar->pane()->tooltipOf(1), "Dashboard");  // still moving
  clock->pumpUntilIdle();
  EXPECT_EQ(bar->pane()->tooltipOf(1), "");
  EXPECT_EQ(bar->pane()->tooltipOf(3), "A label far too long to fit one line of the rail");
  EXPECT_EQ(bar->pane()->tooltipOf(0), "Collapse");
  EXPECT_EQ(bar->measure({}).width(), 220);
}

TEST_F(SidebarTest, FloatingCopyClosesOnEscapeOutsideTapAndToggleAndReportsOnce) {
  enum Close { escape, outside, toggle, pick };
  for (Close how : {escape, outside, toggle, pick}) {
    picks.clear();
    bar->toggle();
    ASSERT_NE(bar->overlay(), nullptr);
    clock->pumpUntilIdle();
    EXPECT_EQ(bar->overlayProgress(), 1);
    EXPECT_EQ(bar->overlay()->pane()->width(), 220);
    EXPECT_EQ(bar->width(), 48);  // the rail in place keeps its width
    SidebarOverlay* o = bar->overlay();
    switch (how) {
      case escape: {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(o, &key);
        break;
      }
      case outside: {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(600, 300), QPointF(600, 300), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(o, &press);
        break;
      }
      case toggle: bar->toggle(); break;
      case pick: o->pane()->config().onSelect(1); break;
    }
    clock->pumpUntilIdle();
    EXPECT_EQ(bar->overlay(), nullptr) << how;
    EXPECT_EQ(picks, how == pick ? std::vector<int>{1} : std::vector<int>{}) << how;
  }
}

TEST_F(SidebarTest, HostThatExpandsInPlaceRemovesTheFloatingCopy) {
  bar->toggle();
  clock->pumpFor(100ms);
  ASSERT_NE(bar->overlay(), nullptr);
  bar->setOnToggle([] {});
  clock->pump(16ms);
  EXPECT_EQ(bar->overlay(), nullptr);
}

TEST_F(SidebarTest, ClosingCopyOutlivingItsSidebarDoesNothing) {
  bar->toggle();
  clock->pumpUntilIdle();
  QPointer<SidebarOverlay> copy(bar->overlay());
  ASSERT_TRUE(copy);
  auto pick = copy->pane()->config().onSelect;
  copy->dismiss();
  clock->pumpFor(100ms);
  delete bar;
  bar = nullptr;
  pick(1);  // a late pick from the copy reaches no sidebar
  clock->pumpUntilIdle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(copy);
  EXPECT_TRUE(picks.empty());
}

TEST_F(SidebarTest, SelectionIndicatorRunsAndHidesOutOfRange) {
  const QRectF rest = bar->pane()->indicatorRect();
  EXPECT_EQ(rest.height(), 16);
  bar->setSelectedIndex(2);
  clock->pumpFor(100ms);
  EXPECT_GT(bar->pane()->indicatorRect().height(), 16);
  clock->pumpUntilIdle();
  EXPECT_EQ(bar->pane()->indicatorRect().top(), rest.top() + 2 * 44);
  bar->setSelectedIndex(3);
  EXPECT_TRUE(bar->pane()->indicatorRect().isEmpty());
}

TEST_F(SidebarTest, AClickFocusesARowWithoutARingAndTheKeyboardBringsItBack) {
  View* row = bar->pane()->rows()[2];
  auto picture = [row] {
    QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    row->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
  };
  const QImage plain = picture();
  QApplication::setActiveWindow(&window);
  row->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(row->hasFocus());
  EXPECT_EQ(picture(), plain);
  QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::sendEvent(row, &shift);
  EXPECT_NE(picture(), plain);
  row->clearFocus();
  row->setFocus(Qt::TabFocusReason);
  EXPECT_NE(picture(), plain);
}

TEST_F(SidebarTest, RightToLeftPutsTheToggleAndIndicatorAtTheRightEdge) {
  bar->setOnToggle([] {});
  bar->setExpanded(true);
  clock->pumpUntilIdle();
  bar->setGeometry(0, 0, 220, 600);
  SidebarPane* pane = bar->pane();
  const QRectF ltr = pane->indicatorRect();
  EXPECT_EQ(ltr.left(), 4);
  EXPECT_EQ(pane->rows().front()->geometry().left(), 0);
  bar->setLayoutDirection(Qt::RightToLeft);
  const QRectF rtl = pane->indicatorRect();
  EXPECT_EQ(rtl.right(), pane->width() - 4);
  EXPECT_EQ(rtl.top(), ltr.top());
  EXPECT_EQ(pane->rows().front()->geometry().right() + 1, pane->width());
  // The selected row's glyph is painted at the right end.
  View* row = pane->rows()[1];
  QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  row->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  auto inkIn = [&](int x0, int x1) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = x0; x < x1; ++x) ink += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return ink;
  };
  const int w = image.width();
  EXPECT_GT(inkIn(w - 4 - 8 - 24, w - 4 - 8), 20);  // inset + glyph inset from the right
  EXPECT_EQ(inkIn(4 + 8, 4 + 8 + 24), 0);
}

TEST(SidebarScrolling, ShortRailScrollsItsRowsAndTheIndicatorMovesWithThem) {
  ScopedVirtualClock clock;
  QWidget window;
  window.resize(400, 200);
  new Scope<UiLocalizations>(&window, std::shared_ptr<const UiLocalizations>(&UiLocalizations::english(),
                                                                            [](const UiLocalizations*) {}));
  auto* bar = new NavigationSidebar(&window);
  std::vector<SidebarDestination> d;
  for (const char* label : {"One", "Two", "Three", "Four", "Five", "Six"}) d.push_back({Glyphs::search(), label});
  bar->setDestinations(d);
  std::vector<int> picks;
  bar->onSelected = [&](int i) {
    picks.push_back(i);
    bar->setSelectedIndex(i);
  };
  bar->setGeometry(0, 0, 48, 200);  // 56 for the toggle, 140 for six rows of 44
  window.show();
  clock->pumpUntilIdle();
  SidebarPane* pane = bar->pane();
  ScrollView* list = pane->list();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->geometry(), QRect(0, 56, 48, 140));
  EXPECT_NEAR(list->position().maxScrollExtent(), 6 * 44 - 140, 1e-9);
  View* last = pane->rows().back();
  auto inList = [&](QWidget* row) { return QRect(row->mapTo(list, QPoint(0, 0)), row->size()); };
  EXPECT_FALSE(list->rect().contains(inList(last)));
  const QRectF restIndicator = pane->indicatorRect();

  // Two wheel notches bring the last row into view, the toggle stays put.
  for (int k = 0; k < 2; ++k) {
    const QPointF at(24, 100);
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    clock->pumpUntilIdle();
  }
  EXPECT_NEAR(list->position().pixels(), 124, 1e-9);
  EXPECT_TRUE(list->rect().contains(inList(last)));
  EXPECT_EQ(pane->rows().front()->geometry().top(), 4);
  EXPECT_NEAR(pane->indicatorRect().top(), restIndicator.top() - 124, 1e-9);

  // The last row takes a press and the indicator lands on it.
  const QPointF centre = QRectF(last->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, last->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(last, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, last->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(last, &release);
  clock->pumpUntilIdle();
  EXPECT_EQ(picks, std::vector<int>{5});
  const QRectF ind = pane->indicatorRect();
  const QRect lastInPane(last->mapTo(pane, QPoint(0, 0)), last->size());
  EXPECT_NEAR(ind.center().y(), lastInPane.center().y() + 0.5, 1.0);

  // Keyboard focus on the first row scrolls back to it.
  QApplication::setActiveWindow(&window);
  pane->rows()[1]->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(list->position().pixels(), 0);
}

}  // namespace
}  // namespace quorvex::ui
