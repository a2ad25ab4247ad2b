// A value computed on first use and kept inside the record that owns it.
// Records are immutable, so the value never goes stale; a copy starts
// empty (copyWith edits the copy), a move takes the value along. Equality
// ignores it, so records compare by their fields alone.
//
// Nothing is allocated until the first use: buffers hold thousands of
// records whose caches are never asked for, and each empty one would keep
// a small block of its own on the heap.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

namespace quorvex {

template <class T>
class LazyCache {
 public:
  LazyCache() = default;
  LazyCache(const LazyCache&) {}
  LazyCache(LazyCache&& other) noexcept : state_(other.state_.exchange(nullptr, std::memory_order_acq_rel)) {}
  LazyCache& operator=(const LazyCache& other) {
    if (this != &other) reset(nullptr);
    return *this;
  }
  LazyCache& operator=(LazyCache&& other) noexcept {
    if (this != &other) reset(other.state_.exchange(nullptr, std::memory_order_acq_rel));
    return *this;
  }
  ~LazyCache() { delete state_.load(std::memory_order_acquire); }
  bool operator==(const LazyCache&) const { return true; }

  template <class Make>
  const T& get(Make&& make) const {
    State* s = state();
    std::call_once(s->once, [&] { s->value.emplace(std::forward<Make>(make)()); });
    return *s->value;
  }

 private:
  struct State {
    std::once_flag once;
    std::optional<T> value;
  };

  // Readers on several threads may come first at once: one state wins.
  State* state() const {
    State* s = state_.load(std::memory_order_acquire);
    if (s) return s;
    auto* made = new State();
    if (state_.compare_exchange_strong(s, made, std::memory_order_acq_rel, std::memory_order_acquire)) return made;
    delete made;
    return s;
  }
  void reset(State* next) { delete state_.exchange(next, std::memory_order_acq_rel); }

  mutable std::atomic<State*> state_{nullptr};
};

}  // namespace quorvex
