// Configuration completion on big documents. Collecting the names of a
// 100k-line configuration (a fresh source, so the names are read from
// scratch) against a plain loop reading the same lines; one warm request on
// it; and one warm request whose policy list holds 16,000 proxy names. The
// warm requests must stay well inside the 200 ms completion delay.
#include "app/editor/code_forge_controller.h"
#include "app/features/editor/completion_ranking.h"
#include "bench/editor/bench_support.h"

#include <benchmark/benchmark.h>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

// A configuration whose last line is a rule target being typed.
QString configuration(int proxies, int rules) {
  QString s = QStringLiteral("mixed-port: 7890\nmode: rule\nproxies:\n");
  for (int i = 0; i < proxies; ++i) {
    s += QStringLiteral("  - name: Proxy %1\n    type: ss\n    server: 10.0.%2.%3\n    port: 8388\n")
             .arg(i)
             .arg(i / 250)
             .arg(i % 250);
  }
  s += QStringLiteral("proxy-groups:\n  - name: Auto\n    type: url-test\n    proxies:\n      - Proxy 0\nrules:\n");
  for (int i = 0; i < rules; ++i) s += QStringLiteral("  - DOMAIN-SUFFIX,host%1.example.com,Auto\n").arg(i);
  s += QStringLiteral("  - DOMAIN-SUFFIX,last.example.com,P");
  return s;
}

struct Fixture {
  explicit Fixture(const QString& text) {
    CodeForgeDocument doc(Rope::create(text), text);
    controller.load(doc);
    doc.dispose();
    controller.setSelection(TextSelection::collapsed(controller.length()));
  }
  std::optional<CodeForgeCompletion> call(DirarCompletionSource& source) {
    controller.completionSource = [&source](const CodeForgeCompletionRequest& r) { return source.call(r); };
    return controller.complete();
  }
  // First: the controller's own rope needs the library.
  struct Ready {
    Ready() { ready(); }
  } ready_;
  CodeForgeController controller;
};

Fixture& hundredThousandLines() {
  static Fixture f(configuration(20'000, 20'000));
  return f;
}

Fixture& sixteenThousandProxies() {
  static Fixture f(configuration(16'000, 10));
  return f;
}

void BM_DocumentNamesFromScratch(benchmark::State& state) {
  Fixture& f = hundredThousandLines();
  for (auto _ : state) {
    DirarCompletionSource source(root(EditorSchema::config));
    benchmark::DoNotOptimize(f.call(source));
  }
  state.counters["lines"] = static_cast<double>(f.controller.lineCount());
}
BENCHMARK(BM_DocumentNamesFromScratch)->Unit(benchmark::kMillisecond);

// The reference: every line read through a request's line list once.
void BM_PlainLineLoop(benchmark::State& state) {
  Fixture& f = hundredThousandLines();
  for (auto _ : state) {
    const CodeForgeDocumentLines lines(f.controller);
    qsizetype units = 0;
    for (std::int64_t i = 0; i < lines.length(); ++i) units += lines[i].size();
    benchmark::DoNotOptimize(units);
  }
}
BENCHMARK(BM_PlainLineLoop)->Unit(benchmark::kMillisecond);

void warmCall(benchmark::State& state, Fixture& f) {
  DirarCompletionSource source(root(EditorSchema::config));
  const std::optional<CodeForgeCompletion> first = f.call(source);  // fills both caches
  for (auto _ : state) benchmark::DoNotOptimize(f.call(source));
  state.counters["suggestions"] = first ? static_cast<double>(first->suggestions.size()) : 0;
  state.counters["delay_ms"] = 200;
}

void BM_WarmCall100kLines(benchmark::State& state) { warmCall(state, hundredThousandLines()); }
BENCHMARK(BM_WarmCall100kLines)->Unit(benchmark::kMillisecond);

void BM_WarmCall16kProxyNames(benchmark::State& state) { warmCall(state, sixteenThousandProxies()); }
BENCHMARK(BM_WarmCall16kProxyNames)->Unit(benchmark::kMillisecond);

}  // namespace
