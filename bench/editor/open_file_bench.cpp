// Opening a 100 MB file as an editor document (read and decoded on the
// library's threads, the loop only waits) against the plain way: read the
// bytes and QString::fromUtf8 them on the loop.
#include "app/editor/code_forge_document.h"
#include "bench/editor/bench_support.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

const QString& bigFile() {
  // Static, so the file outlives both benchmarks and is written once; the directory is removed at
  // exit.
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString p = dir.filePath(QStringLiteral("big.yaml"));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the benchmark file");
    // The two escaped bytes are one character in UTF-8, so the text isn't pure ASCII and decodes
    // to fewer units than it has bytes.
    const QByteArray line = QByteArray("  - DOMAIN-SUFFIX,example.com,Pr\xC3\xB8xy # note\n");
    QByteArray block;
    while (block.size() < (1 << 20)) block += line;
    // A block is filled up to a whole line: 23,832 lines of 44 bytes, 1,048,608 bytes. A hundred
    // of them make 2,383,200 lines.
    for (int i = 0; i < 100; ++i) f.write(block);
    return p;
  }();
  return path;
}

void BM_OpenFileAsDocument(benchmark::State& state) {
  ready();
  const QString path = bigFile();
  std::int64_t lines = 0;
  for (auto _ : state) {
    CodeForgeDocument doc = valueOf(CodeForgeDocument::openFile(path));
    lines = doc.rope.lineCount();
    // Disposed inside the loop, so its cost is measured and documents don't pile up across
    // iterations.
    doc.dispose();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_OpenFileAsDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadFileAndDecodeOnTheLoop(benchmark::State& state) {
  ready();
  const QString path = bigFile();
  qsizetype units = 0;
  for (auto _ : state) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) state.SkipWithError("cannot read the benchmark file");
    const QString text = QString::fromUtf8(f.readAll());
    units = text.size();
    benchmark::DoNotOptimize(text.constData());
  }
  // UTF-16 units, not bytes: 43 for each 44-byte line.
  state.counters["units"] = static_cast<double>(units);
}
BENCHMARK(BM_ReadFileAndDecodeOnTheLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
