// The group editor's issue check just below the work that moves it to a
// worker (goal: well inside a 16 ms frame), against one pass that puts the
// same names into hash sets; and matching 20k icon names against a plain
// substring loop over names compacted beforehand.
#include "app/models/custom_profile.h"
#include "app/models/resources.h"
#include "app/providers/state/group_issues.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace quorvex;

// 199 groups of nine members each: a work of 1990, below 2000.
CustomProfileData profileBelowWorker() {
  std::vector<ProxyGroup> groups;
  for (int g = 0; g < 199; ++g) {
    ProxyGroup group;
    group.id = g + 1;
    group.name = "G" + std::to_string(g);
    TextList members{"DIRECT"};
    // The eighth generated member links each group to the next, so G0 to G198 form one chain
    // without a cycle. The last group has no successor and takes a proxy name instead: g = 198, m
    // = 7 gives P1591.
    for (int m = 0; m < 8; ++m) members.push_back(m == 7 && g + 1 < 199 ? "G" + std::to_string(g + 1)
                                                                         : "P" + std::to_string(g * 8 + m));
    group.proxies = members;
    groups.push_back(group);
  }
  std::vector<CustomProxy> proxies;
  // The names run to P1599, past the highest one a group uses (P1591), so every P member refers to
  // a proxy that exists.
  for (int p = 0; p < 1600; ++p)
    proxies.push_back(CustomProxy::fromDefinition(
        Json{{"name", "P" + std::to_string(p)}, {"type", "ss"}, {"server", "s"}, {"port", 1}}, p + 1));
  return CustomProfileData::make(std::move(groups), {}, {}, proxies, {});
}

void BM_GroupIssuesBelowWorker(benchmark::State& state) {
  const CustomProfileData data = profileBelowWorker();
  benchmark::DoNotOptimize(state::groupWorkOf(data));
  // A group from the middle of the chain: G100 is a member of G99 and itself holds G101.
  const ProxyGroup edited = data.proxyGroups[100];
  for (auto _ : state) benchmark::DoNotOptimize(state::proxyGroupIssues(edited, data));
}
BENCHMARK(BM_GroupIssuesBelowWorker)->Unit(benchmark::kMicrosecond);

void BM_HashSetsOfTheSameNames(benchmark::State& state) {
  const CustomProfileData data = profileBelowWorker();
  for (auto _ : state) {
    // Both sets are built anew in each iteration, so hashing and allocation are part of the
    // measured time.
    std::unordered_set<std::string> groups, members;
    for (const ProxyGroup& g : data.proxyGroups) {
      groups.insert(g.name);
      if (g.proxies)
        for (const std::string& m : *g.proxies) members.insert(m);
    }
    // With this profile the sum is 1792: 199 group names, plus 1593 distinct members (DIRECT, G1
    // to G198 and 1394 proxy names).
    benchmark::DoNotOptimize(groups.size() + members.size());
  }
}
BENCHMARK(BM_HashSetsOfTheSameNames)->Unit(benchmark::kMicrosecond);

TextList iconNames() {
  static const char* words[] = {"video", "music", "Game_HD", "netflix", "apple.tv", "speed-test", "chat", "ai"};
  TextList names;
  // The words take turns, so each occurs in 2500 names, from video_0.png on. Capitals,
  // underscores, hyphens and the inner dot of apple.tv give the compaction below something to
  // remove.
  for (int i = 0; i < 20000; ++i) names.push_back(std::string(words[i % 8]) + "_" + std::to_string(i) + ".png");
  return names;
}

void BM_MatchIconNames20k(benchmark::State& state) {
  const TextList names = iconNames();
  for (auto _ : state) benchmark::DoNotOptimize(matchIconNames(names, "Video"));
}
BENCHMARK(BM_MatchIconNames20k)->Unit(benchmark::kMicrosecond);

void BM_SubstringLoopOverCompactedNames(benchmark::State& state) {
  std::vector<std::string> compacted;
  for (const std::string& n : iconNames()) {
    std::string c;
    // Cutting at the last dot drops only the extension: apple.tv_4.png becomes apple.tv_4 and then
    // appletv4. A name without a dot would be kept whole.
    for (char ch : n.substr(0, n.rfind('.')))
      if (std::isalnum(static_cast<unsigned char>(ch))) c.push_back(static_cast<char>(std::tolower(ch)));
    compacted.push_back(c);
  }
  for (auto _ : state) {
    std::size_t hits = 0;
    // The needle is in lower case because the compacted names are. Each match adds one, which
    // makes 2500 hits per pass.
    for (const std::string& c : compacted) hits += c.find("video") != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SubstringLoopOverCompactedNames)->Unit(benchmark::kMicrosecond);

}  // namespace
