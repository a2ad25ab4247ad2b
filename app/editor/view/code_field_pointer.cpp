// Pointer input on the field: caret placement, drag selection, whole lines
// from the gutter, word selection on a double click and the context menu.
// The pressed buttons decide, exactly: the secondary one opens the menu
// without moving the caret, the middle one (or any chord) does nothing.
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"
#include "app/editor/view/code_field.h"

#include <QMouseEvent>

#include <algorithm>

namespace quorvex {

bool CodeField::hitTest(QPointF local) const {
  if (QRectF(QPointF(0, 0), QSizeF(size())).contains(local)) return true;
  // Selection handles may reach beyond the widget's rectangle, so a point outside it still counts
  // when it falls on either one.
  return (startHandleRect_ && startHandleRect_->contains(local)) || (endHandleRect_ && endHandleRect_->contains(local));
}

// Takes a content position to a document offset: y picks the line, the line's paragraph gives the
// cluster under the point, and the result is counted in scalars from the document's start. An
// empty document gives 0.
std::int64_t CodeField::getTextOffsetFromPosition(QPointF content) {
  if (controller_->lineCount() == 0) return 0;
  const std::int64_t line = lineAtY(content.y());
  const QString text = lineText(line);
  const ParagraphPtr paragraph = paragraphFor(line);
  const double top = lineTop(line);
  // y becomes relative to the line's top and is held inside the paragraph, so a pointer above or
  // below the text still finds a row.
  const QPointF at(content.x(), std::clamp(content.y() - top, 0.0, paragraph->height()));
  std::int64_t u = 0;
  if (const std::optional<TextCluster> c = paragraph->clusterAt(at)) {
    // The nearer edge wins: for a cluster from x 10 to 18 the middle is 14, so x 13 gives its
    // start and x 15 its end.
    u = at.x() > (c->left + c->right) / 2 ? c->end : c->start;
  }
  // An empty line is laid out as one space, whose cluster ends at 1; the clamp brings that back to
  // 0.
  u = std::clamp<std::int64_t>(u, 0, text.size());
  // The paragraph counts UTF-16 units, the controller scalars: with a line start of 10 and the
  // text a, an emoji of two units, b, unit 3 is scalar 2 and the offset 12.
  const std::int64_t offset = controller_->getLineStartOffset(line) + TextOffsets(text).toScalarOffset(u);
  return std::clamp<std::int64_t>(offset, 0, controller_->length());
}

bool CodeField::pastCut(QPointF content) {
  if (!cutsLongLines() || controller_->lineCount() == 0) return false;
  const std::int64_t line = lineAtY(content.y());
  return isCut(line) && content.x() > paragraphFor(line)->longestLine();
}

std::pair<std::int64_t, std::int64_t> CodeField::gutterLineRange(std::int64_t line) {
  std::int64_t lastLine = line;
  const FoldMap& folds = controller_->foldings();
  if (auto it = folds.find(line); it != folds.end() && it->second && it->second->isFolded) {
    lastLine = std::max(line, it->second->endIndex);
  }
  const std::int64_t start = controller_->getLineStartOffset(line);
  const std::int64_t end = lastLine + 1 < controller_->lineCount() ? controller_->getLineStartOffset(lastLine + 1)
                                                                  : controller_->length();
  return {start, end};
}

void CodeField::selectLinesFromGutter(std::int64_t line, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::ShiftModifier) {
    const std::int64_t base = controller_->selection().baseOffset;
    gutterDrag_ = std::make_pair(base, base);
  } else {
    gutterDrag_ = gutterLineRange(line);
  }
  extendGutterSelection(line);
}

void CodeField::extendGutterSelection(std::int64_t line) {
  if (!gutterDrag_) return;
  const auto [start, end] = gutterLineRange(line);
  // The anchor line stays selected whichever way the pointer goes.
  if (start < gutterDrag_->first) {
    // Upwards the base is the anchor's end: anchor 50 to 60 and a pointer line starting at 30 give
    // base 60 and extent 30.
    controller_->setSelection(TextSelection{gutterDrag_->second, start});
  } else {
    controller_->setSelection(TextSelection{gutterDrag_->first, end});
  }
}

