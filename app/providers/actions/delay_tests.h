// DelayTests: the delay tests of the proxy screens. What to test is chosen
// once per call (members that are groups are followed to the proxy they
// use; each proxy and URL pair is tested once), every test goes through one
// shared pool of 32 slots, and results and progress marks are published in
// batches at most every 300 ms. Losing the core (its status leaves
// connected, or a test fails because the transport is gone) cancels what
// has not reached the core yet; results still in flight are dropped.
#pragma once

#include "app/common/task.h"
#include "app/common/task_pool.h"
#include "app/models/core_results.h"
#include "app/models/dirar_config.h"
#include "app/models/group_results.h"
#include "app/providers/state/cell.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorvex {

class CoreHandlerInterface;

// Proxies to test, with the test URL of the group they come from.
struct DelayTestRequest {
  std::vector<Proxy> proxies;
  std::optional<std::string> testUrl;
};

// One test: the proxy the core measures, the URL and the delay-test key.
struct DelayTestTarget {
  std::string proxyName;
  std::string testUrl;
  std::string key;
  bool operator==(const DelayTestTarget&) const = default;
};

// What the tests read of the rest of the app; defaults() reads the cells.
struct DelayTestsEnvironment {
  // The current profile's selections (empty without a current profile).
  std::function<TextMap()> selectedMap;
  // The handle every test goes through.
  std::function<CoreHandlerInterface*()> core;

  static DelayTestsEnvironment defaults(state::Container& container);
};

inline constexpr int kDelayTestSlots = 32;
inline constexpr Duration kDelayFlushInterval = std::chrono::milliseconds(300);

class DelayTests {
 public:
  explicit DelayTests(state::Container& container);
  DelayTests(state::Container& container, DelayTestsEnvironment environment);
  ~DelayTests();
  DelayTests(const DelayTests&) = delete;
  DelayTests& operator=(const DelayTests&) = delete;
  // The coroutines stop when the owner goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // ---- entry points -----------------------------------------------------------
  // Tests the proxies, then bumps SortNum.
  Task<void> delayTest(std::vector<Proxy> proxies, std::optional<std::string> testUrl);
  // Every member of every group against its group's URL, in one job; then
  // bumps SortNum.
  Task<void> delayTestGroups(std::vector<Group> groups);
  // The members of the named group that match the proxies page's search;
  // does nothing while a page test of that group runs.
  Task<void> delayTestPageGroup(std::string groupName);
  // One proxy; SortNum stays.
  Task<void> proxyDelayTest(Proxy proxy, std::optional<std::string> testUrl);

  // Buffers a result for the next flush.
  void setDelay(const Delay& delay);
  // Cancels every job and drops every buffer unpublished.
  void cancelDelayTests();

  // ---- the machinery ------------------------------------------------------------
  std::vector<DelayTestTarget> resolveDelayTestTargets(const std::vector<DelayTestRequest>& requests) const;
  // One job over the requests; failures of its own bookkeeping pass on.
  Task<void> runDelayTests(std::vector<DelayTestRequest> requests);

  const TaskPool& pool() const { return pool_; }
  std::size_t runningJobs() const { return jobs_.size(); }
  bool flushScheduled() const { return flushTimer_.has_value(); }

 private:
  struct Job {
    // Keys whose test has not ended; emptied by cancellation.
    std::set<std::string> pending;
    Duration timeout{0};
    // Keys that got a slot the moment the job started.
    std::set<std::string> startedAtOnce;
    bool cancelled = false;
  };

  // Never fails.
  Task<void> runDelayTest(std::shared_ptr<Job> job, DelayTestTarget target);
  void scheduleDelayFlush();
  void flushDelayResults();
  void cancelFlushTimer();

  state::Container& container_;
  DelayTestsEnvironment env_;
  TaskPool pool_{kDelayTestSlots};
  std::vector<std::shared_ptr<Job>> jobs_;
  std::vector<Delay> resultBuffer_;
  std::vector<std::string> startedBuffer_;
  std::vector<std::string> finishedBuffer_;
  std::optional<Scheduler::TimerId> flushTimer_;
  state::Subscription coreStatus_;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

}  // namespace quorvex
