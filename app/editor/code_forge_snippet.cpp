// Snippets: expanding a body with tab stops ("$1", "${2}", "${3:text}",
// "$0" for the final stop) indented like the line it goes into, and the
// snippet mode in which Tab and Shift+Tab walk the stops.
#include "app/editor/code_forge_controller.h"
#include "app/editor/code_forge_snippet_expansion.h"
#include "app/editor/text_offsets.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvex {

// Runs the whole expansion at construction. The map hands out the numbers in ascending order, so
// stop 0 comes first and is held back to go in last. For "f($1, $2)" the text is "f(, )" and the
// stops are 2..2, 4..4 and, with no "$0" in the body, 5..5 at the end.
SnippetExpansion::SnippetExpansion(QString body, QString indent, QString tab)
    : source_(std::move(body)), indent_(std::move(indent)), tab_(std::move(tab)) {
  emitUntil(0, std::nullopt);
  std::optional<Range> final;
  for (const auto& [n, range] : stopRanges_) {
    if (n == 0) {
      final = range;
    } else {
      stops_.push_back(range);
    }
  }
  stops_.push_back(final.value_or(Range{emitted_, emitted_}));
}

// `emitted_` counts scalars while `out_` grows in UTF-16 units, so a surrogate pair has to arrive
// in one call to count as one.
void SnippetExpansion::write(QStringView text) {
  out_ += text;
  emitted_ += scalarLength(text.toString());
}

// Expands from `i` up to an unescaped `closer` and returns the closer's index, or the body's size
// when it is not found. stopAt calls back into this for a placeholder's text, which is how stops
// nest. At the top level there is no closer, so a "}" is plain text.
qsizetype SnippetExpansion::emitUntil(qsizetype i, std::optional<QChar> closer) {
  const qsizetype n = source_.size();
  while (i < n) {
    const QChar c = source_[i];
    if (closer && c == *closer) break;
    if (c == u'$') {
      if (const auto next = stopAt(i)) {
        i = *next;
        continue;
      }
    }
    // A backslash escapes "$", "}" and itself; before another character, or at the end of the
    // body, it is written as it stands.
    if (c == u'\\' && i + 1 < n) {
      const QChar e = source_[i + 1];
      if (e == u'$' || e == u'}' || e == u'\\') {
        write(QStringView(&source_.constData()[i + 1], 1));
        i += 2;
        continue;
      }
    }
    if (c == u'\n') {
      write(u"\n");
      write(indent_);
      ++i;
    } else if (c == u'\t') {
      write(tab_);
      ++i;
    } else if (c.isHighSurrogate() && i + 1 < n) {
      write(QStringView(source_).mid(i, 2));
      i += 2;
    } else {
      write(QStringView(source_).mid(i, 1));
      ++i;
    }
  }
  return i;
}

// Returns the index after the stop at `i`, or none when the "$" starts no stop. Nothing has been
// written in that case, so the caller can emit the "$" as text.
std::optional<qsizetype> SnippetExpansion::stopAt(qsizetype i) {
  const qsizetype n = source_.size();
  const bool braced = i + 1 < n && source_[i + 1] == u'{';
  qsizetype d = i + (braced ? 2 : 1);
  const qsizetype digitsStart = d;
  while (d < n && source_[d] >= u'0' && source_[d] <= u'9') ++d;
  if (d == digitsStart) return std::nullopt;
  // Overlong numbers saturate rather than wrap.
  const int number = QStringView(source_).mid(digitsStart, std::min<qsizetype>(d - digitsStart, 9)).toInt();
  const std::int64_t start = emitted_;
  qsizetype next;
  if (!braced) {
    next = d;
  } else if (d < n && source_[d] == u'}') {
    next = d + 1;
  } else if (d < n && source_[d] == u':') {
    // emitUntil stops on the "}", hence the + 1. An unclosed placeholder gives n + 1, which the
    // final min brings back to n.
    next = emitUntil(d + 1, QChar(u'}')) + 1;
  } else {
    return std::nullopt;
  }
  // Recorded once the placeholder's text is out: "${1:ab}" at 0 becomes 0..2. A repeated number
  // still writes its text but adds no stop, and a nested stop is recorded ahead of the one around
  // it.
  if (!stopRanges_.contains(number)) stopRanges_.emplace(number, Range{start, emitted_});
  return std::min(next, n);
}

