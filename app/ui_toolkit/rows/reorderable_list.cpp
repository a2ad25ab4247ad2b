/*
 * Lets rows of a lazily built list be dragged to a new place. A ReorderDragStartListener in a row
 * turns gestures into pointerDown, pointerMove and pointerUp calls on the enclosing list. The list
 * then moves a lifted copy of the row, works out a target from the row extents and shifts the
 * other rows to open a gap, while a frame callback eases the gap and scrolls near the edges. After
 * release the copy glides into the gap, and finishDrop clears the drag before it reports the move.
 * drag_, proxy_, dropping_ and shifts_ carry this state between the steps.
 */
#include "app/ui_toolkit/rows/reorderable_list.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/gesture_recognizers.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/motion.h"
#include "app/ui_toolkit/rows/input_exclusion.h"
#include "app/ui_toolkit/rows/item_position.h"
#include "app/ui_toolkit/rows/sortable.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quorvex::ui {

OrmellReorderableListView* enclosingReorderableList(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget())
    if (auto* list = dynamic_cast<const OrmellReorderableListView*>(w))
      return const_cast<OrmellReorderableListView*>(list);
  return nullptr;
}

// Both numbers are final indices: `to` is where the item stands after it has been taken out, so it
// must be below count too. An empty list gives no pair.
std::optional<std::pair<std::size_t, std::size_t>> reorderPair(std::size_t from, std::size_t to, std::size_t count) {
  if (from >= count || to >= count) return std::nullopt;
  return std::make_pair(from, to);
}

// Stacks the other rows as if the dragged one were gone and counts those whose middle lies above
// the centre. With three rows of 50, row 0 dragged and its centre at 80, the middles are 25 and
// 75, so the target is 2; at 60 it is 1.
std::size_t reorderTarget(const std::vector<double>& extents, std::size_t dragged, double centre) {
  std::size_t target = 0;
  double top = 0;
  for (std::size_t i = 0; i < extents.size(); ++i) {
    if (i == dragged) continue;
    if (top + extents[i] / 2 < centre) ++target;
    top += extents[i];
  }
  return target;
}

double reorderShift(const std::vector<double>& extents, std::size_t dragged, std::size_t target, std::size_t item) {
  if (item == dragged || dragged >= extents.size()) return 0;
  const double e = extents[dragged];
  // The item's index among the rows without the dragged one, the same numbering that target uses.
  const std::size_t without = item < dragged ? item : item - 1;
  // Rows after the dragged one move up to close its place, and rows from the target on move down
  // to open the gap. With extents of 50, row 0 dragged and target 1, row 1 moves by -50 and row 2
  // by -50 + 50 = 0.
  return (item > dragged ? -e : 0.0) + (without >= target ? e : 0.0);
}

double autoScrollDelta(double overdrag, double seconds) {
  // NaN and negative values give 0 as well; the caller supplies the direction.
  if (!(overdrag > 0) || !(seconds > 0)) return 0;
  return overdrag * kAutoScrollVelocityFactor * seconds;
}

std::chrono::milliseconds dragStartDelay(PointerDeviceKind kind) {
  return kind == PointerDeviceKind::mouse || kind == PointerDeviceKind::trackpad ? std::chrono::milliseconds(0)
                                                                                 : std::chrono::milliseconds(500);
}

namespace {

// Both recognizers below decide by this one test, so a pointer is accepted by at most one of them
// and cannot start two drags.
bool precisePointer(PointerDeviceKind k) { return k == PointerDeviceKind::mouse || k == PointerDeviceKind::trackpad; }

// Mouse and trackpad: the drag starts as soon as the pointer moves vertically.
class ListenerMouseDrag : public VerticalDragGestureRecognizer {
 public:
  explicit ListenerMouseDrag(ReorderDragStartListener* owner) : owner_(owner) {}
  bool isPointerAllowed(const PointerEvent& down) const override {
    return owner_->listening() && precisePointer(down.kind) && VerticalDragGestureRecognizer::isPointerAllowed(down);
  }

