// What the code editor asks of a whole document: fold ranges, the matching
// bracket, indent guides for the visible lines and the words for completion.
#pragma once

#include "native_api/rope.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::native_api {

struct FoldRange {
  std::int32_t startLine = 0;
  std::int32_t endLine = 0;  // the last line the fold hides
  bool operator==(const FoldRange&) const = default;
};

struct GuideBlock {
  std::int32_t startLine = 0;
  std::int32_t endLine = 0;  // the first line after the block
  std::int32_t indentLevel = 0;
  std::int32_t leadingColumns = 0;
  bool operator==(const GuideBlock&) const = default;
};

// Columns of the leading spaces and tabs; a tab moves to the next multiple
// of the tab size (or adds 1 when it is below 1).
std::int64_t leadingColumns(std::string_view line, std::int64_t tabSize);

// One range per line that opens a fold: the first later line whose closer
// closes a bracket left open on the header (braces, brackets and parentheses
// counted apart), or, for a header ending in ":", the last following line
// indented deeper; the nearer of the two when both exist.
std::vector<FoldRange> computeFolds(const Rope& rope, std::int64_t tabSize);

// The bracket matching the one at `pos`; the search gives up after a bound.
std::optional<std::uint64_t> findMatchingBracket(const Rope& rope, std::uint64_t pos);

// Indentation blocks that reach the lines first..last, in header order.
std::vector<GuideBlock> computeGuides(const Rope& rope, std::uint64_t firstLine, std::uint64_t lastLine,
                                      std::int64_t tabSize);

// Distinct identifier-like words of two or more characters.
std::vector<std::string> extractWords(const Rope& rope);

}  // namespace quorvex::native_api
