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
  const std::vector<FailedItem> failures = run(batch);
  EXPECT_EQ(peak, 4);
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], (FailedItem{"item 1", "broken 1"}));
  EXPECT_EQ(failures[2].label, "item 5");
  // Shown once, as one list, after the last item.
  EXPECT_EQ(recordedDialogs->failures, (std::vector<std::vector<FailedItem>>{failures}));

  // A batch without failures shows nothing.
  gates.assign(1, Completer<void>());
  gates[0].complete();
  EXPECT_TRUE(run(ctx->batchRun<int>({0}, item(), [](const int& i) { return std::to_string(i); })).empty());
  EXPECT_EQ(recordedDialogs->failures.size(), 1u);
}

}  // namespace
