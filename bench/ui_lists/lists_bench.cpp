// The lazy list against Qt's item views on the same 10,000 rows of seeded
// mixed heights, in one run:
// - a scroll frame (move by 40 px, lay out, place the rows),
// - a jumpToItem(5000) frame from the top (the counters report live rows),
// and extent queries on 100k items against std::upper_bound on a prefix array.
#include "app/ui_toolkit/lists/ormell_list.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace quorvex::ui;

// Creates the application once and leaves it alive until the process ends. The two extent
// benchmarks work on plain numbers and do without it.
void ensureListsApp() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_ui_lists";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

// The heights are drawn once, on the first call, so n counts only then and later calls get the
// same vector whatever they pass. The fixed seed gives both list kinds identical rows. The mean
// height is 75, which makes the content about 750,000 px long.
const std::vector<int>& benchHeights(std::size_t n = 10000) {
  static const std::vector<int> h = [n] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(30, 120);
    std::vector<int> v(n);
    for (int& x : v) x = d(rng);
    return v;
  }();
  return h;
}

class BenchRow : public QWidget {
 public:
  int h = 0;
  QSize sizeHint() const override { return {200, h}; }
};

std::unique_ptr<OrmellListView> makeList(ListController* controller) {
  OrmellListView::Options o;
  o.itemCount = benchHeights().size();
  // Lower than the real mean of 75, so the estimate for 10,000 rows, 640,000 px, differs from
  // their real length.
  o.estimatedExtent = 64;
  o.controller = controller;
  o.itemBuilder = [](std::size_t i, QWidget* reuse) {
    // The cast holds because this builder creates nothing but BenchRow. A null reuse means there
    // is no row to recycle.
    auto* row = reuse ? static_cast<BenchRow*>(reuse) : new BenchRow();
    // Set for recycled rows too, since they still carry the height of the item they showed before.
    row->h = benchHeights()[i];
    return row;
  };
  auto view = std::make_unique<OrmellListView>(o);
  view->resize(400, 700);
  // Lays out the first rows here, so callers get a list that is ready to scroll or jump.
  view->relayout();
  return view;
}

class HeightsModel : public QAbstractListModel {
 public:
  // A flat list: a valid parent is one of the rows, and rows have no children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(benchHeights().size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::SizeHintRole) return QSize(200, benchHeights()[static_cast<std::size_t>(index.row())]);
    if (role == Qt::DisplayRole) return index.row();
    return {};
  }
};

void BM_LazyListScrollFrame(benchmark::State& state) {
  ensureListsApp();
  auto view = makeList(nullptr);
  double step = 40;
  for (auto _ : state) {
    // Turns round before a move would leave the range. At 10 px with a step of -40 the target is
    // -30, so the step becomes 40 and the list moves to 50.
    if (view->position().pixels() + step > view->position().maxScrollExtent() || view->position().pixels() + step < 0) step = -step;
    view->scrollBy(step);
    benchmark::DoNotOptimize(view->liveRowCount());
  }
  state.counters["liveRows"] = view->liveRowCount();
}
BENCHMARK(BM_LazyListScrollFrame);

void BM_QListViewScrollFrame(benchmark::State& state) {
  ensureListsApp();
  HeightsModel model;
  QListView view;
  view.setUniformItemSizes(false);
  // In pixel mode the scroll bar counts pixels, so a step of 40 matches the lazy list's 40 px. In
  // item mode it would skip 40 rows.
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setModel(&model);
  view.resize(400, 700);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  // It also gives the scroll bar its range, which the turning check in the loop reads.
  view.render(&image);  // the first layout of all rows
  int step = 40;
  for (auto _ : state) {
    QScrollBar* bar = view.verticalScrollBar();
    if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
    bar->setValue(bar->value() + step);
    benchmark::DoNotOptimize(view.indexAt(QPoint(10, 350)).row());
  }
}
BENCHMARK(BM_QListViewScrollFrame);

void BM_LazyListJumpToItem(benchmark::State& state) {
  ensureListsApp();
  for (auto _ : state) {
    // Each round builds a new list with the timer stopped, so the jump starts at the top and does
    // not profit from rows an earlier round laid out.
    state.PauseTiming();
    ListController controller;
    ScrollController scroll;
    auto view = makeList(&controller);
    // The scroll controller must be attached to the view before the jump, which moves the list
    // through it.
    view->setController(&scroll);
    state.ResumeTiming();
    controller.jumpToItem(5000, scroll);
    benchmark::DoNotOptimize(view->centreIndex());
    state.counters["liveRows"] = view->liveRowCount();
    state.PauseTiming();
    // Destroys the view while timing is paused, keeping its teardown out of the result. The timer
    // then runs again for the next round's pause.
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LazyListJumpToItem);

void BM_QListViewScrollTo(benchmark::State& state) {
  ensureListsApp();
  for (auto _ : state) {
    state.PauseTiming();
    HeightsModel model;
    QListView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.resize(400, 700);
    state.ResumeTiming();
    // The view has not been laid out yet, so the time includes working out the positions of its
    // rows as well as the scroll.
    view.scrollTo(model.index(5000), QAbstractItemView::PositionAtCenter);
    benchmark::DoNotOptimize(view.indexAt(QPoint(10, 350)).row());
  }
}
BENCHMARK(BM_QListViewScrollTo);

std::vector<double> hundredK() {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> d(20, 140);
  std::vector<double> v(100000);
  for (double& x : v) x = d(rng);
  return v;
}

void BM_ExtentListIndexForOffset(benchmark::State& state) {
  const std::vector<double> e = hundredK();
  ExtentList list;
  // The callback also accepts an empty index, for which it answers 0.
  list.resize(e.size(), [&](std::optional<std::size_t> i) { return i ? e[*i] : 0.0; });
  const double total = list.totalExtent();
  double y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.indexForOffset(y));
    benchmark::DoNotOptimize(list.offsetForIndex(static_cast<std::size_t>(y) % e.size()));
    // Extents average 80 px, so each step passes about 99 items and successive lookups land far
    // apart. Subtracting the total once keeps y inside the content, because one step is much
    // shorter than the whole.
    y += 7919.5;
    if (y >= total) y -= total;
  }
}
BENCHMARK(BM_ExtentListIndexForOffset);

void BM_PrefixArrayUpperBound(benchmark::State& state) {
  const std::vector<double> e = hundredK();
  // One entry more than there are items: prefix[i] is where item i starts, and the last entry is
  // the total.
  std::vector<double> prefix(e.size() + 1, 0.0);
  for (std::size_t i = 0; i < e.size(); ++i) prefix[i + 1] = prefix[i] + e[i];
  const double total = prefix.back();
  double y = 0;
  for (auto _ : state) {
    // Finds the first start beyond y and steps back one. With extents 30 and 50 the starts are 0,
    // 30, 80; y = 30 finds index 2 and yields item 1, so a boundary belongs to the item that
    // begins there.
    benchmark::DoNotOptimize(std::upper_bound(prefix.begin(), prefix.end(), y) - prefix.begin() - 1);
    benchmark::DoNotOptimize(prefix[static_cast<std::size_t>(y) % e.size()]);
    y += 7919.5;
    if (y >= total) y -= total;
  }
}
BENCHMARK(BM_PrefixArrayUpperBound);

}  // namespace
