// Sort mode: a page publishes it with SortModeScope; each row of a
// reorderable list sits in a SortableItem, which tells it its index and the
// mode and makes the whole row a drag start area in sort mode; and
// SortableTrailing trades the row's trailing view for a SortHandle, which
// also moves its row with the keyboard.
#pragma once

#include "app/ui_toolkit/accessible_node.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/view.h"

#include <QPointer>

#include <optional>

class QKeyEvent;

namespace quorvex::ui {
class ScrollView;
}

namespace quorvex::ui {

struct SortModeScope {
  static void place(QWidget* host, bool sorting);
  // The nearest flag (a dependency of `context`), or none.
  static std::optional<bool> of(QWidget* context);
  static std::optional<bool> maybeOf(const QWidget* context);
};

struct SortableRecord {
  std::size_t index = 0;
  bool sorting = false;
  bool operator==(const SortableRecord&) const = default;
};

class SortableItem : public ReorderDragStartListener {
 public:
  SortableItem(std::size_t index, QWidget* child, QWidget* parent = nullptr);
  void setItemIndex(std::size_t index);
  // The record of the nearest SortableItem (a dependency), or none.
  static std::optional<SortableRecord> maybeOf(QWidget* context);
  static bool isSorting(QWidget* context);

 protected:
  void dependenciesChanged() override;

 private:
  void publish();
};

// The three values of the sort-mode motion at controller value t.
struct SortMotion {
  double trailingScale;  // s
  double width;          // w
  double handle;         // h
};
SortMotion sortMotionAt(double t, bool sorting);
inline constexpr int kSortEnterMs = 650;
inline constexpr int kSortLeaveMs = 420;

// What a key does to a handle.
struct SortKeyResult {
  bool handled = false;
  bool grabbed = false;
  std::optional<std::pair<std::size_t, std::size_t>> reorder;
};
enum class SortKey { select, escape, up, down, left, right, other };
SortKeyResult sortHandleKey(SortKey key, bool keyDown, bool grabbed, std::size_t index,
                            std::optional<std::size_t> itemCount);

class SortHandle : public View, public AccessibleNode {
 public:
  static constexpr int kHitSize = 48;
  static constexpr int kCircle = 40;
  explicit SortHandle(std::size_t index, QWidget* parent = nullptr);
  ~SortHandle() override;
  void setIndex(std::size_t index);
  std::size_t index() const { return index_; }
  bool grabbed() const { return grabbed_; }
  bool focused() const { return focused_; }
  // The circle's fill alpha as shown now.
  double fillAlpha() const;
  QSizeF measure(const BoxConstraints& constraints) const override;

  // A button named for its row ("Sort" and the row's title), with the row's
  // place in the list ("2/5") as its description.
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  std::optional<QString> accessibleText(QAccessible::Text t) const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void layoutChildren() override;

 private:
  bool handleKey(QKeyEvent* event, bool down);
  void setGrabbed(bool grabbed);
  void retarget();
  void revealAfterMove(bool grew);
  std::size_t index_;
  QWidget* icon_;
  bool focused_ = false, grabbed_ = false;
  AnimationController fill_;
  double fillFrom_ = 0, fillTo_ = 0;
  // Keeps the handle in view after a keyboard move.
  AnimationController reveal_;
  QPointer<ScrollView> revealView_;
  double revealFrom_ = 0, revealTo_ = 0;
};

class SortableTrailing : public View {
 public:
  SortableTrailing(SortableRecord record, QWidget* trailing, QWidget* parent = nullptr);
  void setRecord(SortableRecord record);
  const SortableRecord& record() const { return record_; }
  SortHandle* handle() const { return handle_; }
  QWidget* trailing() const { return trailing_; }
  double t() const { return controller_.value(); }
  SortMotion motion() const { return sortMotionAt(controller_.value(), record_.sorting); }
  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void sync();
  void place();
  SortableRecord record_;
  QWidget* trailing_;
  SortHandle* handle_ = nullptr;
  AnimationController controller_;
};

}  // namespace quorvex::ui
