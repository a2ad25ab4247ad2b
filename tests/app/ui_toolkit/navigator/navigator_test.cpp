/*
 * Drives a Navigator through pushes, pops, Back keys, barrier taps and its own replacement, and
 * checks statuses, results and visibility along the way. A typical test pushes a route, steps the
 * virtual clock by frames or until idle, and reads the animations. The result of a pop arrives
 * through the Task that the push returned. A popped route stays in routes() until its leave
 * animation ends, so tests settle before they count routes. The last test covers Hideable without
 * a navigator.
 */
#include "app/ui_toolkit/navigator/card_transition.h"
#include "app/ui_toolkit/focus_moved_by_key.h"
#include "app/ui_toolkit/navigator/hideable.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>
#include <QPushButton>

#include <cmath>

namespace quorvex::ui::testing {
namespace {

TEST_F(NavigatorTest, CardRouteSettlesInAndItsPopCompletesWithTheResult) {
  HomeRoute* home = addHome();
  auto* card = new CardPageRoute(page());
  Task<QVariant> result = nav->push(card);
  settle();
  EXPECT_EQ(card->animation().status(), AnimationStatus::completed);
  EXPECT_EQ(home->secondaryAnimation().status(), AnimationStatus::completed);
  EXPECT_FALSE(home->scope()->isVisibleTo(nav));  // covered by an opaque page at rest
  EXPECT_TRUE(nav->canPop());

  nav->pop(QVariant(7));
  // The result is there as soon as pop() returns, before the card has slid out. The page below is
  // visible again at the same moment because the card no longer covers it at rest.
  ASSERT_TRUE(result.isDone());
  EXPECT_EQ(result.result().toInt(), 7);
  EXPECT_TRUE(home->scope()->isVisibleTo(nav));
  settle();
  ASSERT_EQ(nav->routes().size(), 1u);
  EXPECT_EQ(nav->currentRoute(), home);
  EXPECT_EQ(home->secondaryAnimation().status(), AnimationStatus::dismissed);
}

TEST_F(NavigatorTest, FadeRouteTakes200MsFromItsPush) {
  addHome();
  auto* fade = new FadePageRoute(page());
  Task<QVariant> t = nav->push(fade);
  EXPECT_EQ(fade->controller()->duration(), Duration(200ms));
  const Duration start = clock->now();
  Duration done{0};
  // Stops at the first frame that finds the fade completed. The limit of 40 frames, about 667 ms,
  // keeps a fade that never completes from looping forever; `done` then stays 0 and fails the
  // lower bound.
  for (int i = 0; i < 40 && done == Duration{0}; ++i) {
    clock->pump(kFrame);
    if (fade->animation().isCompleted()) done = clock->now() - start;
  }
  // The resting frame and the first tick's head start cancel out.
  const Duration head = frameIntervalOf(nav);
  // The window moves with the head start. With a head of 33.333 ms it runs from 198.999 to 217.668
  // ms, and with a head of 0 from 165.666 to 251.001 ms.
  EXPECT_GE(done, Duration(200ms) - 2 * kFrame + head - 1ms) << done.count();
  EXPECT_LE(done, Duration(200ms) + kFrame + (2 * kFrame - head) + 1ms) << done.count();
  nav->pop();
  const Duration popStart = clock->now();
  settle();
  EXPECT_LE(clock->now() - popStart, Duration(200ms) + 2 * kFrame);
  EXPECT_EQ(nav->routes().size(), 1u);
  t.ignoreFailure();
}

TEST_F(NavigatorTest, PopDuringThePushReturnsFromWhereItIsWithoutOvershoot) {
  addHome();
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  // Four frames, about 67 ms, stop the push part of the way. The two assertions below make sure of
  // it, since the rest means nothing from an end position.
  frames(4);
  const double at = card->animation().value();
  ASSERT_GT(at, 0.0);
  ASSERT_LT(at, 1.0);
  nav->pop();
  // It carries on with the push's speed for a moment, then comes back to
  // exactly 0 without passing it.
  clock->pump(kFrame);
  EXPECT_GT(card->controller()->value(), at);
  double lowest = 1.0;
  // Samples the position before each frame until the route is removed, so the lowest value seen
  // would show a dip below 0. Sixty frames, about a second, bound the loop.
  for (int i = 0; i < 60 && nav->routes().size() > 1; ++i) {
    lowest = std::min(lowest, card->controller()->value());
    clock->pump(kFrame);
  }
  EXPECT_GE(lowest, 0.0);
  EXPECT_EQ(nav->routes().size(), 1u);
  t.ignoreFailure();
}

TEST_F(NavigatorTest, LocalHistoryIsTakenBeforeTheRoutePops) {
  addHome();
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  settle();
  int removed = 0;
  LocalHistoryEntry entry([&] { ++removed; });
  card->addLocalHistoryEntry(&entry);
  // This pop is spent on the entry: its callback runs, while the route stays and its task remains
  // open. Only the next pop, with no entry left, reaches the route.
  nav->pop();
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(card->isPopping());
  EXPECT_FALSE(t.isDone());
  EXPECT_EQ(card->controller()->status(), AnimationStatus::completed);  // no settle started
  nav->pop();
  EXPECT_TRUE(card->isPopping());
  settle();
  t.ignoreFailure();
}

TEST_F(NavigatorTest, RootRouteFollowsOnlyRoutesThatHandItATransition) {
  auto* root = new RootPageRoute(page());
  nav->addInitialRoute(root);
  // With no duration the first page is complete at once, without a frame being pumped.
  EXPECT_EQ(root->controller()->duration(), Duration{0});
  EXPECT_TRUE(root->animation().isCompleted());
  auto* fade = new FadePageRoute(page());
  Task<QVariant> a = nav->push(fade);
  // Three frames are 50 ms of the fade's 200 ms, so the root is checked while the route above is
  // really moving.
  frames(3);
  EXPECT_TRUE(root->secondaryAnimation().isDismissed());
  nav->pop();
  // The fade has to be gone before the card is pushed, so that what the root follows next can only
  // come from the card.
  settle();
  auto* card = new CardPageRoute(page());
  Task<QVariant> b = nav->push(card);
  frames(6);
  EXPECT_GT(root->secondaryAnimation().value(), 0.0);  // follows the card above
  settle();
  a.ignoreFailure();
  b.ignoreFailure();
}

TEST_F(NavigatorTest, TheCardBelowSlidesAsideAndHidesItsBarItems) {
  HomeRoute* home = addHome();
  EXPECT_EQ(home->barItems().value(), (BarItems{false, false, true, std::nullopt}));
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  frames(6);
  const BarItems below = home->barItems().value();
  EXPECT_TRUE(below.moving);
  EXPECT_FALSE(below.shown);
  // Read in the same frame as the geometry below. A pump in between would compare two different
  // moments.
  const double s = home->secondaryAnimation().value();
  ASSERT_GT(s, 0.0);
  CardTransition* homeCard = home->cardTransition();
  ASSERT_NE(homeCard, nullptr);
  const CardTransitionFrame f = homeCard->frame();
  // The covered page moves left by 0.3 of its width at full cover. At s = 0.5 that is -0.3 × 300 ×
  // 0.5 = -45 px. The tolerance of one pixel allows for rounding to device pixels.
  EXPECT_NEAR(f.dx, std::round(-0.3 * kWidth * s), 1.0);
  // The dimming grows in step with the cover, up to 0.1; at s = 0.5 it is 0.05.
  EXPECT_NEAR(f.dimAlpha, 0.1 * s, 1e-9);
  // The arriving card is painted live; the covered page shows its image.
  EXPECT_FALSE(card->cardTransition()->showsSnapshot());
  EXPECT_TRUE(homeCard->showsSnapshot());
  EXPECT_EQ(card->cardTransition()->child()->x(), static_cast<int>(std::lround(card->cardTransition()->frame().dx)));
  settle();
  EXPECT_FALSE(homeCard->showsSnapshot());
  EXPECT_EQ(card->barItems().value(), (BarItems{false, false, true, std::nullopt}));
  t.ignoreFailure();
}

TEST_F(NavigatorTest, BackPopsTheInnermostNavigatorAndTheFirstRouteBubbles) {
  addHome();
  // With only the first route there is nothing to pop, and false leaves Back to whatever lies
  // around this navigator.
  EXPECT_FALSE(nav->maybePop());
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  settle();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent() delivers before it returns, so the accepted flag and the pop can be read right
  // after it.
  QApplication::sendEvent(nav, &esc);
  EXPECT_TRUE(esc.isAccepted());
  EXPECT_TRUE(card->isPopping());
  ASSERT_TRUE(t.isDone());
  // Back carries no result, so the task completes with an invalid QVariant.
  EXPECT_FALSE(t.result().isValid());
  settle();
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
  QApplication::sendEvent(nav, &again);
  EXPECT_FALSE(again.isAccepted());  // nothing to pop: it goes on to the outer widgets
}

TEST_F(NavigatorTest, CompactPushIsACardAndWidePushIsAWatchedFade) {
  QWidget* homePage = nullptr;
  addHome(&homePage);
  Task<QVariant> wide = pushPage(homePage, page());
  auto* fade = dynamic_cast<FadePageRoute*>(nav->currentRoute());
  ASSERT_NE(fade, nullptr);
  // In the wide layout the page is wrapped in a DropWatch. The compact push further down uses the
  // page as it is.
  EXPECT_NE(dynamic_cast<DropWatch*>(fade->page()), nullptr);
  settle();
  nav->pop(QVariant(QStringLiteral("kept")));
  settle();
  ASSERT_TRUE(wide.isDone());
  EXPECT_EQ(wide.result().toString(), QStringLiteral("kept"));
  EXPECT_EQ(nav->routes().size(), 1u);  // no re-push after a normal pop

  // The kind of route is chosen at each push from the view data of that moment, so the same
  // navigator now gives a card.
  setMobile(true);
  Task<QVariant> compact = pushPage(homePage, page());
  auto* card = dynamic_cast<CardPageRoute*>(nav->currentRoute());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(dynamic_cast<DropWatch*>(card->page()), nullptr);
  settle();
  nav->pop(QVariant(3));
  EXPECT_EQ(compact.result().toInt(), 3);
  settle();
}

TEST_F(NavigatorTest, WidePageIsPushedAgainWhenItsNavigatorIsReplaced) {
  QWidget* pusher = nullptr;
  addHome(&pusher);
  Task<QVariant> first = pushPage(pusher, page(nullptr, "detail"));
  settle();
  // The layout turns compact: a new navigator takes the pushing page over
  // and the old one goes with the open page.
  auto* replacement = new Navigator(host.get());
  replacement->setGeometry(0, 0, kWidth, kHeight);
  QWidget* slot = nullptr;
  // The first route is built right here, which fills `slot` for the line below.
  replacement->addInitialRoute(new HomeRoute(page(&slot, "slot")));
  // Must come before the old navigator is deleted: Qt deletes children with their parent, and the
  // pushing page would go too.
  pusher->setParent(slot);
  setMobile(true);
  // Takes the open page away without a pop. The task must stay open, because its page is about to
  // be pushed again.
  delete nav;
  nav = replacement;
  EXPECT_FALSE(first.isDone());
  // The new push does not happen inside the delete; the frames let it run.
  frames(2);
  ASSERT_EQ(replacement->routes().size(), 2u);
  auto* again = dynamic_cast<CardPageRoute*>(replacement->currentRoute());
  ASSERT_NE(again, nullptr);
  // The name shows that the caller's own builder made the page again, now inside a card because
  // the view is compact.
  EXPECT_EQ(again->page()->objectName(), QStringLiteral("detail"));
  settle();
  replacement->pop(QVariant(42));
  ASSERT_TRUE(first.isDone());
  // The task of the very first push gets the result of the second page, so the caller never
  // notices the change of navigator.
  EXPECT_EQ(first.result().toInt(), 42);
  settle();
}

TEST_F(NavigatorTest, ADroppedPageWhosePusherHasGoneCompletesWithNull) {
  QWidget* pusher = nullptr;
  addHome(&pusher);
  Task<QVariant> first = pushPage(pusher, page());
  settle();
  // The pushing page lives inside this navigator and goes with it. Nobody is left to push again,
  // so the task has to end with an empty result instead of waiting forever.
  delete nav;
  nav = nullptr;
  frames(2);
  ASSERT_TRUE(first.isDone());
  EXPECT_FALSE(first.result().isValid());
}

// A see-through route over the page with a dismissible dim barrier.
class DimRoute : public Route {
 public:
  QColor barrierColor() const override { return QColor(0, 0, 0, 100); }
  bool barrierDismissible() const override { return true; }
  bool opaque() const override { return false; }
  Duration transitionDuration() const override { return std::chrono::milliseconds(100); }

