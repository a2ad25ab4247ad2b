// A view of one child built from a look it reads where it stands (colours,
// a text style): the child is built again, and only then, when the look
// differs from the one it was built for. The subclass says when to look
// again (a scope change, a move) by calling rebuild().
#pragma once

#include "app/ui_toolkit/single_child_view.h"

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

}  // namespace quorvex::views
