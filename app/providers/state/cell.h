// The app's reactive state: cells in one container.
//
// A provider is the static description of a cell (its name, how to build
// its first value, whether it stays alive when nobody watches it). The
// container creates the cell on first use and keeps its value:
//   - a notifier cell is owned by a Notifier object with operations; its
//     first value comes from build() unless the container overrides it;
//   - a derived cell is a function of the cells it watches through its Ref,
//     recomputed once per change of those cells, in dependency order, so a
//     diamond never sees a half-updated graph;
//   - a family makes one provider per argument; equal arguments give the
//     same cell.
// Watchers are told only when the new value is not equal to the old one
// (records compare by value; collections held by shared pointer or as
// FixedList compare by identity, so every change publishes a new object).
// Cells that are not kept alive are disposed once nothing watches them, at
// the end of the loop turn; a later read builds them afresh.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"


#include <any>
#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvex::state {

class Container;
class Ref;
class ElementBase;
class KeepAliveLink;
template <class N>
class NotifierHandle;

// Raised by a cell whose first value must come from the start-up.
inline StateError mustBeOverridden(const std::string& name) {
  return StateError(name + " must be overridden before it is read");
}

class ProviderBase {
 public:
  ProviderBase(std::string name, bool keepAlive) : name_(std::move(name)), keepAlive_(keepAlive) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  const std::string& name() const { return name_; }
  bool keepAlive() const { return keepAlive_; }
  virtual std::unique_ptr<ElementBase> createElement(Container& c) const = 0;

 private:
  std::string name_;
  bool keepAlive_;
};

// One live subscription; unsubscribes when destroyed or reset.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
  }
  ~Subscription() { reset(); }
  void reset() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }
  bool active() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

// ---- the graph ------------------------------------------------------------

class ElementBase {
 public:
  ElementBase(Container& c, const ProviderBase& p) : container_(c), provider_(p) {}
  virtual ~ElementBase() = default;

  const ProviderBase& provider() const { return provider_; }
  Container& container() const { return container_; }

 protected:
  friend class Container;
  friend class Ref;
  friend class KeepAliveLink;

  // Computes the value (first build, or again after a watched cell changed).
  virtual void rebuild() = 0;
  virtual bool hasValue() const = 0;

  struct Dependency {
    ElementBase* element;
    // For selected watches: says whether a change matters to the dependant.
    std::function<bool()> changed;
  };

  Container& container_;
  const ProviderBase& provider_;
  std::vector<Dependency> dependencies_;
  std::set<ElementBase*> dependents_;
  std::map<std::uint64_t, std::function<void(const std::any* previous, const std::any& next)>> listeners_;
  std::vector<std::function<void()>> onDispose_;
  // clean: up to date; check: a cell it depends on may change; dirty: a cell
  // it depends on changed, so it must be computed again.
  enum class Freshness { clean, check, dirty };
  int depth_ = 0;
  Freshness freshness_ = Freshness::clean;
  bool building_ = false;
  // Open keep-alive links of the current build.
  int holds_ = 0;
  // Set by an invalidation until the next build, which then tells so.
  bool invalidated_ = false;
  bool builtByInvalidation_ = false;
  // Cancelled when the cell is disposed or rebuilt.
  TaskScope tasks_;
};

// Keeps a disposable cell alive while nobody watches it, until closed or
// until the build that made it is replaced (an invalidation of an unwatched
// cell drops it despite its links).
class KeepAliveLink {
 public:
  KeepAliveLink() = default;
  void close();
  bool open() const { return state_ && state_->open; }

 private:
  friend class Ref;
  struct State {
    ElementBase* element = nullptr;
    bool open = false;
  };
  std::shared_ptr<State> state_;
};

// What a build function or a notifier sees of the container.
class Ref {
 public:
  explicit Ref(ElementBase& self) : self_(self) {}

  // Reads a cell and recomputes this one when it changes.
  template <class P>
  auto watch(const P& provider) -> const typename P::Value&;
  // Reads a cell and recomputes this one only when `select` of it changes.
  template <class P, class F>
  auto watchSelect(const P& provider, F select);
  // Reads once, without depending on the cell.
  template <class P>
  auto read(const P& provider) -> const typename P::Value&;

