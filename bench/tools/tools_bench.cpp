// The developer screen's logs test: 1000 entries added one state change at
// a time into a full 5000-entry log buffer, with a watcher that reads the
// newest entry on each change (as the logs page's feed does), against one
// batch append of the same entries (one change, one read).
#include "app/features/tools/tools_choices.h"
#include "app/providers/state/record_buffers.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace quorvex;

void ensureApp() {
  static QCoreApplication* app = [] {
    static int argc = 1;
    static char name[] = "bench_tools";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
  }();
  (void)app;
}

struct FullBuffer {
  state::Container cells;
  std::size_t seen = 0;
  state::Subscription watching;
  FullBuffer() {
    auto& logs = cells.notifier(state::logsProvider);
    for (int i = 0; i < 5000; ++i) logs.add(Log::app("entry " + std::to_string(i)));
    watching = cells.listen(state::logsProvider, [this](const auto*, const FixedList<Log>& now) {
      seen += now[now.size() - 1].payload.size();
    });
  }
};

std::vector<Log> entries() {
  std::vector<Log> out;
  for (int i = 0; i < tools::kLogsTestEntries; ++i) out.push_back(tools::logsTestEntry(i));
  return out;
}

void LogsTestOneChangeEach(benchmark::State& state) {
  ensureApp();
  const std::vector<Log> batch = entries();
  FullBuffer buffer;
  auto& logs = buffer.cells.notifier(state::logsProvider);
  for (auto _ : state) {
    for (const Log& log : batch) logs.add(log);
  }
  benchmark::DoNotOptimize(buffer.seen);
  state.SetItemsProcessed(state.iterations() * tools::kLogsTestEntries);
}
BENCHMARK(LogsTestOneChangeEach)->Unit(benchmark::kMicrosecond);

void LogsTestOneBatchAppend(benchmark::State& state) {
  ensureApp();
  const std::vector<Log> batch = entries();
  FullBuffer buffer;
  auto& logs = buffer.cells.notifier(state::logsProvider);
  for (auto _ : state) {
    FixedList<Log> current = logs.state();
    for (std::size_t i = 0; i + 1 < batch.size(); ++i) current.add(batch[i]);
    logs.setValue(current.append(batch.back()));
  }
  benchmark::DoNotOptimize(buffer.seen);
  state.SetItemsProcessed(state.iterations() * tools::kLogsTestEntries);
}
BENCHMARK(LogsTestOneBatchAppend)->Unit(benchmark::kMicrosecond);

}  // namespace
