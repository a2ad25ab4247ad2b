// Busy state of the screens: item keys whose update runs, loading flags per
// job kind, selections per list and search texts per view.
#pragma once

#include "app/common/scheduler.h"
#include "app/models/enums.h"
#include "app/providers/state/cell.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex::state {

using KeySet = std::shared_ptr<const std::set<std::string>>;

// Overlapping runs of one key hold their own tokens; the key stays busy
// until the last of them stops. Core-scope keys are dropped when the core
// connection is lost.
class UpdatingKeys : public Notifier<KeySet> {
 public:
  KeySet build() override;
  std::int64_t start(const std::string& key, UpdatingScope scope = UpdatingScope::local);
  void stop(const std::string& key, std::int64_t token);
  void stopKeys(const std::vector<std::string>& keys);
  std::optional<UpdatingScope> scopeOf(const std::string& key) const;

 private:
  void discard(const std::vector<std::string>& keys);
  void discardScope();
  std::map<std::string, std::set<std::int64_t>> tokens_;
  std::map<std::string, UpdatingScope> scopes_;
  std::int64_t runs_ = 0;
  Subscription coreStatus_;
};

// Keeps `key` updating while it lives: a coroutine's local, so the mark ends
// with the frame, also when the frame's owner goes first.
class UpdatingMark {
 public:
  UpdatingMark(UpdatingKeys& keys, std::string key, UpdatingScope scope = UpdatingScope::local)
      : keys_(keys), key_(std::move(key)), token_(keys_.start(key_, scope)) {}
  ~UpdatingMark() { keys_.stop(key_, token_); }
  UpdatingMark(const UpdatingMark&) = delete;
  UpdatingMark& operator=(const UpdatingMark&) = delete;

 private:
  UpdatingKeys& keys_;
  std::string key_;
  std::int64_t token_;
};

// A busy flag that stays on for at least one second once shown.
class Loading : public Notifier<bool> {
 public:
  Loading() = default;
  ~Loading() override;
  bool build() override { return false; }
  void start();
  // Hides the flag, not earlier than one second after the latest start.
  Task<void> stop();

 private:
  std::optional<Duration> startedAt_;
  std::optional<Scheduler::TimerId> timer_;
};

using ItemSet = std::shared_ptr<const std::set<std::string>>;

extern const NotifierProvider<UpdatingKeys> updatingKeysProvider;
extern const Family<std::string, Provider<bool>> isUpdatingProvider;
extern const Family<LoadingTag, NotifierProvider<Loading>> loadingProvider;
// Selected item keys of one list (items are held by their key text).
extern const Family<std::string, Cell<ItemSet>> itemsProvider;
extern const Family<QueryTag, Cell<std::string>> queryProvider;

}  // namespace quorvex::state
