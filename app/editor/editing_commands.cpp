// The editing commands of CodeForgeController: indentation, deletion, line
// moves, the clipboard commands and the replace primitives the rest of the
// editor edits through.
#include "app/common/common_log.h"
#include "app/editor/clipboard_transfer.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"

#include <algorithm>

namespace quorvex {

namespace {

QString joinedLines(const std::vector<QString>& lines) {
  QString out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += u'\n';
    out += lines[i];
  }
  return out;
}

// The unit index where the token that ends at `to` starts, after skipping
// the white space before `to`; none when only white space precedes it.
std::optional<qsizetype> tokenStartBefore(const QString& text, qsizetype to) {
  // For "foo  bar  " and `to` 10, the white space takes `i` to 8 and the run of one kind takes it
  // to 5, the start of "bar".
  qsizetype i = to;
  while (i > 0 && wordTokenKind(text[i - 1].unicode()) == WordTokenKind::space) --i;
  if (i == 0) return std::nullopt;
  const WordTokenKind kind = wordTokenKind(text[i - 1].unicode());
  while (i > 0 && wordTokenKind(text[i - 1].unicode()) == kind) --i;
  return i;
}

// The unit index after the first token at or after `from` (white space
// before it skipped); none when only white space follows.
std::optional<qsizetype> tokenEndAfter(const QString& text, qsizetype from) {
  // For "  foo+" from 0, the white space ends at 2 and the word at 5, because "+" is of another
  // kind.
  qsizetype i = from;
  while (i < text.size() && wordTokenKind(text[i].unicode()) == WordTokenKind::space) ++i;
  if (i == text.size()) return std::nullopt;
  const WordTokenKind kind = wordTokenKind(text[i].unicode());
  while (i < text.size() && wordTokenKind(text[i].unicode()) == kind) ++i;
  return i;
}

// A selection over a..b in the direction of `s`.
TextSelection withEnds(const TextSelection& s, std::int64_t a, std::int64_t b) {
  // `a` must not be greater than `b`. A selection dragged backwards keeps its caret at the lower
  // end.
  if (s.extentOffset >= s.baseOffset) return {a, b, s.affinity, s.isDirectional};
  return {b, a, s.affinity, s.isDirectional};
}

}  // namespace

// --- Replace primitives ---------------------------------------------------

bool CodeForgeController::applyingUndo() const {
  const UndoRedoController* undo = boundUndo();
  return undo != nullptr && undo->isApplying();
}

void CodeForgeController::closeCompletion() { setSuggestions(std::nullopt); }

void CodeForgeController::replaceRange(std::int64_t start, std::int64_t end, const QString& text) {
  replaceRangeRaw(start, end, normalizeLineBreaks(text));
}

// Expects `text` with its line breaks already normalised; replaceRange is the entry for other
// text. The caret lands after the text, so callers that want another selection set it afterwards.
void CodeForgeController::replaceRangeRaw(std::int64_t start, std::int64_t end, const QString& text,
                                          std::optional<QString> deleted) {
  if (applyingUndo()) return;
  closeCompletion();
  wordTyped_ = false;
  editRope(start, end, text, std::nullopt, std::move(deleted));
  notifyListeners();
}

void CodeForgeController::insertAtCurrentCursor(const QString& text) {
  if (readOnly) return;
  // Inserts at the caret end of the selection and leaves the selected text in place.
  const std::int64_t at = selection_.extentOffset;
  replaceRange(at, at, text);
}

// Replaces just the span that differs, which keeps the undo step small; equal texts make no edit.
// `readOnly` is not consulted, so a read-only document can still be given new text.
void CodeForgeController::replaceText(const QString& newText) {
  const QString old = text();
  const auto span = changedSpan(old, normalizeLineBreaks(newText));
  if (!span) return;
  const TextOffsets offsets(old);
  // The span is in UTF-16 units of the old text and the edit takes scalars.
  replaceRangeRaw(offsets.toScalarOffset(span->start), offsets.toScalarOffset(span->end), span->replacement);
}

void CodeForgeController::deleteRange(std::int64_t a, std::int64_t b) {
  if (readOnly || applyingUndo() || a < 0 || b > length() || a >= b) return;
  // Goes through edit(), so a deletion inside one line stays in the buffer, unlike the replace
  // primitives, which write to the rope.
  edit(a, b, QString(), TextSelection::collapsed(a));
  notifyListeners();
}

// --- Deletion -------------------------------------------------------------

