// The owner check's costs: parsing a large TCP table and the live table read
// with its inode-to-pid scan; a registry value write (temp file, fsync, rename);
// a process start against a bare fork+exec of the same minimal program, in the
// same run (goal: within 2x).
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/tcp_table.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// A program that starts and ends at once.
const char* const kMinimalProgram = "/bin/true";

double forkExecMillis() {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(kMinimalProgram, kMinimalProgram, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double startProcessMillis() {
  ProcessStartOptions options;
  options.program = kMinimalProgram;
  options.output = ProcessStdio::pipe;  // as the core launcher starts the core
  options.error = ProcessStdio::pipe;
  const auto start = std::chrono::steady_clock::now();
  auto child = startProcess(options);
  if (!child.ok()) std::abort();
  auto exited = child->wait();
  benchmark::DoNotOptimize(exited);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void StartProcessAgainstForkExec(benchmark::State& state) {
  double raw = 0, ours = 0;
  for (auto _ : state) {
    raw += forkExecMillis();
    ours += startProcessMillis();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["fork_exec_ms"] = raw / n;
  state.counters["start_process_ms"] = ours / n;
  state.counters["ratio"] = ours / raw;  // goal: at most 2
  std::fprintf(stderr, "process start %.3f ms, fork+exec %.3f ms, ratio %.2f\n", ours / n, raw / n, ours / raw);
}
BENCHMARK(StartProcessAgainstForkExec)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
