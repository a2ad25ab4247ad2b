// A foldable line range. Ranges are shared and handled by identity (the
// same object in the fold cache, the controller's map and other ranges);
// two ranges are equal when their spans are.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace quorvex {

struct FoldRange;
using FoldRangePtr = std::shared_ptr<FoldRange>;
using FoldChildren = std::vector<FoldRangePtr>;

struct FoldRange {
  FoldRange(std::int64_t start, std::int64_t end) : startIndex(start), endIndex(end) {}
  // The header line, which stays visible.
  std::int64_t startIndex;
  // The last line folding hides (inclusive); usable only below startIndex.
  std::int64_t endIndex;
  bool isFolded = false;
  // The folded ranges that lay inside this one when it was folded; they
  // stay unfolded here while this one is folded. A moved range shares the
  // list object with the range it came from.
  std::shared_ptr<FoldChildren> rememberedChildren = std::make_shared<FoldChildren>();
  bool usable() const { return startIndex < endIndex; }
  bool operator==(const FoldRange& o) const { return startIndex == o.startIndex && endIndex == o.endIndex; }
};

inline bool sameSpan(const FoldRangePtr& a, const FoldRangePtr& b) {
  return a && b && *a == *b;
}

// The range at another span: the same object when the span is its own,
// otherwise a new one with the same folded state and children list.
inline FoldRangePtr movedFold(const FoldRangePtr& range, std::int64_t start, std::int64_t end) {
  if (range->startIndex == start && range->endIndex == end) return range;
  auto m = std::make_shared<FoldRange>(start, end);
  m->isFolded = range->isFolded;
  m->rememberedChildren = range->rememberedChildren;
  return m;
}

// An insertion-ordered set of ranges keyed by identity, never by span.
class FoldIdentitySet {
 public:
  bool insert(const FoldRangePtr& r) {
    if (!r || !seen_.insert(r.get()).second) return false;
    items_.push_back(r);
    return true;
  }
  bool contains(const FoldRange* r) const { return seen_.count(r) != 0; }
  const FoldChildren& items() const { return items_; }

 private:
  FoldChildren items_;
  std::unordered_set<const FoldRange*> seen_;
};

// Header line -> the range that starts there (or none).
using FoldMap = std::map<std::int64_t, FoldRangePtr>;

// The lines of a collapsed fold: start stays visible, start+1..end are hidden.
struct FoldSpan {
  std::int64_t end = 0;
  std::int64_t start = 0;
  bool operator==(const FoldSpan&) const = default;
};

}  // namespace quorvex