  // Runs when the cell is disposed or rebuilt, in the order registered.
  void onDispose(std::function<void()> f) { self_.onDispose_.push_back(std::move(f)); }
  // Builds the cell again (on the next loop turn), as if a dependency changed.
  void invalidateSelf();
  // See KeepAliveLink; released by itself when this build is replaced.
  KeepAliveLink keepAlive();
  // Whether this build runs because the cell was invalidated, rather than
  // for its first value or a change of what it watches.
  bool builtByInvalidation() const { return self_.builtByInvalidation_; }
  // Cancelled when the cell is disposed or rebuilt: a build's coroutines
  // and callbacks are started or guarded in it.
  TaskScope& taskScope() const { return self_.tasks_; }
  Container& container() const { return self_.container(); }

 private:
  void depend(ElementBase& dep, std::function<bool()> changed);
  ElementBase& self_;
};

class Container {
 public:
  // An override replaces a cell's first value only; one without a first
  // value only places the cell in a scope (which then builds it itself).
  struct Override {
    const ProviderBase* provider;
    std::function<std::any()> firstValue;
  };

  explicit Container(std::vector<Override> overrides = {});
  // A scope inside `parent` (which must outlive it): the overridden cells
  // live here, for as long as the scope (watched or not), every other cell
  // is the parent's, read and watched through this container as if there.
  Container(Container& parent, std::vector<Override> overrides);
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  template <class P>
  auto read(const P& provider) -> const typename P::Value&;

  // Calls `f(previous, next)` on every change; with `fireImmediately` at once
  // with no previous value. The subscription keeps the cell alive.
  template <class P, class F>
  Subscription listen(const P& provider, F f, bool fireImmediately = false);
  // listen() over one part of the value: `f(previous, next)` gets the
  // selected parts and runs only when the selection changes.
  template <class P, class Select, class F>
  Subscription listenSelect(const P& provider, Select select, F f, bool fireImmediately = false);

  // The notifier object of a notifier cell (created on first use).
  template <class P>
  auto notifier(const P& provider) -> typename P::NotifierType&;

  // A handle to the notifier that turns null when the cell is disposed.
  template <class P>
  auto handle(const P& provider) -> NotifierHandle<typename P::NotifierType> {
    return NotifierHandle<typename P::NotifierType>(notifier(provider));
  }

  // True while the cell exists (built and not disposed).
  bool exists(const ProviderBase& p) const { return owner(p).elements_.count(&p) != 0; }
  Container* parent() const { return parent_; }
  void invalidate(const ProviderBase& p);
  // Recomputes every dirty watched cell now (normally done on the next turn).
  void flush();

  // For the element classes.
  template <class T>
  void changed(ElementBase& e, const std::optional<T>& previous, const T& next);
  const Override* overrideFor(const ProviderBase& p) const;
  ElementBase& element(const ProviderBase& p);

 private:
  friend class Ref;
  friend class KeepAliveLink;
  void markDependentsDirty(ElementBase& e);
  static void propagateCheck(ElementBase& e);
  void rebuildTracked(ElementBase& e);
  void scheduleFlush();
  void scheduleDisposalCheck(ElementBase& e);
  void disposeIfUnused(const ProviderBase* p);
  void dispose(ElementBase& e);
  void ensureFresh(ElementBase& e);
  static void runDisposers(ElementBase& e);

  // The container the cell lives in: this one for its own overrides (and
  // for every cell without a parent), else the parent's owner.
  Container& owner(const ProviderBase& p) {
    return parent_ && !overrides_.count(&p) ? parent_->owner(p) : *this;
  }
  const Container& owner(const ProviderBase& p) const {
    return parent_ && !overrides_.count(&p) ? parent_->owner(p) : *this;
  }

  Container* parent_ = nullptr;
  std::unordered_map<const ProviderBase*, std::unique_ptr<ElementBase>> elements_;
  std::unordered_map<const ProviderBase*, Override> overrides_;
  std::uint64_t nextListener_ = 1;
  bool flushScheduled_ = false;
  // Guards the container's own posted work and subscriptions; cancelled
  // first thing in the destructor.
  TaskScope tasks_;
};

// ---- derived cells ----------------------------------------------------------

template <class T>
class ValueElement : public ElementBase {
 public:
  using ElementBase::ElementBase;
  const T& value() const {
    assert(value_);
    return *value_;
  }
  bool hasValue() const override { return value_.has_value(); }

 protected:
  void publish(T next) {
    std::optional<T> previous = std::move(value_);
    const bool same = previous && equal_(*previous, next);
    value_ = std::move(next);
    if (!same) container_.changed<T>(*this, previous, *value_);
  }
  std::function<bool(const T&, const T&)> equal_ = [](const T& a, const T& b) { return a == b; };
  std::optional<T> value_;
};

