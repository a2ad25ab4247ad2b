// A 5000-line module read whole, against the floor of one regular-expression
// match per line over the same text (the reader should stay under 100 ms).
#include "app/mitm/mitm_module.h"
#include "app/mitm/module_text.h"

#include <QRegularExpression>
#include <QString>

#include <benchmark/benchmark.h>

namespace quorvex {
namespace {

constexpr int kLines = 5000;

// Lines of every section kind, in a Surge module with arguments.
std::string moduleText() {
  std::string text = "#!name=Bench\n#!arguments=host:api.example.com\n";
  const char* sections[] = {"[Rule]", "[URL Rewrite]", "[Map Local]", "[Script]", "[MITM]", "[Rewrite]"};
  int lines = 2;
  for (int i = 0; lines < kLines; ++i) {
    const int kind = i % 6;
    text += std::string(sections[kind]) + "\n";
    ++lines;
    for (int k = 0; k < 40 && lines < kLines; ++k, ++lines) {
      const std::string n = std::to_string(i * 40 + k);
      switch (kind) {
        case 0: text += "DOMAIN-SUFFIX,ads" + n + ".example.com,REJECT\n"; break;
        case 1: text += "^https://{{{host}}}/p" + n + " https://b.example.com/p" + n + " 302\n"; break;
        case 2: text += "^https://m" + n + "\\.example\\.com data-type=text data=\"ok " + n + "\"\n"; break;
        case 3:
          text += "S" + n + " = type=http-response,pattern=^https://s" + n +
                  "\\.example\\.com,requires-body=1,script-path=https://cdn.example.com/s.js\n";
          break;
        case 4: text += "hostname = %APPEND% h" + n + ".example.com, *.w" + n + ".example.com\n"; break;
        default: text += "^https://r" + n + "\\.example\\.com response-header-add X-N " + n + "\n"; break;
      }
    }
  }
  return text;
}

void MitmModuleParse5000Lines(benchmark::State& state) {
  const std::string text = moduleText();
  const TextMap resources{{"https://cdn.example.com/s.js", "0123456789abcdef0123456789abcdef.js"}};
  std::size_t entries = 0;
  for (auto _ : state) {
    const MitmModuleContent c = parseMitmModule(text, {}, resources);
    entries = c.lines().size() + c.rules.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(MitmModuleParse5000Lines)->Unit(benchmark::kMillisecond);

void MitmOneRegexPerLine5000Lines(benchmark::State& state) {
  const std::string text = moduleText();
  const std::vector<std::string_view> lines = mitm::splitLines(text);
  const QRegularExpression pattern(QStringLiteral("^(\\S+)\\s+url\\s+(\\S+)\\s*(.*)\\z"));
  for (auto _ : state) {
    int hits = 0;
    for (std::string_view line : lines)
      hits += pattern.match(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))).hasMatch();
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(MitmOneRegexPerLine5000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvex
