// The edit pipeline of CodeForgeController: every change of the text goes
// through here. Typing inside one line edits only the buffered string; the
// rope gets one delete and one insert per pause.
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"

#include <algorithm>

namespace quorvex {

namespace {

bool isPatternSpace(QChar q) { return isEcmaWhiteSpace(q.unicode()); }

QString stripLeadingSpace(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && isPatternSpace(s[i])) ++i;
  return s.mid(i);
}

// The closing character typed single characters pair with.
std::optional<QChar> pairCloser(QChar c) {
  switch (c.unicode()) {
    case u'(': return QChar(u')');
    case u'{': return QChar(u'}');
    case u'[': return QChar(u']');
    case u'"': return QChar(u'"');
    case u'\'': return QChar(u'\'');
    default: return std::nullopt;
  }
}

bool isPairCloser(QChar c) {
  return c == u')' || c == u'}' || c == u']' || c == u'"' || c == u'\'';
}

// The bracket a line break splits from its opener.
std::optional<QChar> bracketCloser(QChar c) {
  // Quotes are left out, so a line break between two quotes does not push the closing one onto a
  // line of its own.
  switch (c.unicode()) {
    case u'{': return QChar(u'}');
    case u'(': return QChar(u')');
    case u'[': return QChar(u']');
    default: return std::nullopt;
  }
}

}  // namespace

void CodeForgeController::edit(std::int64_t start, std::int64_t end, const QString& text, TextSelection selection) {
  const QString normalised = normalizeLineBreaks(text);
  // The caller worked out its selection for the text as given. Once normalising changes the length
  // those offsets no longer fit, so the caret goes to the end of the inserted text.
  if (normalised.size() != text.size()) selection = TextSelection::collapsed(start + scalarLength(normalised));
  // The buffer test comes first and spares the two line lookups while typing goes on in the same
  // line. A line break in the new text, or a range over several lines, has to go to the rope.
  if (!normalised.contains(u'\n') &&
      (isOnBufferedLine(start, end) || getLineAtOffset(start) == getLineAtOffset(end))) {
    editLine(start, end, normalised, selection);
  } else {
    editRope(start, end, normalised, selection);
  }
}

// Both ends are inclusive and measured on the edited length, not the rope's: a buffer that starts
// at 10 and holds 5 scalars takes edits within 10..15, so typing at the line's end stays in it.
bool CodeForgeController::isOnBufferedLine(std::int64_t start, std::int64_t end) const {
  return hasActiveBuffer() && start >= bufferStart_ && end <= bufferStart_ + bufferScalarLength_;
}

// Changes the buffered string and leaves the rope as it was until flushBuffer. Listeners are not
// notified here; that is left to callers such as deleteRange.
void CodeForgeController::editLine(std::int64_t start, std::int64_t end, const QString& text,
                                   TextSelection selection) {
  const TextSelection before = selection_;
  if (!isOnBufferedLine(start, end)) {
    // There is one buffer, so another line's pending text must reach the rope first. Otherwise
    // `start` would be looked up in a rope that lacks those edits.
    flushBuffer();
    initBuffer(rope_.getLineAtOffset(start));
  }
  // Built from the text before the replacement: `start` and `end` are scalar offsets into the old
  // line, while QString counts UTF-16 units.
  const TextOffsets offsets(bufferText_);
  const std::int64_t from = offsets.toUtf16Offset(start - bufferStart_);
  const std::int64_t to = offsets.toUtf16Offset(end - bufferStart_);
  const QString removed = bufferText_.mid(from, to - from);
  bufferText_.replace(from, to - from, text);
  const std::int64_t insertedLength = scalarLength(text);
  bufferScalarLength_ += insertedLength - scalarLength(removed);
  bufferDirty_ = true;
  selection_ = selection;
  ++version_;
  // The log entry takes the current version, so the version has to be raised first. No line is
  // added or removed, hence the two zeros.
  logLineEdit(*bufferLine_, 0, 0);
  change_.typed = true;
  recordChange(start, removed, text, before, selection, insertedLength, end - start);
  scheduleFlush();
}

// The two lengths start equal and then part: `bufferScalarLength_` follows the edits, while
// `bufferRopeLength_` stays at what the rope holds and tells flushBuffer how much to remove.
void CodeForgeController::initBuffer(std::int64_t line) {
  bufferLine_ = line;
  bufferText_ = rope_.getLineText(line);
  bufferStart_ = rope_.getLineStartOffset(line);
  bufferRopeLength_ = scalarLength(bufferText_);
  bufferScalarLength_ = bufferRopeLength_;
  bufferDirty_ = false;
}

