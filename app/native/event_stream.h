// Broadcast event streams on the event loop: a controller adds items,
// errors and the end; every listener present at that moment gets them, in
// order, synchronously. Nothing is buffered for later listeners.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvex {

// Ends its listener when cancelled or destroyed.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool active() const { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

namespace detail {

template <class T>
struct StreamState {
  struct Listener {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
    bool active = true;
  };
  std::vector<std::shared_ptr<Listener>> listeners;
  bool closed = false;

  // A snapshot, so that listeners may cancel or subscribe while we dispatch.
  template <class F>
  void each(F f) {
    auto current = listeners;
    for (auto& l : current) {
      if (l->active) f(*l);
    }
  }
  void remove(const std::shared_ptr<Listener>& l) {
    l->active = false;
    std::erase(listeners, l);
  }
};

}  // namespace detail

template <class T>
class EventStream {
 public:
  using OnData = std::function<void(const T&)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using OnDone = std::function<void()>;

  EventStream() : state_(std::make_shared<detail::StreamState<T>>()) { state_->closed = true; }

  // On a stream that has ended, onDone runs at once.
  Subscription listen(OnData onData, OnError onError = {}, OnDone onDone = {}) const {
    if (state_->closed) {
      if (onDone) onDone();
      return Subscription();
    }
    auto l = std::make_shared<typename detail::StreamState<T>::Listener>();
    l->onData = std::move(onData);
    l->onError = std::move(onError);
    l->onDone = std::move(onDone);
    state_->listeners.push_back(l);
    std::weak_ptr<detail::StreamState<T>> weak = state_;
    return Subscription([weak, l] {
      if (auto s = weak.lock()) s->remove(l);
      l->active = false;
    });
  }
  bool isClosed() const { return state_->closed; }

 private:
  template <class>
  friend class StreamController;
  explicit EventStream(std::shared_ptr<detail::StreamState<T>> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::StreamState<T>> state_;
};

template <class T>
class StreamController {
 public:
  StreamController() : state_(std::make_shared<detail::StreamState<T>>()) {}

  EventStream<T> stream() const { return EventStream<T>(state_); }
  bool isClosed() const { return state_->closed; }
  bool hasListeners() const { return !state_->listeners.empty(); }

  void add(const T& item) const {
    if (state_->closed) return;
    state_->each([&](auto& l) {
      if (l.onData) l.onData(item);
    });
  }
  // A listener without an error handler does not see errors.
  void addError(std::exception_ptr e) const {
    if (state_->closed) return;
    state_->each([&](auto& l) {
      if (l.onError) l.onError(e);
    });
  }
  void close() const {
    if (state_->closed) return;
    state_->closed = true;
    auto listeners = std::move(state_->listeners);
    state_->listeners.clear();
    for (auto& l : listeners) {
      if (!l->active) continue;
      l->active = false;
      if (l->onDone) l->onDone();
    }
  }

 private:
  std::shared_ptr<detail::StreamState<T>> state_;
};

}  // namespace quorvex
