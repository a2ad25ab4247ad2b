// The core's "config.read" of a profile whose "hosts" mapping has 10k and
// 100k names, beside the app's own YAML reader on the same text: both must
// grow linearly with the mapping (the time per entry stays flat).

#include "app/models/yaml_io.h"
#include "proxy_core/core_service.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// The index is spelled in base 256 over the last three address parts: entry 70000 gives
// 10.1.17.112. Names are distinct, so the parsed mapping has exactly `entries` members, which the
// core's benchmark checks.
std::string hostsProfile(int entries) {
  std::string text = "mixed-port: 7890\nhosts:\n";
  for (int i = 0; i < entries; ++i)
    text += "  host" + std::to_string(i) + ".example: 10." + std::to_string(i / 65536 % 256) + "." +
            std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + "\n";
  text += "rules:\n  - MATCH,DIRECT\n";
  return text;
}

// The process id keeps two benches running at once in separate folders; within one process each
// call gives the same path.
std::filesystem::path benchHome() {
  return std::filesystem::temp_directory_path() / ("qv-bench-config-read-" + std::to_string(::getpid()));
}

std::string writeProfile(int entries) {
  std::filesystem::create_directories(benchHome());
  const auto path = benchHome() / (std::to_string(entries) + ".yaml");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the core opens the file.
  std::ofstream(path) << hostsProfile(entries);
  return path.string();
}

void CoreConfigRead(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string path = writeProfile(entries);
  quorvex::core::CoreServiceOptions options;
  options.spillBytes = std::numeric_limits<size_t>::max();  // the reply inline: only the reading is measured
  quorvex::core::CoreService core(options, [](const quorvex::core::Json&) {});
  // Runs once ahead of the loop, so initialisation stays out of the timing.
  core.handle("core.init", quorvex::core::Json{{"home-dir", benchHome().string()}});
  for (auto _ : state) {
    auto reply = core.handle("config.read", quorvex::core::Json{{"path", path}});
    // The test for "result" comes first because indexing a missing key would insert a null instead
    // of failing.
    if (!reply.contains("result") || reply["result"]["hosts"].size() != static_cast<size_t>(entries))
      throw std::runtime_error("config.read failed: " + reply.dump().substr(0, 200));
    benchmark::DoNotOptimize(reply);
  }
  std::filesystem::remove_all(benchHome());
  state.SetItemsProcessed(state.iterations() * entries);
}
// Process CPU time counts the work of all threads in the process, not just the one running the
// loop.
BENCHMARK(CoreConfigRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void AppReadYaml(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string text = hostsProfile(entries);
  quorvex::YamlLimits limits;
  // Lifts the node limit so that it can't stop the larger document; the other limits keep their
  // defaults.
  limits.maxNodes = std::numeric_limits<std::size_t>::max();
  for (auto _ : state) {
    auto doc = quorvex::readYaml(text, limits);
    benchmark::DoNotOptimize(doc);
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(AppReadYaml)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
