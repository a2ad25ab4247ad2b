// A value computed on first use and kept inside the record that owns it.
// Records are immutable, so the value never goes stale; a copy starts
// empty (copyWith edits the copy), a move takes the value along. Equality
// ignores it, so records compare by their fields alone.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

namespace quorvex {

template <class T>
class LazyCache {
 public:
  LazyCache() : state_(std::make_unique<State>()) {}
  LazyCache(const LazyCache&) : LazyCache() {}
  LazyCache(LazyCache&&) noexcept = default;
  LazyCache& operator=(const LazyCache&) {
    state_ = std::make_unique<State>();
    return *this;
  }
  LazyCache& operator=(LazyCache&&) noexcept = default;
  bool operator==(const LazyCache&) const { return true; }

  template <class Make>
  const T& get(Make&& make) const {
    if (!state_) state_ = std::make_unique<State>();  // after a move
    std::call_once(state_->once, [&] { state_->value.emplace(std::forward<Make>(make)()); });
    return *state_->value;
  }

 private:
  struct State {
    std::once_flag once;
    std::optional<T> value;
  };
  mutable std::unique_ptr<State> state_;
};

}  // namespace quorvex
