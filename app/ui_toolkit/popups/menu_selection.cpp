/*
 * Tracks one press over a menu's rows and runs a row's action on release, or earlier when a
 * holdable row is held. start and slide look up the row under the pointer and pass it to hold,
 * which marks it pressed and arms the timer. end and cancel clear that state.
 */
#include "app/ui_toolkit/popups/menu_selection.h"

#include "app/ui_toolkit/frame_scheduler.h"

namespace quorvex::ui {

MenuPressSelection::MenuPressSelection(RowAt rowAt, QObject* parent) : QObject(parent), rowAt_(std::move(rowAt)) {}

MenuPressSelection::~MenuPressSelection() { cancelTimer(); }

void MenuPressSelection::cancelTimer() {
  if (timer_) FrameScheduler::instance().cancelTimer(timer_);
  // Zero means no timer is pending, so a finished or cancelled id is not cancelled again.
  timer_ = 0;
}

void MenuPressSelection::setPressed(std::optional<int> index) {
  if (index == pressed_) return;
  pressed_ = index;
  if (onChanged) onChanged();
}

bool MenuPressSelection::start(QPointF p) {
  const std::optional<MenuRowHit> row = rowAt_(p);
  if (!row) return false;
  hold(row);
  return true;
}

void MenuPressSelection::hold(const std::optional<MenuRowHit>& row) {
  cancelTimer();
  held_ = false;
  const bool active = row && row->action;
  setPressed(active ? std::optional<int>(row->index) : std::nullopt);
  // A row without an action clears the pressed mark, and only a holdable row arms the timer.
  if (!active || !row->holdable) return;
  const int index = row->index;
  // Copied for the timer, since the row passed in belongs to the caller and is gone when the timer
  // fires.
  std::function<void()> action = row->action;
  // The guard drops the timer with the machine; the index check drops it
  // when the press has moved on.
  timer_ = FrameScheduler::instance().startTimer(kHold, [this, index, action] {
    timer_ = 0;
    if (pressed_ != index) return;
    action();
    if (onClick) onClick();
    held_ = true;
    setPressed(-1);
  }, this);
}

void MenuPressSelection::slide(QPointF p) {
  const std::optional<MenuRowHit> row = rowAt_(p);
  const std::optional<int> index = row && row->action ? std::optional<int>(row->index) : std::nullopt;
  // Moving within the pressed row must not reach hold(), which would restart the hold time.
  if (index == pressed_) return;
  if (index && onClick) onClick();
  hold(row);
}

void MenuPressSelection::end(QPointF p) {
  // Read before cancel() clears it; otherwise a row already run by the hold would run again on
  // release.
  const bool wasHeld = held_;
  cancel();
  if (wasHeld) return;
  // The row under the release point, not the one first pressed.
  const std::optional<MenuRowHit> row = rowAt_(p);
  if (row && row->action) row->action();
}

void MenuPressSelection::cancel() {
  cancelTimer();
  held_ = false;
  setPressed(std::nullopt);
}

}  // namespace quorvex::ui
