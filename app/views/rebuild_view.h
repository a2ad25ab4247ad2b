// A view of one child built from a look it reads where it stands (colours,
// a text style): the child is built again, and only then, when the look
// differs from the one it was built for. The subclass says when to look
// again (a scope change, a move) by calling rebuild().
// Beside it, the same for a value it watches (a mode from a cell): built
// again when a new value differs from the one it was built for.
#pragma once

#include "app/providers/state/cell.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/cell_field.h"

#include <optional>
#include <utility>

namespace quorvex::views {

template <class Look>
class RebuildView : public ui::SingleChildView {
 public:
  using SingleChildView::SingleChildView;

 protected:
  // The look where the view stands now; none: nothing to build yet.
  virtual std::optional<Look> currentLook() = 0;
  // The child for `look` (it may be made with this view as its parent).
  virtual QWidget* build(const Look& look) = 0;

  void rebuild() {
    std::optional<Look> look = currentLook();
    if (!look) return;
    if (child() && built_ && *built_ == *look) return;
    built_ = std::move(look);
    setChild(build(*built_));
  }

 private:
  std::optional<Look> built_;
};

template <class Value>
class ValueRebuildView : public ui::SingleChildView {
 public:
  using SingleChildView::SingleChildView;
  // A view being torn down hears of no value.
  ~ValueRebuildView() override { watching_.reset(); }
  // The value the child was built for; none before the first.
  const std::optional<Value>& builtFor() const { return built_; }

 protected:
  // The child for `value` (it may be made with this view as its parent).
  virtual QWidget* build(const Value& value) = 0;

  // Follows `watch` from now on; it gives the value now at once (call it
  // from the subclass's constructor body: `build` is the subclass's).
  void follow(views::ValueWatch<Value> watch) {
    watching_ = watch([this](const Value& v) { show(v); });
  }
  void show(const Value& value) {
    if (child() && built_ && *built_ == value) return;
    built_ = value;
    setChild(build(*built_));
  }
  // The same value built again (the texts it was built in changed).
  void buildAgain() {
    if (built_) setChild(build(*built_));
  }
  // A new value may come from a row of the child, inside that row's own
  // handler: the child goes after the event.
  void releaseChild(QWidget* old) override {
    old->hide();
    old->deleteLater();
  }

 private:
  std::optional<Value> built_;
  // A value source that is not a cell hands back its own subscription.
  state::Subscription watching_;
};

}  // namespace quorvex::views
