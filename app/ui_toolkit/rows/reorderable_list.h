// Reorderable lists: a scroll view of rows that can be dragged to a new
// place (at once with a mouse or trackpad, after a 500 ms hold with touch),
// with a live lifted copy of the row under ProxyDecoratorProvider (through
// commonProxyDecorator), a gap
// that opens where it would land, edge auto-scrolling and an animated drop.
// The reorder callback gets (old index, new index), new index counted in
// the list without the item at its old place.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/lists/ormell_list.h"
#include "app/ui_toolkit/pointer_event.h"
#include "app/ui_toolkit/surface.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvex::ui {

class OrmellReorderableListView;

// The reorderable list a row or handle sits in, if any.
OrmellReorderableListView* enclosingReorderableList(const QWidget* context);

// The new index after moving the item at `from` past the rows before `to`;
// the index is that of the list without the item at `from`.
// Indices out of range give none, so the callback never sees them.
std::optional<std::pair<std::size_t, std::size_t>> reorderPair(std::size_t from, std::size_t to, std::size_t count);
// Where a dragged item lands: the number of other items whose middle lies
// above `centre`, with the extents of the list in order.
std::size_t reorderTarget(const std::vector<double>& extents, std::size_t dragged, double centre);
// How far the other items sit from their places while `dragged` would land
// at `target` (the gap opens there).
double reorderShift(const std::vector<double>& extents, std::size_t dragged, std::size_t target, std::size_t item);
// Auto-scroll speed at an edge: the overdrag × 50 pixels per second.
inline constexpr double kAutoScrollVelocityFactor = 50;
double autoScrollDelta(double overdrag, double seconds);
// The delay before a press becomes a drag for a pointer kind.
std::chrono::milliseconds dragStartDelay(PointerDeviceKind kind);

// A row area that starts a drag of item `index` of the enclosing list.
class ReorderDragStartListener : public View {
 public:
  ReorderDragStartListener(std::size_t index, bool enabled, QWidget* child, QWidget* parent = nullptr);
  void setIndex(std::size_t index) { index_ = index; }
  std::size_t index() const { return index_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool listening() const { return enabled_; }
  QWidget* child() const { return child_; }
  QSizeF measure(const BoxConstraints& constraints) const override;
  std::optional<qreal> baseline() const override;

 protected:
  void layoutChildren() override;
  void dependenciesChanged() override;

 private:
  std::size_t index_;
  bool enabled_;
  QWidget* child_;
};

class OrmellReorderableListView : public ScrollView {
 public:
  using ItemBuilder = std::function<QWidget*(std::size_t index)>;
  struct Options {
    std::size_t itemCount = 0;
    ItemBuilder itemBuilder;
    std::function<void(std::size_t, std::size_t)> onReorder;
    QWidget* header = nullptr;
    QWidget* footer = nullptr;
    std::optional<double> itemExtent;
    EdgeInsets padding;
    double estimatedExtent = 64;
    // The key of the item at an index. With it rows follow their items by
    // key when the items change (only an item with a new key is built
    // again); without it every change builds every row again.
    std::function<QString(std::size_t index)> keyOf;
  };
  explicit OrmellReorderableListView(Options options, QWidget* parent = nullptr);
  ~OrmellReorderableListView() override;

  std::size_t itemCount() const { return options_.itemCount; }
  // The items changed (after a reorder the app applied): rebuilds the rows,
  // or, keyed, those whose key is new.
  void itemsChanged(std::size_t count);
  // Calls the reorder callback when the pair is in range.
  void reorder(std::size_t from, std::size_t to);
  SliverOrmellList& sliver() { return *list_; }
  QWidget* rowFor(std::size_t item) const { return list_->rowFor(item); }

  // Pointer input (the application filter maps Qt's events onto these).
  // Returns whether the list took the event.
  bool pointerDown(std::size_t index, PointerDeviceKind kind, QPointF global);
  bool pointerMove(QPointF global);
  bool pointerUp();

  bool isDragging() const { return drag_.has_value() && drag_->active; }
  bool hasPendingDrag() const { return drag_.has_value() && !drag_->active; }
  std::optional<std::size_t> draggedIndex() const;
  std::optional<std::size_t> dropTarget() const;
  // The lifted copy while dragging or dropping.
  QWidget* proxy() const { return proxy_; }
  double liftProgress() const { return lift_.value(); }
  bool isDropping() const { return dropping_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Drag {
    std::size_t index;
    PointerDeviceKind kind;
    QPointF start, last;
    bool active = false;
    int timer = 0;
    double grabOffset = 0;  // pointer y − row top, in the view
    double extent = 0;
    std::size_t target = 0;
  };
  void startDrag();
  void updateDrag();
  void finishDrop();
  void autoScrollFrame(Duration stamp);
  std::vector<double> extents();
  double contentTopOf(std::size_t item);
  void applyShifts();
  ReorderDragStartListener* listenerAt(QObject* target) const;

  void resetIds();
  void refreshIndices();
  Options options_;
  // Row identities: a reorder moves them with the items, so that the rows
  // (and a focused handle) keep their widgets.
  std::vector<QString> ids_;
  std::map<QString, std::size_t> idIndex_;
  std::size_t nextId_ = 0;
  std::unique_ptr<SliverOrmellList> list_;
  std::unique_ptr<WidgetSliver> header_, footer_;
  std::unique_ptr<SliverGroup> group_;
  std::unique_ptr<SliverPadding> padding_;
  std::optional<Drag> drag_;
  QPointer<QWidget> proxy_;
  AnimationController lift_;
  AnimationController drop_;
  bool dropping_ = false;
  double dropFrom_ = 0, dropTo_ = 0;
  int autoScroll_ = 0;
  // The gap as shown per live item, easing toward its target.
  std::map<std::size_t, double> shifts_;
  bool shiftsAnimate_ = true;
  std::optional<Duration> lastAutoScroll_;
};

}  // namespace quorvex::ui
