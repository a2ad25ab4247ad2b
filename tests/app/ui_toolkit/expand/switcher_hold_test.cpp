/*
 * Pushes a card route whose page still waits for its data, checks that its animation stays at 0,
 * then deletes the waiting page and checks that the animation starts.
 */
#include "app/ui_toolkit/expand/null_status.h"

#include "app/ui_toolkit/navigator/deferred_push.h"
#include "tests/app/ui_toolkit/navigator/navigator_fixture.h"

namespace quorvex::ui::testing {
namespace {

class SwitcherHoldTest : public NavigatorTest {};

TEST_F(SwitcherHoldTest, ADeferredLoadHoldsTheArrivalAndADestroyedSwitcherLetsGo) {
  addHome();
  NullStatusSwitcher* switcher = nullptr;
  auto* card = new CardPageRoute([&switcher] {
    switcher = new NullStatusSwitcher({new QWidget(), nullptr, new QWidget(), true}, true, false, false);
    return switcher;
  });
  Task<QVariant> t = nav->push(card);
  frames(3);
  // The route's builder fills this pointer, so the assert guards the uses below.
  ASSERT_NE(switcher, nullptr);
  ASSERT_TRUE(switcher->arrivalHold()->registered());
  EXPECT_EQ(card->animation().value(), 0.0);  // waiting for the data
  delete switcher;
  frames(2);
  EXPECT_GT(card->animation().value(), 0.0);  // well before the 200 ms limit
  settle();
  t.ignoreFailure();
}

}  // namespace
}  // namespace quorvex::ui::testing
