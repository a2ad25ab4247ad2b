// A lookup's pending load: held while it runs, let go at its answer or at
// the bound (a lookup that cannot answer offline), held again for a lookup
// started after an answer, and never left behind by its owner.
#include "app/views/lookup_pending.h"

#include "app/ui_toolkit/frame_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace quorvex::views {
namespace {

using namespace std::chrono_literals;

TEST(LookupPending, HeldUntilTheAnswerOrTheBoundAndAgainForTheNextLookup) {
  ui::ScopedVirtualClock clock;
  const int before = pendingLoadCount();
  {
    LookupPending lookup(500ms);
    lookup.setPending(true);
    lookup.setPending(true);  // the same lookup still: one hold
    EXPECT_EQ(pendingLoadCount(), before + 1);
    clock->pumpFor(200ms);
    lookup.setPending(false);  // answered
    EXPECT_EQ(pendingLoadCount(), before);
    clock->pumpFor(600ms);  // the first bound's timer is gone with it
    lookup.setPending(true);
    EXPECT_EQ(pendingLoadCount(), before + 1);

    // No answer: let go at the bound, and not taken again by the same
    // lookup telling it is still under way.
    clock->pumpFor(490ms);
    EXPECT_EQ(pendingLoadCount(), before + 1);
    clock->pumpFor(20ms);
    EXPECT_EQ(pendingLoadCount(), before);
    lookup.setPending(true);
    EXPECT_EQ(pendingLoadCount(), before);
    lookup.setPending(false);
    lookup.setPending(true);
    EXPECT_EQ(pendingLoadCount(), before + 1);
  }
  // Its owner gone mid-lookup: nothing held, and the bound's timer is no
  // longer armed for it.
  EXPECT_EQ(pendingLoadCount(), before);
  clock->pumpFor(1s);
  EXPECT_EQ(pendingLoadCount(), before);
}

}  // namespace
}  // namespace quorvex::views
