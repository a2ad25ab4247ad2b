// Counting the groups, proxies and rules of an 8 MiB config.yaml: by the
// parser's events (what the profile card does) against building the whole
// node tree, and a raw read of the same file as the floor, in one run.
#include "app/features/dashboard/profile_figures.h"

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A config of about 8 MiB: groups, proxies and a long rule list.
const std::string& configPath() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("qv_bench_counts_" + std::to_string(::getpid()) + ".yaml")).string();
    std::ofstream f(p, std::ios::binary);
    f << "mixed-port: 7890\nproxy-groups:\n";
    for (int i = 0; i < 200; ++i) f << "  - {name: group" << i << ", type: select, proxies: [p0, p1, p2]}\n";
    f << "proxies:\n";
    for (int i = 0; i < 20000; ++i)
      f << "  - {name: p" << i << ", type: socks5, server: 10.0." << (i / 250) % 250 << "." << i % 250
        << ", port: 1080}\n";
    f << "rules:\n";
    std::int64_t written = static_cast<std::int64_t>(f.tellp());
    for (int i = 0; written < quorvex::dashboard::kMaxCountedConfigBytes - 64; ++i) {
      const std::string line = "  - DOMAIN-SUFFIX,host" + std::to_string(i) + ".example.com,group" +
                               std::to_string(i % 200) + "\n";
      f << line;
      written += static_cast<std::int64_t>(line.size());
    }
    return p;
  }();
  // The file goes with the run.
  static const struct Remove {
    ~Remove() { std::filesystem::remove(path); }
  } remove;
  return path;
}

std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void BM_CountsByEvents(benchmark::State& state) {
  const std::string& path = configPath();
  for (auto _ : state) {
    auto counts = quorvex::dashboard::countConfigFile(path);
    benchmark::DoNotOptimize(counts);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_CountsByNodeTree(benchmark::State& state) {
  const std::string& path = configPath();
  for (auto _ : state) {
    const YAML::Node root = YAML::Load(readAll(path));
    std::size_t n = root["proxy-groups"].size() + root["proxies"].size() + root["rules"].size();
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_RawRead(benchmark::State& state) {
  const std::string& path = configPath();
  for (auto _ : state) {
    std::string text = readAll(path);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

BENCHMARK(BM_CountsByEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountsByNodeTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

}  // namespace