// Each call restarts the delay, so the flush comes once the typing pauses.
void CodeForgeController::scheduleFlush() {
  cancelFlush();
  flushTimer_ = scheduler().startTimer(kBufferFlushDelay, tasks_.guard([this] {
    // Forgotten before the flush, since flushBuffer cancels a pending timer and this one has
    // already fired.
    flushTimer_.reset();
    flushBuffer();
  }));
}

void CodeForgeController::cancelFlush() {
  if (flushTimer_) scheduler().cancelTimer(*flushTimer_);
  flushTimer_.reset();
}

// Writes the buffered line back to the rope and closes the buffer; without a buffer it just
// cancels the timer. For a line at 10 that went from "abc" to "abcd", it removes 10..13 and
// inserts four scalars at 10.
void CodeForgeController::flushBuffer() {
  cancelFlush();
  if (!hasActiveBuffer()) return;
  if (bufferRopeLength_ > 0) rope_.remove(bufferStart_, bufferStart_ + bufferRopeLength_);
  if (!bufferText_.isEmpty()) rope_.insert(bufferStart_, bufferText_);
  // Kept because the reset below clears the number before the line edit is recorded.
  const std::int64_t line = *bufferLine_;
  bufferLine_.reset();
  bufferText_.clear();
  bufferDirty_ = false;
  // The text seen through the controller is unchanged: no new version.
  recordLineEdit(line, 0, 0);
  imeBufferFlushed();
  notifyListeners();
}

// Edits the rope directly. Without a `selection` the caret goes after the inserted text. `deleted`
// lets a caller that already has the removed text save reading it again, and it must match
// start..end exactly.
void CodeForgeController::editRope(std::int64_t start, std::int64_t end, const QString& text,
                                   std::optional<TextSelection> selection, std::optional<QString> deleted) {
  const TextSelection before = selection_;
  // Has to precede the length and the clamping: the offsets count the buffered edits, which the
  // rope lacks until now.
  flushBuffer();
  const std::int64_t oldLength = rope_.length();
  start = std::clamp<std::int64_t>(start, 0, oldLength);
  end = std::clamp<std::int64_t>(end, start, oldLength);
  QString removed;
  if (deleted) {
    removed = *deleted;
  } else if (recordsUndo() && end > start) {
    removed = rope_.substring(start, end);
  }
  const LineEdit lines = spliceRope(start, end, [&] {
    if (end > start) rope_.remove(start, end);
    if (!text.isEmpty()) rope_.insert(start, text);
  });
  ++version_;
  // This equals start plus the inserted scalars, without counting `text`. Replacing 10..14 of 100
  // scalars by 6 leaves 102, and 102 + 14 - 100 = 16.
  const std::int64_t caret = rope_.length() + end - oldLength;
  const TextSelection after = selection ? *selection : TextSelection::collapsed(caret);
  selection_ = after;
  recordLineEdit(lines.line, lines.removed, lines.inserted);
  recordChange(start, removed, text, before, after, caret - start, end - start);
}

// Both line numbers must be read before `change` runs, as they refer to the old text.
LineEdit CodeForgeController::spliceRope(std::int64_t start, std::int64_t end, const std::function<void()>& change) {
  const std::int64_t startLine = rope_.getLineAtOffset(start);
  const std::int64_t endLine = rope_.getLineAtOffset(end);
  const std::int64_t oldCount = rope_.lineCount();
  change();
  const std::int64_t newCount = rope_.lineCount();
  return {(endLine - startLine) + (newCount - oldCount), startLine, endLine - startLine};
}

// Takes over `rope` as the whole document. The old rope goes to the undo step, or is disposed when
// none is recorded.
void CodeForgeController::replaceRope(Rope rope, TextSelection selection) {
  const TextSelection before = selection_;
  // The old rope must contain the buffered typing before it is moved out, or undo would bring back
  // a text without it.
  flushBuffer();
  const std::int64_t oldLength = rope_.length();
  const std::int64_t oldLines = rope_.lineCount();
  Rope old = std::move(rope_);
  rope_ = std::move(rope);
  ++version_;
  const std::int64_t newLength = rope_.length();
  selection_ = TextSelection::collapsed(std::min(selection.extentOffset, newLength));
  recordLineEdit(0, oldLines - 1, rope_.lineCount() - 1);
  imeDocumentChanged(oldLength > 0);
  notifyEdit(0, oldLength, newLength);
  if (recordsUndo()) {
    boundUndo()->recordEdit(std::make_shared<DocumentOperation>(std::make_shared<Rope>(std::move(old)),
                                                                    std::make_shared<Rope>(rope_.snapshot()),
                                                                    before, selection_));
  } else {
    old.dispose();
  }
}

