// The owner check's costs: parsing a large TCP table and the live table read
// with its inode-to-pid scan; a registry value write (temp file, fsync, rename).
#include "platform/registry.h"
#include "platform/tcp_table.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace quorvex::platform;

namespace {

std::string syntheticTable(int rows) {
  std::string text = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  char line[200];
  for (int i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof line,
                  "%4d: 0100007F:%04X 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 %d 1 0 20 4 30 10 -1\n",
                  i, 1024 + i % 60000, 100000 + i);
    text += line;
  }
  return text;
}

void ParseTcpTable10k(benchmark::State& state) {
  const std::string text = syntheticTable(10000);
  for (auto _ : state) benchmark::DoNotOptimize(detail::parseProcNetTcp(text, false));
}
BENCHMARK(ParseTcpTable10k);

void ReadLiveTcpTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readTcpTable());
}
BENCHMARK(ReadLiveTcpTable);

void RegistrySetValue(benchmark::State& state) {
  char pattern[] = "/tmp/qv-bench-registry-XXXXXX";
  if (!::mkdtemp(pattern)) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  Registry reg({pattern, [] { return std::string("boot"); }, [] { return true; }});
  std::uint32_t v = 0;
  for (auto _ : state) reg.setValue(RegistryHive::currentUser, "Software\\Bench", "Value", ++v);
  std::filesystem::remove_all(pattern);
}
BENCHMARK(RegistrySetValue);

}  // namespace