void CodeForgeController::backspace() {
  const TextSelection s = selection_;
  if (!s.isCollapsed()) return deleteRange(s.start(), s.end());
  // One scalar, so a surrogate pair goes whole. At a line's start that scalar is the break, which
  // joins the line to the one above.
  if (s.extentOffset > 0) deleteRange(s.extentOffset - 1, s.extentOffset);
}

void CodeForgeController::deleteForward() {
  const TextSelection s = selection_;
  if (!s.isCollapsed()) return deleteRange(s.start(), s.end());
  if (s.extentOffset < length()) deleteRange(s.extentOffset, s.extentOffset + 1);
}

void CodeForgeController::deleteWordBackward() {
  if (readOnly) return;
  const TextSelection s = selection_;
  if (!s.isCollapsed()) return replaceRange(s.start(), s.end(), QString());
  const std::int64_t c = s.extentOffset;
  if (c == 0) return;
  const std::int64_t lineStart = getLineStartOffset(getLineAtOffset(c));
  // At a line's start the break alone goes; the search for a token does not cross into the line
  // above.
  if (c == lineStart) return replaceRange(c - 1, c, QString());
  const QString lineText = getLineText(getLineAtOffset(c));
  const TextOffsets offsets(lineText);
  const auto start = tokenStartBefore(lineText, offsets.toUtf16Offset(c - lineStart));
  // Only white space before the caret: one character goes.
  const std::int64_t from = start ? lineStart + offsets.toScalarOffset(*start) : c - 1;
  replaceRange(from, c, QString());
}

void CodeForgeController::deleteWordForward() {
  if (readOnly) return;
  const TextSelection s = selection_;
  if (!s.isCollapsed()) return replaceRange(s.start(), s.end(), QString());
  const std::int64_t c = s.extentOffset;
  const std::int64_t len = length();
  if (c >= len) return;
  std::int64_t line = getLineAtOffset(c);
  std::int64_t fromScalar = c - getLineStartOffset(line);
  const std::int64_t count = lineCount();
  // Stands when no token follows: the white space up to the end of the document is then removed.
  std::int64_t end = len;
  // Blank and white-space-only lines go with the break before the token.
  for (; line < count; ++line, fromScalar = 0) {
    const QString lineText = getLineText(line);
    const TextOffsets offsets(lineText);
    if (const auto after = tokenEndAfter(lineText, offsets.toUtf16Offset(fromScalar))) {
      end = getLineStartOffset(line) + offsets.toScalarOffset(*after);
      break;
    }
  }
  replaceRange(c, end, QString());
}

void CodeForgeController::deleteToLineStart() {
  if (readOnly) return;
  const TextSelection s = selection_;
  if (!s.isCollapsed()) return replaceRange(s.start(), s.end(), QString());
  const std::int64_t c = s.extentOffset;
  if (c == 0) return;
  const std::int64_t lineStart = getLineStartOffset(getLineAtOffset(c));
  // At a line's start there is nothing left of the caret to delete, so the break before it goes.
  replaceRange(c == lineStart ? c - 1 : lineStart, c, QString());
}

// --- Lines ----------------------------------------------------------------

std::pair<std::int64_t, std::int64_t> CodeForgeController::selectedLines(const TextSelection& s) {
  // Both lines are inclusive: a selection that ends at the very start of a line takes that line in
  // too.
  return {getLineAtOffset(s.start()), getLineAtOffset(s.end())};
}

// The offset just before the line's break; the last line has none and ends with the document.
std::int64_t CodeForgeController::lineEndOffset(std::int64_t line) {
  if (line + 1 < lineCount()) return getLineStartOffset(line + 1) - 1;
  return length();
}

QString CodeForgeController::linesText(std::int64_t first, std::int64_t last) {
  return documentSubstring(getLineStartOffset(first), lineEndOffset(last));
}

// Replaces lines first..last, both inclusive. The break after `last` stays, so `lines` must not
// bring one of its own.
void CodeForgeController::rewriteLines(std::int64_t first, std::int64_t last, const std::vector<QString>& lines) {
  replaceRangeRaw(getLineStartOffset(first), lineEndOffset(last), joinedLines(lines));
}

void CodeForgeController::indent() {
  if (readOnly) return;
  const TextSelection s = selection_;
  if (s.isCollapsed()) return insertAtCurrentCursor(tabSpace());
  const auto [first, last] = selectedLines(s);
  const QString unit = tabSpace();
  std::vector<QString> lines = getLinesRange(first, last + 1);
  for (QString& l : lines) l.prepend(unit);
  rewriteLines(first, last, lines);
  const auto n = static_cast<std::int64_t>(lines.size());
  // The start moves by one unit and the end by one for each line: with a tab of 4 and three lines,
  // 2..30 becomes 6..42. It is set after the rewrite, which leaves a collapsed caret.
  setSelection(withEnds(s, s.start() + tabSize_, s.end() + tabSize_ * n));
}

