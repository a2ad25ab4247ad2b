// A foldable line range. Ranges are shared and handled by identity (the
// same object in the fold cache, the controller's map and other ranges);
// two ranges are equal when their spans are.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace quorvex {

struct FoldRange {
  FoldRange(std::int64_t start, std::int64_t end) : startIndex(start), endIndex(end) {}
  // The header line, which stays visible.
  std::int64_t startIndex;
  // The last line folding hides (inclusive); usable only below startIndex.
  std::int64_t endIndex;
  bool isFolded = false;
  bool operator==(const FoldRange& o) const { return startIndex == o.startIndex && endIndex == o.endIndex; }
};

using FoldRangePtr = std::shared_ptr<FoldRange>;
// Header line -> the range that starts there (or none).
using FoldMap = std::map<std::int64_t, FoldRangePtr>;

// The lines of a collapsed fold: start stays visible, start+1..end are hidden.
struct FoldSpan {
  std::int64_t end = 0;
  std::int64_t start = 0;
  bool operator==(const FoldSpan&) const = default;
};

}  // namespace quorvex
