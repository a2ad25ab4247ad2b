// The controller's side of its mounted view: scrolling to a line and the
// search highlights the view paints.
#include "app/common/app_exception.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/range_error.h"

namespace quorvex {

void CodeForgeController::detachView(CodeForgeView* view) {
  if (view_ == view) view_ = nullptr;
}

void CodeForgeController::scrollToLine(std::int64_t line) {
  if (view_ == nullptr) throw StateError("No editor is mounted on this controller");
  const std::int64_t count = lineCount();
  if (line < 0 || line >= count) throw RangeError(line, 0, count - 1, "line");
  view_->scrollToLine(line);
}

void CodeForgeController::setSearchHighlights(std::shared_ptr<const SearchHighlights> highlights) {
  searchHighlights_ = std::move(highlights);
  change_.highlightsChanged = true;
  notifyListeners();
}

}  // namespace quorvex
