// Insertion-ordered map and set. Records compare them by content and entry
// order, since the order changes what is written.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace quorvex {

template <class K, class V>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;
  OrderedMap() = default;
  OrderedMap(std::initializer_list<Entry> entries) {
    for (const auto& e : entries) set(e.first, e.second);
  }

  // An existing key keeps its place; a new one is appended.
  void set(const K& key, V value) {
    if (V* v = find(key)) {
      *v = std::move(value);
    } else {
      entries_.emplace_back(key, std::move(value));
    }
  }
  // For sources whose keys are already unique (a JSON object): no search.
  void appendNew(const K& key, V value) { entries_.emplace_back(key, std::move(value)); }
  const V* find(const K& key) const {
    for (const auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  V* find(const K& key) {
    for (auto& e : entries_)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  bool contains(const K& key) const { return find(key) != nullptr; }
  void remove(const K& key) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; }),
                   entries_.end());
  }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<Entry>& entries() const { return entries_; }
  bool operator==(const OrderedMap&) const = default;

 private:
  std::vector<Entry> entries_;
};

template <class T>
class OrderedSet {
 public:
  OrderedSet() = default;
  OrderedSet(std::initializer_list<T> items) {
    for (const auto& i : items) insert(i);
  }
  // A repeated value changes nothing.
  bool insert(const T& value) {
    if (contains(value)) return false;
    items_.push_back(value);
    return true;
  }
  bool contains(const T& value) const { return std::find(items_.begin(), items_.end(), value) != items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::vector<T>& items() const { return items_; }
  bool operator==(const OrderedSet&) const = default;

 private:
  std::vector<T> items_;
};

}  // namespace quorvex