 private:
  ReorderDragStartListener* owner_;
};

// Touch and stylus: the pointer must rest 500 ms first.
class ListenerTouchDrag : public DelayedMultiDragGestureRecognizer {
 public:
  explicit ListenerTouchDrag(ReorderDragStartListener* owner)
      : DelayedMultiDragGestureRecognizer(dragStartDelay(PointerDeviceKind::touch)), owner_(owner) {}
  bool isPointerAllowed(const PointerEvent& down) const override {
    return owner_->listening() && !precisePointer(down.kind) && DelayedMultiDragGestureRecognizer::isPointerAllowed(down);
  }

 private:
  ReorderDragStartListener* owner_;
};

}  // namespace

// ---- ReorderDragStartListener

ReorderDragStartListener::ReorderDragStartListener(std::size_t index, bool enabled, QWidget* child, QWidget* parent)
    : View(parent), index_(index), enabled_(enabled), child_(child) {
  if (child_) child_->setParent(this);
  auto* detector = new GestureDetector(this);
  auto& mouse = detector->add<ListenerMouseDrag>(this);
  mouse.onStart = [this](QPointF p) {
    // The list is looked up at each event because the listener may be built before it is put into
    // a list. index_ is read then too, so a row that has moved reports its present index.
    if (auto* list = enclosingReorderableList(this)) list->pointerDown(index_, PointerDeviceKind::mouse, p);
  };
  mouse.onUpdate = [this](const DragUpdateDetails& d) {
    if (auto* list = enclosingReorderableList(this)) list->pointerMove(d.position);
  };
  mouse.onEnd = [this](const DragEndDetails&) {
    if (auto* list = enclosingReorderableList(this)) list->pointerUp();
  };
  // A cancelled gesture ends like a release, with the row dropped at the current target. Without
  // this drag_ would stay set, and pointerDown would refuse every later drag.
  mouse.onCancel = mouse.onEnd ? std::function<void()>([this] {
    if (auto* list = enclosingReorderableList(this)) list->pointerUp();
  })
                               : nullptr;
  auto& touch = detector->add<ListenerTouchDrag>(this);
  touch.onStart = [this](int, QPointF p) {
    if (auto* list = enclosingReorderableList(this)) list->pointerDown(index_, PointerDeviceKind::touch, p);
  };
  touch.onUpdate = [this](int, QPointF, QPointF p) {
    if (auto* list = enclosingReorderableList(this)) list->pointerMove(p);
  };
  touch.onEnd = [this](int, QPointF) {
    if (auto* list = enclosingReorderableList(this)) list->pointerUp();
  };
  touch.onCancel = [this](int) {
    if (auto* list = enclosingReorderableList(this)) list->pointerUp();
  };
}

QSizeF ReorderDragStartListener::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.smallest();
}

std::optional<qreal> ReorderDragStartListener::baseline() const { return child_ ? baselineOf(child_) : std::nullopt; }

void ReorderDragStartListener::dependenciesChanged() {
  notifyDescendants(this);
  View::dependenciesChanged();
}

void ReorderDragStartListener::layoutChildren() { if (child_) child_->setGeometry(rect()); }

// ---- OrmellReorderableListView