void CodeForgeController::logLineEdit(std::int64_t line, std::int64_t removed, std::int64_t inserted) {
  lineEdits_.push_back({{inserted, line, removed}, version_});
  if (lineEdits_.size() > kLineEditLogLimit) {
    // The base becomes the version of the dropped entry. Questions that start before it can no
    // longer be answered and get none from linesEditedBetween.
    lineEditsBase_ = lineEdits_.front().version;
    lineEdits_.erase(lineEdits_.begin());
  }
}

void CodeForgeController::recordLineEdit(std::int64_t line, std::int64_t removed, std::int64_t inserted) {
  logLineEdit(line, removed, inserted);
  const LineEdit next{inserted, line, removed};
  change_.lineEdit = change_.lineEdit ? mergeLineEdits(*change_.lineEdit, next) : next;
}

// Merges the edits after `from` up to and including `to`: 5 and 8 cover versions 6, 7 and 8. None
// means an empty span, no logged edit in it, or a log that no longer reaches back to `from`.
std::optional<LineEdit> CodeForgeController::linesEditedBetween(std::int64_t from, std::int64_t to) const {
  if (from < lineEditsBase_ || from >= to) return std::nullopt;
  std::optional<LineEdit> merged;
  for (const auto& e : lineEdits_) {
    if (e.version <= from || e.version > to) continue;
    merged = merged ? mergeLineEdits(*merged, e.edit) : e.edit;
  }
  return merged;
}

void CodeForgeController::recordChange(std::int64_t start, const QString& removed, const QString& inserted,
                                       TextSelection before, TextSelection after, std::int64_t insertedLength,
                                       std::int64_t removedLength) {
  // An edit that neither adds nor removes text gives no notice and no undo step.
  if (insertedLength == 0 && removedLength == 0) return;
  imeDocumentChanged(removedLength > 0);
  notifyEdit(start, removedLength, insertedLength);
  if (!recordsUndo()) return;
  EditOperationPtr op;
  if (removedLength == 0) {
    op = std::make_shared<InsertOperation>(start, inserted, insertedLength, before, after);
  } else if (insertedLength == 0) {
    op = std::make_shared<DeleteOperation>(start, removed, removedLength, before, after);
  } else {
    op = std::make_shared<ReplaceOperation>(start, removed, inserted, removedLength, insertedLength, before, after);
  }
  boundUndo()->recordEdit(std::move(op));
}

// False while an undo or redo is being applied, so that its edits are not recorded as new steps.
bool CodeForgeController::recordsUndo() const {
  const UndoRedoController* undo = boundUndo();
  return undo != nullptr && !undo->isApplying();
}

void CodeForgeController::handleInsertion(std::int64_t offset, const QString& typed, TextSelection selection) {
  if (const UndoRedoController* undo = boundUndo(); undo != nullptr && undo->isApplying()) return;
  if (offset < 0 || offset > length()) return;
  QString text = typed;
  if (text.size() == 1) {
    const QChar c = text[0];
    // Typing a closer right before the same closer steps over it: the caret moves, while text,
    // version and undo history stay as they are.
    if (isPairCloser(c) && offset < length() && charAt(offset) == text) {
      selection_ = TextSelection::collapsed(offset + 1);
      change_.typed = true;
      return;
    }
    if (const auto closer = pairCloser(c)) {
      const bool quote = c == u'"' || c == u'\'';
      const QString previous = offset > 0 ? charAt(offset - 1) : QString();
      const bool afterWord = !previous.isEmpty() && isWordChar(previous[0].unicode());
      // A quote after a word character is more likely an apostrophe, as in "don't", and stays
      // single. Otherwise "(" typed at 7 becomes "()" with the caret at 8.
      if (!(quote && afterWord)) {
        text = QString(c) + *closer;
        selection = TextSelection::collapsed(offset + 1);
      }
    }
  }
  if (text == QStringLiteral("\n")) {
    const std::int64_t line = getLineAtOffset(offset);
    const QString lineText = getLineText(line);
    const std::int64_t caretUnit = TextOffsets(lineText).toUtf16Offset(offset - getLineStartOffset(line));
    // The indent comes from the part before the caret, so a break inside the leading white space
    // copies just what stands left of the caret.
    const QString head = lineText.left(caretUnit);
    qsizetype indentEnd = 0;
    while (indentEnd < head.size() && isPatternSpace(head[indentEnd])) ++indentEnd;
    const QString indent = head.left(indentEnd);
    qsizetype lastAt = head.size();
    while (lastAt > 0 && isPatternSpace(head[lastAt - 1])) --lastAt;
    const std::optional<QChar> last = lastAt > 0 ? std::optional<QChar>(head[lastAt - 1]) : std::nullopt;
    const bool opens = last && (*last == u':' || *last == u'{' || *last == u'[' || *last == u'(');
    const QString newIndent = opens ? indent + tabSpace() : indent;
    const auto closer = last ? bracketCloser(*last) : std::nullopt;
    // The closer may also stand on a later line, with nothing but white space between. A ":"
    // deepens the indent but has no closer, so it takes the other branch.
    if (closer && firstNonSpaceFrom(line, caretUnit) == *closer) {
      // With a two-space tab, a break between the braces of "  f {}" inserts a line of four spaces
      // and then two spaces before the "}". The caret ends up after the four, at offset + 1 + 4.
      text = QStringLiteral("\n") + newIndent + QStringLiteral("\n") + indent;
    } else {
      text = QStringLiteral("\n") + newIndent;
    }
    selection = TextSelection::collapsed(offset + 1 + scalarLength(newIndent));
  }
  edit(offset, offset, text, selection);
}

