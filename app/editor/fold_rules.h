// The local rules that find where a block opened on a header line ends:
// brackets left open on the header, and deeper indentation after a header
// ending in ":". Plain functions over line texts, so that small documents
// fold without the native library.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quorvex {

// The lines after a header, read lazily in batches of 16 lines that double
// up to 1024, so a short block reads few lines and a long one few calls.
class FoldLineReader {
 public:
  static constexpr std::int64_t kFirstBatch = 16;
  static constexpr std::int64_t kMaxBatch = 1024;
  // Lines [first, end) of the document.
  using Fetch = std::function<std::vector<QString>(std::int64_t first, std::int64_t end)>;

  FoldLineReader(Fetch fetch, std::int64_t start, std::int64_t lineCount)
      : fetch_(std::move(fetch)), next_(start), lineCount_(lineCount) {}

  // The next line's text and index; none after the last line.
  const QString* next(std::int64_t* index);
  std::int64_t linesRead() const { return linesRead_; }

 private:
  Fetch fetch_;
  std::vector<QString> batch_;
  std::size_t inBatch_ = 0;
  std::int64_t batchSize_ = kFirstBatch;
  std::int64_t next_;
  std::int64_t lineCount_;
  std::int64_t linesRead_ = 0;
};

// Columns of the leading spaces and tabs: a tab moves to the next multiple
// of the tab size, or adds 1 when the size is below 1.
std::int64_t measureLeadingIndentColumns(const QString& text, int tabSize);

// The line whose closer closes a bracket left open on the header (the three
// kinds counted apart); none when the header closes its own or the
// document ends first.
std::optional<std::int64_t> bracketFoldEnd(std::int64_t line, const QString& text, FoldLineReader& after);

// The last following line indented deeper than the header, blank lines
// skipped (and never the end); none when there is no such line.
std::optional<std::int64_t> indentFoldEnd(std::int64_t line, const QString& text, FoldLineReader& after,
                                          int tabSize);

bool endsWithColon(const QString& text);

// Both rules (indentation only after a colon), the nearer end winning.
std::optional<std::int64_t> localFoldEnd(std::int64_t line, const QString& text, const FoldLineReader::Fetch& fetch,
                                         std::int64_t lineCount, int tabSize);

// A header ending in an opening bracket: its guide stops above the closing line.
bool shouldShortenGuideToPreviousLine(const QString& text);

}  // namespace quorvex
