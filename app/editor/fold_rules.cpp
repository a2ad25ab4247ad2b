/*
 * Finds where a fold ends by scanning forward from its header line with text rules alone.
 * localFoldEnd applies the bracket rule and, after a trailing colon, the indentation rule. Each
 * rule gets its own FoldLineReader, because a reader only moves forward and the first scan uses up
 * its lines. The character and trimming helpers keep no state.
 */
#include "app/editor/fold_rules.h"

#include <algorithm>
#include <array>

namespace quorvex {

namespace {

// 0 braces, 1 square brackets, 2 parentheses; -1 for anything else.
int openerKind(QChar c) {
  switch (c.unicode()) {
    case u'{': return 0;
    case u'[': return 1;
    case u'(': return 2;
    default: return -1;
  }
}

int closerKind(QChar c) {
  switch (c.unicode()) {
    case u'}': return 0;
    case u']': return 1;
    case u')': return 2;
    default: return -1;
  }
}

QString trimmedEnd(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  return text.left(n);
}

bool isBlank(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

// The returned pointer points into the current batch, so a later call that refills the batch
// invalidates it.
const QString* FoldLineReader::next(std::int64_t* index) {
  if (inBatch_ >= batch_.size()) {
    if (next_ >= lineCount_) return nullptr;
    const std::int64_t end = std::min(lineCount_, next_ + batchSize_);
    batch_ = fetch_(next_, end);
    inBatch_ = 0;
    linesRead_ += static_cast<std::int64_t>(batch_.size());
    next_ = end;
    batchSize_ = std::min(batchSize_ * 2, kMaxBatch);
    if (batch_.empty()) return nullptr;
  }
  if (index) *index = next_ - static_cast<std::int64_t>(batch_.size() - inBatch_);
  return &batch_[inBatch_++];
}

std::int64_t measureLeadingIndentColumns(const QString& text, int tabSize) {
  std::int64_t columns = 0;
  for (QChar c : text) {
    if (c == u' ') {
      ++columns;
    } else if (c == u'\t') {
      // With a tab size of 4, a tab at column 5 adds 4 - 1 and lands on column 8.
      columns = tabSize < 1 ? columns + 1 : columns + tabSize - (columns % tabSize);
    } else {
      break;
    }
  }
  return columns;
}

std::optional<std::int64_t> bracketFoldEnd(std::int64_t line, const QString& text, FoldLineReader& after) {
  std::array<std::int64_t, 3> open{};
  std::array<std::int64_t, 3> later{};
  // A closer with no opener before it on the header is ignored, so "} else {" still leaves one
  // brace open.
  for (QChar c : text) {
    if (const int k = openerKind(c); k >= 0) {
      ++open[k];
    } else if (const int kc = closerKind(c); kc >= 0 && open[kc] > 0) {
      --open[kc];
    }
  }
  if (open == std::array<std::int64_t, 3>{}) return std::nullopt;
  std::int64_t index = line;
  while (const QString* next = after.next(&index)) {
    for (QChar c : *next) {
      if (const int k = openerKind(c); k >= 0) {
        ++later[k];
      } else if (const int kc = closerKind(c); kc >= 0) {
        // Brackets opened below the header are closed first; only a closer with none of its kind
        // pending there can match the header. After a header "f({", the first such "}" or ")" ends
        // the fold.
        if (later[kc] > 0) {
          --later[kc];
        } else if (open[kc] > 0) {
          return index;
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> indentFoldEnd(std::int64_t line, const QString& text, FoldLineReader& after,
                                          int tabSize) {
  const std::int64_t indent = measureLeadingIndentColumns(text, tabSize);
  std::int64_t end = line;
  std::int64_t index = line;
  while (const QString* next = after.next(&index)) {
    if (isBlank(*next)) continue;
    if (measureLeadingIndentColumns(*next, tabSize) <= indent) break;
    end = index;
  }
  if (end > line) return end;
  return std::nullopt;
}

bool endsWithColon(const QString& text) { return trimmedEnd(text).endsWith(u':'); }

std::optional<std::int64_t> localFoldEnd(std::int64_t line, const QString& text, const FoldLineReader::Fetch& fetch,
                                         std::int64_t lineCount, int tabSize) {
  FoldLineReader forBrackets(fetch, line + 1, lineCount);
  const std::optional<std::int64_t> b = bracketFoldEnd(line, text, forBrackets);
  std::optional<std::int64_t> i;
  if (endsWithColon(text)) {
    FoldLineReader forIndent(fetch, line + 1, lineCount);
    i = indentFoldEnd(line, text, forIndent, tabSize);
  }
  if (b && i) return std::min(*b, *i);
  return b ? b : i;
}

bool shouldShortenGuideToPreviousLine(const QString& text) {
  const QString t = trimmedEnd(text);
  return t.endsWith(u'{') || t.endsWith(u'(') || t.endsWith(u'[');
}

}  // namespace quorvex
