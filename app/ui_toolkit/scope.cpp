#include "app/ui_toolkit/scope.h"

#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace quorvex::ui {
namespace {

// The widgets that host scopes, each with its scopes in the order they were
// placed. A lookup walks every ancestor of the reader and almost none hosts
// a scope: a flat table of counts by address answers "hosts none" in one
// probe, and only a possible host is looked up in the map. Views are told
// of moves and changes by the thousand, each looking up several scopes.
class HostRegistry {
 public:
  void add(const QWidget* host, ScopeBase* scope) {
    hosts_[host].push_back(scope);
    ++counts_[bucket(host)];
  }
  void remove(const QWidget* host, ScopeBase* scope) {
    auto it = hosts_.find(host);
    if (it == hosts_.end()) return;
    auto& scopes = it->second;
    auto at = std::find(scopes.begin(), scopes.end(), scope);
    if (at == scopes.end()) return;
    scopes.erase(at);
    --counts_[bucket(host)];
    if (scopes.empty()) hosts_.erase(it);
  }
  bool empty() const { return hosts_.empty(); }
  // The scopes on `widget`, oldest first; null when it hosts none.
  const std::vector<ScopeBase*>* scopesOn(const QWidget* widget) const {
    if (counts_[bucket(widget)] == 0) return nullptr;
    auto it = hosts_.find(widget);
    return it == hosts_.end() ? nullptr : &it->second;
  }

 private:
  static constexpr int kBits = 16;
  static constexpr std::size_t kBuckets = std::size_t(1) << kBits;
  static std::size_t bucket(const QWidget* w) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(w) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  std::unordered_map<const QWidget*, std::vector<ScopeBase*>> hosts_;
  // A plain array, so that the probe stays a load in an unoptimised build
  // too (the registry lives as long as the process).
  std::uint32_t* counts_ = new std::uint32_t[kBuckets]();
};

HostRegistry& registry() {
  static HostRegistry* map = new HostRegistry();
  return *map;
}

// The answers of find by reader and type. A widget reads several scopes
// whenever it is measured, and a resize measures every view of a page a few
// times, each read walking the whole parent chain. An answer holds until a
// widget anywhere changes parent (or is taken from its parent, as a deleted
// one is), a view goes, or a scope comes or goes: then all are forgotten.
// Qt tells only the widget that moved, so the events are watched at the
// application; with no application (or one closing down, which delivers no
// events) nothing is kept.
class LookupCache : public QObject {
 public:
  // Null when answers cannot be kept now.
  static LookupCache* get() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown()) return nullptr;
    QPointer<LookupCache>& cache = instance();
    if (!cache) {
      cache = new LookupCache(app);
      app->installEventFilter(cache);
    }
    return cache.data();
  }
  static void forget() {
    if (LookupCache* c = instance().data()) ++c->generation_;
  }
  // The kept answer, or null when there is none.
  ScopeBase* const* find(const QWidget* from, std::type_index type) const {
    const auto it = answers_.find(Key{from, type.name()});
    if (it == answers_.end() || it->second.generation != generation_) return nullptr;
    return &it->second.scope;
  }
  void keep(const QWidget* from, std::type_index type, ScopeBase* scope) {
    // Forgotten answers are overwritten in place; those of widgets that are
    // gone pile up until the table is started again.
    if (answers_.size() >= kMostKept) answers_ = {};
    answers_[Key{from, type.name()}] = Answer{scope, generation_};
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::ParentAboutToChange:
      case QEvent::ParentChange:
      case QEvent::ChildAdded:
      case QEvent::ChildRemoved: ++generation_; break;
      default: break;
    }
    return false;
  }

 private:
  explicit LookupCache(QObject* app) : QObject(app) {}
  static QPointer<LookupCache>& instance() {
    static QPointer<LookupCache> cache;
    return cache;
  }
  static constexpr std::size_t kMostKept = 16384;
  // By the type's name pointer: one type seen from two libraries may have
  // two, which only keeps two answers.
  struct Key {
    const QWidget* widget;
    const char* type;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.widget) * 31 ^ std::hash<const void*>()(k.type);
    }
  };
  struct Answer {
    ScopeBase* scope = nullptr;
    std::uint64_t generation = 0;
  };
  std::unordered_map<Key, Answer, KeyHash> answers_;
  std::uint64_t generation_ = 1;
};

}  // namespace

ScopeBase::ScopeBase(QWidget* host, std::type_index type) : QObject(host), host_(host), type_(type) {
  registry().add(host, this);
  LookupCache::forget();
}

ScopeBase::~ScopeBase() {
  registry().remove(host_, this);
  LookupCache::forget();
}

void ScopeBase::forgetLookups() { LookupCache::forget(); }

