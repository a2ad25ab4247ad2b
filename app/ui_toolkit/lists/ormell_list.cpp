#include "app/ui_toolkit/lists/ormell_list.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/width_builder.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <set>

namespace quorvex::ui {

namespace {

constexpr std::size_t kRecycledRowsKept = 64;

// Whether hiding `row` later could leave the focus or the hover on an item
// it no longer shows: such a row hides at once.
bool hidesAtOnce(const QWidget* row) {
  if (row->underMouse()) return true;
  const QWidget* focus = QApplication::focusWidget();
  return focus && (focus == row || row->isAncestorOf(focus));
}

}  // namespace

// The rows of one list: live rows by child index, rows under a KeepScope
// kept while scrolled away, collected rows waiting to be re-used, and the
// key each row was built with.
class SliverOrmellList::Source : public SliverChildSource {
 public:
  explicit Source(SliverOrmellList& list) : list_(list) {}

  std::map<std::size_t, QWidget*> live;
  std::map<std::size_t, QWidget*> kept;
  std::map<const QWidget*, QString> keys;
  std::vector<QWidget*> pool;
  // Rows let go since they were last placed and not hidden yet. Most are
  // taken again in the same pass (rebound for another item, or back from
  // kept), and hiding and showing one runs Qt's whole hide and show through
  // its widgets: a row hides only if it is not placed again, when the rows
  // are placed or, for a layout no placement follows, after the event.
  struct Unshown {
    std::set<QWidget*> rows;
    bool flushQueued = false;
    void flush() {
      flushQueued = false;
      const std::set<QWidget*> hiding = std::move(rows);
      rows.clear();
      for (QWidget* row : hiding) row->hide();
    }
  };
  std::shared_ptr<Unshown> unshown = std::make_shared<Unshown>();

  std::size_t itemCount() const override {
    const std::size_t n = list_.count_;
    return list_.gaps() ? (n == 0 ? 0 : 2 * n - 1) : n;
  }

  std::optional<double> layoutChild(std::size_t k, double cross) override {
    if (k >= itemCount()) return std::nullopt;
    const Options& o = list_.options_;
    if (list_.gaps() && k % 2 == 1) return o.spacing;  // a gap: an empty box
    QWidget* row = build(k);
    if (!row) return std::nullopt;
    if (o.itemExtent && !list_.gaps()) return *o.itemExtent;
    return measure(row, cross);
  }

  void childCollected(std::size_t k) override {
    const auto it = live.find(k);
    if (it == live.end()) return;
    QWidget* row = it->second;
    live.erase(it);
    letGo(row);
    if (KeepScope::keeps(row)) {
      kept[k] = row;
    } else {
      recycle(row);
    }
  }

  QWidget* build(std::size_t k) {
    QWidget*& row = live[k];
    if (row) return row;
    if (const auto it = kept.find(k); it != kept.end()) {
      row = it->second;
      kept.erase(it);
      return row;
    }
    QWidget* recycled = nullptr;
    if (!pool.empty()) {
      recycled = pool.back();
      pool.pop_back();
    }
    const std::size_t item = list_.gaps() ? k / 2 : k;
    const Options& o = list_.options_;
    QWidget* made = o.itemBuilder ? o.itemBuilder(item, recycled) : nullptr;
    if (recycled && made != recycled) {
      forget(recycled);
      delete recycled;
    }
    if (!made) {
      live.erase(k);
      return nullptr;
    }
    if (made->parentWidget() != list_.host_) made->setParent(list_.host_);
    if (o.keyOf) keys[made] = o.keyOf(item);
    live[k] = made;
    return made;
  }

  double measure(QWidget* row, double cross) const {
    const bool vertical = axisIsVertical(list_.list_->constraints().axisDirection);
    const double c = std::isfinite(cross) ? std::max(0.0, cross) : 0.0;
    const QSizeF s = vertical ? measureWidget(row, BoxConstraints{c, c, 0, BoxConstraints::kInfinity})
                              : measureWidget(row, BoxConstraints{0, BoxConstraints::kInfinity, c, c});
    return vertical ? s.height() : s.width();
  }

  void recycle(QWidget* row) {
    keys.erase(row);
    if (pool.size() < kRecycledRowsKept) {
      letGo(row);
      pool.push_back(row);
    } else {
      unshown->rows.erase(row);
      delete row;
    }
  }

