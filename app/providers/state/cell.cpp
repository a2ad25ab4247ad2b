#include "app/providers/state/cell.h"

#include <algorithm>

namespace quorvex::state {

void Ref::depend(ElementBase& dep, std::function<bool()> changed) {
  for (const auto& d : self_.dependencies_) {
    if (d.element == &dep) return;
  }
  self_.dependencies_.push_back({&dep, std::move(changed)});
  dep.dependents_.insert(&self_);
  self_.depth_ = std::max(self_.depth_, dep.depth_ + 1);
}

void Ref::invalidateSelf() { self_.container().invalidate(self_.provider()); }

KeepAliveLink Ref::keepAlive() {
  KeepAliveLink link;
  link.state_ = std::make_shared<KeepAliveLink::State>();
  link.state_->element = &self_;
  link.state_->open = true;
  ++self_.holds_;
  // The element outlives its disposers, so a link closed later never
  // touches a gone element: the disposer closes it first.
  onDispose([state = link.state_] {
    if (std::exchange(state->open, false)) --state->element->holds_;
  });
  return link;
}

void KeepAliveLink::close() {
  if (!state_ || !std::exchange(state_->open, false)) return;
  ElementBase& e = *state_->element;
  --e.holds_;
  e.container().scheduleDisposalCheck(e);
}

Container::Container(std::vector<Override> overrides) {
  for (auto& o : overrides) overrides_.emplace(o.provider, std::move(o));
}

Container::Container(Container& parent, std::vector<Override> overrides) : Container(std::move(overrides)) {
  parent_ = &parent;
}

Container::~Container() {
  tasks_.cancel();
  for (auto& [p, e] : elements_) runDisposers(*e);
  // A scope's cells may watch the parent's, which outlive them.
  for (auto& [p, e] : elements_) {
    for (auto& d : e->dependencies_) {
      if (&d.element->container() == this) continue;
      d.element->dependents_.erase(e.get());
      d.element->container().scheduleDisposalCheck(*d.element);
    }
  }
  elements_.clear();
}

const Container::Override* Container::overrideFor(const ProviderBase& p) const {
  auto it = overrides_.find(&p);
  return it == overrides_.end() ? nullptr : &it->second;
}

ElementBase& Container::element(const ProviderBase& p) {
  if (Container& o = owner(p); &o != this) return o.element(p);
  auto it = elements_.find(&p);
  if (it == elements_.end()) it = elements_.emplace(&p, p.createElement(*this)).first;
  return *it->second;
}

void Container::runDisposers(ElementBase& e) {
  auto callbacks = std::move(e.onDispose_);
  e.onDispose_.clear();
  for (auto& f : callbacks) f();
}

void Container::rebuildTracked(ElementBase& e) {
  if (e.building_) throw StateError("cell " + e.provider().name() + " depends on itself");
  runDisposers(e);
  e.tasks_.cancel();
  std::vector<ElementBase*> previous;
  for (auto& d : e.dependencies_) {
    d.element->dependents_.erase(&e);
    previous.push_back(d.element);
  }
  e.dependencies_.clear();
  e.depth_ = 0;
  e.freshness_ = ElementBase::Freshness::clean;
  e.builtByInvalidation_ = std::exchange(e.invalidated_, false);
  e.building_ = true;
  try {
    e.rebuild();
  } catch (...) {
    e.building_ = false;
    for (auto* d : previous) scheduleDisposalCheck(*d);
    throw;
  }
  e.building_ = false;
  for (auto* d : previous) {
    if (!d->dependents_.count(&e)) scheduleDisposalCheck(*d);
  }
}

void Container::ensureFresh(ElementBase& e) {
  if (!e.hasValue()) {
    rebuildTracked(e);
    return;
  }
  if (e.freshness_ == ElementBase::Freshness::check) {
    // Bring what it reads up to date first; a change there marks it dirty.
    auto deps = e.dependencies_;
    for (auto& d : deps) {
      ensureFresh(*d.element);
      if (e.freshness_ == ElementBase::Freshness::dirty) break;
    }
    if (e.freshness_ == ElementBase::Freshness::check) e.freshness_ = ElementBase::Freshness::clean;
  }
  if (e.freshness_ == ElementBase::Freshness::dirty) rebuildTracked(e);
}

void Container::propagateCheck(ElementBase& e) {
  for (auto* d : e.dependents_) {
    if (d->freshness_ == ElementBase::Freshness::clean) {
      d->freshness_ = ElementBase::Freshness::check;
      if (&d->container() != &e.container()) d->container().scheduleFlush();
      propagateCheck(*d);
    }
  }
}

void Container::markDependentsDirty(ElementBase& e) {
  for (auto* d : e.dependents_) {
    auto dep = std::find_if(d->dependencies_.begin(), d->dependencies_.end(),
                            [&](const ElementBase::Dependency& x) { return x.element == &e; });
    if (dep != d->dependencies_.end() && dep->changed && !dep->changed()) continue;
    d->freshness_ = ElementBase::Freshness::dirty;
    propagateCheck(*d);
    // A dependant in a scope is brought up to date by the scope's flush.
    d->container().scheduleFlush();
  }
}

void Container::invalidate(const ProviderBase& p) {
  if (Container& o = owner(p); &o != this) return o.invalidate(p);
  auto it = elements_.find(&p);
  if (it == elements_.end()) return;
  it->second->freshness_ = ElementBase::Freshness::dirty;
  it->second->invalidated_ = true;
  propagateCheck(*it->second);
  scheduleFlush();
  // Unwatched, it goes rather than rebuilding for nobody.
  scheduleDisposalCheck(*it->second);
}

void Container::scheduleFlush() {
  if (flushScheduled_) return;
  flushScheduled_ = true;
  scheduler().post(tasks_.guard([this] {
    flushScheduled_ = false;
    flush();
  }));
}

void Container::flush() {
  // Watched cells are brought up to date in dependency order, so each one is
  // computed once per change however many paths lead to it.
  for (;;) {
    std::vector<ElementBase*> stale;
    for (auto& [p, e] : elements_) {
      const bool watched = !e->listeners_.empty() || p->keepAlive();
      if (watched && e->freshness_ != ElementBase::Freshness::clean) stale.push_back(e.get());
    }
    if (stale.empty()) return;
    std::sort(stale.begin(), stale.end(), [](auto* a, auto* b) { return a->depth_ < b->depth_; });
    for (auto* e : stale) {
      const ProviderBase* key = &e->provider();
      if (!elements_.count(key)) continue;  // disposed meanwhile
      ensureFresh(*e);
    }
  }
}

void Container::scheduleDisposalCheck(ElementBase& e) {
  if (e.provider().keepAlive()) return;
  const ProviderBase* key = &e.provider();
  scheduler().post(tasks_.guard([this, key] { disposeIfUnused(key); }));
}

void Container::disposeIfUnused(const ProviderBase* p) {
  auto it = elements_.find(p);
  if (it == elements_.end()) return;
  ElementBase& e = *it->second;
  if (!e.listeners_.empty() || !e.dependents_.empty()) return;
  // A scope keeps its own cells while it lives: they hold what it edits.
  if (parent_ && overrides_.count(p)) return;
  // A hold keeps the current value, not one that was invalidated.
  if (e.holds_ > 0 && e.freshness_ != ElementBase::Freshness::dirty) return;
  dispose(e);
}

void Container::dispose(ElementBase& e) {
  runDisposers(e);
  std::vector<ElementBase*> deps;
  for (auto& d : e.dependencies_) {
    d.element->dependents_.erase(&e);
    deps.push_back(d.element);
  }
  const ProviderBase* key = &e.provider();
  elements_.erase(key);
  for (auto* d : deps) scheduleDisposalCheck(*d);
}

}  // namespace quorvex::state
