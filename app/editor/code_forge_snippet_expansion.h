// One snippet body expanded for one insertion: its text and its stops, in
// scalars from the start of the text. The stops are those numbered above 0
// in ascending order, then stop 0 (an empty stop at the end when the body
// has none), so there is always one, and the last is the final stop.
#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex {

class SnippetExpansion {
 public:
  using Range = std::pair<std::int64_t, std::int64_t>;

  // Line breaks get `indent` after them; a tab becomes `tab`.
  SnippetExpansion(QString body, QString indent, QString tab);

  const QString& text() const { return out_; }
  const std::vector<Range>& stops() const { return stops_; }

 private:
  qsizetype emitUntil(qsizetype i, std::optional<QChar> closer);
  std::optional<qsizetype> stopAt(qsizetype i);
  void write(QStringView text);

  QString source_;
  QString indent_;
  QString tab_;
  QString out_;
  std::map<int, Range> stopRanges_;  // the first definition of a number wins
  std::int64_t emitted_ = 0;
  std::vector<Range> stops_;
};

// Plain text as a snippet body that expands to itself: "$", "}" and "\"
// get a "\" in front.
QString escapeSnippet(const QString& text);

}  // namespace quorvex
