#include "app/ui_toolkit/navigator/drag_back.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

#include "app/ui_toolkit/gesture_binding.h"
#include "app/ui_toolkit/layer.h"
#include "app/ui_toolkit/navigator/card_transition.h"

#include <QApplication>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>

namespace quorvex::ui::testing {
namespace {

class DragBackTest : public NavigatorTest {
 protected:
  PageRoute* pushCard() {
    addHome();
    auto* card = new CardPageRoute(page());
    task = nav->push(card);
    settle();
    return card;
  }
  // Pointer events through the binding, as the application filter sends them.
  void pointer(PageRoute* route, PointerEventType type, QPointF local) {
    PointerEvent e;
    e.pointer = 77;
    e.type = type;
    e.kind = PointerDeviceKind::mouse;
    e.position = route->transitionWidget()->mapToGlobal(local);
    e.buttons = type == PointerEventType::up ? Qt::NoButton : Qt::LeftButton;
    stamp += 16ms;
    e.timeStamp = stamp;
    std::vector<GestureRecognizer*> path;
    if (type == PointerEventType::down) path = GestureDetector::of(route->transitionWidget())->recognizers();
    GestureBinding::instance().handlePointerEvent(e, path);
  }
  Duration stamp{0};
  Task<QVariant> task = Task<QVariant>::fromValue(QVariant());
};

TEST_F(DragBackTest, AShortDragWithAFlingPopsAndALongerOneAtRestReturns) {
  PageRoute* card = pushCard();
  DragBack* drag = card->dragBack();
  ASSERT_TRUE(drag->canDragBack());
  drag->startDragBack({10, 10}, QSizeF(300, 500));
  EXPECT_TRUE(nav->userGestureInProgress());
  drag->updateDragBack({130, 0});
  frames(10);
  EXPECT_NEAR(card->animation().value(), 1.0 - 130.0 / 300.0, 0.01);
  drag->endDragBack({0, 0});  // 130 < 139.95: it returns
  settle();
  EXPECT_FALSE(card->isPopping());
  EXPECT_EQ(card->animation().value(), 1.0);
  EXPECT_FALSE(nav->userGestureInProgress());
  EXPECT_EQ(drag->overdrag()->value(), 0.0);

  ASSERT_TRUE(drag->canDragBack());
  drag->startDragBack({10, 10}, QSizeF(300, 500));
  drag->updateDragBack({100, 0});
  frames(10);
  drag->endDragBack({120, 0});  // 100 + 42 ≥ 139.95: it pops
  EXPECT_TRUE(card->isPopping());
  ASSERT_TRUE(task.isDone());
  settle();
  EXPECT_EQ(nav->routes().size(), 1u);
  EXPECT_FALSE(nav->userGestureInProgress());
}

TEST_F(DragBackTest, PullingPastRestIsOverdragThatTheRouteBelowSees) {
  PageRoute* card = pushCard();
  auto* home = static_cast<PageRoute*>(nav->routes().front());
  DragBack* drag = card->dragBack();
  drag->startDragBack({10, 10}, QSizeF(300, 500));
  drag->updateDragBack({-200, 0});
  frames(12);
  EXPECT_GT(drag->overdrag()->value(), 0.0);
  EXPECT_DOUBLE_EQ(home->coveringOverdrag().value(), drag->overdrag()->value());
  drag->endDragBack({0, 0});
  settle();
  EXPECT_EQ(drag->overdrag()->value(), 0.0);
  EXPECT_EQ(home->coveringOverdrag().value(), 0.0);
  EXPECT_EQ(card->animation().value(), 1.0);
}

TEST_F(DragBackTest, AZeroWidthDragMovesNothing) {
  PageRoute* card = pushCard();
  DragBack* drag = card->dragBack();
  drag->startDragBack({0, 0}, QSizeF(0, 0));
  drag->updateDragBack({50, 0});
  frames(5);
  EXPECT_EQ(card->animation().value(), 1.0);
  drag->endDragBack({300, 0});  // 50 + 105 ≥ 0 pops: the release speed is 0
  settle();
  EXPECT_EQ(nav->routes().size(), 1u);
}

TEST_F(DragBackTest, PointerDragsTowardTheTrailingEdgeAndMirrorInRightToLeft) {
  PageRoute* card = pushCard();
  pointer(card, PointerEventType::down, {150, 200});
  pointer(card, PointerEventType::move, {140, 200});  // toward the start: no drag
  pointer(card, PointerEventType::move, {120, 200});
  EXPECT_FALSE(card->dragBack()->dragging());
  pointer(card, PointerEventType::up, {120, 200});

  nav->setLayoutDirection(Qt::RightToLeft);
  pointer(card, PointerEventType::down, {150, 200});
  pointer(card, PointerEventType::move, {140, 200});
  pointer(card, PointerEventType::move, {50, 200});
  ASSERT_TRUE(card->dragBack()->dragging());
  frames(10);
  EXPECT_NEAR(card->dragBack()->dragOffset().x(), 100.0, 1e-9);
  EXPECT_LT(card->animation().value(), 0.75);
  EXPECT_LT(card->cardTransition()->frame().dx, 0.0);  // the card leaves to the left
  stamp += 200ms;  // held still before the release: no fling
  pointer(card, PointerEventType::move, {50, 200});
  stamp += 200ms;
  pointer(card, PointerEventType::move, {50, 200});
  pointer(card, PointerEventType::up, {50, 200});
  settle();
  EXPECT_FALSE(card->isPopping());  // 100 < 139.95 without a fling
  EXPECT_EQ(card->animation().value(), 1.0);
}

TEST_F(DragBackTest, OnlyTheCurrentRouteAtRestCanBeDraggedBack) {
  PageRoute* first = pushCard();
  auto* second = new CardPageRoute(page());
  Task<QVariant> t = nav->push(second);
  frames(3);
  EXPECT_FALSE(second->dragBack()->canDragBack());  // still arriving
  EXPECT_FALSE(first->dragBack()->canDragBack());   // covered
  settle();
  EXPECT_TRUE(second->dragBack()->canDragBack());
  second->dragBack()->startDragBack({}, QSizeF(300, 500));
  EXPECT_FALSE(first->dragBack()->canDragBack());
  // The route goes mid-drag: the drag is aborted and the gesture ends a frame later.
  nav->removeRoute(second);
  frames(2);
  EXPECT_FALSE(nav->userGestureInProgress());
  EXPECT_EQ(nav->currentRoute(), first);
  t.ignoreFailure();
}

TEST_F(DragBackTest, AFadeRouteSlidesOnlyWhileDragged) {
  addHome();
  auto* fade = new FadePageRoute(page());
  task = nav->push(fade);
  settle();
  QWidget* shown = fade->page();
  EXPECT_EQ(shown->x(), 0);
  fade->dragBack()->startDragBack({}, QSizeF(300, 500));
  fade->dragBack()->updateDragBack({90, 0});
  frames(10);
  EXPECT_NEAR(shown->x(), 90, 2);
  EXPECT_EQ(layerOf(shown).opacity, 1.0);
  fade->dragBack()->endDragBack({});
  settle();
  EXPECT_EQ(shown->x(), 0);
}

TEST_F(DragBackTest, ADragTakesThePressAwayFromTheButtonUnderIt) {
  addHome();
  QPushButton* button = nullptr;
  auto* card = new CardPageRoute([&button] {
    auto* w = new QWidget();
    button = new QPushButton("Tap", w);
    button->setGeometry(50, 50, 200, 100);
    return w;
  });
  task = nav->push(card);
  settle();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  qint64 ms = 1000;
  const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButton b, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(local), button->mapToGlobal(QPointF(local)), b, held, Qt::NoModifier);
    e.setTimestamp(static_cast<quint64>(ms += 16));
    QApplication::sendEvent(button, &e);
  };
  send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(button->isDown());
  send(QEvent::MouseMove, {60, 20}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, {120, 20}, Qt::NoButton, Qt::LeftButton);
  ASSERT_TRUE(card->dragBack()->dragging());
  EXPECT_FALSE(button->isDown());
  ms += 300;
  send(QEvent::MouseMove, {120, 20}, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {120, 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(clicks, 0);
  settle();
  EXPECT_FALSE(card->dragBack()->dragging());
  EXPECT_FALSE(card->isPopping());  // 100 px of 300 at rest: it returns
  // Afterwards a plain click reaches the button again.
  send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(clicks, 1);
}

TEST_F(DragBackTest, FocusFollowsTheShownPageAndComesBackAfterADragThatReturns) {
  QApplication::setActiveWindow(host.get());
  QLineEdit* below = nullptr;
  auto* home = new HomeRoute([&below] {
    auto* w = new QWidget();
    below = new QLineEdit(w);
    return w;
  });
  nav->addInitialRoute(home);
  below->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), below);
  QLineEdit* field = nullptr;
  auto* card = new CardPageRoute([&field] {
    auto* w = new QWidget();
    field = new QLineEdit(w);
    return w;
  });
  task = nav->push(card);
  settle();
  EXPECT_TRUE(card->scope()->isAncestorOf(QApplication::focusWidget()));
  field->setFocus();
  card->dragBack()->startDragBack({}, QSizeF(kWidth, kHeight));
  auto* outside = new QLineEdit(host.get());
  outside->show();
  outside->setFocus();  // focus leaves the page during the drag (its live page is hidden)
  card->dragBack()->updateDragBack({60, 0});
  frames(5);
  card->dragBack()->endDragBack({});
  settle();
  EXPECT_EQ(QApplication::focusWidget(), field);
  nav->pop();
  EXPECT_TRUE(home->scope()->isAncestorOf(QApplication::focusWidget()) ||
              QApplication::focusWidget() == home->scope());
  settle();
}

