// The platform's text input on a 50 MB document: what one caret move costs
// the editor to build and publish its input window (against reading the
// same 4096 characters from the rope), a window inside a 1,000,000-character
// line, one typed character arriving as a delta batch, and one composition
// step with its commit. None of them may grow with the document's size.
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_input.h"
#include "bench/editor/bench_support.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace quorvex;
using namespace quorvex::editor_bench;

namespace {

QString ruleLines(std::int64_t units) {
  QString s;
  s.reserve(static_cast<qsizetype>(units + 128));
  for (int i = 0; s.size() < units; ++i) s += QStringLiteral("  - DOMAIN-SUFFIX,host%1.example.com,Proxy\n").arg(i);
  return s;
}

Rope& fiftyMegabytes() {
  static Rope rope = Rope::create(ruleLines(50LL * 1024 * 1024));
  return rope;
}

Rope& oneLongLine() {
  static Rope rope = Rope::create(QString(1'000'000, u'x'));
  return rope;
}

// Keeps what the editor last published, as the platform would show it.
struct PlatformSink final : TextInputConnection {
  EditingValue shown;
  std::int64_t sent = 0;
  bool attached() const override { return true; }
  bool isCurrent() const override { return true; }
  void setEditingState(const EditingValue& value) override {
    shown = value;
    ++sent;
  }
  void acknowledgeClose() override {}
  void setEditableSizeAndTransform(QSizeF, const QTransform&) override {}
  void setCaretRect(const QRectF&) override {}
  void setComposingRect(const QRectF&) override {}
};

struct Editor {
  CodeForgeController controller;
  PlatformSink platform;
  explicit Editor(const Rope& rope) {
    CodeForgeDocument doc(rope.snapshot(), std::nullopt);
    controller.load(doc);
    doc.dispose();
    controller.setTextInputConnection(&platform);
  }
  ~Editor() {
    controller.setTextInputConnection(nullptr);
    controller.dispose();
  }
};

std::vector<std::int64_t> randomOffsets(std::int64_t length) {
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<std::int64_t> pick(0, length);
  std::vector<std::int64_t> out(1024);
  for (auto& v : out) v = pick(gen);
  return out;
}

void BM_ImeWindowAfterCaretMove50MB(benchmark::State& state) {
  ready();
  Editor e(fiftyMegabytes());
  const auto picks = randomOffsets(e.controller.length());
  std::size_t i = 0;
  for (auto _ : state) e.controller.setSelection(TextSelection::collapsed(picks[i++ % picks.size()]));
  state.counters["window"] = static_cast<double>(e.platform.shown.text.size());
}
BENCHMARK(BM_ImeWindowAfterCaretMove50MB);

void BM_RopeSubstring4096_50MB(benchmark::State& state) {
  ready();
  Rope& rope = fiftyMegabytes();
  const auto picks = randomOffsets(rope.length() - 4096);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::int64_t at = picks[i++ % picks.size()];
    QString s = rope.substring(at, at + 4096);
    benchmark::DoNotOptimize(s.constData());
  }
}
BENCHMARK(BM_RopeSubstring4096_50MB);

void BM_ImeWindowInAMillionCharacterLine(benchmark::State& state) {
  ready();
  Editor e(oneLongLine());
  const auto picks = randomOffsets(e.controller.length());
  std::size_t i = 0;
  for (auto _ : state) e.controller.setSelection(TextSelection::collapsed(picks[i++ % picks.size()]));
  state.counters["window"] = static_cast<double>(e.platform.shown.text.size());
}
BENCHMARK(BM_ImeWindowInAMillionCharacterLine);

void BM_PlatformTypesOneCharacter50MB(benchmark::State& state) {
  ready();
  Editor e(fiftyMegabytes());
  e.controller.setSelection(TextSelection::collapsed(e.controller.getLineStartOffset(e.controller.lineCount() / 2)));
  EditingValue shown = e.platform.shown;
  const std::int64_t sentBefore = e.platform.sent;
  for (auto _ : state) {
    const std::int64_t at = shown.selection.extentOffset;
    const TextDelta typed = TextDelta::insertion(shown.text, at, QStringLiteral("x"), TextSelection::collapsed(at + 1));
    e.controller.updateEditingValueWithDeltas({typed});
    // The platform keeps its own value unless the editor sends a new one.
    shown = e.platform.sent > sentBefore ? e.platform.shown : advanceValue(typed);
  }
  // The held window takes the typing: nothing is resent per keystroke.
  state.counters["resent"] = static_cast<double>(e.platform.sent - sentBefore);
}
BENCHMARK(BM_PlatformTypesOneCharacter50MB);

void BM_CompositionStepAndCommit50MB(benchmark::State& state) {
  ready();
  Editor e(fiftyMegabytes());
  e.controller.setSelection(TextSelection::collapsed(e.controller.getLineStartOffset(e.controller.lineCount() / 2)));
  for (auto _ : state) {
    const EditingValue shown = e.controller.currentEditingValue();
    const std::int64_t at = shown.selection.extentOffset;
    const TextDelta keys =
        TextDelta::insertion(shown.text, at, QStringLiteral("ni"), TextSelection::collapsed(at + 2), {at, at + 2});
    e.controller.updateEditingValueWithDeltas({keys});
    const EditingValue composing = advanceValue(keys);
    e.controller.updateEditingValueWithDeltas({TextDelta::replacement(
        composing.text, {at, at + 2}, QString::fromUtf8("你"), TextSelection::collapsed(at + 1))});
  }
}
BENCHMARK(BM_CompositionStepAndCommit50MB);

}  // namespace