OrmellReorderableListView::OrmellReorderableListView(Options options, QWidget* parent)
    : ScrollView(parent), options_(std::move(options)), lift_(this), drop_(this) {
  SliverOrmellList::Options o;
  o.itemCount = options_.itemCount;
  o.itemExtent = options_.itemExtent;
  o.estimatedExtent = options_.estimatedExtent;
  // Captures this and reads options_ on each call, so rows built after itemsChanged get positions
  // for the new count.
  o.itemBuilder = [this](std::size_t index, QWidget*) -> QWidget* {
    QWidget* row = options_.itemBuilder ? options_.itemBuilder(index) : nullptr;
    // Rows take their place in the group by the one rule of every list.
    if (row) ItemPositionProvider::place(row, itemPositionOf(index, options_.itemCount));
    return row;
  };
  o.keyOf = [this](std::size_t i) { return i < ids_.size() ? ids_[i] : QString(); };
  o.findChildIndexCallback = [this](const QString& id) -> std::optional<std::size_t> {
    const auto it = idIndex_.find(id);
    if (it == idIndex_.end()) return std::nullopt;
    return it->second;
  };
  // Fills the ids before the list is made, since the list's key callbacks read them.
  resetIds();
  list_ = std::make_unique<SliverOrmellList>(o, this);
  std::vector<Sliver*> group;
  if (options_.header) {
    header_ = std::make_unique<WidgetSliver>(options_.header, this);
    group.push_back(header_.get());
  }
  group.push_back(list_.get());
  if (options_.footer) {
    footer_ = std::make_unique<WidgetSliver>(options_.footer, this);
    group.push_back(footer_.get());
  }
  group_ = std::make_unique<SliverGroup>(group);
  padding_ = std::make_unique<SliverPadding>(options_.padding, group_.get());
  setSlivers({padding_.get()});
  // A header brings its own room under the bar.
  if (!options_.header) setBarClearedPadding(padding_.get());
  lift_.setDuration(std::chrono::milliseconds(250));
  drop_.setDuration(std::chrono::milliseconds(250));
  lift_.addListener([this] { updateDrag(); }, this);
  drop_.addListener([this] { updateDrag(); }, this);
  drop_.addStatusListener(
      [this](AnimationStatus s) {
        // dropping_ keeps a completion outside a drop from finishing a drag.
        if (s == AnimationStatus::completed && dropping_) finishDrop();
      },
      this);
  // Scrolling changes the offset that row positions are computed from, so the gap and the hidden
  // row are put in place again. Without a drag applyShifts returns at once.
  addScrollListener([this] { applyShifts(); }, this);
}

OrmellReorderableListView::~OrmellReorderableListView() {
  // The slivers are members and are destroyed before the ScrollView base, so the base must let go
  // of them first.
  setSlivers({});
  // The pending callback captures this.
  if (autoScroll_) FrameScheduler::instance().cancelFrameCallbackWithId(autoScroll_);
}

void OrmellReorderableListView::resetIds() {
  ids_.clear();
  idIndex_.clear();
  for (std::size_t i = 0; i < options_.itemCount; ++i) {
    // Without keyOf the counter runs on across resets, so ids are not used twice: after r0 to r2
    // the next reset gives r3 to r5, and no old row is taken for a new item.
    ids_.push_back(options_.keyOf ? options_.keyOf(i) : QStringLiteral("r%1").arg(nextId_++));
    // A repeated key belongs to its first item; the others are built anew.
    idIndex_.emplace(ids_.back(), i);
  }
}

namespace {

// The listener has no meta-object of its own, so findChild<> would take any
// view for one: the cast is made by its type.
ReorderDragStartListener* innerDragStartListener(QWidget* row) {
  for (QWidget* w : row->findChildren<QWidget*>())
    if (auto* l = dynamic_cast<ReorderDragStartListener*>(w)) return l;
  return nullptr;
}

}  // namespace

void OrmellReorderableListView::refreshIndices() {
  for (const auto& [item, row] : list_->liveRows()) {
    // The row may itself be a sortable item or a listener, or may hold a listener deeper down; the
    // first match gets the index.
    if (auto* s = dynamic_cast<SortableItem*>(row))
      s->setItemIndex(item);
    else if (auto* l = dynamic_cast<ReorderDragStartListener*>(row))
      l->setIndex(item);
    else if (auto* inner = row ? innerDragStartListener(row) : nullptr)
      inner->setIndex(item);
    if (!row) continue;
    // A handle told its index when built moves on with its row.
    for (QWidget* w : row->findChildren<QWidget*>())
      if (auto* h = dynamic_cast<SortHandle*>(w)) h->setIndex(item);
    // The first or last row may be a different one now, so each live row gets its position anew.
    ItemPositionProvider::place(row, itemPositionOf(item, options_.itemCount));
  }
}

