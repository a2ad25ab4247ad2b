// The matches of a search as painting reads them: a read-only list over
// one packed array of (start, end) scalar offsets, sorted and not
// overlapping, with the current match marked.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvex {

struct SearchHighlight {
  std::int64_t start = 0;
  std::int64_t end = 0;  // exclusive
  bool isCurrent = false;
  bool operator==(const SearchHighlight&) const = default;
};

class SearchHighlights {
 public:
  SearchHighlights(std::shared_ptr<const std::vector<std::int64_t>> packed, std::int64_t currentIndex)
      : packed_(std::move(packed)), currentIndex_(currentIndex) {}
  std::int64_t size() const { return packed_ ? static_cast<std::int64_t>(packed_->size() / 2) : 0; }
  // Made when asked; nothing is stored per match.
  SearchHighlight at(std::int64_t i) const {
    const auto k = static_cast<std::size_t>(2 * i);
    return {(*packed_)[k], (*packed_)[k + 1], i == currentIndex_};
  }
  std::int64_t currentIndex() const { return currentIndex_; }

 private:
  std::shared_ptr<const std::vector<std::int64_t>> packed_;
  std::int64_t currentIndex_;
};

}  // namespace quorvex
