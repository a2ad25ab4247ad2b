// What a completion source receives for one request: the caret's line and
// column, the document's lines read on demand, the document version and a
// way to learn which lines changed since an earlier version.
#pragma once

#include "app/common/app_exception.h"
#include "app/editor/code_forge_suggestion.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvex {

class CodeForgeController;

// Lines `line` to `line + removed` of the old text became lines `line` to
// `line + inserted` of the new one; later lines moved by the difference.
struct LineEdit {
  std::int64_t inserted = 0;
  std::int64_t line = 0;
  std::int64_t removed = 0;
  bool operator==(const LineEdit&) const = default;
};

// Writing to what can only be read.
class UnsupportedOperation : public AppException {
 public:
  using AppException::AppException;
};

// A read-only view of the controller's lines, fetched in blocks of 256 the
// first time one of them is read. Meant to be used within the synchronous
// call that received it.
class CodeForgeDocumentLines {
 public:
  static constexpr std::int64_t kBlock = 256;

  explicit CodeForgeDocumentLines(CodeForgeController& controller);
  // RangeError outside 0 ... length() - 1.
  const QString& operator[](std::int64_t index) const;
  std::int64_t length() const { return length_; }
  // The lines cannot be changed through a request: both throw
  // UnsupportedOperation "The lines are read-only".
  void set(std::int64_t index, const QString& text);
  void setLength(std::int64_t length);
  // Blocks fetched so far (for tests).
  std::size_t blocksRead() const { return blocks_.size(); }

 private:
  CodeForgeController* controller_;
  std::int64_t length_;
  mutable std::map<std::int64_t, std::vector<QString>> blocks_;
};

struct CodeForgeCompletionRequest {
  std::shared_ptr<const CodeForgeDocumentLines> lines;
  std::int64_t version = 0;
  // The merged line edit from an earlier version up to this one; none when
  // that version is too old for the kept log or not earlier.
  std::function<std::optional<LineEdit>(std::int64_t)> linesEditedSince;
  std::int64_t line = 0;
  QString lineText;
  // In UTF-16 units of lineText.
  qsizetype column = 0;
  std::set<QString> words;

  QString textBeforeCaret() const { return lineText.left(column); }
};

using CodeForgeCompletionSource = std::function<std::optional<CodeForgeCompletion>(const CodeForgeCompletionRequest&)>;

}  // namespace quorvex
