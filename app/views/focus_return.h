// The keyboard focus of the control that starts a sync. A running sync
// rebuilds the control or puts a spinner in its place, and the focus falls
// to nowhere; when the sync ends and the focus is still nowhere (or on the
// window), it goes back to the control, or to the control that now stands
// in its place.
#pragma once

#include "app/common/task.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace quorvex::views {

class FocusReturn {
 public:
  // The control with the focus now (none when nothing has it).
  static FocusReturn fromFocus();
  // After the events already queued, so that the views the sync's end
  // rebuilds are in place.
  void giveBack() const;

 private:
  QPointer<QWidget> control_;
  QPointer<QWidget> window_;
  QPoint at_;  // the control's centre, in the window
};

// Runs on, unawaited; the focus as above when it ends, whichever way.
template <class T>
void detachReturningFocus(const Task<T>& sync, const FocusReturn& focus) {
  sync.then([focus](const Task<T>&) { focus.giveBack(); });
}

}  // namespace quorvex::views
