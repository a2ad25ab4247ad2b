// A scope looked up from the leaf of a 48-deep widget chain whose root
// and one middle widget host scopes (as a theme at the window and a text
// style inside a card), with 400 other hosts in the registry: what every
// view pays per read of its theme while it is told of a move. Against the
// bare walk up the same chain (parentWidget() to the root).
#include "app/ui_toolkit/scope.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace quorvex;

struct ThemeLike {
  int v = 1;
};
struct StyleLike {
  int v = 2;
};

void ensureApp() {
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_ui_scope";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

struct Chain {
  QWidget root;
  QWidget* leaf = nullptr;
  std::vector<std::unique_ptr<QWidget>> others;
  Chain() {
    QWidget* at = &root;
    for (int i = 0; i < 48; ++i) {
      at = new QWidget(at);
      if (i == 24) new ui::Scope<StyleLike>(at, std::make_shared<const StyleLike>());
    }
    leaf = at;
    new ui::Scope<ThemeLike>(&root, std::make_shared<const ThemeLike>());
    for (int i = 0; i < 400; ++i) {
      others.push_back(std::make_unique<QWidget>());
      new ui::Scope<StyleLike>(others.back().get(), std::make_shared<const StyleLike>());
    }
  }
};

void BM_ScopeLookupFromDeepLeaf(benchmark::State& state) {
  ensureApp();
  Chain chain;
  for (auto _ : state) {
    auto theme = ui::Scope<ThemeLike>::maybeOf(chain.leaf);
    auto style = ui::Scope<StyleLike>::maybeOf(chain.leaf);
    benchmark::DoNotOptimize(theme.get());
    benchmark::DoNotOptimize(style.get());
  }
}
BENCHMARK(BM_ScopeLookupFromDeepLeaf);

void BM_AnchorBareWalkTwice(benchmark::State& state) {
  ensureApp();
  Chain chain;
  for (auto _ : state) {
    int depth = 0;
    for (int k = 0; k < 2; ++k)
      for (const QWidget* w = chain.leaf; w; w = w->parentWidget()) ++depth;
    benchmark::DoNotOptimize(depth);
  }
}
BENCHMARK(BM_AnchorBareWalkTwice);

}  // namespace