std::size_t ScopeBase::dependantCount() const {
  return static_cast<std::size_t>(
      std::count_if(dependants_.begin(), dependants_.end(), [](const Dependant& d) { return !d.widget.isNull(); }));
}

namespace {

ScopeBase* walk(const HostRegistry& map, const QWidget* from, std::type_index type) {
  for (const QWidget* w = from; w; w = w->parentWidget()) {
    const std::vector<ScopeBase*>* scopes = map.scopesOn(w);
    if (!scopes) continue;
    // Of two scopes of a type on one widget, the first placed wins.
    for (ScopeBase* s : *scopes)
      if (s->type() == type) return s;
  }
  return nullptr;
}

}  // namespace

ScopeBase* ScopeBase::find(const QWidget* from, std::type_index type) {
  const HostRegistry& map = registry();
  if (map.empty() || !from) return nullptr;
  LookupCache* cache = LookupCache::get();
  if (!cache) return walk(map, from, type);
  if (ScopeBase* const* known = cache->find(from, type)) return *known;
  ScopeBase* found = walk(map, from, type);
  cache->keep(from, type, found);
  return found;
}

void ScopeBase::compact() {
  dependants_.erase(std::remove_if(dependants_.begin(), dependants_.end(),
                                   [](const Dependant& d) { return d.widget.isNull(); }),
                    dependants_.end());
  index_.clear();
  for (std::size_t i = 0; i < dependants_.size(); ++i)
    index_[{dependants_[i].widget.data(), dependants_[i].tag}] = i;
  compactAt_ = std::max<std::size_t>(64, dependants_.size() * 2);
}

void ScopeBase::addDependant(QWidget* widget, const void* tag, std::function<void()> onChange) {
  // A reader being torn down takes the value and is told nothing later.
  if (isDying(widget)) return;
  if (const auto it = index_.find({widget, tag}); it != index_.end()) {
    Dependant& d = dependants_[it->second];
    // A gone widget's address may be taken by a new one: the slot is its.
    if (d.widget != widget) d.widget = widget;
    d.onChange = std::move(onChange);
    return;
  }
  if (dependants_.size() >= compactAt_) compact();
  index_[{widget, tag}] = dependants_.size();
  dependants_.push_back(Dependant{widget, tag, std::move(onChange)});
}

ScopeBase::Environment ScopeBase::environmentOf(const QWidget* from) {
  Environment env;
  const HostRegistry& map = registry();
  if (map.empty()) return env;
  for (const QWidget* w = from; w; w = w->parentWidget()) {
    const std::vector<ScopeBase*>* scopes = map.scopesOn(w);
    if (!scopes) continue;
    for (ScopeBase* s : *scopes) {
      const std::type_index type = s->type_;
      // Shadowed by a nearer one, or a later one of the type on this widget
      // (the first placed wins, as in find).
      auto seen = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == type; });
      if (seen != env.end()) continue;
      env.emplace_back(type, s);
    }
  }
  return env;
}

std::vector<std::type_index> ScopeBase::changedTypes(const Environment& before, const Environment& after) {
  std::vector<std::type_index> changed;
  auto scopeIn = [](const Environment& env, std::type_index type) -> const ScopeBase* {
    for (const auto& [t, s] : env)
      if (t == type) return s;
    return nullptr;
  };
  for (const auto& [type, scope] : before)
    if (scopeIn(after, type) != scope) changed.push_back(type);
  for (const auto& [type, scope] : after)
    if (!scopeIn(before, type)) changed.push_back(type);
  return changed;
}

bool ScopeBase::hostsAny(const QWidget* widget) { return registry().scopesOn(widget) != nullptr; }

bool ScopeBase::shadow(const QWidget* widget, std::vector<std::type_index>& types) {
  const std::vector<ScopeBase*>* scopes = registry().scopesOn(widget);
  if (!scopes) return false;
  bool any = false;
  for (ScopeBase* s : *scopes) {
    const auto found = std::find(types.begin(), types.end(), s->type_);
    if (found == types.end()) continue;
    types.erase(found);
    any = true;
  }
  return any;
}

void ScopeBase::notifyDependants() {
  // Copy first: a dependant may read the scope again (re-registering).
  const std::vector<Dependant> copy = dependants_;
  for (const auto& d : copy) {
    if (d.widget && d.onChange && !isDying(d.widget)) d.onChange();
  }
}

std::vector<ScopeBase::Call> ScopeBase::dependantCalls() const {
  std::vector<Call> out;
  out.reserve(dependants_.size());
  for (const auto& d : dependants_)
    if (d.widget && d.onChange) out.push_back(Call{d.widget, d.onChange});
  return out;
}

void notifyDependenciesChanged(QWidget* widget) {
  if (auto* view = dynamic_cast<View*>(widget)) view->notifyDependencies();
}

}  // namespace quorvex::ui
