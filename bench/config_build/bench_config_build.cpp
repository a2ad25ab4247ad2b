// The effective configuration build of a large profile (5,000 proxies, 500
// groups, 50,000 rules), and the app's YAML writer against yaml-cpp's
// emitter writing the same tree. Goal: the own writer at least as fast as the
// emitter, the whole build under 1 s.
#include "app/common/config_build.h"
#include "app/common/text_helpers.h"
#include "app/models/yaml_io.h"

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <string>

using namespace quorvex;

namespace {

Json largeProfile() {
  Json proxies = Json::array();
  for (int i = 0; i < 5000; ++i) {
    proxies.push_back(Json{{"name", "node-" + std::to_string(i)},
                           {"type", "vmess"},
                           {"server", "s" + std::to_string(i) + ".example.com"},
                           {"port", 10000 + i},
                           {"uuid", "b831381d-6324-4d53-ad4f-8cda48b3" + std::to_string(1000 + i % 9000)},
                           {"alterId", 0},
                           {"cipher", "auto"},
                           {"udp", true},
                           {"ws-opts", {{"path", "/ray"}, {"headers", {{"Host", "cdn.example.com"}}}}}});
  }
  Json groups = Json::array();
  for (int g = 0; g < 500; ++g) {
    Json members = Json::array();
    for (int k = 0; k < 20; ++k) members.push_back("node-" + std::to_string((g * 10 + k) % 5000));
    groups.push_back(Json{{"name", "group-" + std::to_string(g)},
                          {"type", g % 2 ? "url-test" : "select"},
                          {"proxies", members},
                          {"url", "https://www.gstatic.com/generate_204"},
                          {"interval", 300}});
  }
  Json rules = Json::array();
  for (int r = 0; r < 50000; ++r)
    rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example.org,group-" + std::to_string(r % 500));
  rules.push_back("MATCH,group-0");
  return Json{{"mixed-port", 7890},
              {"proxies", proxies},
              {"proxy-groups", groups},
              {"rules", rules},
              {"proxy-providers", {{"sub", {{"type", "http"}, {"url", "https://example.com/sub"}}}}}};
}

const MakeRealProfileState& state() {
  static const MakeRealProfileState s = [] {
    MakeRealProfileState st;
    st.profilesPath = "/nonexistent/profiles";
    st.profileId = 1;
    st.rawConfig = largeProfile();
    st.defaultUA = "Quorvex_Vimo";
    return st;
  }();
  return s;
}

const Json& builtTree() {
  static const Json tree = yaml::loadPlainYaml(makeRealProfile(state()).yaml);
  return tree;
}

void emitNode(YAML::Emitter& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object:
      out << YAML::BeginMap;
      for (const auto& [k, item] : v.items()) {
        out << YAML::Key << k << YAML::Value;
        emitNode(out, item);
      }
      out << YAML::EndMap;
      break;
    case Json::value_t::array:
      out << YAML::BeginSeq;
      for (const auto& item : v) emitNode(out, item);
      out << YAML::EndSeq;
      break;
    case Json::value_t::string: out << YAML::DoubleQuoted << v.get_ref<const std::string&>(); break;
    case Json::value_t::boolean: out << v.get<bool>(); break;
    case Json::value_t::number_integer: out << v.get<std::int64_t>(); break;
    case Json::value_t::number_unsigned: out << v.get<std::uint64_t>(); break;
    case Json::value_t::number_float: out << v.get<double>(); break;
    default: out << YAML::Null; break;
  }
}

void BM_WholeBuild(benchmark::State& st) {
  const MakeRealProfileState& input = state();  // made once, outside the timing
  for (auto _ : st) benchmark::DoNotOptimize(makeRealProfile(input));
}
BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMillisecond);

void BM_OwnWriter(benchmark::State& st) {
  const Json& tree = builtTree();
  std::size_t bytes = 0;
  for (auto _ : st) {
    const std::string text = yaml::writeYaml(tree);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes * st.iterations()));
}
BENCHMARK(BM_OwnWriter)->Unit(benchmark::kMillisecond);

void BM_YamlCppEmitter(benchmark::State& st) {
  const Json& tree = builtTree();
  std::size_t bytes = 0;
  for (auto _ : st) {
    YAML::Emitter out;
    emitNode(out, tree);
    bytes = out.size();
    benchmark::DoNotOptimize(out.c_str());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytes * st.iterations()));
}
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond);

void BM_Md5OfText(benchmark::State& st) {
  const std::string text = yaml::writeYaml(builtTree());
  for (auto _ : st) benchmark::DoNotOptimize(toMd5(text));
  st.SetBytesProcessed(static_cast<std::int64_t>(text.size() * st.iterations()));
}
BENCHMARK(BM_Md5OfText)->Unit(benchmark::kMillisecond);

}  // namespace
