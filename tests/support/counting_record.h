// An override store for tests: the record in memory, its writes counted,
// its watchers told of every write.
#pragma once

#include "app/features/overrides/override_machinery.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvex::testing_support {

template <class R>
class CountingRecord : public overrides::RecordStore<R> {
 public:
  std::optional<R> record = R{};
  int writes = 0;
  std::vector<std::function<void()>> listeners;

  std::optional<R> read() const override { return record; }
  void write(R next) override {
    ++writes;
    record = std::move(next);
    for (auto& l : listeners)
      if (l) l();
  }
  state::Subscription watch(std::function<void()> changed) override {
    listeners.push_back(std::move(changed));
    const std::size_t i = listeners.size() - 1;
    return state::Subscription([this, i] { listeners[i] = nullptr; });
  }
};

}  // namespace quorvex::testing_support
