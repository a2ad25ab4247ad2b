// The one child a view holds, for views that place it themselves: the slot
// takes a new child in (parented to its host and shown), disposes of the one
// it replaces as its policy says, and measures through the child. Where the
// child goes is the host's business; `SingleChildView` is the host that
// fills itself with it.
#pragma once

#include "app/ui_toolkit/box_constraints.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

namespace quorvex::ui {

// What becomes of a replaced child (unless the new child holds it, when it
// lives on inside that one).
enum class ReplacedChild {
  deleted,       // at once
  deletedLater,  // on the loop's next turn
  hidden,        // stays in the host, hidden
  kept,          // left as it is
};

// An intrinsic extent of a child, asked for the extent on the other axis.
enum class Intrinsic { minWidth, maxWidth, minHeight, maxHeight };

class SingleChildSlot {
 public:
  // `host` holds the slot and outlives what it holds.
  SingleChildSlot(QWidget* host, ReplacedChild replaced);

  QWidget* get() const { return child_; }
  QWidget* operator->() const { return child_; }
  explicit operator bool() const { return child_ != nullptr; }

  // Takes `child` (null: none) and disposes of the one before by the
  // policy. False, and nothing done, when `child` is already the one held.
  bool set(QWidget* child);
  // The same, the child put at `at` before it is shown.
  bool set(QWidget* child, const QRect& at);
  // The same, handing the one before to `release` when it is to go.
  template <class Release>
  bool replace(QWidget* child, Release&& release) {
    if (child == child_) return false;
    if (QWidget* old = adopt(child, nullptr)) release(old);
    return true;
  }
  // Gives the child up, hidden and unparented; the caller owns it.
  QWidget* take();

  // Covers `rect` with the child, if it does not already.
  void fill(const QRect& rect) const;

  // The child's measure, or the smallest size without one.
  QSizeF measure(const BoxConstraints& constraints) const;
  // A child view's own intrinsic extent; none for a plain widget or none.
  std::optional<qreal> intrinsic(Intrinsic which, qreal extent) const;
  // The child's baseline where it is placed in the host.
  std::optional<qreal> baseline() const;

 private:
  // Takes `child` in; returns the one before when it is to go (not the
  // same one, and not held by the new child).
  QWidget* adopt(QWidget* child, const QRect* at);
  bool setAt(QWidget* child, const QRect* at);

  QWidget* host_;
  ReplacedChild replaced_;
  QPointer<QWidget> child_;
};

}  // namespace quorvex::ui
