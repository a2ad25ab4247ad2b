#include "app/ui_toolkit/scope.h"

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

void ScopeBase::addDependant(QWidget* widget, const void* tag, std::function<void()> onChange) {
  dependants_.erase(std::remove_if(dependants_.begin(), dependants_.end(),
                                   [](const Dependant& d) { return d.widget.isNull(); }),
                    dependants_.end());
  for (auto& d : dependants_) {
    if (d.widget == widget && d.tag == tag) {
      d.onChange = std::move(onChange);
      return;
    }
  }
  dependants_.push_back(Dependant{widget, tag, std::move(onChange)});
}

void ScopeBase::notifyDependants() {
  // Copy first: a dependant may read the scope again (re-registering).
  const std::vector<Dependant> copy = dependants_;
  for (const auto& d : copy) {
    if (d.widget && d.onChange) d.onChange();
  }
}

void notifyDependenciesChanged(QWidget* widget) {
  if (auto* view = dynamic_cast<View*>(widget)) view->notifyDependencies();
}

}  // namespace quorvex::ui
