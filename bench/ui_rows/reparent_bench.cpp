// Moving widgets around, with the work the toolkit does for them:
// - re-parenting a subtree of N views (each reading the theme) between two
//   hosts under the same theme, and between hosts under different themes;
//   the counters report how many views were told per move;
// - changing one item of a reorderable list of 200 rows (the counter reports
//   rows built per change), against the same list keyed by the items.
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace quorvex::ui;

void ensureReparentApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_reparent";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// A view that re-reads the theme whenever it is told, as real rows do.
class ThemedView : public View {
 public:
  explicit ThemedView(QWidget* parent = nullptr) : View(parent) { read(); }
  QSizeF measure(const BoxConstraints& c) const override { return c.constrain({120, 24}); }

 protected:
  void dependenciesChanged() override {
    read();
    View::dependenciesChanged();
  }

 private:
  void read() { colour_ = Theme::of(this)->colorScheme().get(); }
  const void* colour_ = nullptr;
};

// N views: rows of five nested levels under one root.
ThemedView* makeSubtree(std::size_t n) {
  auto* root = new ThemedView();
  std::size_t made = 1;
  while (made < n) {
    QWidget* parent = root;
    for (int depth = 0; depth < 5 && made < n; ++depth, ++made) parent = new ThemedView(parent);
  }
  return root;
}

std::int64_t toldIn(QWidget* root) {
  std::int64_t told = 0;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (auto* v = dynamic_cast<View*>(w)) told += v->dependencyChanges();
  if (auto* v = dynamic_cast<View*>(root)) told += v->dependencyChanges();
  return told;
}

void reparentBench(benchmark::State& state, bool sameTheme) {
  ensureReparentApp();
  QWidget top;
  new Theme(&top, ThemeData::make({}));
  auto* a = new QWidget(&top);
  auto* b = new QWidget(&top);
  if (!sameTheme) new Theme(b, ThemeData::make(ThemeDataArgs{Brightness::dark}));
  ThemedView* subtree = makeSubtree(static_cast<std::size_t>(state.range(0)));
  subtree->setParent(a);
  const std::int64_t before = toldIn(subtree);
  bool onA = true;
  for (auto _ : state) {
    subtree->setParent(onA ? b : a);
    onA = !onA;
  }
  state.counters["told_per_move"] = static_cast<double>(toldIn(subtree) - before) /
                                    static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

void BM_ReparentSubtreeSameTheme(benchmark::State& state) { reparentBench(state, true); }
BENCHMARK(BM_ReparentSubtreeSameTheme)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_ReparentSubtreeOtherTheme(benchmark::State& state) { reparentBench(state, false); }
BENCHMARK(BM_ReparentSubtreeOtherTheme)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Building a subtree bottom-up: every level is placed into the one above,
// and the whole row last into a themed host.
void BM_BuildRowsBottomUp(benchmark::State& state) {
  ensureReparentApp();
  QWidget top;
  new Theme(&top, ThemeData::make({}));
  for (auto _ : state) {
    auto* row = new ThemedView();
    for (int r = 0; r < 20; ++r) {
      QWidget* inner = new ThemedView();
      for (int depth = 0; depth < 4; ++depth) {
        auto* up = new ThemedView();
        inner->setParent(up);
        inner = up;
      }
      inner->setParent(row);
    }
    row->setParent(&top);
    delete row;
  }
}
BENCHMARK(BM_BuildRowsBottomUp)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kListRows = 200;

void listChangeBench(benchmark::State& state, bool keyed) {
  ensureReparentApp();
  QWidget top;
  new Theme(&top, ThemeData::make({}));
  std::vector<int> items(kListRows);
  for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
  std::int64_t built = 0;
  OrmellReorderableListView::Options o;
  o.itemCount = items.size();
  o.itemExtent = 24;
  o.itemBuilder = [&built](std::size_t) -> QWidget* {
    ++built;
    auto* row = new ThemedView();
    new ThemedView(new ThemedView(row));
    return row;
  };
  if (keyed) o.keyOf = [&items](std::size_t i) { return QString::number(items[i]); };
  auto* list = new OrmellReorderableListView(std::move(o), &top);
  // Every row live: the list is as tall as all of them.
  list->resize(400, static_cast<int>(kListRows) * 24 + 100);
  list->relayout();
  const std::int64_t start = built;
  int next = 1000;
  for (auto _ : state) {
    items[kListRows / 2] = next++;
    list->itemsChanged(items.size());
  }
  state.counters["rows_built_per_change"] =
      static_cast<double>(built - start) / static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

void BM_ListChangeOneOf200(benchmark::State& state) { listChangeBench(state, false); }
BENCHMARK(BM_ListChangeOneOf200)->Unit(benchmark::kMicrosecond);

void BM_KeyedListChangeOneOf200(benchmark::State& state) { listChangeBench(state, true); }
BENCHMARK(BM_KeyedListChangeOneOf200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
