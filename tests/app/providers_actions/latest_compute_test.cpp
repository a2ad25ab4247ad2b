/*
 * Drives LatestCompute with a compute function that blocks on a semaphore, so a test decides when
 * each computation ends and can slip new input, a cancel or the owner's destruction in while one
 * is running. The computation runs off the test's thread, while results arrive as the test pumps
 * the event loop. A test starts a run, waits on the started count, acts, hands out permits and
 * pumps until draining ends.
 */
#include "app/providers/state/latest_compute.h"

#include "app/common/task_wait.h"
#include "tests/support/pump_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

using namespace quorvex;
using namespace std::chrono_literals;

namespace {

// A compute function that records its inputs and waits for the test to
// release each computation.
struct Gate {
  // Permits are counted, so one released before its computation reaches acquire() is kept, not
  // lost.
  std::counting_semaphore<16> release{0};
  std::mutex mutex;
  // Written by the worker and read by the test, hence under mutex. The input is stored before
  // started goes up, so a test that sees started == 1 also finds the first input here.
  std::vector<int> computed;
  std::atomic<int> started{0};
};

void pumpUntil(const std::function<bool()>& done, Duration limit = 5s) {
  testing_support::pumpUntil(done, std::chrono::duration_cast<std::chrono::milliseconds>(limit));
}

struct LatestComputeTest : ::testing::Test {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::vector<int> results;
  // Holds its own reference to the gate, so a blocked worker still has a live semaphore once the
  // fixture lets go. Declared last, compute is destroyed before the results its callback writes
  // to.
  LatestCompute<int, int> compute{[g = gate](int in) {
                                    {
                                      std::lock_guard lock(g->mutex);
                                      g->computed.push_back(in);
                                    }
                                    ++g->started;
                                    g->release.acquire();
                                    if (in < 0) throw std::runtime_error("negative input");
                                    return in * 10;
                                  },
                                  [this](int out) { results.push_back(out); }};
  std::vector<int> computed() {
    std::lock_guard lock(gate->mutex);
    return gate->computed;
  }
};

TEST_F(LatestComputeTest, OnlyTheNewestWaitingInputIsComputedAndStaleResultsAreDropped) {
  compute.run(1);
  // Input 1 has to be running before more arrive; while still waiting it could be replaced like 2
  // and 3.
  pumpUntil([&] { return gate->started == 1; });
  compute.run(2);
  compute.run(3);
  compute.run(4);
  // Two permits serve 1 and 4. If 2 or 3 were computed as well, a worker would stay blocked and
  // the list of inputs would differ.
  gate->release.release(2);
  pumpUntil([&] { return !compute.isDraining(); });
  EXPECT_EQ(computed(), (std::vector<int>{1, 4})) << "2 and 3 were replaced before their turn";
  EXPECT_EQ(results, (std::vector<int>{40})) << "the result of 1 came after newer input";
}

TEST_F(LatestComputeTest, CancelDropsTheRunningResultAndThePendingInput) {
  compute.run(1);
  pumpUntil([&] { return gate->started == 1; });
  compute.run(2);
  compute.cancel();
  gate->release.release(1);
  pumpUntil([&] { return !compute.isDraining(); });
  EXPECT_EQ(computed(), (std::vector<int>{1}));
  EXPECT_TRUE(results.empty());
}

TEST_F(LatestComputeTest, AFailingComputationIsLoggedAndTheLoopGoesOn) {
  std::vector<std::string> lines;
  commonPrint().setBufferSink([&](const LogLine& l) { lines.push_back(l.payload); });
  compute.run(-1);
  gate->release.release(1);
  pumpUntil([&] { return !compute.isDraining(); });
  // The sink refers to the local lines, so it is removed before the first ASSERT, which can leave
  // the test early.
  commonPrint().setBufferSink(nullptr);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Background compute failed: "), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("negative input"), std::string::npos);
  compute.run(5);
  gate->release.release(1);
  pumpUntil([&] { return !results.empty(); });
  EXPECT_EQ(results, (std::vector<int>{50}));
}

TEST_F(LatestComputeTest, DestroyedOwnerGetsNoResult) {
  auto gate2 = std::make_shared<Gate>();
  bool delivered = false;
  {
    LatestCompute<int, int> c([g = gate2](int in) {
      ++g->started;
      g->release.acquire();
      return in;
    }, [&](int) { delivered = true; });
    c.run(1);
    pumpUntil([&] { return gate2->started == 1; });
  }
  // The owner is already gone here while its computation still waits, so the result comes into
  // being only after the destruction.
  gate2->release.release(1);
  pumpUntil([] { return false; }, 300ms);  // let the late result arrive
  EXPECT_FALSE(delivered);
}

}  // namespace