// A line without the full unit gives up the leading spaces it has: two spaces under a unit of four
// give 2.
std::int64_t CodeForgeController::outdentWidth(const QString& line) const {
  if (line.startsWith(tabSpace())) return tabSize_;
  qsizetype n = 0;
  while (n < line.size() && line[n] == u' ') ++n;
  return n;
}

void CodeForgeController::unindent() {
  if (readOnly) return;
  const TextSelection s = selection_;
  const auto [first, last] = selectedLines(s);
  // Line starts are read before the rewrite, as the clamping below works with the old offsets.
  const std::int64_t firstStart = getLineStartOffset(first);
  const std::int64_t lastStart = getLineStartOffset(last);
  std::vector<QString> lines = getLinesRange(first, last + 1);
  std::vector<std::int64_t> removed;
  std::int64_t total = 0;
  for (QString& l : lines) {
    const std::int64_t r = outdentWidth(l);
    removed.push_back(r);
    total += r;
    l.remove(0, r);
  }
  // Nothing to take away: no edit, no undo step.
  if (total == 0) return;
  rewriteLines(first, last, lines);
  if (s.isCollapsed()) {
    // A caret inside the removed indentation stops at the line's start instead of sliding into the
    // line above.
    setSelection(TextSelection::collapsed(std::max(s.extentOffset - removed.front(), firstStart)));
    return;
  }
  const std::int64_t start = std::max(s.start() - removed.front(), firstStart);
  // The second value is the last line's new start. With 4 removed from each of two lines, the last
  // starting at 20 and the selection ending at 21, 21 - 8 = 13 is too low and 20 + 4 - 8 = 16 is
  // used.
  const std::int64_t end = std::max(s.end() - total, lastStart + removed.back() - total);
  setSelection(withEnds(s, start, end));
}

void CodeForgeController::moveLineDown() {
  if (readOnly) return;
  const TextSelection s = selection_;
  const auto [first, last] = selectedLines(s);
  if (last >= lineCount() - 1) return;
  const QString below = getLineText(last + 1);
  // The block and the line below swap in one replacement, which makes one undo step. The break
  // after the lower line is not touched, so this also works at the end of the document.
  const QString moved = below + u'\n' + linesText(first, last);
  replaceRangeRaw(getLineStartOffset(first), lineEndOffset(last + 1), moved);
  // The block moves by the other line and its break, so the selection stays on the same text: 3
  // for "ab".
  const std::int64_t shift = scalarLength(below) + 1;
  setSelection({s.baseOffset + shift, s.extentOffset + shift, s.affinity, s.isDirectional});
}

void CodeForgeController::moveLineUp() {
  if (readOnly) return;
  const TextSelection s = selection_;
  const auto [first, last] = selectedLines(s);
  if (first == 0) return;
  const QString above = getLineText(first - 1);
  const QString moved = linesText(first, last) + u'\n' + above;
  replaceRangeRaw(getLineStartOffset(first - 1), lineEndOffset(last), moved);
  const std::int64_t shift = scalarLength(above) + 1;
  setSelection({s.baseOffset - shift, s.extentOffset - shift, s.affinity, s.isDirectional});
}

void CodeForgeController::duplicateLine() {
  if (readOnly) return;
  const TextSelection s = selection_;
  if (!s.isCollapsed()) {
    // The copy goes in after the selection, and the caret ends up behind it.
    replaceRangeRaw(s.end(), s.end(), documentSubstring(s.start(), s.end()));
    return;
  }
  const std::int64_t line = getLineAtOffset(s.extentOffset);
  const std::int64_t at = lineEndOffset(line);
  replaceRangeRaw(at, at, u'\n' + getLineText(line));
  // One past the inserted break, at the start of the copy.
  setSelection(TextSelection::collapsed(at + 1));
}

// --- Clipboard ------------------------------------------------------------

Task<bool> CodeForgeController::writeClipboard(QString text, bool wholeLine) {
  auto writing = setClipboardText(text);
  const bool ok = co_await writing;
  if (ok) {
    // Remembered after a successful write, so that paste can recognise the line; another
    // successful copy clears it. A failed write leaves the earlier value.
    wholeLineCopy_ = wholeLine ? std::optional<QString>(std::move(text)) : std::nullopt;
    co_return true;
  }
  if (onClipboardWriteFailed) onClipboardWriteFailed();
  co_return false;
}