void OrmellReorderableListView::itemsChanged(std::size_t count) {
  // The rows being built are not recycled under the builder.
  if (deferUntilLaidOut([this, count] { itemsChanged(count); })) return;
  // The count has to be set before resetIds, which makes one id per item, and the ids before the
  // list looks rows up by them.
  options_.itemCount = count;
  resetIds();
  list_->itemsChanged(count);
  // Kept rows stand at new indices now.
  if (options_.keyOf) refreshIndices();
  relayout();
}

void OrmellReorderableListView::reorder(std::size_t from, std::size_t to) {
  const auto pair = reorderPair(from, to, options_.itemCount);
  if (!pair || !options_.onReorder) return;
  // Called first, so that the owner's data is already in the new order when rows are built again
  // below.
  options_.onReorder(pair->first, pair->second);
  // The rows follow their items to their new places.
  const QString moved = ids_[pair->first];
  ids_.erase(ids_.begin() + static_cast<long>(pair->first));
  // Erasing first makes `to` the final index: a b c d with 0 to 2 becomes b c d and then b c a d.
  ids_.insert(ids_.begin() + static_cast<long>(pair->second), moved);
  idIndex_.clear();
  for (std::size_t i = 0; i < ids_.size(); ++i) idIndex_[ids_[i]] = i;
  list_->itemsChanged(options_.itemCount);
  refreshIndices();
  relayout();
}

std::optional<std::size_t> OrmellReorderableListView::draggedIndex() const {
  // Stays set while the copy glides into place, until finishDrop.
  if (!drag_) return std::nullopt;
  return drag_->index;
}

std::optional<std::size_t> OrmellReorderableListView::dropTarget() const {
  if (!drag_ || !drag_->active) return std::nullopt;
  return drag_->target;
}

std::vector<double> OrmellReorderableListView::extents() {
  // The fixed or estimated extent stands in until the inner list exists; after that each extent is
  // the difference of two neighbouring offsets.
  std::vector<double> out(options_.itemCount, options_.itemExtent.value_or(options_.estimatedExtent));
  if (SuperSliverList* s = list_->superList())
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = s->offsetForIndex(i + 1) - s->offsetForIndex(i);
  return out;
}

double OrmellReorderableListView::contentTopOf(std::size_t item) {
  // The y of the first item in the view, negative once it is scrolled out. At scroll offset 120,
  // with paint offset 0 and rows of 50, item 3 stands at 150 - 120 = 30.
  const double top = list_->paintOffset() - list_->constraints().scrollOffset;
  const std::vector<double> e = extents();
  double offset = 0;
  for (std::size_t i = 0; i < item && i < e.size(); ++i) offset += e[i];
  return top + offset;
}

bool OrmellReorderableListView::pointerDown(std::size_t index, PointerDeviceKind kind, QPointF global) {
  // One drag at a time: a second pointer is refused, also while the last drop is still running.
  if (dropping_ || drag_ || index >= options_.itemCount) return false;
  QWidget* row = rowFor(index);
  if (!row) return false;
  Drag d;
  d.index = index;
  d.kind = kind;
  d.start = d.last = global;
  d.extent = row->height();
  // Where in the row it was grabbed; subtracting it from the pointer later keeps the copy from
  // jumping to the pointer. A row at 100 grabbed at 112 gives 12.
  d.grabOffset = mapFromGlobal(global).y() - row->y();
  d.target = index;
  drag_ = d;
  startDrag();
  return true;
}

void OrmellReorderableListView::startDrag() {
  drag_->active = true;
  QWidget* row = rowFor(drag_->index);
  QWidget* copy = options_.itemBuilder ? options_.itemBuilder(drag_->index) : nullptr;
  // The lifted copy is a second live row; the decorator scales it and tells
  // it the lift's progress.
  QWidget* proxy = commonProxyDecorator(copy ? copy : new QWidget, lift_);
  proxy->setParent(this);
  proxy->setAttribute(Qt::WA_TransparentForMouseEvents);
  proxy_ = proxy;
  if (row) proxy->setGeometry(row->geometry());
  proxy->show();
  proxy->raise();
  lift_.setValue(0);
  lift_.forward();
  lastAutoScroll_.reset();
  shifts_.clear();
  // If the motion duration comes out as zero, the rows jump to their shifted places without
  // easing.
  shiftsAnimate_ = motionDuration(this, std::chrono::milliseconds(100)).count() > 0;
  autoScroll_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration t) { autoScrollFrame(t); }, this);
  updateDrag();
}

