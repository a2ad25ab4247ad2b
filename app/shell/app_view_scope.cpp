/*
 * Passes app state down to one child: a change in either cell runs the same publish, which reads
 * both again and replaces the scope's data whole.
 */
#include "app/shell/app_view_scope.h"

#include "app/providers/state/runtime_cells.h"
#include "app/ui_toolkit/layout/context.h"

namespace quorvex {

// The direct publish() fills the scope, made with empty data, without waiting for a cell to
// change.
AppViewScope::AppViewScope(state::Container& container, QWidget* child, QWidget* parent)
    : ui::View(parent), container_(container), child_(child), scope_(new ui::ViewScope(this, ui::ViewData{})) {
  child_->setParent(this);
  child_->show();
  publish();
  size_ = container_.listen(state::viewSizeProvider, [this](const state::ViewSize*, const state::ViewSize&) { publish(); });
  mobile_ = container_.listen(state::isMobileViewProvider, [this](const bool*, const bool&) { publish(); });
}

// Both callbacks capture `this`, so they end before the view is torn down.
AppViewScope::~AppViewScope() {
  size_.reset();
  mobile_.reset();
}

// The size is the cell's, not this widget's own geometry: resizing the view alone publishes
// nothing.
void AppViewScope::publish() {
  const state::ViewSize& size = container_.read(state::viewSizeProvider);
  scope_->setData(ui::ViewData{QSizeF(size.width, size.height), container_.read(state::isMobileViewProvider), QSizeF()});
}

QSizeF AppViewScope::measure(const ui::BoxConstraints& constraints) const {
  return ui::measureWidget(child_, constraints);
}

void AppViewScope::resizeEvent(QResizeEvent* event) {
  ui::View::resizeEvent(event);
  child_->setGeometry(rect());
}

}  // namespace quorvex