  // A row leaves its place: hidden unless it is placed again soon.
  void letGo(QWidget* row) {
    if (row->isHidden()) return;
    if (hidesAtOnce(row)) {
      unshown->rows.erase(row);
      row->hide();
      return;
    }
    unshown->rows.insert(row);
    if (unshown->flushQueued) return;
    unshown->flushQueued = true;
    FrameScheduler::instance().scheduleMicrotask([weak = std::weak_ptr<Unshown>(unshown)] {
      if (const auto u = weak.lock()) u->flush();
    }, list_.host_);
  }

  // A row that goes for good.
  void forget(QWidget* row) {
    unshown->rows.erase(row);
    keys.erase(row);
  }

  std::optional<std::size_t> itemOf(std::size_t k) const {
    if (list_.gaps() && k % 2 == 1) return std::nullopt;
    return list_.gaps() ? k / 2 : k;
  }

 private:
  SliverOrmellList& list_;
};

SliverOrmellList::SliverOrmellList(Options options, QWidget* host)
    : options_(std::move(options)), host_(host), source_(std::make_unique<Source>(*this)) {
  options_.spacing = std::isfinite(options_.spacing) ? std::max(0.0, options_.spacing) : 0.0;
  count_ = options_.itemCount;
  const double e = options_.itemExtent.value_or(options_.estimatedExtent);
  const double spacing = options_.spacing;
  if (options_.itemExtent && spacing == 0) {
    // Every item the same known extent: the platform's fixed-extent list.
    list_ = std::make_unique<FixedExtentSliverList>(*source_, *options_.itemExtent);
  } else {
    auto list = std::make_unique<SuperSliverList>(*source_, [e, spacing](std::optional<std::size_t> k, double) {
      if (spacing == 0) return e;
      if (!k) return 0.0;  // items and gaps differ: ask per child
      return *k % 2 == 1 ? spacing : e;
    });
    super_ = list.get();
    list_ = std::move(list);
    if (options_.controller) options_.controller->attach(&super_->extentManager(), spacing > 0 ? 2 : 1);
  }
  adoptChild(*list_);
}

SliverOrmellList::~SliverOrmellList() {
  releaseChild(*list_);
  if (options_.controller && super_) options_.controller->detach(&super_->extentManager());
  // The rows are the host's children; they go with the list.
  std::set<QWidget*> rows;
  for (auto& [k, row] : source_->live) rows.insert(row);
  for (auto& [k, row] : source_->kept) rows.insert(row);
  for (QWidget* row : source_->pool) rows.insert(row);
  for (QWidget* row : rows) delete row;
}

SliverGeometry SliverOrmellList::layout(const SliverConstraints& constraints, ListViewport& viewport) {
  return layoutChild(*list_, constraints, viewport, paintOffset(), crossAxisOffset());
}

void SliverOrmellList::visitChildren(const std::function<void(Sliver&)>& visit) { visit(*list_); }

int SliverOrmellList::placeWidgets(WidgetPlacer& placer) {
  int count = 0;
  const double cross = list_->crossAxisOffset();
  const double crossExtent = list_->constraints().crossAxisExtent;
  for (const SliverChild& c : list_->children()) {
    const auto it = source_->live.find(c.index);
    if (it == source_->live.end()) continue;
    const std::optional<double> main = list_->childPaintOffset(c);
    if (!main || !std::isfinite(c.extent)) continue;
    placer.place(it->second, SliverPaintRect{*main, c.extent, cross, crossExtent});
    source_->unshown->rows.erase(it->second);
    ++count;
  }
  // What was let go and not placed again hides now.
  source_->unshown->flush();
  return count;
}

void SliverOrmellList::setItemCount(std::size_t count) { count_ = count; }

void SliverOrmellList::itemsChanged(std::size_t count, bool followMoves) {
  Source& s = *source_;
  const std::size_t oldChildren = s.itemCount();
  count_ = count;
  const std::size_t children = s.itemCount();
  if (options_.findChildIndexCallback && options_.keyOf) {
    auto newChild = [&](std::size_t k, QWidget* row) -> std::optional<std::size_t> {
      if (!s.itemOf(k) || !row) return std::nullopt;
      const auto key = s.keys.find(row);
      if (key == s.keys.end()) return std::nullopt;
      const std::optional<std::size_t> item = options_.findChildIndexCallback(key->second);
      if (!item || *item >= count) return std::nullopt;
      return childIndexForItem(*item);
    };
    // Where each live row's key went. When three in four of them moved by
    // the same count (records arrived or left before them) the rows follow
    // their keys, the first of them staying where it was on screen, so a
    // reader keeps their place; otherwise (a new order) the run of rows
    // stays where it is. Either way the rows whose key lands in the run go there,
    // and each place left is given a row whose key fell outside it,
    // rebound: a reorder makes and destroys no row.
    struct Move {
      std::size_t from;
      std::optional<std::size_t> to;
      QWidget* row;
    };
    std::vector<Move> moves;
    moves.reserve(s.live.size());
    std::map<std::ptrdiff_t, std::size_t> shifts;
    std::size_t followed = 0;
    for (auto& [k, row] : s.live) {
      const std::optional<std::size_t> to = newChild(k, row);
      moves.push_back({k, to, row});
      if (!to) continue;
      ++shifts[static_cast<std::ptrdiff_t>(*to) - static_cast<std::ptrdiff_t>(k)];
      ++followed;
    }
    std::ptrdiff_t shift = 0;
    for (const auto& [d, n] : shifts)
      if (followMoves && 4 * n > 3 * followed) shift = d;
    std::map<std::size_t, std::optional<double>> oldOffsets;
    for (const SliverChild& c : list_->children()) oldOffsets[c.index] = c.layoutOffset;
    // The run grows by the items added: those inserted within it push the
    // rest on (what falls past the screen is let go by the next layout).
    std::set<std::size_t> run;
    std::size_t runEnd = 0;
    for (const auto& [k, offset] : oldOffsets) {
      const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(k) + shift;
      if (to < 0 || to >= static_cast<std::ptrdiff_t>(children)) continue;
      run.insert(static_cast<std::size_t>(to));
      runEnd = static_cast<std::size_t>(to) + 1;
    }
    if (!run.empty())
      for (std::size_t k = runEnd; k < std::min(children, runEnd + (children > oldChildren ? children - oldChildren : 0)); ++k)
        run.insert(k);
    // When the rows moved, the first that moved with the rest anchors the
    // run where it was on screen; rows whose key went a little before it
    // (up to a run's length) are followed there too.
    std::optional<std::size_t> anchor;
    if (shift != 0) {
      for (const Move& m : moves)
        if (m.to && static_cast<std::ptrdiff_t>(*m.to) - static_cast<std::ptrdiff_t>(m.from) == shift && run.count(*m.to) &&
            (!anchor || *m.to < *anchor))
          anchor = *m.to;
      if (anchor) {
        const std::size_t reach = oldOffsets.size();
        std::size_t lo = *anchor;
        for (const Move& m : moves)
          if (m.to && *m.to < lo && *m.to + reach >= *anchor) lo = *m.to;
        run.erase(run.begin(), run.lower_bound(*anchor));
        for (std::size_t k = lo; k < *anchor; ++k) run.insert(k);
      }
    }
    std::map<std::size_t, QWidget*> live, kept;
    std::map<std::size_t, std::size_t> fromOf;
    std::vector<QWidget*> freed, gone;
    for (const Move& m : moves) {
      if (m.to && run.count(*m.to) && !live.count(*m.to)) {
        live[*m.to] = m.row;
        fromOf[*m.to] = m.from;
      } else {
        freed.push_back(m.row);
      }
    }
    // Where the run starts on screen: at the same place when it stays;
    // when it moved, where its first row was.
    std::optional<double> firstOffset;
    if (anchor) {
      const auto first = fromOf.find(*run.begin());
      firstOffset = oldOffsets[first != fromOf.end() ? first->second : fromOf[*anchor]];
    } else if (!run.empty()) {
      firstOffset = oldOffsets[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*run.begin()) - shift)];
    }
    // Children the last layout left without a place: where the extents put them.
    if (!firstOffset && !run.empty() && super_) firstOffset = super_->offsetForIndex(*run.begin());
    for (const std::size_t k : run) {
      if (freed.empty()) break;
      const std::optional<std::size_t> item = s.itemOf(k);
      if (!item || live.count(k)) continue;
      QWidget* row = freed.back();
      freed.pop_back();
      // Placed again in this pass unless the pointer or the focus is on it.
      s.letGo(row);
      s.keys.erase(row);
      QWidget* made = options_.itemBuilder ? options_.itemBuilder(*item, row) : nullptr;
      // A row the builder did not take is the builder's no longer: it still
      // shows the item it had, so it goes rather than waits in the pool.
      if (made != row) {
        s.forget(row);
        delete row;
      }
      if (!made) continue;
      if (made->parentWidget() != host_) made->setParent(host_);
      if (options_.keyOf) s.keys[made] = options_.keyOf(*item);
      live[k] = made;
    }
    for (QWidget* row : freed) gone.push_back(row);
    for (auto& [k, row] : s.kept) {
      const std::optional<std::size_t> to = newChild(k, row);
      if (to && !live.count(*to) && !kept.count(*to)) {
        kept[*to] = row;
      } else {
        gone.push_back(row);
      }
    }
    // Rows outside the run (live before it, when it moved) go too.
    for (auto it = live.begin(); it != live.end();) {
      if (run.count(it->first)) {
        ++it;
      } else {
        gone.push_back(it->second);
        it = live.erase(it);
      }
    }
    // Places past the last row are filled by the layout as far as it needs.
    while (!run.empty() && (live.empty() || *run.rbegin() > live.rbegin()->first)) run.erase(std::prev(run.end()));
    s.live = std::move(live);
    s.kept = std::move(kept);
    for (QWidget* row : gone) s.recycle(row);
    list_->resetChildren(std::vector<std::size_t>(run.begin(), run.end()), firstOffset, shift != 0);
  } else {
    // No keys: every live row shows the item now at its index.
    for (auto& [k, row] : s.live) {
      const std::optional<std::size_t> item = s.itemOf(k);
      if (!item || k >= children) continue;
      QWidget* made = options_.itemBuilder ? options_.itemBuilder(*item, row) : nullptr;
      if (made != row) {
        s.forget(row);
        delete row;
        row = made;
        if (made && made->parentWidget() != host_) made->setParent(host_);
      }
      if (made && options_.keyOf) s.keys[made] = options_.keyOf(*item);
    }
    std::erase_if(s.live, [](const auto& entry) { return entry.second == nullptr; });
    // Kept rows belong to items that may have moved: built again when they return.
    for (auto& [k, row] : s.kept) s.recycle(row);
    s.kept.clear();
  }
}

QWidget* SliverOrmellList::rowFor(std::size_t item) const {
  const auto it = source_->live.find(childIndexForItem(item));
  return it == source_->live.end() ? nullptr : it->second;
}

std::optional<std::size_t> SliverOrmellList::itemAtPaintOffset(double main) const {
  const SliverChild* c = list_->childAtPaintOffset(main);
  return c ? source_->itemOf(c->index) : std::nullopt;
}

std::optional<std::size_t> SliverOrmellList::semanticIndexForChild(std::size_t k) const { return source_->itemOf(k); }

std::vector<std::pair<std::size_t, QWidget*>> SliverOrmellList::liveRows() const {
  std::vector<std::pair<std::size_t, QWidget*>> rows;
  for (const auto& [k, row] : source_->live)
    if (const auto item = source_->itemOf(k)) rows.emplace_back(*item, row);
  return rows;
}

std::optional<std::size_t> SliverOrmellList::itemOfRow(const QWidget* row) const {
  for (const auto* map : {&source_->live, &source_->kept})
    for (const auto& [k, w] : *map)
      if (w == row) return source_->itemOf(k);
  return std::nullopt;
}

WidgetSliver::WidgetSliver(QWidget* widget, QWidget* host) : widget_(widget) {
  if (widget_ && widget_->parentWidget() != host) widget_->setParent(host);
}

SliverGeometry WidgetSliver::layout(const SliverConstraints& c, ListViewport&) {
  extent_ = 0;
  if (widget_) {
    const double x = c.crossAxisExtent;
    const bool vertical = axisIsVertical(c.axisDirection);
    const QSizeF s = vertical ? measureWidget(widget_, BoxConstraints{x, x, 0, BoxConstraints::kInfinity})
                              : measureWidget(widget_, BoxConstraints{0, BoxConstraints::kInfinity, x, x});
    extent_ = vertical ? s.height() : s.width();
  }
  return boxSliverGeometry(c, extent_);
}

int WidgetSliver::placeWidgets(WidgetPlacer& placer) {
  if (!widget_) return 0;
  if (!geometry().visible && geometry().cacheExtent <= 0) {
    widget_->hide();
    return 0;
  }
  placer.place(widget_, SliverPaintRect{paintOffset() - constraints().scrollOffset, extent_, crossAxisOffset(),
                                        constraints().crossAxisExtent});
  return 1;
}

OrmellListView::OrmellListView(Options options, QWidget* parent)
    : ScrollView(parent),
      keepStart_(options.keepStart),
      keepEnd_(std::move(options.keepEnd)),
      stillOnReorder_(options.stillOnReorder) {
  const bool vertical = options.scrollDirection == ScrollAxis::vertical;
  const AxisDirection direction = vertical ? (options.reverse ? AxisDirection::up : AxisDirection::down)
                                           : (options.reverse ? AxisDirection::left : AxisDirection::right);
  sliver_ = std::make_unique<SliverOrmellList>(static_cast<const SliverOrmellList::Options&>(options), this);
  padding_ = std::make_unique<SliverPadding>(options.padding, sliver_.get());
  setAxisDirection(direction);
  if (options.cacheExtent) viewport().setCacheExtent(*options.cacheExtent);
  setShrinkWrap(options.shrinkWrap);
  installListAccessibility();
  setSlivers({padding_.get()});
  setBarClearedPadding(padding_.get());
}

