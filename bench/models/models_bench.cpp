// Settings and override-map codecs against nlohmann's own parse and dump of
// the same JSON text (the floor any record codec stands on).
#include "app/models/config.h"
#include "app/models/yaml_io.h"

#include <benchmark/benchmark.h>

namespace quorvex {
namespace {

std::string configText() {
  Config c;
  c.currentProfileId = 42;
  for (int i = 0; i < 8; ++i)
    c.hotKeyActions.push_back(HotKeyAction{static_cast<HotAction>(i), 0x00070004 + i, {KeyboardModifier::control}});
  c.excludeSSIDs = {"home", "office"};
  c.patchDirarConfig.hosts = {{"a.lan", "10.0.0.1"}, {"b.lan", "10.0.0.2"}};
  c.patchDirarConfig.dnsOverrideKeys = {DnsOverrideKey::enable, DnsOverrideKey::nameserver};
  c.appSettingProps.tableColumnWidths.set("requests", {{"host", 200}, {"rule", 120}});
  return c.toJson().dump();
}

Dns policyDns() {
  Dns dns;
  for (int i = 0; i < 5000; ++i)
    dns.nameserverPolicy.appendNew("+.host" + std::to_string(i) + ".example", "1.1.1.1, 8.8.8.8");
  return dns;
}

void ConfigParseOnly(benchmark::State& state) {
  const std::string text = configText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(ConfigParseOnly);

void ConfigDecode(benchmark::State& state) {
  const std::string text = configText();
  for (auto _ : state) benchmark::DoNotOptimize(Config::realFromJson(Json::parse(text)));
}
BENCHMARK(ConfigDecode);

void ConfigDumpOnly(benchmark::State& state) {
  const Json json = Json::parse(configText());
  for (auto _ : state) benchmark::DoNotOptimize(json.dump());
}
BENCHMARK(ConfigDumpOnly);

void ConfigEncode(benchmark::State& state) {
  const Config c = Config::realFromJson(Json::parse(configText()));
  for (auto _ : state) benchmark::DoNotOptimize(c.toJson().dump());
}
BENCHMARK(ConfigEncode);

void OverrideMapParseOnly(benchmark::State& state) {
  const std::string text = policyDns().toJson().dump();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(OverrideMapParseOnly)->Unit(benchmark::kMillisecond);

void OverrideMapDecode(benchmark::State& state) {
  const std::string text = policyDns().toJson().dump();
  for (auto _ : state) benchmark::DoNotOptimize(Dns::fromJson(Json::parse(text)));
}
BENCHMARK(OverrideMapDecode)->Unit(benchmark::kMillisecond);

void OverrideMapDumpOnly(benchmark::State& state) {
  const Json json = overrideJson(policyDns(), {DnsOverrideKey::nameserverPolicy});
  for (auto _ : state) benchmark::DoNotOptimize(json.dump());
}
BENCHMARK(OverrideMapDumpOnly)->Unit(benchmark::kMillisecond);

void OverrideMapEncode(benchmark::State& state) {
  const Dns dns = policyDns();
  for (auto _ : state) benchmark::DoNotOptimize(overrideJson(dns, {DnsOverrideKey::nameserverPolicy}).dump());
}
BENCHMARK(OverrideMapEncode)->Unit(benchmark::kMillisecond);

void OverrideMapApplyYaml(benchmark::State& state) {
  const Dns dns;
  const std::string yaml = overrideYaml(policyDns(), {DnsOverrideKey::nameserverPolicy});
  for (auto _ : state) benchmark::DoNotOptimize(applyOverrideYaml(dns, yaml));
}
BENCHMARK(OverrideMapApplyYaml)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
