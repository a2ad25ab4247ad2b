// The keyboard focus of the control that starts a sync. A running sync
// rebuilds the control or puts a spinner in its place, and the focus falls
// to nowhere, or on to the next control as the control hides; when the sync
// ends and the focus is still where it fell (or on the window), it goes
// back to the control, or to the control that now stands in its place.
#pragma once

#include "app/common/task.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

namespace quorvex::views {

class FocusReturn {
 public:
  // The control with the focus now (none when nothing has it).
  static FocusReturn fromFocus();
  // After the events already queued, so that the views the sync's end
  // rebuilds are in place.
  void giveBack() const;
  // At once, over a focus that fell on anything in the same window: for a
  // road that itself took the focus from the control (a search that closes).
  // False while neither the control nor one at its place can take it (still
  // covered by a closing motion).
  bool takeBack() const;
  bool empty() const { return !window_; }

 private:
  // Where the focus went when the control hid with it: watched from the
  // reading on, once.
  struct Fall;
  std::shared_ptr<Fall> fall_;
  QPointer<QWidget> control_;
  QPointer<QWidget> window_;
  QPoint at_;  // the control's centre, in the window
};

// Starts the sync that `start` returns and lets it run on, unawaited; the
// focus as above when it ends, whichever way. The focus is read before
// `start` runs: a sync that swaps its control for a spinner at once would
// otherwise leave nothing to give back.
template <class Start>
void detachReturningFocus(Start&& start) {
  const FocusReturn focus = FocusReturn::fromFocus();
  auto sync = std::forward<Start>(start)();
  sync.then([focus](const auto&) { focus.giveBack(); });
}

}  // namespace quorvex::views
