#include "app/providers/state/busy_keys.h"

#include "app/models/enum_table.h"
#include "app/providers/state/runtime_cells.h"

#include <algorithm>

namespace quorvex::state {

const NotifierProvider<UpdatingKeys> updatingKeysProvider("updatingKeysProvider");

const Family<std::string, Provider<bool>> isUpdatingProvider(
    "isUpdatingProvider", [](std::string name, const std::string& key) {
      return std::make_unique<Provider<bool>>(
          std::move(name), [key](Ref& ref) { return ref.watch(updatingKeysProvider)->count(key) != 0; },
          /*keepAlive=*/false);
    });

const Family<LoadingTag, NotifierProvider<Loading>> loadingProvider(
    "loadingProvider",
    [](std::string name, const LoadingTag&) { return std::make_unique<NotifierProvider<Loading>>(std::move(name)); },
    [](const LoadingTag& tag) { return std::string(enumName(tag)); });

const Family<std::string, Cell<ItemSet>> itemsProvider("itemsProvider", [](std::string name, const std::string&) {
  return std::make_unique<Cell<ItemSet>>(std::move(name), /*keepAlive=*/false, [] {
    return std::make_unique<SimpleNotifier<ItemSet>>(std::make_shared<const std::set<std::string>>());
  });
});

const Family<QueryTag, Cell<std::string>> queryProvider(
    "queryProvider",
    [](std::string name, const QueryTag&) {
      return std::make_unique<Cell<std::string>>(std::move(name), /*keepAlive=*/false);
    },
    [](const QueryTag& tag) { return std::string(enumName(tag)); });

// ---- UpdatingKeys -------------------------------------------------------------

KeySet UpdatingKeys::build() {
  // Keys of runs inside the core go with the core connection.
  coreStatus_ = ref().container().listen(coreStatusProvider, [this](const CoreStatus* previous, const CoreStatus& next) {
    if (previous && next != CoreStatus::connected) discardScope();
  });
  // Ended with the cell's disposers, while the container is still whole.
  ref().onDispose([this] { coreStatus_.reset(); });
  return std::make_shared<const std::set<std::string>>();
}

std::int64_t UpdatingKeys::start(const std::string& key, UpdatingScope scope) {
  const std::int64_t token = ++runs_;
  tokens_[key].insert(token);
  scopes_[key] = scope;
  if (!state()->count(key)) {
    auto next = std::make_shared<std::set<std::string>>(*state());
    next->insert(key);
    setValue(std::move(next));
  }
  return token;
}

void UpdatingKeys::stop(const std::string& key, std::int64_t token) {
  auto it = tokens_.find(key);
  if (it == tokens_.end()) return;
  it->second.erase(token);
  if (it->second.empty()) discard({key});
}

void UpdatingKeys::stopKeys(const std::vector<std::string>& keys) { discard(keys); }

std::optional<UpdatingScope> UpdatingKeys::scopeOf(const std::string& key) const {
  auto it = scopes_.find(key);
  if (it == scopes_.end()) return std::nullopt;
  return it->second;
}

void UpdatingKeys::discard(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  for (const auto& k : keys) {
    tokens_.erase(k);
    scopes_.erase(k);
  }
  auto next = std::make_shared<std::set<std::string>>();
  for (const auto& k : *state()) {
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) next->insert(k);
  }
  if (next->size() != state()->size()) setValue(std::move(next));
}

void UpdatingKeys::discardScope() {
  std::vector<std::string> core;
  for (const auto& k : *state()) {
    auto it = scopes_.find(k);
    if (it != scopes_.end() && it->second == UpdatingScope::core) core.push_back(k);
  }
  discard(core);
}

// ---- Loading --------------------------------------------------------------------

Loading::~Loading() {
  if (timer_) scheduler().cancelTimer(*timer_);
}

void Loading::start() {
  if (timer_) {
    scheduler().cancelTimer(*timer_);
    timer_.reset();
  }
  startedAt_ = scheduler().now();
  setValue(true);
}

Task<void> Loading::stop() {
  if (startedAt_) {
    const auto elapsed = scheduler().now() - *startedAt_;
    if (elapsed < Duration(1000)) {
      const Duration startedAt = *startedAt_;
      // An earlier pending timer keeps running; it only sees whether a start
      // came in between.
      timer_ = scheduler().startTimer(Duration(1000) - elapsed, taskScope().guard([this, startedAt] {
        if (startedAt_ == startedAt) setValue(false);
      }));
      co_return;
    }
  }
  setValue(false);
  co_return;
}

}  // namespace quorvex::state
