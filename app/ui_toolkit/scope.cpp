#include "app/ui_toolkit/scope.h"

#include "app/ui_toolkit/teardown.h"
#include "app/ui_toolkit/view.h"

#include <QWidget>

#include <algorithm>
#include <unordered_map>

namespace quorvex::ui {
namespace {

std::unordered_multimap<const QWidget*, ScopeBase*>& registry() {
  static std::unordered_multimap<const QWidget*, ScopeBase*> map;
  return map;
}

}  // namespace

ScopeBase::ScopeBase(QWidget* host, std::type_index type) : QObject(host), host_(host), type_(type) {
  registry().emplace(host, this);
}

ScopeBase::~ScopeBase() {
  auto [begin, end] = registry().equal_range(host_);
  for (auto it = begin; it != end; ++it) {
    if (it->second == this) {
      registry().erase(it);
      break;
    }
  }
}

std::size_t ScopeBase::dependantCount() const {
  return static_cast<std::size_t>(
      std::count_if(dependants_.begin(), dependants_.end(), [](const Dependant& d) { return !d.widget.isNull(); }));
}

ScopeBase* ScopeBase::find(const QWidget* from, std::type_index type) {
  const auto& map = registry();
  if (map.empty()) return nullptr;
  for (const QWidget* w = from; w; w = w->parentWidget()) {
    auto [begin, end] = map.equal_range(w);
    ScopeBase* found = nullptr;
    // The latest scope of a type on one widget wins.
    for (auto it = begin; it != end; ++it) {
      if (it->second->type_ == type) found = it->second;
    }
    if (found) return found;
  }
  return nullptr;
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
  const auto& map = registry();
  if (map.empty()) return env;
  for (const QWidget* w = from; w; w = w->parentWidget()) {
    auto [begin, end] = map.equal_range(w);
    const std::size_t nearer = env.size();
    for (auto it = begin; it != end; ++it) {
      const std::type_index type = it->second->type_;
      auto shadowed = std::find_if(env.begin(), env.begin() + static_cast<long>(nearer),
                                   [&](const auto& e) { return e.first == type; });
      if (shadowed != env.begin() + static_cast<long>(nearer)) continue;
      // The latest scope of a type on one widget wins, as in find.
      auto same = std::find_if(env.begin() + static_cast<long>(nearer), env.end(),
                               [&](const auto& e) { return e.first == type; });
      if (same != env.end())
        same->second = it->second;
      else
        env.emplace_back(type, it->second);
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

bool ScopeBase::hostsAny(const QWidget* widget) { return registry().count(widget) != 0; }

bool ScopeBase::shadow(const QWidget* widget, std::vector<std::type_index>& types) {
  const auto& map = registry();
  auto [begin, end] = map.equal_range(widget);
  if (begin == end) return false;
  bool any = false;
  for (auto it = begin; it != end; ++it) {
    const auto found = std::find(types.begin(), types.end(), it->second->type_);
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

void notifyDependenciesChanged(QWidget* widget) {
  if (auto* view = dynamic_cast<View*>(widget)) view->notifyDependencies();
}

}  // namespace quorvex::ui
