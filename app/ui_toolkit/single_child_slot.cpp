/*
 * Swaps the single child of a host and decides what happens to the one before. Both set() forms go
 * through setAt(), which leaves the swap to adopt() and then disposes of whatever adopt() hands
 * back. The child is held in a QPointer, so one destroyed elsewhere reads as an empty slot. take()
 * bypasses the disposal policy.
 */
#include "app/ui_toolkit/single_child_slot.h"

#include "app/ui_toolkit/view.h"

namespace quorvex::ui {
namespace {

void disposeOf(QWidget* old, ReplacedChild replaced) {
  switch (replaced) {
    case ReplacedChild::deleted: delete old; break;
    case ReplacedChild::deletedLater: old->deleteLater(); break;
    case ReplacedChild::hidden: old->hide(); break;
    case ReplacedChild::kept: break;
  }
}

}  // namespace

SingleChildSlot::SingleChildSlot(QWidget* host, ReplacedChild replaced) : host_(host), replaced_(replaced) {}

bool SingleChildSlot::set(QWidget* child) { return setAt(child, nullptr); }

bool SingleChildSlot::set(QWidget* child, const QRect& at) { return setAt(child, &at); }

bool SingleChildSlot::setAt(QWidget* child, const QRect* at) {
  if (child == child_) return false;
  if (QWidget* old = adopt(child, at)) disposeOf(old, replaced_);
  return true;
}

QWidget* SingleChildSlot::adopt(QWidget* child, const QRect* at) {
  QWidget* old = child_;
  // The slot points at the new child before the old one is disposed of, so code run by that
  // disposal already sees the new child.
  child_ = child;
  if (child) {
    child->setParent(host_);
    if (at) child->setGeometry(*at);
    // Qt hides a widget when it is reparented, so show() has to come after setParent(); with the
    // geometry set first, the child appears in its place.
    child->show();
  }
  // A new child that holds the old one (a wrapper around it) keeps it.
  if (old && child && child->isAncestorOf(old)) return nullptr;
  return old;
}

QWidget* SingleChildSlot::take() {
  QWidget* child = child_;
  child_ = nullptr;
  if (child) {
    child->hide();
    child->setParent(nullptr);
  }
  return child;
}

void SingleChildSlot::fill(const QRect& rect) const {
  if (child_ && child_->geometry() != rect) child_->setGeometry(rect);
}

QSizeF SingleChildSlot::measure(const BoxConstraints& constraints) const {
  return child_ ? measureWidget(child_, constraints) : constraints.sane().smallest();
}

std::optional<qreal> SingleChildSlot::intrinsic(Intrinsic which, qreal extent) const {
  // A plain QWidget and an empty slot both fail the cast, and nullopt lets the caller use its own
  // fallback.
  const auto* view = dynamic_cast<const View*>(child_.data());
  if (!view) return std::nullopt;
  switch (which) {
    case Intrinsic::minWidth: return view->minIntrinsicWidth(extent);
    case Intrinsic::maxWidth: return view->maxIntrinsicWidth(extent);
    case Intrinsic::minHeight: return view->minIntrinsicHeight(extent);
    case Intrinsic::maxHeight: return view->maxIntrinsicHeight(extent);
  }
  return std::nullopt;
}

std::optional<qreal> SingleChildSlot::baseline() const {
  if (!child_) return std::nullopt;
  const std::optional<qreal> b = baselineOf(child_);
  // Shifts the baseline from the child's coordinates to the host's: 12 in a child placed at y = 8
  // becomes 20.
  return b ? std::optional<qreal>(*b + child_->y()) : std::nullopt;
}

}  // namespace quorvex::ui