// Grows from the offset both ways over word characters. In the line foo bar starting at 20, offset
// 25 is unit 5, which widens to 4 and 7 and selects 24 to 27; an offset with no word character on
// either side leaves an empty selection.
void CodeField::selectWordAtOffset(std::int64_t offset) {
  const std::int64_t line = controller_->getLineAtOffset(offset);
  const QString text = lineText(line);
  const std::int64_t lineStart = controller_->getLineStartOffset(line);
  const TextOffsets offsets(text);
  const std::int64_t u = std::clamp<std::int64_t>(offsets.toUtf16Offset(offset - lineStart), 0, text.size());
  std::int64_t s = u;
  while (s > 0 && isWordChar(text.at(s - 1).unicode())) --s;
  std::int64_t e = u;
  while (e < text.size() && isWordChar(text.at(e).unicode())) ++e;
  controller_->setSelection(TextSelection{lineStart + offsets.toScalarOffset(s), lineStart + offsets.toScalarOffset(e)});
  markNeedsPaint();
}

void CodeField::takeFocus() {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  controller_->setSuggestions(std::nullopt);
}

std::int64_t CodeField::committedOffsetAt(QPointF local) {
  commitComposition();
  // Looked up after the commit, which may change the text that offsets are counted in.
  return getTextOffsetFromPosition(toContent(local));
}

void CodeField::onDesktopDown(QPointF local, std::int64_t offset, Qt::KeyboardModifiers modifiers) {
  // Shift keeps the old base: base 5 and a press at 12 select 5 to 12, and a later drag still
  // starts from 5.
  const std::int64_t base = modifiers & Qt::ShiftModifier ? controller_->selection().baseOffset : offset;
  dragAnchor_ = DragAnchor{base, local};
  controller_->setSelection(TextSelection{base, offset});
}

void CodeField::onPrimaryDown(QPointF local, QPointF content, Qt::KeyboardModifiers modifiers) {
  takeFocus();
  if (local.x() >= gutterWidth_) {
    onDesktopDown(local, committedOffsetAt(local), modifiers);
  } else {
    selectLinesFromGutter(lineAtY(content.y()), modifiers);
  }
}

void CodeField::selectFrom(std::int64_t anchor, QPointF content) {
  controller_->setSelection(TextSelection{anchor, getTextOffsetFromPosition(content)});
}

void CodeField::endGesture() {
  dragAnchor_.reset();
  if (selectionActiveNotifier_) selectionActiveNotifier_->setValue(false);
}

void CodeField::openContextMenu(QPointF local) {
  endGesture();
  if (onContextMenuRequest_) onContextMenuRequest_(local);
  markNeedsPaint();
}

void CodeField::onPointerDown(QMouseEvent* event) {
  const QPointF local = event->position();
  const QPointF content = toContent(local);
  const Qt::MouseButtons buttons = event->buttons();
  // Tried before anything else, so a press that toggles a fold neither moves the caret nor takes
  // focus; tapPending_ tells the release to skip its usual end of gesture.
  if (buttons == Qt::LeftButton && toggleFoldAt(local, content)) {
    tapPending_ = true;
    controller_->setSuggestions(std::nullopt);
    return;
  }
  // Has to come before the offset is looked up in onPrimaryDown, since the hit depends on how much
  // of the line is laid out.
  if (pastCut(content)) showWholeLines();
  if (buttons == Qt::RightButton) {
    openContextMenu(local);
  } else if (buttons == Qt::LeftButton) {
    onPrimaryDown(local, content, event->modifiers());
  }
}

void CodeField::mousePressEvent(QMouseEvent* event) {
  hoverPosition_ = event->position();
  wordSelectPending_.reset();
  if (hitTest(event->position())) onPointerDown(event);
  event->accept();
}

void CodeField::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click: handled as a press, and the word
  // is selected once its release has been handled.
  hoverPosition_ = event->position();
  wordSelectPending_.reset();
  if (!hitTest(event->position())) return;
  onPointerDown(event);
  if (event->buttons() == Qt::LeftButton && !tapPending_ && event->position().x() >= gutterWidth_) {
    wordSelectPending_ = committedOffsetAt(event->position());
  }
  event->accept();
}

void CodeField::mouseMoveEvent(QMouseEvent* event) {
  hoverPosition_ = event->position();
  updateCursorShape();
  const QPointF content = toContent(event->position());
  if (gutterDrag_) {
    extendGutterSelection(lineAtY(content.y()));
  } else if (dragAnchor_) {
    selectFrom(dragAnchor_->offset, content);
  }
  event->accept();
}

void CodeField::mouseReleaseEvent(QMouseEvent* event) {
  hoverPosition_ = event->position();
  event->accept();
  gutterDrag_.reset();
  if (tapPending_) {
    tapPending_ = false;
    return;
  }
  endGesture();
  markNeedsPaint();
  if (!readOnly_) controller_->notifyListeners();
  if (const std::optional<std::int64_t> word = std::exchange(wordSelectPending_, std::nullopt)) {
    selectWordAtOffset(*word);
  }
}

}  // namespace quorvex
