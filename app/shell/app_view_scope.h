// Publishes the view's size and the mobile flag from the app state to
// everything below the app frame, with no room for platform window buttons
// (the app draws its own caption).
#pragma once

#include "app/providers/state/cell.h"
#include "app/ui_toolkit/view.h"

namespace quorvex {

namespace ui {
class ViewScope;
}

class AppViewScope : public ui::View {
 public:
  // `child` fills the scope.
  AppViewScope(state::Container& container, QWidget* child, QWidget* parent = nullptr);
  ~AppViewScope() override;
  QWidget* child() const { return child_; }
  ui::ViewScope* scope() const { return scope_; }
  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void publish();

  state::Container& container_;
  QWidget* child_;
  ui::ViewScope* scope_;
  state::Subscription size_;
  state::Subscription mobile_;
};

}  // namespace quorvex
