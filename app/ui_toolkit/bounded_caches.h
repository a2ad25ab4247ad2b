// What the toolkit keeps of what it lays out and paints (text sizes,
// outlines, shadow masks, glyph rasters): a least-recently-used table
// bounded by a cost, a table forgotten all at once when full, and a hash of
// exact bit patterns for keys made of numbers, so that a hit is the very
// input a fresh build would have seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <utility>

namespace quorvex::ui {

// A mix of 64-bit words (the bits of doubles, counts, kinds).
inline std::size_t hashWords(const std::uint64_t* words, std::size_t count) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < count; ++i) h = (h ^ words[i]) * 1099511628211ull ^ (h >> 29);
  return static_cast<std::size_t>(h);
}

// The least recently used go first once the kept cost passes the budget
// (bytes, or 1 an entry for a count). A value costing over a quarter of the
// budget is not kept: it would push out everything else.
template <class Key, class Value, class Hash>
class BoundedLru {
 public:
  explicit BoundedLru(std::size_t budget) : budget_(budget) {}

  // The kept value, now the most recent; null when absent.
  const Value* find(const Key& key) {
    const auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
  }
  bool contains(const Key& key) const { return index_.contains(key); }
  // Keeps `value` unless its key is kept already.
  void insert(Key key, Value value, std::size_t cost) {
    if (cost > budget_ / 4 || index_.contains(key)) return;
    while (!order_.empty() && cost_ + cost > budget_) {
      cost_ -= order_.back().cost;
      index_.erase(order_.back().key);
      order_.pop_back();
    }
    order_.push_front(Entry{std::move(key), std::move(value), cost});
    index_.emplace(order_.front().key, order_.begin());
    cost_ += cost;
  }
  void clear() {
    index_.clear();
    order_.clear();
    cost_ = 0;
  }
  std::size_t size() const { return order_.size(); }
  std::size_t cost() const { return cost_; }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t cost;
  };
  std::size_t budget_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index_;
  std::size_t cost_ = 0;
};

// Entries found by a hash and an exact comparison of the whole entry (its
// result fields aside), forgotten all at once when full and filled again by
// use: for small results that are cheap to make again.
template <class Entry, class Hash, class Same>
class ForgetfulTable {
 public:
  explicit ForgetfulTable(std::size_t limit) : limit_(limit) {}

  const Entry* find(const Entry& key) const {
    const auto range = entries_.equal_range(Hash{}(key));
    for (auto it = range.first; it != range.second; ++it)
      if (Same{}(it->second, key)) return &it->second;
    return nullptr;
  }
  void insert(Entry entry) {
    if (entries_.size() >= limit_) entries_.clear();
    const std::size_t h = Hash{}(entry);
    entries_.emplace(h, std::move(entry));
  }

 private:
  std::size_t limit_;
  std::unordered_multimap<std::size_t, Entry> entries_;
};

}  // namespace quorvex::ui
