// A count cell's value shown with at most one rebuild per 300 ms.
#pragma once

#include "app/common/scheduler.h"
#include "app/common/task.h"
#include "app/providers/state/cell.h"
#include "app/views/cell_bindings.h"
#include "app/views/rebuild_view.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quorvex {
// As the models declare it, without their JSON.
using Int = std::int64_t;
}  // namespace quorvex

namespace quorvex::pages {

// A count cell's value shown with at most one rebuild per 300 ms: the first
// change after a quiet spell shows 300 ms later, and the value shown is
// the newest one when the wait ends. The child is keyed on the count shown.
class ThrottledCount : public views::ValueRebuildView<Int> {
 public:
  using Builder = std::function<QWidget*(Int count)>;
  ThrottledCount(state::Container& cells, const state::Cell<Int>& cell, Builder builder, QWidget* parent = nullptr);
  ~ThrottledCount() override;
  Int shown() const { return builtFor().value_or(0); }
  int rebuilds() const { return rebuilds_; }
  bool timerPending() const { return timer_.has_value(); }
  // Taken out of the view tree (dropping a pending wait) and put back in
  // (showing the newest value at once).
  void deactivate();
  void activate();

 protected:
  QWidget* build(const Int& count) override;
  bool event(QEvent* event) override;

 private:
  void received(Int value);
  void fire();
  void cancel();
  views::CellBindings bindings_;
  Builder builder_;
  Int latest_ = 0;
  bool active_ = true;
  int rebuilds_ = 0;
  std::optional<Scheduler::TimerId> timer_;
  TaskScope tasks_;  // last
};

}  // namespace quorvex::pages