OrmellListView::~OrmellListView() { viewport().setSlivers({}); }

void OrmellListView::setItemCount(std::size_t count) {
  if (deferUntilLaidOut([this, count] { setItemCount(count); })) return;
  sliver_->setItemCount(count);
  relayout();
}

void OrmellListView::itemsChanged(std::size_t count, bool reordered) {
  // The rows being built are not recycled under the builder.
  if (deferUntilLaidOut([this, count, reordered] { itemsChanged(count, reordered); })) return;
  const ScrollPosition& p = position();
  const bool resting = p.hasPixels() && !p.isScrolling();
  const bool atStart = keepStart_ && resting && p.pixels() <= p.minScrollExtent();
  const bool atEnd = !atStart && keepEnd_ && resting && p.hasContentDimensions() &&
                     p.pixels() >= p.maxScrollExtent() - 1e-10 && keepEnd_();
  // A ranking resting at its start shows its start again, a followed feed
  // its end: the rows stay there and show what is there now.
  sliver_->itemsChanged(count, !atStart && !atEnd && !(reordered && stillOnReorder_));
  relayout();
  if (atStart && position().pixels() != position().minScrollExtent()) jumpTo(position().minScrollExtent());
  if (atEnd && position().pixels() != position().maxScrollExtent()) jumpTo(position().maxScrollExtent());
}

std::optional<std::size_t> OrmellListView::centreIndex() const { return sliver_->itemAtPaintOffset(mainAxisExtent() / 2.0); }

namespace {

class ListAccessible : public QAccessibleWidget {
 public:
  explicit ListAccessible(OrmellListView* list) : QAccessibleWidget(list, QAccessible::List), list_(list) {}

  int childCount() const override { return static_cast<int>(rows().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QWidget*> r = rows();
    if (index < 0 || index >= static_cast<int>(r.size())) return nullptr;
    return QAccessible::queryAccessibleInterface(r[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    const std::vector<QWidget*> r = rows();
    const auto it = std::find(r.begin(), r.end(), child->object());
    return it == r.end() ? -1 : static_cast<int>(it - r.begin());
  }

 private:
  // The live item rows on show, in item order.
  std::vector<QWidget*> rows() const {
    std::vector<QWidget*> out;
    if (!list_) return out;
    for (const auto& [item, row] : list_->sliver().liveRows())
      if (row && !row->isHidden()) out.push_back(row);
    return out;
  }
  QPointer<OrmellListView> list_;
};

QAccessibleInterface* listAccessibleFactory(const QString&, QObject* object) {
  if (auto* list = dynamic_cast<OrmellListView*>(object)) return new ListAccessible(list);
  return nullptr;
}

}  // namespace

void installListAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(listAccessibleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvex::ui
