// Reading a large configuration into a custom-profile import against the
// bare YAML read of the same text (the floor the import stands on), and the
// proxy naming of many proxies against an existing list.
#include "app/models/yaml_io.h"
#include "app/features/import/custom_import.h"
#include "app/features/import/proxy_import.h"

#include <benchmark/benchmark.h>

namespace quorvex {
namespace {

// About `proxies` proxies, one group per 100 of them and as many rules.
std::string configText(int proxies) {
  std::string out = "proxies:\n";
  for (int i = 0; i < proxies; ++i)
    out += "  - {name: p" + std::to_string(i) + ", type: ss, server: s" + std::to_string(i) +
           ".example, port: 443, cipher: aes-128-gcm, password: pw" + std::to_string(i) + "}\n";
  out += "proxy-groups:\n";
  for (int g = 0; g < proxies / 100; ++g) {
    out += "  - name: g" + std::to_string(g) + "\n    type: select\n    proxies:\n";
    for (int i = g * 100; i < (g + 1) * 100; ++i) out += "      - p" + std::to_string(i) + "\n";
  }
  out += "rules:\n";
  for (int i = 0; i < proxies; ++i)
    out += "  - DOMAIN-SUFFIX,host" + std::to_string(i) + ".example,g" + std::to_string(i % (proxies / 100)) + "\n";
  return out;
}

std::vector<Json> existingProxies(int n) {
  std::vector<Json> out;
  for (int i = 0; i < n; ++i)
    out.push_back(Json{{"name", "p" + std::to_string(i)}, {"type", "socks5"}, {"server", "e" + std::to_string(i)},
                       {"port", 1080}});
  return out;
}

void YamlReadOnly(benchmark::State& state) {
  const std::string text = configText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(yaml::loadPlainYaml(text, CustomImportCaps::yamlLimits()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void CustomImportRead(benchmark::State& state) {
  const std::string text = configText(static_cast<int>(state.range(0)));
  CustomImportApp app;
  app.proxies = existingProxies(static_cast<int>(state.range(0)) / 2);  // half the names clash
  for (auto _ : state) benchmark::DoNotOptimize(readCustomProfileImport(app, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(YamlReadOnly)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(CustomImportRead)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