 protected:
  // The route has no page of its own; the test needs only the barrier.
  QWidget* buildPage(QWidget*) override { return nullptr; }
};

TEST_F(NavigatorTest, ATapOnADismissibleBarrierPopsItsRouteAndThePageBelowStaysShown) {
  HomeRoute* home = addHome();
  auto* dim = new DimRoute();
  Task<QVariant> t = nav->push(dim);
  settle();
  ASSERT_NE(dim->barrier(), nullptr);
  EXPECT_TRUE(home->scope()->isVisibleTo(nav));  // not opaque: the page shows through
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The events go straight to the barrier, with press and release at the same point so that they
  // form a tap.
  QApplication::sendEvent(dim->barrier(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(dim->barrier(), &release);
  EXPECT_TRUE(dim->isPopping());
  settle();
  EXPECT_EQ(nav->routes().size(), 1u);
}

// The control that opened a page is built again while the page is up (a
// theme change rebuilds the page below): a keyboard user's keys come back
// to the control now at its place; a pointer user's stay on the page.
TEST_F(NavigatorTest, APopGivesTheKeysToTheControlNowWhereItsRebuiltOpenerStood) {
  // Qt gives a widget the keyboard focus only while its window is active; without this the focus
  // checks would have nothing to read.
  QApplication::setActiveWindow(host.get());
  QWidget* root = nullptr;
  addHome(&root);
  auto button = [&](int y) {
    auto* b = new QPushButton(root);
    b->setGeometry(20, y, 120, 30);
    // A child added to a parent that is already shown stays hidden until it is shown itself.
    b->show();
    return b;
  };
  FocusMovedByKey::instance().attach();
  for (const bool byKeys : {true, false}) {
    // A second button at another place. Keys that merely went to the first button would land here
    // and fail the check.
    button(20);
    QPushButton* opener = button(80);
    opener->setFocus();
    // Set after setFocus() and before the push, so this is the value in force when the page opens.
    FocusMovedByKey::instance().setMoved(byKeys);
    Task<QVariant> shown = nav->push(new CardPageRoute(page()));
    settle();
    // The new button shares only its position with the opener, so the match cannot rest on the old
    // pointer.
    delete opener;
    QPushButton* again = button(80);
    nav->pop();
    settle();
    if (byKeys) EXPECT_EQ(QApplication::focusWidget(), again);
    else EXPECT_NE(QApplication::focusWidget(), again);
    // Each pass leaves two buttons behind. They are removed so that the next pass finds only its
    // own.
    for (QWidget* w : root->findChildren<QPushButton*>()) delete w;
  }
  // The instance is shared by the whole process, so it is detached again for the tests that
  // follow.
  FocusMovedByKey::instance().detach();
}

TEST(HideableView, StepsAsideOnlyOnAChange) {
  auto* child = new QWidget();
  Hideable h(child);
  const int built = h.rebuilds();
  // Shown and without a placeholder is already the initial state, so neither call may rebuild.
  h.setShown(true);
  h.setPlaceholderSize(std::nullopt);
  EXPECT_EQ(h.rebuilds(), built);
  h.setPlaceholderSize(QSizeF(120, 40));
  // While a placeholder is set it decides the measured size, and the child is hidden.
  EXPECT_EQ(h.measure(BoxConstraints::loose(QSizeF(500, 500))), QSizeF(120, 40));
  EXPECT_FALSE(child->isVisibleTo(&h));
  h.setPlaceholderSize(std::nullopt);
  h.setShown(false);
  EXPECT_FALSE(child->isVisibleTo(&h));
  // Three calls changed something: setting the placeholder, clearing it, and hiding the child.
  EXPECT_EQ(h.rebuilds(), built + 3);
}

}  // namespace
}  // namespace quorvex::ui::testing
