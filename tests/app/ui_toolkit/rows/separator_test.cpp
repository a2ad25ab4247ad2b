/*
 * Checks how list items round their corners and where the separator lines between rows fall, first
 * through plain functions and then on real widgets. The widget tests build a Rows list, where each
 * separator listens to its own states controller, and either render it into an image or flip
 * states and ask which lines still draw. The separator registry and the keyboard-focus flag
 * outlive a single test, so sizes are compared with a starting value and the flag is put back.
 */
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/list_row_separator.h"

#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/press_surface.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace quorvex::ui {
namespace {

TEST(ItemPositions, RuleAndCorners) {
  EXPECT_EQ(itemPositionOf(0, 1), ItemPosition::startAndEnd);
  EXPECT_EQ(itemPositionOf(0, 2), ItemPosition::start);
  EXPECT_EQ(itemPositionOf(1, 2), ItemPosition::end);
  EXPECT_EQ(itemPositionOf(1, 3), ItemPosition::middle);
  // The first two radii belong to the start edge and the last two to the end edge, so a lone item
  // rounds all four and a middle one gets the same default radii as an item without a position.
  EXPECT_EQ(listItemRadiusOf(ItemPosition::startAndEnd), (ItemRadii{24, 24, 24, 24}));
  EXPECT_EQ(listItemRadiusOf(ItemPosition::start), (ItemRadii{24, 24, 0, 0}));
  EXPECT_EQ(listItemRadiusOf(ItemPosition::end), (ItemRadii{0, 0, 24, 24}));
  EXPECT_EQ(listItemRadiusOf(ItemPosition::middle), ItemRadii{});
  EXPECT_EQ(listItemRadiusOf(std::nullopt), ItemRadii{});
}

// Three rows of 45 logical px stacked in a list, each with its line.
struct Rows {
  QWidget list;
  std::vector<QWidget*> rows;
  std::vector<ListRowSeparator*> lines;
  std::vector<std::unique_ptr<InteractionStatesController>> states;
  explicit Rows(int count = 3) {
    list.resize(200, 45 * count);
    for (int i = 0; i < count; ++i) {
      auto* row = new QWidget(&list);
      row->setGeometry(0, 45 * i, 200, 45);
      auto* line = new ListRowSeparator(row);
      line->setGeometry(row->rect());
      line->setColor(Color::fromArgb(0xFFFF0000));
      states.push_back(std::make_unique<InteractionStatesController>());
      line->setStates(states.back().get());
      rows.push_back(row);
      lines.push_back(line);
    }
  }
  ~Rows() {
    // Members are destroyed in reverse order, so the controllers go before the list that owns the
    // rows and lines. Detaching first keeps a line from holding a controller that is already gone.
    for (auto* l : lines) l->setStates(nullptr);
  }
};

TEST(Separators, WholeDevicePixelsWithTheirBottomOnTheGrid) {
  struct Case {
    double dpr;
    int pixels;
  } cases[] = {{1.25, 1}, {1.75, 1}, {2.75, 2}, {4, 3}, {1.5, 1}, {3, 2}};
  for (const Case& c : cases) {
    Rows r;
    for (auto* l : r.lines) l->setDevicePixelRatioOverride(c.dpr);
    r.list.show();
    QImage img(QSize(200, 135) * c.dpr, QImage::Format_ARGB32);
    img.setDevicePixelRatio(c.dpr);
    img.fill(Qt::white);
    // Drawing only the children leaves the list's own background out, so the white fill stays
    // around the lines and a blended pixel can be told from a whole one.
    r.list.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    // Row 0 ends at logical 45: its line must end on the device line at or above 45·dpr.
    const int x = static_cast<int>(100 * c.dpr);
    int red = 0, partial = 0, lastRed = -1;
    // Stopping at logical 90 leaves out the third row's line. At 1.25 the scan covers device rows
    // 0 to 111, and row 1 ends at 112.5, so its line on row 111 is still counted.
    for (int y = 0; y < static_cast<int>(90 * c.dpr); ++y) {
      const QColor px = img.pixelColor(x, y);
      if (px == QColor(255, 0, 0)) {
        ++red;
        if (y < static_cast<int>(45 * c.dpr) + 1) lastRed = y;
      } else if (px != QColor(Qt::white)) {
        ++partial;
      }
    }
    EXPECT_EQ(red, 2 * c.pixels) << "dpr " << c.dpr;  // rows 0 and 1
    EXPECT_EQ(partial, 0) << "dpr " << c.dpr;
    // At 1.25 row 0 ends at 56.25, so its last red row is 55 and the line's bottom is 56. The
    // 0.001 absorbs a product that lands just under a whole number.
    EXPECT_EQ(lastRed + 1, static_cast<int>(std::floor(45 * c.dpr + 0.001))) << "dpr " << c.dpr;
    EXPECT_NEAR(separatorThickness(c.dpr) * c.dpr, c.pixels, 1e-9);
  }
}

TEST(Separators, PressedRowHidesItsLineAndTheOneAbove) {
  Rows r;
  r.list.show();
  for (auto* l : r.lines) EXPECT_TRUE(l->drawsLine());
  EXPECT_EQ(r.lines[1]->neighbour(true), r.lines[2]);
  EXPECT_EQ(r.lines[1]->neighbour(false), r.lines[0]);
  r.states[1]->update(InteractionState::pressed, true);
  EXPECT_FALSE(r.lines[0]->drawsLine());
  EXPECT_FALSE(r.lines[1]->drawsLine());
  EXPECT_TRUE(r.lines[2]->drawsLine());
  r.states[1]->update(InteractionState::pressed, false);
  for (auto* l : r.lines) EXPECT_TRUE(l->drawsLine());
  // Focus shows a highlight only when it came by keyboard.
  r.states[2]->update(InteractionState::focused, true);
  EXPECT_TRUE(r.lines[1]->drawsLine());
  FocusMovedByKey::instance().setMoved(true);
  EXPECT_FALSE(r.lines[1]->drawsLine());
  FocusMovedByKey::instance().setMoved(false);
}

TEST(Separators, LineStartsAtTheMarkerAndEndsBeforeTheEnd) {
  const QRectF ltr = separatorLineRect({200, 45}, QRectF(56, 10, 100, 20), false, 14, 0, 1);
  // The line runs from the marker's left edge at 56 to 200 - 14 = 186, hence 130 wide. Mirrored,
  // it runs from 14 to the marker's right edge at 140, hence 126.
  EXPECT_EQ(ltr, QRectF(56, 44, 130, 1));
  const QRectF rtl = separatorLineRect({200, 45}, QRectF(40, 10, 100, 20), true, 14, 0, 1);
  EXPECT_EQ(rtl, QRectF(14, 44, 126, 1));
  EXPECT_EQ(separatorLineRect({200, 45}, std::nullopt, false, 14, 0, 2), QRectF(0, 44, 186, 1));
  // An infinite input must give 0, not a NaN that would spread into the geometry.
  EXPECT_EQ(separatorOverhang(std::numeric_limits<double>::infinity(), 2), 0);
}

TEST(Separators, RegisterForTheirWholeLifeAndRealignOnceStable) {
  const std::size_t before = ListRowSeparator::registry().size();
  {
    Rows r(1);
    EXPECT_EQ(ListRowSeparator::registry().size(), before + 1);
    r.lines[0]->setDevicePixelRatioOverride(1.25);
    r.list.show();
    QImage img(250, 57, QImage::Format_ARGB32);
    img.setDevicePixelRatio(1.25);
    // A separator has a painted overhang only after painting, and realign needs one to compare
    // with. Here the bottom lies at 56.25 device pixels, a quarter past the grid.
    r.list.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    ASSERT_TRUE(r.lines[0]->paintedOverhang());
    EXPECT_FALSE(r.lines[0]->realign());  // unchanged
    r.rows[0]->move(0, 1);                // bottom now at 46 logical = 57.5 device
    EXPECT_TRUE(r.lines[0]->realign());   // first sighting: wait
    EXPECT_TRUE(r.lines[0]->realign());   // stable: repaint asked
    EXPECT_FALSE(r.lines[0]->realign());  // asked once only
  }
  EXPECT_EQ(ListRowSeparator::registry().size(), before);
}

}  // namespace
}  // namespace quorvex::ui