Task<bool> CodeForgeController::copyLine(std::int64_t line) {
  // The break is added even for the last line, which has none, so that a paste makes a full line.
  return writeClipboard(getLineText(line) + u'\n', true);
}

Task<std::optional<QString>> CodeForgeController::readClipboard() {
  std::optional<QString> text;
  try {
    auto reading = getClipboardText();
    text = co_await reading;
  } catch (const TaskCancelled&) {
    // Cancellation is passed on, while other failures are logged and become an absent text, which
    // paste ignores.
    throw;
  } catch (const std::exception& e) {
    commonLog(std::string("editor: clipboard read failed: ") + e.what(), CommonLogLevel::warning);
  }
  co_return text;
}

Task<void> CodeForgeController::copy() {
  const TextSelection s = selection_;
  if (s.isCollapsed()) {
    auto writing = copyLine(getLineAtOffset(s.extentOffset));
    co_await writing;
  } else {
    auto writing = writeClipboard(documentSubstring(s.start(), s.end()));
    co_await writing;
  }
}

Task<void> CodeForgeController::cut() {
  if (readOnly) co_return;
  // Taken before the wait to detect edits made during it. A buffer flush keeps the version, so one
  // that fires meanwhile does not stop the cut.
  const std::int64_t version = version_;
  const TextSelection s = selection_;
  const std::int64_t line = getLineAtOffset(s.extentOffset);
  QString copied;
  bool written = false;
  if (s.isCollapsed()) {
    auto writing = copyLine(line);
    written = co_await writing;
  } else {
    copied = documentSubstring(s.start(), s.end());
    auto writing = writeClipboard(copied);
    written = co_await writing;
  }
  // The write took a while: remove only what was copied.
  if (!written || disposed_ || readOnly || version_ != version || selection_ != s) co_return;
  if (!s.isCollapsed()) {
    replaceRangeRaw(s.start(), s.end(), QString(), copied);
    co_return;
  }
  if (line < lineCount() - 1) {
    // Takes the line's own break along, so the next line moves up into its place.
    replaceRangeRaw(getLineStartOffset(line), getLineStartOffset(line + 1), QString());
  } else {
    const std::int64_t from = getLineStartOffset(line) - (line > 0 ? 1 : 0);
    replaceRangeRaw(from, length(), QString());
  }
  // The caret goes to the line now in that place, or to the new last line when the last one was
  // cut.
  setSelection(TextSelection::collapsed(getLineStartOffset(std::min(line, lineCount() - 1))));
}

Task<void> CodeForgeController::paste() {
  if (readOnly) co_return;
  auto reading = readClipboard();
  const std::optional<QString> read = co_await reading;
  // Checked again after the wait, when the editor may have been disposed or made read-only. The
  // selection is read below for the same reason: the paste goes where the caret is now.
  if (!read || read->isEmpty() || disposed_ || readOnly) co_return;
  const QString text = normalizeLineBreaks(*read);
  const TextSelection s = selection_;
  // The clipboard must still hold the line copied here; other text goes in at the caret.
  if (s.isCollapsed() && wholeLineCopy_ && text == *wholeLineCopy_) {
    // A copied whole line goes in above the caret's line; the caret keeps
    // its place in the text.
    const std::int64_t lineStart = getLineStartOffset(getLineAtOffset(s.extentOffset));
    replaceRangeRaw(lineStart, lineStart, text);
    // The replacement leaves the caret behind the new line, so it is moved back to its old text: a
    // caret at 5 is at 8 after "ab\n" goes in.
    setSelection(TextSelection::collapsed(s.extentOffset + scalarLength(text)));
    co_return;
  }
  replaceRangeRaw(s.start(), s.end(), text);
}

// Lets a command run without an awaiting caller. A failure is logged under `name`, which is copied
// because the callback may run after the pointer's text is gone; cancellation is not reported.
void CodeForgeController::detachCommand(Task<void> command, const char* name) {
  command.then([name = std::string(name)](const Task<void>& t) {
    const std::exception_ptr error = t.error();
    if (!error || isCancellation(error)) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      commonLog("editor: " + name + " failed: " + e.what(), CommonLogLevel::warning);
    } catch (...) {
      commonLog("editor: " + name + " failed", CommonLogLevel::warning);
    }
  });
}

}  // namespace quorvex
