// FixedList: a list that keeps only its newest `limit` items.
//
// Successive values share one growing buffer and are told apart by a change
// counter, so handing a watcher "a new value" after each append costs O(1)
// instead of a copy of thousands of items. Equality is buffer identity plus
// revision; items are never compared. A later append through any value that
// shares the buffer changes what older values see, never their revision:
// readers that need a stable view take list().
//
// Event-loop only; no locking.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

template <typename T>
class FixedList {
 public:
  using Buffer = std::deque<T>;
  using List = std::shared_ptr<const std::vector<T>>;

  // `limit` 0 keeps everything. The initial items become the buffer.
  explicit FixedList(std::size_t limit, std::vector<T> list = {})
      : limit_(limit),
        items_(std::make_shared<Buffer>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()))),
        dropped_(std::make_shared<std::uint64_t>(0)) {
    trim();
  }

  // Copies share the buffer and the revision, so they compare equal. Moves
  // are copies too: a moved-from value must stay usable.
  FixedList(const FixedList&) = default;
  FixedList& operator=(const FixedList&) = default;

  std::size_t limit() const { return limit_; }
  std::uint64_t revision() const { return revision_; }
  std::size_t size() const { return items_->size(); }
  bool empty() const { return items_->empty(); }
  // How many items have left the head of the shared buffer: item i is the
  // (headSequence() + i)-th ever kept in it. With bufferId() it tells a
  // reader which items two values have in common.
  std::uint64_t headSequence() const { return *dropped_; }
  const void* bufferId() const { return items_.get(); }

  // Throws std::out_of_range outside the buffer.
  const T& operator[](std::size_t index) const { return items_->at(index); }

  // Appends in place; no new value.
  void add(T item) {
    items_->push_back(std::move(item));
    trim();
    cached_.reset();
  }

  // Appends and returns the next value over the same buffer.
  [[nodiscard]] FixedList append(T item) {
    add(std::move(item));
    return next();
  }

  // Writes each item at its index. Every index is checked before anything is
  // written, so a bad index leaves the buffer untouched.
  [[nodiscard]] FixedList replace(const std::map<std::size_t, T>& items) {
    for (const auto& entry : items) {
      if (entry.first >= items_->size()) {
        throw std::out_of_range("FixedList index " + std::to_string(entry.first) + " outside 0.." +
                                std::to_string(items_->size()));
      }
    }
    for (const auto& [index, item] : items) (*items_)[index] = item;
    cached_.reset();
    return next();
  }

  // Edits each item at `indexes` in place through `change` (index, item)
  // and returns the next value; indexes are checked as replace does. Unlike
  // a replace it makes no copy: each item keeps its storage and what it
  // caches, so `change` must leave unchanged what those caches are made of.
  template <class Change>
  [[nodiscard]] FixedList edit(const std::vector<std::size_t>& indexes, Change&& change) {
    for (const std::size_t index : indexes) {
      if (index >= items_->size()) {
        throw std::out_of_range("FixedList index " + std::to_string(index) + " outside 0.." +
                                std::to_string(items_->size()));
      }
    }
    for (const std::size_t index : indexes) change(index, (*items_)[index]);
    cached_.reset();
    return next();
  }

  // Empties the buffer in place; the value keeps its revision.
  void clear() {
    *dropped_ += items_->size();
    items_->clear();
    cached_.reset();
  }

  // A value with its own copy of the buffer, revision 0.
  [[nodiscard]] FixedList copyWith() const {
    FixedList copy(limit_);
    *copy.items_ = *items_;
    return copy;
  }

  // An unmodifiable snapshot, built at most once per change through this value.
  List list() const {
    if (!cached_) cached_ = std::make_shared<const std::vector<T>>(items_->begin(), items_->end());
    return cached_;
  }

  friend bool operator==(const FixedList& a, const FixedList& b) {
    return a.items_ == b.items_ && a.revision_ == b.revision_;
  }

  std::size_t hash() const {
    const std::size_t h = std::hash<const void*>{}(items_.get());
    return h ^ (std::hash<std::uint64_t>{}(revision_) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  }

 private:
  FixedList next() const {
    FixedList value(*this);
    value.revision_ = revision_ + 1;
    value.cached_.reset();
    return value;
  }

  void trim() {
    if (limit_ == 0) return;
    while (items_->size() > limit_) {
      items_->pop_front();
      ++*dropped_;
    }
  }

  std::size_t limit_;
  std::shared_ptr<Buffer> items_;
  std::shared_ptr<std::uint64_t> dropped_;
  std::uint64_t revision_ = 0;
  mutable List cached_;
};

// The list a view should show while the user reads older items that the
// buffer has already dropped: the dropped head of `current` is kept in front
// of `incoming`, up to `max` items. Without `keyOf`, items are matched with
// == (pointer identity for shared pointers). Returns `incoming` itself when
// nothing needs keeping.
template <typename T, typename Key = int>
std::shared_ptr<const std::vector<T>> retainTrimmedHead(
    const std::shared_ptr<const std::vector<T>>& current, const std::shared_ptr<const std::vector<T>>& incoming,
    std::size_t max, const std::function<Key(const T&)>& keyOf = {}) {
  if (!current || !incoming || current->empty() || incoming->empty()) return incoming;
  const T& first = incoming->front();
  std::size_t position = 0;
  if (keyOf) {
    const Key key = keyOf(first);
    while (position < current->size() && !(keyOf((*current)[position]) == key)) ++position;
  } else {
    while (position < current->size() && !((*current)[position] == first)) ++position;
  }
  if (position == 0) return incoming;
  auto result = std::make_shared<std::vector<T>>();
  result->reserve(std::min(max, position + incoming->size()));
  for (std::size_t i = 0; i < position && result->size() < max; ++i) result->push_back((*current)[i]);
  for (std::size_t i = 0; i < incoming->size() && result->size() < max; ++i) result->push_back((*incoming)[i]);
  return result;
}

}  // namespace quorvex

template <typename T>
struct std::hash<quorvex::FixedList<T>> {
  std::size_t operator()(const quorvex::FixedList<T>& list) const { return list.hash(); }
};
