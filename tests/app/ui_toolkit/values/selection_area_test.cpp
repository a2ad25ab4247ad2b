// Selecting across several text views with the pointer, copying, and the
// menu's items.
#include "app/ui_toolkit/text.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/values/selection_area.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

struct AreaFixture {
  QWidget window;
  SelectionArea* area;
  std::vector<EmojiText*> labels;
  explicit AreaFixture(std::vector<QString> texts = {"alpha beta", "gamma delta", "epsilon"}) {
    window.resize(300, 200);
    new Theme(&window, ThemeData::make({.brightness = Brightness::light}));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const QString& t : texts) {
      auto* label = new EmojiText(t);
      label->setFixedHeight(24);
      layout->addWidget(label);
      labels.push_back(label);
    }
    layout->addStretch();
    area = new SelectionArea(column, &window);
    area->setGeometry(0, 0, 300, 200);
    window.show();
  }
  // The point at `offset` of label `i`, in the area's coordinates.
  QPointF at(int i, double x) const { return QPointF(labels[i]->mapTo(area, QPoint(0, 0))) + QPointF(x, 12); }
  void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent e(type, p, area->mapToGlobal(p), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(area, &e);
  }
  void drag(QPointF from, QPointF to) {
    mouse(QEvent::MouseButtonPress, from);
    mouse(QEvent::MouseMove, to);
    mouse(QEvent::MouseButtonRelease, to);
  }
};

TEST(SelectionArea, OneDragSelectsAcrossViewsInReadingOrder) {
  AreaFixture f;
  ASSERT_EQ(f.area->sources().size(), 3u);
  // From inside "alpha beta" (before "beta") to the middle of "gamma delta".
  const double betaX = EmojiText::widthOf(f.labels[0], "alpha ", TextStyle{});
  const double deltaX = EmojiText::widthOf(f.labels[1], "gamma ", TextStyle{});
  f.drag(f.at(0, betaX + 0.5), f.at(1, deltaX + 0.5));
  EXPECT_EQ(f.area->selectedText(), "beta\ngamma ");
  EXPECT_EQ(f.labels[0]->selectedRange(), std::make_pair(6, 10));
  EXPECT_EQ(f.labels[1]->selectedRange(), std::make_pair(0, 6));
  EXPECT_EQ(f.labels[2]->selectedRange(), std::make_pair(0, 0));

  // Dragging upwards selects the same way; past the last view its end.
  f.drag(f.at(2, 1000), f.at(1, deltaX + 0.5));
  EXPECT_EQ(f.area->selectedText(), "delta\nepsilon");
  f.drag(f.at(0, 0), QPointF(10, 190));
  EXPECT_EQ(f.area->selectedText(), "alpha beta\ngamma delta\nepsilon");
}

TEST(SelectionArea, CopyWordsAndTheMenu) {
  AreaFixture f;
  f.area->selectAll(SelectionChangedCause::keyboard);
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(f.area, &copy);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha beta\ngamma delta\nepsilon");

  // A double click selects the word under it.
  f.mouse(QEvent::MouseButtonDblClick, f.at(1, 2));
  EXPECT_EQ(f.area->selectedText(), "gamma");

  // Read-only: the menu offers copy only while something is selected, never cut or paste.
  auto items = f.area->platformButtonItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].type, ContextMenuButtonType::copy);
  f.area->clearSelection();
  EXPECT_TRUE(f.area->platformButtonItems().empty());
  EXPECT_TRUE(f.area->readOnly());

  // A hidden view is no longer part of the text.
  f.labels[1]->hide();
  f.area->selectAll(SelectionChangedCause::keyboard);
  EXPECT_EQ(f.area->selectedText(), "alpha beta\nepsilon");
}

TEST(SelectionArea, ChangedTextDropsItsSelection) {
  AreaFixture f({"one two"});
  f.area->selectAll(SelectionChangedCause::keyboard);
  f.labels[0]->setText("three");
  EXPECT_EQ(f.labels[0]->selectedRange(), std::make_pair(0, 0));
  // The area's own positions clamp to the new text: no out-of-range ranges.
  EXPECT_LE(f.area->textEditingValue().selection.end(), 5);
}

TEST(TextPainterOffsets, PointsMapToTheNearestCaret) {
  TextPainter p({TextRun{"abc def", TextStyle{}}}, 2);
  p.layout(1000);
  EXPECT_EQ(p.offsetAt(QPointF(-5, -5)), 0);
  EXPECT_EQ(p.offsetAt(QPointF(5000, 5)), 7);
  EXPECT_EQ(p.offsetAt(QPointF(5000, 500)), 7);
}

}  // namespace
}  // namespace quorvex::ui
