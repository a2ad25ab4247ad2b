/*
 * Exercises the pool's slot accounting: how many jobs run together, which waiter goes next and
 * when a slot comes free. Jobs are callables that return a task, and a slot stays taken until that
 * task settles. A virtual scheduler moves the hand-over forward only when the test runs it.
 */
#include "app/common/task_pool.h"
#include "app/common/task_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// One job under the test's control: it stays pending until done is settled.
struct Gate {
  Completer<int> done;
  bool started = false;
};

TEST(TaskPool, StartsAtOnceWithinCapacityAndQueuesInOrder) {
  VirtualScheduler virt;
  ScopedScheduler scoped(virt);
  TaskPool pool(2);
  std::vector<Gate> gates(4);
  std::vector<Task<int>> runs;
  std::vector<int> startOrder;
  for (int i = 0; i < 4; ++i) {
    // Captures gates by reference, because a queued job is called long after its loop turn; i must
    // be copied.
    auto make = [&gates, &startOrder, i] {
      gates[i].started = true;
      startOrder.push_back(i);
      return gates[i].done.task();
    };
    runs.push_back(pool.run(make));
  }
  // Two start synchronously, two wait; nobody idles while waiters queue.
  EXPECT_TRUE(gates[0].started);
  EXPECT_TRUE(gates[1].started);
  EXPECT_FALSE(gates[2].started);
  EXPECT_EQ(pool.idleSlots(), 0);

  gates[1].done.complete(11);
  virt.runUntilIdle();
  EXPECT_TRUE(gates[2].started);
  EXPECT_FALSE(gates[3].started);

  // A failing task still hands its slot on.
  gates[0].done.completeError(std::make_exception_ptr(std::runtime_error("boom")));
  virt.runUntilIdle();
  EXPECT_TRUE(gates[3].started);
  EXPECT_EQ(startOrder, (std::vector<int>{0, 1, 2, 3}));

  gates[2].done.complete(22);
  gates[3].done.complete(33);
  EXPECT_EQ(waitFor(runs[1]), 11);
  EXPECT_THROW(waitFor(runs[0]), std::runtime_error);
  EXPECT_EQ(waitFor(runs[3]), 33);
  virt.runUntilIdle();
  EXPECT_EQ(pool.idleSlots(), 2);
}

TEST(TaskPool, SynchronousThrowReleasesSlot) {
  VirtualScheduler virt;
  ScopedScheduler scoped(virt);
  TaskPool pool(1);
  // Without a co_ keyword this is a plain function, so it throws before any task exists. The pool
  // must turn that into a failed task.
  auto bad = [] () -> Task<void> { throw std::runtime_error("sync"); };
  Task<void> first = pool.run(bad);
  EXPECT_THROW(waitFor(first), std::runtime_error);
  EXPECT_EQ(pool.idleSlots(), 1);
  auto good = [] { return Task<void>::done(); };
  Task<void> second = pool.run(good);
  EXPECT_NO_THROW(waitFor(second));
  EXPECT_EQ(pool.idleSlots(), 1);
}

}  // namespace
