// A view around one child: it takes the child over, lays it out through the
// view's layout hook (filling the view unless a subclass places it
// otherwise), and measures through it. The hook runs on every resize and
// again when the child's size hint changes after the first layout (a child
// that grows asks its parent with updateGeometry(), which reaches here as a
// layout request and is passed on up). A view that places its one child
// its own way holds it in a `SingleChildSlot` instead.
#pragma once

#include "app/ui_toolkit/single_child_slot.h"
#include "app/ui_toolkit/view.h"

#include <optional>

namespace quorvex::ui {

class SingleChildView : public View {
 public:
  explicit SingleChildView(QWidget* parent = nullptr);

  // Takes `child` (null: none). The one before is released unless it is the
  // same or the new child holds it.
  void setChild(QWidget* child);
  QWidget* child() const { return child_.get(); }

  // The child's, or the smallest size without one.
  QSizeF measure(const BoxConstraints& constraints) const override;
  qreal minIntrinsicWidth(qreal height) const override;
  qreal maxIntrinsicWidth(qreal height) const override;
  qreal minIntrinsicHeight(qreal width) const override;
  qreal maxIntrinsicHeight(qreal width) const override;
  // The child's baseline where it is placed.
  std::optional<qreal> baseline() const override;

 protected:
  // Places the child; the default fills the view.
  void layoutChildren() override;
  // What becomes of a replaced child: deleted by default.
  virtual void releaseChild(QWidget* old);
  // After a new child (or none) is in place.
  virtual void childChanged() {}

 private:
  SingleChildSlot child_{this, ReplacedChild::deleted};
};

}  // namespace quorvex::ui