QString escapeSnippet(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c == u'$' || c == u'}' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

// --- The controller's snippet mode ----------------------------------------

void CodeForgeController::insertSnippet(const CodeForgeSnippet& snippet, std::int64_t offset) {
  if (readOnly) return;
  // A composition at or before the offset goes in first and keeps its text:
  // the offset moves past what it inserted.
  if (const auto& composing = imeComposition(); composing && composing->offset <= offset)
    offset += composing->commitText.size();
  commitPendingComposition();
  flushBuffer();
  endSnippet();
  // Everything from `offset` to the end of the selection is replaced: with the offset at 3 and the
  // caret at 6, those three scalars go. A selection that ends before the offset removes nothing.
  const std::int64_t end = std::max(selection_.end(), offset);
  const QString lineText = getLineText(getLineAtOffset(offset));
  static const QRegularExpression leading(QStringLiteral("^[ \\t]*"));
  const QString indent = leading.match(lineText).captured(0);
  const SnippetExpansion expansion(snippet.body, indent, tabSpace());
  replaceRange(offset, end, expansion.text());
  wordTyped_ = false;
  std::vector<SnippetStop> stops;
  for (const auto& [a, b] : expansion.stops()) stops.emplace_back(offset + a, offset + b);
  activeSnippetStop_ = 0;
  // A lone stop is just the final one: it gets selected, but there is nothing to walk. The stops
  // are stored after the replacement because they already describe the text it leaves.
  if (stops.size() >= 2) snippetStops_ = stops;
  selectSnippetStop(stops.front());
}

void CodeForgeController::selectSnippetStop(const SnippetStop& stop) {
  setSelection(TextSelection{stop.first, stop.second});
}

// Returns false when no snippet is active or the selection has left the active stop, which also
// ends the mode. Moving back from the first stop selects it again; reaching the last one ends the
// mode.
bool CodeForgeController::moveSnippetStop(int delta) {
  if (!snippetStops_) return false;
  const std::vector<SnippetStop> stops = *snippetStops_;
  const SnippetStop active = stops[activeSnippetStop_];
  if (selection_.start() >= active.first && selection_.end() <= active.second) {
    const int last = static_cast<int>(stops.size()) - 1;
    activeSnippetStop_ = static_cast<std::size_t>(std::clamp(static_cast<int>(activeSnippetStop_) + delta, 0, last));
    if (static_cast<int>(activeSnippetStop_) == last) endSnippet();
    selectSnippetStop(stops[activeSnippetStop_]);
    return true;
  }
  endSnippet();
  return false;
}

bool CodeForgeController::nextSnippetStop() { return moveSnippetStop(1); }

bool CodeForgeController::previousSnippetStop() { return moveSnippetStop(-1); }

// Needs an active snippet, as the stops are read unchecked. An edit that reaches outside the
// active stop ends the mode.
void CodeForgeController::trackSnippetEdit(std::int64_t offset, std::int64_t removed, std::int64_t inserted) {
  const SnippetStop active = (*snippetStops_)[activeSnippetStop_];
  if (offset < active.first || offset + removed > active.second) {
    endSnippet();
    return;
  }
  const std::int64_t delta = inserted - removed;
  std::vector<SnippetStop> moved = *snippetStops_;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    if (i == activeSnippetStop_) {
      // The active stop grows with its text and those at or after its old end shift: typing 3
      // scalars into 2..2 makes it 2..5 and moves 4..4 to 7..7.
      moved[i].second += delta;
    } else if (moved[i].first >= active.second) {
      moved[i].first += delta;
      moved[i].second += delta;
    }
  }
  snippetStops_ = std::move(moved);
}

}  // namespace quorvex
