/*
 * Finds where a record's key stands now, trying the items built since the last recordsChanged(),
 * then the earlier ones moved back by headShift_, then a full map made on demand and kept until
 * the next change.
 */
#include "app/views/record_feed_list.h"

namespace quorvex::views {

void RecordFeedIndex::recordsChanged(std::size_t count, std::optional<std::size_t> headKeyFoundAt) {
  full_.reset();
  previous_ = std::move(build_);
  build_.clear();
  headShift_ = 0;
  if (count == 0) {
    stripeShift_ = 0;
    return;
  }
  if (headKeyFoundAt) {
    headShift_ = *headKeyFoundAt;
    // Three records gone: old index 10 becomes 7, and 3 + 7 keeps the parity of 0 + 10.
    stripeShift_ += *headKeyFoundAt;
  } else {
    stripeShift_ = 0;
  }
}

std::optional<std::size_t> RecordFeedIndex::indexOf(const QString& key, std::size_t count, const KeyAt& keyAt) {
  if (auto it = build_.constFind(key); it != build_.constEnd() && *it < count && keyAt(*it) == key) return *it;
  if (auto it = previous_.constFind(key); it != previous_.constEnd()) {
    if (*it < headShift_) return std::nullopt;  // fell off the head
    const std::size_t at = *it - headShift_;
    if (at < count && keyAt(at) == key) return at;
  }
  if (!full_) {
    full_.emplace();
    full_->reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count; ++i) full_->insert(keyAt(i), i);
  }
  if (auto it = full_->constFind(key); it != full_->constEnd()) return *it;
  return std::nullopt;
}

}  // namespace quorvex::views