template <class T>
class Provider final : public ProviderBase {
 public:
  using Value = T;
  using Build = std::function<T(Ref&)>;
  Provider(std::string name, Build build, bool keepAlive = true)
      : ProviderBase(std::move(name), keepAlive), build_(std::move(build)) {}
  std::unique_ptr<ElementBase> createElement(Container& c) const override;
  const Build& build() const { return build_; }

 private:
  Build build_;
};

template <class T>
class DerivedElement final : public ValueElement<T> {
 public:
  DerivedElement(Container& c, const Provider<T>& p) : ValueElement<T>(c, p), def_(p) {}
  void rebuild() override {
    if (!this->value_) {
      if (const auto* o = this->container_.overrideFor(this->provider_); o && o->firstValue) {
        this->publish(std::any_cast<T>(o->firstValue()));
        return;
      }
    }
    Ref ref(*this);
    this->publish(def_.build()(ref));
  }

 private:
  const Provider<T>& def_;
};

template <class T>
std::unique_ptr<ElementBase> Provider<T>::createElement(Container& c) const {
  return std::make_unique<DerivedElement<T>>(c, *this);
}

// ---- notifier cells -------------------------------------------------------

template <class T>
class NotifierElementBase;

// Base of every notifier: build() gives the first value; value()/update()
// write. Operations of the subclass call these.
template <class T>
class Notifier {
 public:
  using Value = T;
  virtual ~Notifier() = default;
  virtual T build() = 0;

  const T& state() const { return element_->value(); }
  // Whether watchers hear of a new state; by default when it is not equal.
  virtual bool updateShouldNotify(const T& previous, const T& next) const { return !(previous == next); }
  // Goes with the notifier's cell: the notifier's member coroutines are
  // bound to it, and its callbacks are guarded by it (see task.h).
  TaskScope& taskScope() { return tasks_; }
  // Sets the state; watchers hear of it only when it differs.
  void setValue(T v) { element_->set(std::move(v)); }
  // Calls `f` with the state; an equal result changes nothing.
  template <class F>
  void update(F f) {
    T next = f(state());
    element_->set(std::move(next));
  }

 protected:
  Ref& ref() { return *ref_; }

 private:
  template <class>
  friend class NotifierElementBase;
  NotifierElementBase<T>* element_ = nullptr;
  Ref* ref_ = nullptr;
  TaskScope tasks_;
};

template <class T>
class NotifierElementBase : public ValueElement<T> {
 public:
  NotifierElementBase(Container& c, const ProviderBase& p, std::unique_ptr<Notifier<T>> n)
      : ValueElement<T>(c, p), notifier_(std::move(n)), ref_(*this) {
    notifier_->element_ = this;
    notifier_->ref_ = &ref_;
    Notifier<T>* own = notifier_.get();
    this->equal_ = [own](const T& a, const T& b) { return !own->updateShouldNotify(a, b); };
  }
  // The notifier's coroutines stop while the whole notifier still exists
  // (its own scope, a base member, would go after the subclass's members).
  ~NotifierElementBase() override { notifier_->taskScope().cancel(); }
  void set(T v) { this->publish(std::move(v)); }
  Notifier<T>& notifier() { return *notifier_; }
  void rebuild() override {
    if (!this->value_) {
      if (const auto* o = this->container_.overrideFor(this->provider_); o && o->firstValue) {
        this->publish(std::any_cast<T>(o->firstValue()));
        return;
      }
    }
    this->publish(notifier_->build());
  }

 private:
  std::unique_ptr<Notifier<T>> notifier_;
  Ref ref_;
};

template <class N>
class NotifierProvider final : public ProviderBase {
 public:
  using NotifierType = N;
  using Value = typename N::Value;
  explicit NotifierProvider(std::string name, bool keepAlive = true, std::function<std::unique_ptr<N>()> make = nullptr)
      : ProviderBase(std::move(name), keepAlive), make_(std::move(make)) {}
  std::unique_ptr<ElementBase> createElement(Container& c) const override {
    std::unique_ptr<N> n;
    if (make_) {
      n = make_();
    } else if constexpr (std::is_default_constructible_v<N>) {
      n = std::make_unique<N>();
    } else {
      throw StateError(name() + " has no way to make its notifier");
    }
    return std::make_unique<NotifierElementBase<Value>>(c, *this, std::move(n));
  }

 private:
  std::function<std::unique_ptr<N>()> make_;
};

