/*
 * Checks who has a say when Back would leave a page: the root page's callback, a PopGuard, or a
 * back layer, which goes first. A true from maybePop() means that Back was used up, not that a
 * page has left. Guards answer through a Task, so tests run the event loop before reading the
 * outcome, while back layers register after a frame and need one pumped first. The last two tests
 * cover the fade-through look and the box that switches children with it.
 */
#include "app/ui_toolkit/navigator/fade_through.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

namespace quorvex::ui::testing {
namespace {

// Lets the continuations of a completed answer run, including work they queue in turn. The virtual
// clock does not advance here.
void runLoop() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST_F(NavigatorTest, ARootPageDecidesWhetherBackPopsItAndHearsOfIt) {
  struct Case {
    bool canPop;
    bool handled;  // maybePop's answer: false bubbles Back to the navigator around
    int calls;
  };
  for (const Case c : {Case{true, false, 0}, Case{false, true, 1}}) {
    // A new host and navigator for each case, so that each root page is the first route of its own
    // navigator.
    make(false);
    std::vector<bool> heard;
    nav->addInitialRoute(new RootPageRoute(RootPage{page(), c.canPop, [&](bool didPop, const QVariant&) {
                                                      heard.push_back(didPop);
                                                    }}));
    EXPECT_EQ(nav->maybePop(), c.handled) << c.canPop;
    // A page that may be popped is still the first route, so it stays, hears nothing and lets Back
    // bubble. A page that refuses uses Back up and hears once, with false.
    ASSERT_EQ(static_cast<int>(heard.size()), c.calls) << c.canPop;
    if (c.calls) {
      EXPECT_FALSE(heard[0]);
    }
    EXPECT_NE(nav->currentRoute(), nullptr);
  }
  // Above a root page that refuses, a pushed page still pops.
  auto* card = new CardPageRoute(page());
  Task<QVariant> t = nav->push(card);
  settle();
  EXPECT_TRUE(nav->maybePop());
  settle();
  EXPECT_TRUE(t.isDone());
}

TEST_F(NavigatorTest, AGuardedPageAsksBeforeItIsLeftAndCleansUpAfter) {
  addHome();
  QWidget* form = nullptr;
  auto* route = new CardPageRoute(page(&form));
  Task<QVariant> t = nav->push(route);
  settle();
  std::optional<Completer<bool>> answer;
  int cleaned = 0;
  new PopGuard(
      form,
      [&](QWidget*) {
        // Each question gets a fresh completer, since one that has answered cannot answer again.
        // The test asks twice, first for false and then for true.
        answer.emplace();
        return answer->task();
      },
      [&] {
        ++cleaned;
        return Task<void>::done();
      });
  EXPECT_FALSE(route->dragBack()->canDragBack());  // the guard vetoes the gesture
  EXPECT_TRUE(nav->maybePop());
  // The guard was asked inside maybePop() itself, so the completer exists before the event loop
  // has run.
  ASSERT_TRUE(answer);
  answer->complete(false);
  runLoop();
  EXPECT_FALSE(route->isPopping());
  // The clean-up belongs to leaving. A refused pop must not run it, or the page would stay open
  // with its state already cleaned up.
  EXPECT_EQ(cleaned, 0);
  EXPECT_TRUE(nav->maybePop());
  answer->complete(true);
  runLoop();
  EXPECT_TRUE(route->isPopping());
  EXPECT_EQ(cleaned, 1);
  settle();
  t.ignoreFailure();
}

TEST_F(NavigatorTest, BackClosesTheBackLayerBeforeAskingTheGuard) {
  addHome();
  QWidget* content = nullptr;
  auto* route = new CardPageRoute(page(&content));
  Task<QVariant> t = nav->push(route);
  settle();
  int asked = 0, closed = 0;
  new PopGuard(content, [&](QWidget*) {
    ++asked;
    // The answer is a fixed no, so the page stays throughout and only the counters tell who was
    // reached.
    return Task<bool>::fromValue(false);
  });
  auto* layer = new BackLayerScope(content, [&] { ++closed; });
  frames(1);  // it registers after the frame
  ASSERT_TRUE(layer->registered());
  EXPECT_TRUE(nav->maybePop());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(layer->registered());
  // The layer took the first Back and is gone, so this one gets through to the guard.
  EXPECT_TRUE(nav->maybePop());
  runLoop();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(route->isPopping());
  t.ignoreFailure();
}

TEST_F(NavigatorTest, ABackLayerOnAPageThatBecomesInactiveCloses) {
  QWidget* home = nullptr;
  HomeRoute* route = addHome(&home);
  auto* tab = new QWidget(home);
  // The layer sits two levels down, below the widget that carries the activity scope, so it has to
  // find the scope through its ancestors.
  auto* activity = new PageActivityScope(tab, true);
  auto* inner = new QWidget(tab);
  int closed = 0;
  auto* layer = new BackLayerScope(inner, [&] { ++closed; });
  frames(1);
  ASSERT_TRUE(layer->registered());
  EXPECT_TRUE(route->hasLocalHistory());
  EXPECT_FALSE(route->impliesAppBarDismissal()) << "a back layer asks for no back arrow";
  activity->setActive(false);
  EXPECT_FALSE(route->hasLocalHistory());  // removed silently first
  EXPECT_EQ(closed, 0);
  // The layer leaves the route's history at once, but its callback waits for the next frame.
  frames(1);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(layer->registered());
}

TEST_F(NavigatorTest, ABackLayerDestroyedBeforeItsPageChangesActivityHearsNothing) {
  QWidget* home = nullptr;
  HomeRoute* route = addHome(&home);
  auto* tab = new QWidget(home);
  auto* activity = new PageActivityScope(tab, true);
  auto* inner = new QWidget(tab);
  int closed = 0;
  // As a search that closes: its layer goes, the page stays and keeps being
  // switched in and out.
  auto* layer = new BackLayerScope(inner, [&] { ++closed; });
  frames(1);
  ASSERT_TRUE(route->hasLocalHistory());
  // The destructor has to take the layer out of the route's history and stop it listening to the
  // activity scope. Otherwise the two switches below would reach a destroyed object.
  delete layer;
  EXPECT_FALSE(route->hasLocalHistory());
  activity->setActive(false);
  activity->setActive(true);
  frames(1);
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(route->hasLocalHistory());
  // A new layer on the same page still follows the flag.
  auto* again = new BackLayerScope(inner, [&] { ++closed; });
  frames(1);
  ASSERT_TRUE(again->registered());
  activity->setActive(false);
  frames(1);
  // Exactly one: the deleted layer added nothing, and the new one closed once.
  EXPECT_EQ(closed, 1);
}

TEST(FadeThrough, TheLookOfBothAnimations) {
  EXPECT_EQ(fadeThroughLook(1.0, 0.0).opacity, 1.0);
  EXPECT_EQ(fadeThroughLook(1.0, 0.0).scale, 1.0);
  EXPECT_EQ(fadeThroughLook(0.3, 0.0).opacity, 0.0);
  EXPECT_DOUBLE_EQ(fadeThroughLook(0.2, 0.0).scale, 0.92);
  EXPECT_EQ(fadeThroughLook(1.0, 0.3).opacity, 0.0);  // the old content is gone after 90 of 300 ms
  EXPECT_GT(fadeThroughLook(1.0, 0.1).opacity, 0.0);
  // The opacity is full after the first quarter, so half of that quarter, 0.125, gives 0.5. The
  // slide is still under way at 0.25 and ends only at 1.0.
  EXPECT_DOUBLE_EQ(FadeSlideEnter::opacityAt(0.125), 0.5);
  EXPECT_DOUBLE_EQ(FadeSlideEnter::opacityAt(0.25), 1.0);
  EXPECT_GT(FadeSlideEnter::offsetAt(0.25, 12), 0.0);
  EXPECT_DOUBLE_EQ(FadeSlideEnter::offsetAt(1.0, 12), 0.0);
}

TEST_F(NavigatorTest, TheSwitcherKeepsLeavingChildrenUntilTheirLeaveEnds) {
  auto* box = new FadeThroughBox(host.get());
  box->resize(200, 40);
  // QPointer turns null when the label is deleted, which is how the test sees that a replacement
  // in place destroys the old child.
  QPointer<QLabel> first = new QLabel("one");
  box->setChild(first, "one");
  EXPECT_EQ(box->entryCount(), 1u);  // the first child shows at once
  auto* same = new QLabel("one again");
  box->setChild(same, "one");
  EXPECT_EQ(box->entryCount(), 1u);  // same type and key: in place
  EXPECT_EQ(box->currentChild(), same);
  EXPECT_TRUE(first.isNull());
  // Giving the current child again must not follow the replacement path, which would delete the
  // very widget being set.
  box->setChild(same, "one");
  ASSERT_EQ(box->currentChild(), same) << "the current child given again stays";
  EXPECT_TRUE(same->isVisibleTo(box));
  box->setChild(new QLabel("two"), "two");
  // Five frames, about 83 ms, fall inside the first switch. \"one again\" is still leaving when
  // \"three\" arrives, so three entries exist together.
  frames(5);
  box->setChild(new QLabel("three"), "three");
  EXPECT_EQ(box->entryCount(), 3u);
  // 400 ms outlasts the 300 ms switch, so both leaving children are finished and dropped.
  clock->pumpFor(std::chrono::milliseconds(400), kFrame);
  clock->pump(Duration{0});
  EXPECT_EQ(box->entryCount(), 1u);
  EXPECT_EQ(static_cast<QLabel*>(box->currentChild())->text(), QStringLiteral("three"));

  // With animations off the switch happens at once.
  MotionSettings::instance().setAnimationsDisabled(true);
  auto* still = new FadeThroughBox(host.get());
  still->setChild(new QLabel("a"), "a");
  still->setChild(new QLabel("b"), "b");
  clock->pump(Duration{0});
  EXPECT_EQ(still->entryCount(), 1u);
  // The setting is shared by the process; left on, it would switch off the animations of later
  // tests.
  MotionSettings::instance().setAnimationsDisabled(false);
}

}  // namespace
}  // namespace quorvex::ui::testing