bool OrmellReorderableListView::pointerMove(QPointF global) {
  if (!drag_ || !drag_->active || dropping_) return false;
  // Kept as a global position, because auto-scroll calls updateDrag again while the pointer rests.
  drag_->last = global;
  updateDrag();
  return true;
}

bool OrmellReorderableListView::pointerUp() {
  if (!drag_ || !drag_->active || dropping_) return false;
  // Set before the animations start, since their listeners call updateDrag, which must now follow
  // the drop and leave the target alone.
  dropping_ = true;
  if (autoScroll_) FrameScheduler::instance().cancelFrameCallbackWithId(autoScroll_);
  autoScroll_ = 0;
  // The gap settles where the copy lands.
  shiftsAnimate_ = false;
  dropFrom_ = proxy_ ? proxy_->y() : 0;
  // The slot the gap opened: the extents of the other rows before the target.
  const std::vector<double> e = extents();
  // Adds up as many other rows as the target says: with three rows of 50, row 0 dragged to 2 and
  // the list's top at 0, the copy lands at 100.
  double top = list_->paintOffset() - list_->constraints().scrollOffset;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < e.size() && seen < drag_->target; ++i) {
    if (i == drag_->index) continue;
    top += e[i];
    ++seen;
  }
  dropTo_ = top;
  drop_.setDuration(motionDuration(this, std::chrono::milliseconds(250)));
  // dropFrom_, dropTo_ and the zero value are in place before either animation runs, because
  // updateDrag computes the copy's position from them.
  drop_.setValue(0);
  lift_.reverse();
  drop_.forward();
  // Covers a drop that is complete as soon as it starts. The status listener may have finished it
  // already, which the dropping_ test detects.
  if (drop_.isCompleted() && dropping_) finishDrop();
  return true;
}

void OrmellReorderableListView::updateDrag() {
  if (!drag_ || !drag_->active || !proxy_) return;
  QWidget* row = rowFor(drag_->index);
  // The hidden row was moved only vertically, so its x and width still hold for the copy. If the
  // row is no longer live, the full width is used.
  const double x = row ? row->x() : 0;
  const double w = row ? row->width() : width();
  double y = 0;
  if (dropping_) {
    y = dropFrom_ + (dropTo_ - dropFrom_) * Curves::easeInOut()->transform(drop_.value());
  } else {
    y = mapFromGlobal(drag_->last).y() - drag_->grabOffset;
    const double listTop = list_->paintOffset() - list_->constraints().scrollOffset;
    // The copy's centre is made relative to the list's top, so the target also changes when the
    // content scrolls under a resting pointer.
    drag_->target = reorderTarget(extents(), drag_->index, y + drag_->extent / 2 - listTop);
  }
  proxy_->setGeometry(QRectF(x, y, w, drag_->extent).toAlignedRect());
  applyShifts();
}

void OrmellReorderableListView::applyShifts() {
  if (!drag_ || !drag_->active) return;
  const std::vector<double> e = extents();
  const double listTop = list_->paintOffset() - list_->constraints().scrollOffset;
  double offset = 0;
  std::vector<double> offsets(e.size() + 1, 0);
  // offsets[i] is the unshifted top of item i. Rows are placed from these sums and not from where
  // they stand, so repeated calls do not add up.
  for (std::size_t i = 0; i < e.size(); ++i) offsets[i + 1] = (offset += e[i]);
  for (const auto& [item, row] : list_->liveRows()) {
    if (!row || item >= e.size()) continue;
    if (item == drag_->index) {
      // The row itself stays in the list but out of sight; its copy moves.
      row->move(row->x(), -100000);
      continue;
    }
    // The gap eases toward where the copy would land (see autoScrollFrame).
    const double target = reorderShift(e, drag_->index, drag_->target, item);
    // A row that becomes live during the drag starts unshifted and eases in with the others.
    const auto shown = shifts_.try_emplace(item, 0.0).first;
    if (!shiftsAnimate_) shown->second = target;
    const double y = listTop + offsets[item] + shown->second;
    row->move(row->x(), static_cast<int>(std::lround(y)));
  }
}