// A notifier reference that is safe to keep: get() is null once the cell
// (or its container) is gone, so late callbacks cannot touch a dead notifier.
template <class N>
class NotifierHandle {
 public:
  NotifierHandle() = default;
  explicit NotifierHandle(N& n) : notifier_(&n), watch_(n.taskScope().watch()) {}
  N* get() const { return watch_ && watch_->alive() ? notifier_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  N* operator->() const { return get(); }

 private:
  N* notifier_ = nullptr;
  std::optional<LifeWatch> watch_;
};

// A notifier whose build returns a fixed first value (not the toolkit's
// ui::ValueNotifier, which is a plain observable outside any container).
template <class T>
class SimpleNotifier : public Notifier<T> {
 public:
  explicit SimpleNotifier(T first = T{}) : first_(std::move(first)) {}
  T build() override { return first_; }

 private:
  T first_;
};

// A cell holding a plain value that its users set.
template <class T>
using Cell = NotifierProvider<SimpleNotifier<T>>;

// ---- families -------------------------------------------------------------

template <class A>
std::string familyArgumentText(const A& a) {
  if constexpr (std::is_convertible_v<A, std::string>) {
    return std::string(a);
  } else {
    std::ostringstream s;
    s << a;
    return s.str();
  }
}

// One provider per argument; `make(name, arg)` creates it.
template <class Arg, class P>
class Family {
 public:
  using Make = std::function<std::unique_ptr<P>(std::string name, const Arg& arg)>;
  using ArgText = std::function<std::string(const Arg&)>;
  Family(std::string name, Make make, ArgText text = [](const Arg& a) { return familyArgumentText(a); })
      : name_(std::move(name)), make_(std::move(make)), text_(std::move(text)) {}

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) {
      it = members_.emplace(arg, make_(name_ + "(" + text_(arg) + ")", arg)).first;
    }
    return *it->second;
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Make make_;
  ArgText text_;
  mutable std::map<Arg, std::unique_ptr<P>> members_;
};

// ---- asynchronous cells ---------------------------------------------------

// Loading, data or error; a reload keeps the last data.
template <class T>
struct AsyncValue {
  std::optional<T> data;
  std::exception_ptr error;
  bool loading = true;

  bool hasValue() const { return data.has_value(); }
  bool operator==(const AsyncValue& o) const {
    return data == o.data && error == o.error && loading == o.loading;
  }
};

// A derived cell whose build is a task. Each build takes a generation; a
// result that arrives after a newer build started is dropped.
template <class T>
class AsyncProvider final : public ProviderBase {
 public:
  using Value = AsyncValue<T>;
  using Build = std::function<Task<T>(Ref&)>;
  AsyncProvider(std::string name, Build build, bool keepAlive = true)
      : ProviderBase(std::move(name), keepAlive), build_(std::move(build)) {}
  std::unique_ptr<ElementBase> createElement(Container& c) const override;
  const Build& build() const { return build_; }

 private:
  Build build_;
};

template <class T>
class AsyncElement final : public ValueElement<AsyncValue<T>> {
 public:
  AsyncElement(Container& c, const AsyncProvider<T>& p) : ValueElement<AsyncValue<T>>(c, p), def_(p) {}
  void rebuild() override {
    const std::uint64_t generation = ++generation_;
    AsyncValue<T> next;
    if (this->value_) next.data = this->value_->data;  // keep the last data while reloading
    next.loading = true;
    this->publish(next);
    Ref ref(*this);
    // Started in the cell's scope: a rebuild or disposal stops it.
    Task<T> task = this->tasks_.start([&] { return def_.build()(ref); });
    task.then(this->tasks_.guard([this, generation](const Task<T>& t) {
      if (generation != generation_) return;
      AsyncValue<T> done;
      if (t.hasError()) {
        done.error = t.error();
        done.data = this->value_->data;
      } else {
        done.data = t.result();
      }
      done.loading = false;
      this->publish(std::move(done));
    }));
  }

 private:
  const AsyncProvider<T>& def_;
  std::uint64_t generation_ = 0;
};

template <class T>
std::unique_ptr<ElementBase> AsyncProvider<T>::createElement(Container& c) const {
  return std::make_unique<AsyncElement<T>>(c, *this);
}

// ---- container templates --------------------------------------------------

template <class P>
auto Container::read(const P& provider) -> const typename P::Value& {
  if (Container& o = owner(provider); &o != this) return o.read(provider);
  ElementBase& e = element(provider);
  ensureFresh(e);
  auto& typed = static_cast<ValueElement<typename P::Value>&>(e);
  if (!typed.hasValue()) throw StateError(provider.name() + " has no value");
  const auto& v = typed.value();
  // A read outside any watch keeps a disposable cell only until the turn ends.
  if (!provider.keepAlive()) scheduleDisposalCheck(e);
  return v;
}

