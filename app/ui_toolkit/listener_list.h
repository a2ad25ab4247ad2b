// Listeners with ids and optional guards: a listener whose guard object is
// gone is dropped instead of called. Notifying calls the listeners present
// when it began that are still registered, so a listener may add or remove
// listeners (itself included) while being told.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace quorvex::ui {

template <typename... Args>
class ListenerList {
 public:
  using Fn = std::function<void(Args...)>;

  int add(Fn fn, QObject* guard = nullptr) {
    const int id = next_++;
    entries_.emplace(id, Entry{std::move(fn), guard, guard != nullptr});
    return id;
  }
  void remove(int id) { entries_.erase(id); }
  std::size_t size() const { return entries_.size(); }

  void notify(Args... args) {
    std::vector<int> ids;
    ids.reserve(entries_.size());
    for (const auto& entry : entries_) ids.push_back(entry.first);
    for (int id : ids) {
      const auto it = entries_.find(id);
      if (it == entries_.end()) continue;
      if (it->second.guarded && !it->second.guard) {
        entries_.erase(it);
        continue;
      }
      // A copy: the listener may remove itself while it runs.
      Fn fn = it->second.fn;
      fn(args...);
    }
  }

 private:
  struct Entry {
    Fn fn;
    QPointer<QObject> guard;
    bool guarded;
  };
  std::map<int, Entry> entries_;
  int next_ = 1;
};

}  // namespace quorvex::ui
