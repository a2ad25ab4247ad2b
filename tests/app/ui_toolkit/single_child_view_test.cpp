#include "app/ui_toolkit/single_child_view.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// A view child with intrinsic sizes and a baseline of its own, none of
// which its measure gives.
class Measured : public View {
 public:
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain(QSizeF(50, 30)); }
  qreal minIntrinsicWidth(qreal) const override { return 11; }
  qreal maxIntrinsicWidth(qreal) const override { return 12; }
  qreal minIntrinsicHeight(qreal) const override { return 13; }
  qreal maxIntrinsicHeight(qreal) const override { return 14; }
  std::optional<qreal> baseline() const override { return 7; }
};

TEST(SingleChildSlot, TheReplacedChildFaresAsThePolicySays) {
  struct Case {
    ReplacedChild policy;
    bool goneAtOnce, goneLater, visible;
  };
  const Case cases[] = {
      {ReplacedChild::deleted, true, true, false},
      {ReplacedChild::deletedLater, false, true, false},
      {ReplacedChild::hidden, false, false, false},
      {ReplacedChild::kept, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    QWidget host;
    SingleChildSlot slot(&host, c.policy);
    host.show();
    auto* first = new Growing();
    EXPECT_TRUE(slot.set(first));
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(slot.set(first)) << "the same child again changes nothing";
    EXPECT_TRUE(first->isVisible());

    QPointer<QWidget> old = first;
    auto* second = new Growing();
    EXPECT_TRUE(slot.set(second));
    EXPECT_EQ(slot.get(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(old.isNull(), c.goneAtOnce);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(old.isNull(), c.goneLater);
    if (old) {
      EXPECT_EQ(old->parentWidget(), &host);
      EXPECT_EQ(old->isVisible(), c.visible);
    }

    // A new child that holds the one before keeps it, whatever the policy.
    auto* wrapper = new QWidget();
    QPointer<QWidget> wrapped = second;
    second->setParent(wrapper);
    EXPECT_TRUE(slot.set(wrapper));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(wrapped.isNull());
    EXPECT_EQ(wrapped->parentWidget(), wrapper);

    // None at all: the last one goes its way too.
    QPointer<QWidget> last = wrapper;
    EXPECT_TRUE(slot.set(nullptr));
    EXPECT_EQ(slot.get(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(last.isNull(), c.goneLater);
  }
}

TEST(SingleChildSlot, MeasuresThroughTheChildAndGivesItUp) {
  QWidget host;
  SingleChildSlot slot(&host, ReplacedChild::deleted);
  EXPECT_EQ(slot.measure(BoxConstraints{10, 100, 5, 100}), QSizeF(10, 5));
  EXPECT_EQ(slot.intrinsic(Intrinsic::minWidth, 100), std::nullopt);
  EXPECT_EQ(slot.baseline(), std::nullopt);

  // A plain widget: measured from its size hint, no intrinsic sizes.
  auto* plain = new Growing();
  slot.set(plain);
  EXPECT_EQ(slot.measure(BoxConstraints::loose(QSizeF(300, 300))), QSizeF(40, 20));
  EXPECT_EQ(slot.intrinsic(Intrinsic::maxHeight, 100), std::nullopt);

  auto* view = new Measured();
  slot.set(view);
  EXPECT_EQ(slot.measure(BoxConstraints::loose(QSizeF(300, 300))), QSizeF(50, 30));
  const std::pair<Intrinsic, qreal> intrinsics[] = {
      {Intrinsic::minWidth, 11}, {Intrinsic::maxWidth, 12}, {Intrinsic::minHeight, 13}, {Intrinsic::maxHeight, 14}};
  for (const auto& [which, expected] : intrinsics) EXPECT_EQ(slot.intrinsic(which, 40), expected);
  view->move(0, 9);
  EXPECT_EQ(slot.baseline(), 16.0) << "the child's baseline where it stands";
  slot.fill(QRect(2, 3, 60, 40));
  EXPECT_EQ(view->geometry(), QRect(2, 3, 60, 40));

  QWidget* taken = slot.take();
  EXPECT_EQ(taken, view);
  EXPECT_EQ(taken->parentWidget(), nullptr);
  EXPECT_TRUE(taken->isHidden());
  EXPECT_EQ(slot.get(), nullptr);
  delete taken;
  // A child deleted from outside leaves the slot empty.
  auto* doomed = new Growing();
  slot.set(doomed);
  delete doomed;
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(slot.measure(BoxConstraints{10, 100, 5, 100}), QSizeF(10, 5));
}

// Hands the child it replaces to its owner instead of deleting it.
class Lending : public SingleChildView {
 public:
  std::vector<QWidget*> released;

 protected:
  void releaseChild(QWidget* old) override {
    released.push_back(old);
    old->setParent(nullptr);
  }
};

TEST(SingleChildView, ForwardsTheChildsSizesAndLetsASubclassTakeTheOneItReplaces) {
  QWidget window;
  auto* view = new Lending();
  view->setParent(&window);
  auto* child = new Measured();
  view->setChild(child);
  view->resize(120, 80);
  window.show();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 120, 80)) << "placed by the layout hook";
  EXPECT_EQ(view->sizeHint(), QSize(50, 30));
  EXPECT_EQ(view->minIntrinsicWidth(10), 11);
  EXPECT_EQ(view->maxIntrinsicWidth(10), 12);
  EXPECT_EQ(view->minIntrinsicHeight(10), 13);
  EXPECT_EQ(view->maxIntrinsicHeight(10), 14);
  EXPECT_EQ(view->baseline(), 7.0);

  auto* next = new Growing();
  view->setChild(next);
  ASSERT_EQ(view->released.size(), 1u);
  EXPECT_EQ(view->released[0], child);
  std::unique_ptr<QWidget> lent(child);
  EXPECT_EQ(next->geometry(), QRect(0, 0, 120, 80));
  EXPECT_EQ(view->sizeHint(), QSize(40, 20));
  // A plain child has no intrinsic sizes of its own: the view's measure answers.
  EXPECT_EQ(view->minIntrinsicWidth(100), 40);
  EXPECT_EQ(view->baseline(), std::nullopt);
}

}  // namespace
}  // namespace quorvex::ui
