// Caret moves of CodeForgeController, and the controller's side of folding:
// which lines a collapsed fold hides. Moves only change the selection.
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"

#include <algorithm>

namespace quorvex {

namespace {

// How far back from a line a fold that hides it is looked for.
constexpr std::int64_t kFoldHidingSearchLines = 100000;

}  // namespace

// --- Folds ----------------------------------------------------------------

void CodeForgeController::setFoldings(FoldMap foldings) {
  // foldHiding searches the two caches while pressDownArrowKey reads the map itself, so all three
  // are rebuilt together whenever the folds change.
  foldings_ = std::move(foldings);
  foldSortedCache_.clear();
  for (const auto& [line, range] : foldings_) {
    // Null ranges and open folds hide nothing and are left out. The braces give the span's end
    // before its start.
    if (range && range->isFolded) foldSortedCache_.push_back({range->endIndex, range->startIndex});
  }
  // foldHiding's binary search needs the spans in order of their start.
  std::stable_sort(foldSortedCache_.begin(), foldSortedCache_.end(),
                   [](const FoldSpan& a, const FoldSpan& b) { return a.start < b.start; });
  // foldEndsUpTo_[i] is the largest end among spans 0 to i. Folds 2–20, 5–8 and 30–35 give 20, 20,
  // 35.
  foldEndsUpTo_.clear();
  foldEndsUpTo_.reserve(foldSortedCache_.size());
  for (const FoldSpan& f : foldSortedCache_) {
    foldEndsUpTo_.push_back(foldEndsUpTo_.empty() ? f.end : std::max(foldEndsUpTo_.back(), f.end));
  }
}

std::optional<FoldSpan> CodeForgeController::foldHiding(std::int64_t line) const {
  // The last fold that starts above the line, then back from there.
  auto it = std::lower_bound(foldSortedCache_.begin(), foldSortedCache_.end(), line,
                             [](const FoldSpan& f, std::int64_t l) { return f.start < l; });
  while (it != foldSortedCache_.begin()) {
    --it;
    if (it->end >= line) return *it;
    // Without this, a line below many short folds walks back through all of them.
    if (foldEndsUpTo_[static_cast<std::size_t>(it - foldSortedCache_.begin())] < line) break;
    // Starts only get farther away from here on. The test comes after the end test, so a distant
    // fold that covers the line is still returned once it is reached.
    if (line - it->start > kFoldHidingSearchLines) break;
  }
  return std::nullopt;
}

// An offset on a line that no fold hides comes back as it was given, unclamped. A fold that
// reaches the last line has nothing below it, so a forward move also ends at the header.
std::int64_t CodeForgeController::outOfFold(std::int64_t offset, bool forward) {
  const std::int64_t line = getLineAtOffset(std::clamp<std::int64_t>(offset, 0, length()));
  const auto fold = foldHiding(line);
  if (!fold) return offset;
  if (forward && fold->end + 1 < lineCount()) return getLineStartOffset(fold->end + 1);
  // After the visible header of the fold.
  return lineEndOffset(fold->start);
}

// --- Moves ----------------------------------------------------------------

void CodeForgeController::moveCaret(std::int64_t target, bool extend) {
  // The direction is measured from the moving end of the selection; an unchanged target counts as
  // backward.
  const bool forward = target > selection_.extentOffset;
  const std::int64_t to = outOfFold(target, forward);
  setSelection(extend ? TextSelection{selection_.baseOffset, to} : TextSelection::collapsed(to));
}

// Counted in scalars, as document offsets are: a character that takes two UTF-16 units adds 1
// here.
std::int64_t CodeForgeController::lineLength(std::int64_t line) { return scalarLength(getLineText(line)); }

void CodeForgeController::pressLeftArrowKey(bool extending) {
  closeCompletion();
  const TextSelection s = selection_;
  // Without extending, a selected range collapses to its start, and the caret does not go one
  // further.
  moveCaret(!extending && !s.isCollapsed() ? s.start() : std::max<std::int64_t>(s.extentOffset - 1, 0), extending);
}

void CodeForgeController::pressRightArrowKey(bool extending) {
  closeCompletion();
  const TextSelection s = selection_;
  moveCaret(!extending && !s.isCollapsed() ? s.end() : std::min(s.extentOffset + 1, length()), extending);
}

void CodeForgeController::pressHomeKey(bool isShiftPressed) {
  closeCompletion();
  moveCaret(getLineStartOffset(getLineAtOffset(selection_.extentOffset)), isShiftPressed);
}

void CodeForgeController::pressEndKey(bool isShiftPressed) {
  closeCompletion();
  const std::int64_t line = getLineAtOffset(selection_.extentOffset);
  moveCaret(getLineStartOffset(line) + lineLength(line), isShiftPressed);
}

void CodeForgeController::pressDocumentHomeKey(bool isShiftPressed) { moveCaret(0, isShiftPressed); }

void CodeForgeController::pressDocumentEndKey(bool isShiftPressed) { moveCaret(length(), isShiftPressed); }

void CodeForgeController::pressUpArrowKey(bool extending) {
  const std::int64_t extent = selection_.extentOffset;
  const std::int64_t a = getLineAtOffset(extent);
  if (a == 0) return moveCaret(0, extending);
  std::int64_t q = a - 1;
  while (q > 0) {
    const auto fold = foldHiding(q);
    if (!fold) break;
    q = fold->start;
  }
  // No column is remembered between moves: from column 12 to a line of length 5 the caret lands on
  // 5, and the next move starts from 5.
  const std::int64_t column = std::clamp<std::int64_t>(extent - getLineStartOffset(a), 0, lineLength(q));
  moveCaret(std::clamp<std::int64_t>(getLineStartOffset(q) + column, 0, length()), extending);
}

void CodeForgeController::pressDownArrowKey(bool extending) {
  const std::int64_t extent = selection_.extentOffset;
  const std::int64_t a = getLineAtOffset(extent);
  const std::int64_t count = lineCount();
  if (a >= count - 1) return moveCaret(length(), extending);
  std::int64_t next = a + 1;
  if (const auto it = foldings_.find(a); it != foldings_.end() && it->second && it->second->isFolded) {
    next = it->second->endIndex + 1;
  }
  while (next < count) {
    const auto fold = foldHiding(next);
    if (!fold) break;
    next = fold->end + 1;
  }
  // When the folds run to the last line, moveCaret brings this target back to the end of a fold's
  // header.
  if (next >= count) return moveCaret(length(), extending);
  const std::int64_t column = std::clamp<std::int64_t>(extent - getLineStartOffset(a), 0, lineLength(next));
  moveCaret(std::clamp<std::int64_t>(getLineStartOffset(next) + column, 0, length()), extending);
}

void CodeForgeController::moveWordLeft(bool extend) {
  const std::int64_t a = selection_.extentOffset;
  if (a <= 0) return;
  const std::int64_t line = getLineAtOffset(a);
  const std::int64_t lineStart = getLineStartOffset(line);
  // At a line's start only the break is crossed, so the caret goes to the end of the line above.
  if (a == lineStart) return moveCaret(a - 1, extend);
  const QString text = getLineText(line);
  // Characters are classified by UTF-16 unit while the caret counts scalars, hence the conversion
  // on the way in and again on the way out.
  const TextOffsets offsets(text);
  // White space is skipped, never a stop.
  qsizetype i = offsets.toUtf16Offset(a - lineStart);
  while (i > 0 && wordTokenKind(text[i - 1].unicode()) == WordTokenKind::space) --i;
  // In "let x  " with the caret at 7, the blanks take i to 5 and the run "x" takes it to 4. With
  // only blanks before the caret, i is 0 and the caret goes to the line's start.
  if (i > 0) {
    const WordTokenKind kind = wordTokenKind(text[i - 1].unicode());
    while (i > 0 && wordTokenKind(text[i - 1].unicode()) == kind) --i;
  }
  moveCaret(lineStart + offsets.toScalarOffset(i), extend);
}

void CodeForgeController::moveWordRight(bool extend) {
  const std::int64_t a = selection_.extentOffset;
  const std::int64_t len = length();
  if (a >= len) return;
  const std::int64_t line = getLineAtOffset(a);
  const std::int64_t lineStart = getLineStartOffset(line);
  const QString text = getLineText(line);
  const TextOffsets offsets(text);
  const qsizetype u = offsets.toUtf16Offset(a - lineStart);
  // At the end of a line the caret crosses just the break.
  if (u >= text.size()) return moveCaret(a + 1, extend);
  const std::int64_t count = lineCount();
  // The line's break belongs to the white space before it.
  const QString s = line + 1 < count ? text + u'\n' : text;
  // The run under the caret is passed whatever its kind, so unlike moveWordLeft this can stop
  // before white space: in "let x" the stops from 0 are 3, then 4.
  const WordTokenKind kind = wordTokenKind(s[u].unicode());
  qsizetype j = u;
  while (j < s.size() && wordTokenKind(s[j].unicode()) == kind) ++j;
  // Here j is at most text.size(), even with the break appended, so it is still a valid position
  // for offsets, which was built from text alone.
  if (j < s.size()) return moveCaret(lineStart + offsets.toScalarOffset(j), extend);
  // In the line's last token: on to the first non-blank character below.
  for (std::int64_t l = line + 1; l < count; ++l) {
    const QString below = getLineText(l);
    for (qsizetype i = 0; i < below.size(); ++i) {
      if (!isEcmaWhiteSpace(below[i].unicode())) {
        return moveCaret(getLineStartOffset(l) + TextOffsets(below).toScalarOffset(i), extend);
      }
    }
  }
  // Only blank text is left below: the caret goes to the document's end.
  moveCaret(len, extend);
}

// Set directly and not through moveCaret, so an end that lies in a collapsed fold is kept and the
// hidden text is selected too.
void CodeForgeController::selectAll() { setSelection({0, length()}); }

}  // namespace quorvex
