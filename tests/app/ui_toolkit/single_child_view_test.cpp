#include "app/ui_toolkit/single_child_view.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

namespace quorvex::ui {
namespace {

// A box whose size hint grows on demand, as a label does when its text is
// set after the first layout.
class Growing : public QWidget {
 public:
  QSize hint{40, 20};
  QSize sizeHint() const override { return hint; }
  void grow(QSize to) {
    hint = to;
    updateGeometry();
  }
};

// Places its child at the child's own size, top left (as content that is
// centred or aligned does).
class AtOwnSize : public SingleChildView {
 protected:
  void layoutChildren() override {
    if (child()) child()->setGeometry(QRect(QPoint(0, 0), measureWidget(child(), BoxConstraints::loose(size())).toSize()));
  }
};

class LayoutRequests : public QObject {
 public:
  int seen = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    seen += e->type() == QEvent::LayoutRequest;
    return false;
  }
};

TEST(SingleChildView, FillsMeasuresThroughAndReleasesTheChildItReplaces) {
  QWidget window;
  auto* view = new SingleChildView(&window);
  EXPECT_EQ(view->measure(BoxConstraints{10, 100, 5, 100}), QSizeF(10, 5));
  auto* first = new Growing();
  view->setChild(first);
  view->resize(200, 100);
  window.show();
  EXPECT_EQ(first->geometry(), QRect(0, 0, 200, 100));
  EXPECT_EQ(view->measure(BoxConstraints::loose(QSizeF(300, 300))), QSizeF(40, 20));
  QPointer<QWidget> gone = first;
  view->setChild(new Growing());
  EXPECT_TRUE(gone.isNull());
  // A new child that holds the old one keeps it.
  auto* inner = new Growing();
  view->setChild(inner);
  auto* holder = new SingleChildView();
  holder->setChild(inner);
  QPointer<QWidget> kept = inner;
  view->setChild(holder);
  EXPECT_FALSE(kept.isNull());
  EXPECT_EQ(inner->parentWidget(), holder);
}

TEST(SingleChildView, AChildThatGrowsAfterLayoutIsLaidOutAgainAndTheRequestGoesUp) {
  QWidget window;
  LayoutRequests up;
  window.installEventFilter(&up);
  auto* view = new AtOwnSize();
  view->setParent(&window);
  auto* child = new Growing();
  view->setChild(child);
  view->resize(300, 100);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(child->size(), QSize(40, 20));
  const int before = up.seen;
  child->grow(QSize(120, 30));
  QApplication::sendPostedEvents();  // the child's request, then the view's own
  QApplication::sendPostedEvents();
  EXPECT_EQ(child->size(), QSize(120, 30));
  EXPECT_GT(up.seen, before) << "the view's own parent hears that its size hint changed";
}

TEST(SingleChildView, AHiddenViewPlacesOnAResizeAndOnALayoutRequestAskedOfIt) {
  QWidget window;
  auto* view = new AtOwnSize();
  view->setParent(&window);
  view->hide();
  auto* child = new Growing();
  view->setChild(child);
  view->resize(300, 100);
  EXPECT_EQ(child->size(), QSize(40, 20));
  // Hidden, the child's request reaches no one; asked directly, the view
  // places it all the same.
  child->grow(QSize(90, 25));
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(child->size(), QSize(40, 20));
  postLayoutRequest(view);
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(child->size(), QSize(90, 25));
  // A plain one resized before it is first shown fills once it is.
  auto* plain = new SingleChildView(&window);
  auto* filled = new Growing();
  plain->setChild(filled);
  plain->resize(120, 60);
  window.show();
  EXPECT_EQ(filled->geometry(), QRect(0, 0, 120, 60));
}

}  // namespace
}  // namespace quorvex::ui