TEST(DismissRecognizer, LocksAnAxisFromTheFirstMovementOrGivesUp) {
  struct Case {
    QPointF move;
    DragLock lock;
    bool accepted;
  };
  // towardEnd −1: the dismissing side is the left.
  const Case cases[] = {{{-20, 7}, DragLock::horizontal, true},
                        {{-20, 9}, DragLock::none, false},
                        {{4, -2}, DragLock::none, false},
                        {{6, 20}, DragLock::vertical, true}};
  for (const Case& c : cases) {
    DismissGestureRecognizer r;
    r.towardEnd = -1;
    bool started = false;
    r.onStart = [&](QPointF) { started = true; };
    PointerEvent down;
    down.pointer = 91;
    down.position = {100, 100};
    GestureBinding::instance().handlePointerEvent(down, {&r});
    PointerEvent move = down;
    move.type = PointerEventType::move;
    move.position = down.position + c.move;
    GestureBinding::instance().handlePointerEvent(move);
    EXPECT_EQ(r.axis(), c.lock) << c.move.x() << "," << c.move.y();
    EXPECT_EQ(started, c.accepted) << c.move.x() << "," << c.move.y();
    EXPECT_EQ(r.isDragging(), c.accepted);
    PointerEvent up = move;
    up.type = PointerEventType::up;
    GestureBinding::instance().handlePointerEvent(up);
  }
}

}  // namespace
}  // namespace quorvex::ui::testing
