// A count cell's value shown with at most one rebuild per 300 ms.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"
#include "app/views/cell_bindings.h"

#include <functional>
#include <optional>

namespace quorvex::pages {

// A count cell's value shown with at most one rebuild per 300 ms: the first
// change after a quiet spell shows 300 ms later, and the value shown is
// the newest one when the wait ends.
class ThrottledCount : public ui::View {
 public:
  using Builder = std::function<QWidget*(Int count)>;
  ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent = nullptr);
  ~ThrottledCount() override;
  Int shown() const { return count_; }
  int rebuilds() const { return rebuilds_; }
  bool timerPending() const { return timer_.has_value(); }
  // Taken out of the view tree (dropping a pending wait) and put back in
  // (showing the newest value at once).
  void deactivate();
  void activate();
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void received(Int value);
  void fire();
  void rebuild();
  void cancel();
  views::CellBindings bindings_;
  Builder builder_;
  Int count_ = 0;
  Int latest_ = 0;
  bool active_ = true;
  int rebuilds_ = 0;
  std::optional<Scheduler::TimerId> timer_;
  QWidget* child_ = nullptr;
  TaskScope tasks_;  // last
};

}  // namespace quorvex::pages
