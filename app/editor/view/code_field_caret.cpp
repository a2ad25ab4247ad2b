// Caret geometry, coordinates and keeping the caret in view.
#include "app/editor/view/code_field.h"

#include "app/ui_toolkit/lists/scroll_position.h"

namespace quorvex {

double CodeField::textLeft() const {
  return innerPadding_->left + gutterWidth_ - (lineWrap_ ? 0.0 : scrollLeft());
}

double CodeField::screenY(QPointF origin, double y) const { return origin.y() + innerPadding_->top + y - scrollTop(); }

void CodeField::invalidateCaret() {
  caretInfoCache_.clear();
  caretInfoOffset_ = -1;
}

CaretInfo CodeField::getCaretInfo() { return CaretInfo{0, lineHeight_, 0, QPointF()}; }
void CodeField::ensureCaretVisible() {}
void CodeField::publishCaretRect() {}
void CodeField::scheduleCaretSyncAfterLayout() {}
void CodeField::scrollToLine(std::int64_t) {}
void CodeField::showWholeLines() {}
void CodeField::showWholeLinesPastCaret() {}
void CodeField::drawCaret(QPainter&, QPointF) {}

}  // namespace quorvex
