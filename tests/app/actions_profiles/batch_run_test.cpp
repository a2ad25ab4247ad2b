#include "app/common/app_exception.h"
#include "tests/app/actions_profiles/profiles_fixture.h"

using namespace quorvex;
using namespace quorvex::testing;

namespace {

struct BatchRun : ProfilesFixture {
  int running = 0;
  int peak = 0;
  std::vector<Completer<void>> gates;

  // Item i fails when odd; every item waits for its gate.
  std::function<Task<void>(const int&)> item() {
    return [this](const int& i) -> Task<void> { return body(i); };
  }
  Task<void> body(int i) {
    ++running;
    peak = std::max(peak, running);
    auto waiting = gates[static_cast<std::size_t>(i)].task();
    co_await waiting;
    --running;
    if (i % 2) throw MessageException("broken " + std::to_string(i));
  }
};

TEST_F(BatchRun, RunsFourAtATimeAndShowsFailuresOnceInItemOrder) {
  gates.resize(7);
  std::vector<int> items = {0, 1, 2, 3, 4, 5, 6};
  auto batch = ctx->batchRun<int>(items, item(), [](const int& i) { return "item " + std::to_string(i); },
                                  LoadingTag::profiles);
  ASSERT_TRUE(pumpUntil([&] { return running == 4; }));
  EXPECT_TRUE(container->read(state::loadingProvider(LoadingTag::profiles)));
  // Later items finish first; the list keeps the order of the items.
  for (int i = 6; i >= 0; --i) gates[static_cast<std::size_t>(i)].complete();
  const std::vector<BatchFailure> failures = run(batch);
  EXPECT_EQ(peak, 4);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], (BatchFailure{"item 1", "broken 1"}));
  EXPECT_EQ(failures[2].label, "item 5");
  EXPECT_EQ(banners, (std::vector<std::string>{"3 items failed. Tap to view"}));

  // With a failure list installed, it gets them instead of a banner.
  std::vector<BatchFailure> sunk;
  ctx->failuresSink = [&](const std::vector<BatchFailure>& f) { sunk = f; };
  gates.assign(2, Completer<void>());
  for (auto& g : gates) g.complete();
  const auto one = run(ctx->batchRun<int>({0, 1}, item(), [](const int& i) { return std::to_string(i); }));
  EXPECT_EQ(one, (std::vector<BatchFailure>{{"1", "broken 1"}}));
  EXPECT_EQ(sunk, one);
  EXPECT_EQ(banners.size(), 1u);

  // One failure without a list is a banner of the item and its message.
  ctx->failuresSink = nullptr;
  run(ctx->batchRun<int>({1}, item(), [](const int&) { return "Sub"; }));
  EXPECT_EQ(banners.back(), "Sub: broken 1");
}

}  // namespace
