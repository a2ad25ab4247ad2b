// The share-link quick edit of a large list: reading an edited text of
// 10,000 links against the list and building the new list, next to the
// floor of that work, an unordered_map from the same links to their
// proxies built in the same run. One line in ten is changed (a new
// server), one proxy in fifty has no link, and the lines are reversed.
#include "app/features/custom_proxies/share_link_edit.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace quorvex;

struct Input {
  std::vector<CustomProxy> proxies;
  std::vector<std::string> links;
  std::string text;
  DecodedLinks decoded;
};

std::string linkOf(const std::string& name, const std::string& server) {
  return "trojan://secret@" + server + ":443?sni=" + server + "#" + name;
}

Input inputOf(int n) {
  Input in;
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    const std::string name = "node-" + std::to_string(i);
    const std::string server = "s" + std::to_string(i) + ".example.net";
    in.proxies.push_back(CustomProxy::fromDefinition(
        Json{{"name", name}, {"type", "trojan"}, {"server", server}, {"port", 443}, {"password", "secret"}}, i + 1));
    in.links.push_back(i % 50 == 49 ? std::string() : linkOf(name, server));
    if (in.links.back().empty()) continue;
    lines.push_back(i % 10 == 0 ? linkOf(name, "moved.example.net") : in.links.back());
  }
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) in.text += *it + "\n";
  // What the core would read from the changed lines.
  const ShareLinkEdit edit = ShareLinkEdit::read(in.text, in.links, in.proxies);
  for (const auto& e : edit.pending()) {
    const std::size_t at = e.link.rfind('#');
    in.decoded[e.line] = {Json{{"name", e.link.substr(at + 1)}, {"type", "trojan"}, {"server", "moved.example.net"},
                               {"port", 443}, {"password", "secret"}}};
  }
  return in;
}

void BM_ReadAndApply(benchmark::State& state) {
  const Input in = inputOf(static_cast<int>(state.range(0)));
  Int next = 1'000'000;
  for (auto _ : state) {
    const ShareLinkEdit edit = ShareLinkEdit::read(in.text, in.links, in.proxies);
    const auto list = edit.apply(in.decoded, {"G"}, {}, [&] { return next++; });
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_ReadAndApply)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapOfLinks(benchmark::State& state) {
  const Input in = inputOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<std::string, const CustomProxy*> byLink;
    byLink.reserve(in.links.size());
    for (std::size_t i = 0; i < in.links.size(); ++i)
      if (!in.links[i].empty()) byLink.emplace(in.links[i], &in.proxies[i]);
    benchmark::DoNotOptimize(byLink.size());
  }
}
BENCHMARK(BM_UnorderedMapOfLinks)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