template <class P>
auto Container::notifier(const P& provider) -> typename P::NotifierType& {
  if (Container& o = owner(provider); &o != this) return o.notifier(provider);
  ElementBase& e = element(provider);
  ensureFresh(e);
  auto& typed = static_cast<NotifierElementBase<typename P::Value>&>(e);
  if (!provider.keepAlive()) scheduleDisposalCheck(e);
  return static_cast<typename P::NotifierType&>(typed.notifier());
}

template <class P, class F>
Subscription Container::listen(const P& provider, F f, bool fireImmediately) {
  using T = typename P::Value;
  if (Container& o = owner(provider); &o != this) return o.listen(provider, std::move(f), fireImmediately);
  ElementBase& e = element(provider);
  ensureFresh(e);
  const std::uint64_t id = nextListener_++;
  e.listeners_.emplace(id, [f](const std::any* previous, const std::any& next) mutable {
    const T* prev = previous ? std::any_cast<T>(previous) : nullptr;
    f(prev, *std::any_cast<T>(&next));
  });
  if (fireImmediately) {
    const T& v = static_cast<ValueElement<T>&>(e).value();
    f(static_cast<const T*>(nullptr), v);
  }
  const ProviderBase* key = &provider;
  // Also ended while the container is being destroyed.
  return Subscription(tasks_.guard([this, key, id] {
    auto it = elements_.find(key);
    if (it == elements_.end()) return;
    it->second->listeners_.erase(id);
    scheduleDisposalCheck(*it->second);
  }));
}

template <class T>
void Container::changed(ElementBase& e, const std::optional<T>& previous, const T& next) {
  // Listeners first see the change of this cell, then dependants are
  // recomputed in dependency order on the next turn (or when read).
  if (!e.listeners_.empty()) {
    std::optional<std::any> prev;
    if (previous) prev = *previous;
    const std::any nextAny = next;
    auto listeners = e.listeners_;  // a listener may unsubscribe
    for (auto& [id, l] : listeners) {
      if (e.listeners_.count(id)) l(prev ? &*prev : nullptr, nextAny);
    }
  }
  if (previous) markDependentsDirty(e);
}

template <class P>
auto Ref::watch(const P& provider) -> const typename P::Value& {
  ElementBase& dep = self_.container().element(provider);
  dep.container().ensureFresh(dep);
  depend(dep, nullptr);
  return static_cast<ValueElement<typename P::Value>&>(dep).value();
}

template <class P, class F>
auto Ref::watchSelect(const P& provider, F select) {
  using T = typename P::Value;
  ElementBase& dep = self_.container().element(provider);
  dep.container().ensureFresh(dep);
  auto& typed = static_cast<ValueElement<T>&>(dep);
  using S = std::decay_t<decltype(select(typed.value()))>;
  auto last = std::make_shared<S>(select(typed.value()));
  depend(dep, [&typed, select, last]() mutable {
    S now = select(typed.value());
    if (now == *last) return false;
    *last = std::move(now);
    return true;
  });
  return *last;
}

template <class P>
auto Ref::read(const P& provider) -> const typename P::Value& {
  return self_.container().read(provider);
}

template <class P, class Select, class F>
Subscription Container::listenSelect(const P& provider, Select select, F f, bool fireImmediately) {
  using T = typename P::Value;
  using S = std::decay_t<std::invoke_result_t<Select&, const T&>>;
  // The selection last told; a change of another part of the value leaves
  // it equal and tells nothing.
  auto last = std::make_shared<std::optional<S>>();
  return listen(
      provider,
      [select = std::move(select), f = std::move(f), last](const T* previous, const T& next) mutable {
        S now = select(next);
        if (!*last && previous) *last = select(*previous);
        if (*last && **last == now) return;
        std::optional<S> before = std::exchange(*last, std::move(now));
        f(before ? &*before : static_cast<const S*>(nullptr), **last);
      },
      fireImmediately);
}

// An override that gives `provider` the first value `value` (converted to
// the cell's value type), as the start-up seeds cells from stored state.
template <class P, class V>
Container::Override seedOverride(const P& provider, V value) {
  return Container::Override{&provider, [value = std::move(value)]() -> std::any {
                               return typename P::Value(value);
                             }};
}

}  // namespace quorvex::state