void CodeForgeController::handleDeletion(std::int64_t start, std::int64_t end, TextSelection selection) {
  if (const UndoRedoController* undo = boundUndo(); undo != nullptr && undo->isApplying()) return;
  if (start < 0 || start > end || end > length()) return;
  edit(start, end, QString(), selection);
}

// `unitOffset` counts UTF-16 units and applies to the first line; later lines are searched from
// their start. None when the document ends first.
std::optional<QChar> CodeForgeController::firstNonSpaceFrom(std::int64_t line, std::int64_t unitOffset) {
  QString rest = stripLeadingSpace(getLineText(line).mid(unitOffset));
  const std::int64_t count = lineCount();
  while (rest.isEmpty()) {
    if (++line >= count) return std::nullopt;
    rest = stripLeadingSpace(getLineText(line));
  }
  return rest[0];
}

// Offsets count unflushed edits. The result is joined from the rope before the buffered line, the
// buffer, and the rope after it, shifted by the buffer's growth. With a buffer at 10 grown from 5
// to 7 scalars, 8..20 reads rope 8..10, the whole buffer and rope 15..18.
QString CodeForgeController::documentSubstring(std::int64_t start, std::int64_t end) {
  if (start == 0 && cachedText_ && cachedTextVersion_ == version_ && end >= length()) return *cachedText_;
  if (!hasActiveBuffer()) return rope_.substring(start, end);
  const std::int64_t b = bufferScalarLength_;
  const std::int64_t e = bufferStart_ + b;
  const std::int64_t d = b - bufferRopeLength_;
  QString out;
  if (start < bufferStart_) out += rope_.substring(start, std::min(end, bufferStart_));
  if (start < e && bufferStart_ < end) {
    out += TextOffsets(bufferText_).scalarSubstring(std::max(start, bufferStart_) - bufferStart_,
                                                    std::min(end, e) - bufferStart_);
  }
  if (e < end) out += rope_.substring(std::max(start, e) - d, end - d);
  return out;
}

QString CodeForgeController::charAt(std::int64_t offset) { return documentSubstring(offset, offset + 1); }

// Applies `op` forward, ending on its `selectionAfter`. Pending typing is flushed first, and the
// completion list and snippet mode are closed.
void CodeForgeController::applyUndoRedoOperation(const EditOperation& op) {
  flushBuffer();
  closeCompletion();
  endSnippet();
  wordTyped_ = false;
  change_.selectionChanged = true;
  switch (op.kind()) {
    case EditOperationKind::compound:
      // Members run in their stored order and notify the listeners themselves, so the compound
      // returns without another notice.
      for (const auto& member : static_cast<const CompoundOperation&>(op).operations) applyUndoRedoOperation(*member);
      return;
    case EditOperationKind::document: {
      const auto& d = static_cast<const DocumentOperation&>(op);
      // The operation keeps its own rope and hands out a snapshot, so it can be applied again.
      replaceRope(d.ropeAfter->snapshot(), d.selectionAfter);
      break;
    }
    case EditOperationKind::replace: {
      const auto& r = static_cast<const ReplaceOperation&>(op);
      editRope(r.offset, r.offset + r.deletedLength, r.insertedText, r.selectionAfter);
      break;
    }
    case EditOperationKind::remove: {
      const auto& r = static_cast<const DeleteOperation&>(op);
      editRope(r.offset, r.offset + r.length, QString(), r.selectionAfter);
      break;
    }
    case EditOperationKind::insert: {
      const auto& i = static_cast<const InsertOperation&>(op);
      editRope(i.offset, i.offset, i.text, i.selectionAfter);
      break;
    }
  }
  notifyListeners();
}

}  // namespace quorvex