void OrmellReorderableListView::autoScrollFrame(Duration stamp) {
  // This request has been used up; clearing the id keeps pointerUp and the destructor from
  // cancelling a stale one.
  autoScroll_ = 0;
  if (!drag_ || !drag_->active || dropping_ || !proxy_) return;
  // The first frame of a drag has no earlier stamp and counts as zero seconds, so it neither eases
  // nor scrolls.
  const double seconds = lastAutoScroll_ ? std::chrono::duration<double>(stamp - *lastAutoScroll_).count() : 0.0;
  lastAutoScroll_ = stamp;
  if (seconds > 0) {
    const std::vector<double> e = extents();
    // Each frame covers a share of the remaining way: 16 ms gives 0.16, so a shift from 0 to -50
    // first moves by -8. The cap at 1 prevents overshooting after a long frame, and the last half
    // pixel is snapped.
    const double k = std::min(1.0, seconds / 0.1);
    for (auto& [item, shown] : shifts_) {
      const double target = reorderShift(e, drag_->index, drag_->target, item);
      shown += (target - shown) * k;
      if (std::abs(target - shown) < 0.5) shown = target;
    }
    applyShifts();
  }
  const double top = proxy_->y(), bottom = proxy_->y() + proxy_->height();
  double delta = 0;
  // The overdrag is capped at one row extent, which limits the scroll speed however far the copy
  // is pulled out.
  if (top < 0)
    delta = -autoScrollDelta(std::min(-top, drag_->extent), seconds);
  else if (bottom > height())
    delta = autoScrollDelta(std::min(bottom - height(), drag_->extent), seconds);
  if (delta != 0) {
    const double before = position().pixels();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    const double target =
        std::clamp(before + delta, position().minScrollExtent(), std::max(position().minScrollExtent(), position().maxScrollExtent()));
    if (target != before) jumpTo(target);
    // Other rows now lie under the copy, so the target is computed again without a pointer event.
    updateDrag();
  }
  // Asks for the next frame even when nothing scrolled; the loop runs until the drag ends.
  autoScroll_ = FrameScheduler::instance().scheduleFrameCallback([this](Duration t) { autoScrollFrame(t); }, this);
}

void OrmellReorderableListView::finishDrop() {
  if (!drag_) return;
  // Read before drag_ is reset. The drag state is cleared before reorder or relayout, so that
  // applyShifts no longer moves rows by the old gap.
  const std::size_t from = drag_->index, to = drag_->target;
  dropping_ = false;
  drag_.reset();
  shifts_.clear();
  // Deleted later because this can run inside an animation callback, while the copy still follows
  // lift_.
  if (proxy_) proxy_->deleteLater();
  proxy_ = nullptr;
  lift_.setValue(0);
  // A drop on its own place does not call onReorder, but a relayout is still needed to bring the
  // hidden row back from far above the view.
  if (from != to)
    reorder(from, to);
  else
    relayout();
}

bool OrmellReorderableListView::eventFilter(QObject* watched, QEvent* event) {
  return ScrollView::eventFilter(watched, event);
}

ReorderDragStartListener* OrmellReorderableListView::listenerAt(QObject* target) const {
  // Climbs from the target itself through its parents and stops at this view, so a listener around
  // the whole list is not found.
  for (QObject* o = target; o && o != this; o = o->parent())
    if (auto* l = dynamic_cast<ReorderDragStartListener*>(o)) return l;
  return nullptr;
}

}  // namespace quorvex::ui
