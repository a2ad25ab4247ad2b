/*
 * Ties a SingleChildSlot to the view's layout and measuring hooks. A new child is adopted, laid
 * out and then announced through childChanged(), while size queries are forwarded to the slot.
 */
#include "app/ui_toolkit/single_child_view.h"

namespace quorvex::ui {

SingleChildView::SingleChildView(QWidget* parent) : View(parent) {}

void SingleChildView::setChild(QWidget* child) {
  // Uses replace() rather than set(), so the virtual releaseChild() decides the old child's fate
  // and not the slot's policy. It is not called when the new child wraps the old one.
  if (!child_.replace(child, [this](QWidget* old) { releaseChild(old); })) return;
  updateGeometry();
  layoutChildren();
  childChanged();
}

void SingleChildView::releaseChild(QWidget* old) { delete old; }

void SingleChildView::layoutChildren() { child_.fill(rect()); }

QSizeF SingleChildView::measure(const BoxConstraints& c) const { return child_.measure(c); }

qreal SingleChildView::minIntrinsicWidth(qreal height) const {
  // Without a child view there is no intrinsic value, and the base class answers; the three
  // queries below do the same.
  if (const auto v = child_.intrinsic(Intrinsic::minWidth, height)) return *v;
  return View::minIntrinsicWidth(height);
}
qreal SingleChildView::maxIntrinsicWidth(qreal height) const {
  if (const auto v = child_.intrinsic(Intrinsic::maxWidth, height)) return *v;
  return View::maxIntrinsicWidth(height);
}
qreal SingleChildView::minIntrinsicHeight(qreal width) const {
  if (const auto v = child_.intrinsic(Intrinsic::minHeight, width)) return *v;
  return View::minIntrinsicHeight(width);
}
qreal SingleChildView::maxIntrinsicHeight(qreal width) const {
  if (const auto v = child_.intrinsic(Intrinsic::maxHeight, width)) return *v;
  return View::maxIntrinsicHeight(width);
}

std::optional<qreal> SingleChildView::baseline() const { return child_.baseline(); }

}  // namespace quorvex::ui
