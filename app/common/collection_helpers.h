// Small collection operations used by the state containers and views.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quorvex {

// The items in groups of `size` (the last may be shorter); a size below 1
// gives groups of one.
template <typename T>
std::vector<std::vector<T>> chunks(const std::vector<T>& items, int size) {
  const std::size_t n = size < 1 ? 1 : static_cast<std::size_t>(size);
  std::vector<std::vector<T>> groups;
  for (std::size_t i = 0; i < items.size(); i += n) {
    groups.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i),
                        items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), i + n)));
  }
  return groups;
}

// Logical width of the gap that separated() puts between view elements.
constexpr double kSeparatedGap = 8;

// The items with gap() between each two neighbours.
template <typename T, typename Gap>
std::vector<T> separated(const std::vector<T>& items, Gap&& gap) {
  std::vector<T> result;
  result.reserve(items.empty() ? 0 : items.size() * 2 - 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) result.push_back(gap());
    result.push_back(items[i]);
  }
  return result;
}

// Exactly `length` items: the first of `items`, then filler(index) for the
// indexes the source lacks.
template <typename T, typename Filler>
std::vector<T> fill(const std::vector<T>& items, std::size_t length, Filler&& filler) {
  std::vector<T> result;
  result.reserve(length);
  for (std::size_t i = 0; i < length; ++i) result.push_back(i < items.size() ? items[i] : filler(i));
  return result;
}

// A copy with the first item that passes `test` replaced by `item`, or with
// `item` put first when none passes.
template <typename T, typename Test>
std::vector<T> copyAndPut(const std::vector<T>& list, T item, Test&& test) {
  std::vector<T> copy = list;
  const auto it = std::find_if(copy.begin(), copy.end(), test);
  if (it != copy.end()) {
    *it = std::move(item);
  } else {
    copy.insert(copy.begin(), std::move(item));
  }
  return copy;
}

// A copy with the element at `oldIndex` moved to `newIndex` (an index into
// the list after the removal).
template <typename T>
std::vector<T> copyAndReorder(const std::vector<T>& list, std::size_t oldIndex, std::size_t newIndex) {
  if (oldIndex >= list.size() || newIndex >= list.size()) throw std::out_of_range("copyAndReorder index");
  std::vector<T> copy = list;
  T item = std::move(copy[oldIndex]);
  copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(oldIndex));
  copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(newIndex), std::move(item));
  return copy;
}

// The last sample, or the zero (value-initialised) one when empty.
template <typename T>
T safeLast(const std::vector<T>& list) {
  return list.empty() ? T{} : list.back();
}

// The value under `key`, computed and stored when the key is missing or
// (for optional values) maps to an absent value.
template <typename Map, typename Key, typename Compute>
auto& updateCacheValue(Map& map, const Key& key, Compute&& compute) {
  using Mapped = typename Map::mapped_type;
  if constexpr (requires(const Mapped& v) { v.has_value(); }) {
    auto& slot = map[key];
    if (!slot.has_value()) slot = compute();
    return slot;
  } else {
    auto it = map.find(key);
    if (it == map.end()) it = map.emplace(key, compute()).first;
    return it->second;
  }
}

// Removes `value` when present, else adds it.
template <typename Set, typename Value>
void addOrRemove(Set& set, const Value& value) {
  const auto it = set.find(value);
  if (it != set.end()) {
    set.erase(it);
  } else {
    set.insert(value);
  }
}

}  // namespace quorvex
