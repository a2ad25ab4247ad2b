/*
 * Tests proxy delays in jobs: the entry points all lead to runDelayTests, which reduces the
 * requested proxies to distinct targets, marks them in the pending cell and runs them through a
 * pool. Each runDelayTest asks the core for one delay and leaves its result and marks in buffers
 * shared by all jobs, which a timer writes to the cells in batches. A key stays in its job's
 * pending set until its test ends or the job is cancelled, and that set decides which marks are
 * still owed. Jobs are shared pointers, so a coroutine can still read its cancelled flag after the
 * job has left the list.
 */
#include "app/providers/actions/delay_tests.h"

#include "app/common/common_print.h"
#include "app/common/compute.h"
#include "app/common/text_helpers.h"
#include "app/core/core_handler.h"
#include "app/core/core_method.h"
#include "app/models/enums.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/delay_cells.h"
#include "app/providers/state/profiles.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace quorvex {

using namespace state;

namespace {

// A group's test URL, else the one of the core settings.
std::string realTestUrl(Container& container, const std::optional<std::string>& testUrl) {
  return takeFirstValid(testUrl, {container.read(patchDirarConfigProvider).testUrl});
}

// An exception_ptr does not reveal its type, so it is rethrown here to be sorted by the handlers.
// Anything that is not a CoreMethodException counts as no loss.
bool isTransportLoss(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CoreMethodException& e) {
    return e.isCoreUnavailable();
  } catch (...) {
    return false;
  }
}

}  // namespace

// The hooks keep a pointer to the container, which must outlive them. They read it at each call,
// so a changed profile or core handler is picked up by the next call.
DelayTestsEnvironment DelayTestsEnvironment::defaults(Container& container) {
  Container* c = &container;
  DelayTestsEnvironment e;
  e.selectedMap = [c]() -> TextMap {
    const std::optional<Profile> current = currentProfileOf(*c);
    return current ? current->selectedMap : TextMap{};
  };
  e.core = [c] { return c->read(coreHandlerProvider); };
  return e;
}

DelayTests::DelayTests(Container& container) : DelayTests(container, DelayTestsEnvironment::defaults(container)) {}

DelayTests::DelayTests(Container& container, DelayTestsEnvironment environment)
    : container_(container), env_(std::move(environment)) {
  const DelayTestsEnvironment fallback = DelayTestsEnvironment::defaults(container);
  if (!env_.selectedMap) env_.selectedMap = fallback.selectedMap;
  if (!env_.core) env_.core = fallback.core;
  // Tests still queued when the core goes away would only fail one by one.
  coreStatus_ = container_.listen(coreStatusProvider, [this](const CoreStatus*, const CoreStatus& next) {
    if (next != CoreStatus::connected) cancelDelayTests();
  });
}

DelayTests::~DelayTests() {
  cancelFlushTimer();
  // Jobs still running find their owner gone and touch nothing.
  for (auto& job : jobs_) job->cancelled = true;
}

// ---- entry points -----------------------------------------------------------------

Task<void> DelayTests::delayTest(std::vector<Proxy> proxies, std::optional<std::string> testUrl) {
  std::vector<DelayTestRequest> requests{DelayTestRequest{std::move(proxies), std::move(testUrl)}};
  auto running = runDelayTests(std::move(requests));
  co_await running;
  // Not reached when runDelayTests throws. With no targets to test it still runs.
  container_.notifier(sortNumProvider).add();
}

Task<void> DelayTests::delayTestGroups(std::vector<Group> groups) {
  std::vector<DelayTestRequest> requests;
  requests.reserve(groups.size());
  // Each group keeps its own URL in its own request, but all go into one job, so a target shared
  // by two groups is tested once.
  for (Group& g : groups) requests.push_back(DelayTestRequest{std::move(g.all), std::move(g.testUrl)});
  auto running = runDelayTests(std::move(requests));
  co_await running;
  container_.notifier(sortNumProvider).add();
}

Task<void> DelayTests::delayTestPageGroup(std::string groupName) {
  const GroupListValue groups = container_.read(groupsProvider);
  const Group* group = nullptr;
  if (groups) {
    for (const Group& g : *groups) {
      if (g.name == groupName) group = &g;  // the later of two namesakes, as lookups do
    }
  }
  if (!group) co_return;
  // A call refused here leaves without calling stop, so it cannot end a mark it did not set.
  if (!container_.notifier(delayTestingGroupsProvider).start(groupName)) co_return;

  // Members that do not match the proxies page's current search are left out of the test.
  const SearchQuery query(container_.read(queryProvider(QueryTag::proxies)));
  std::vector<Proxy> members;
  for (const Proxy& p : group->all) {
    const TextList fields = p.searchFields();
    if (query.matches(OptionalTexts(fields.begin(), fields.end()))) members.push_back(p);
  }
  std::optional<std::string> testUrl = group->testUrl;

  // The failure is held back so that stop runs on both paths; otherwise the group would stay
  // marked as testing.
  std::exception_ptr failure;
  try {
    auto testing = delayTest(std::move(members), std::move(testUrl));
    co_await testing;
  } catch (...) {
    failure = std::current_exception();
  }
  container_.notifier(delayTestingGroupsProvider).stop(groupName);
  if (failure) std::rethrow_exception(failure);
}

// Hands back the task of runDelayTests directly, so unlike the other entry points it does not
// touch sortNumProvider.
Task<void> DelayTests::proxyDelayTest(Proxy proxy, std::optional<std::string> testUrl) {
  std::vector<DelayTestRequest> requests{DelayTestRequest{{std::move(proxy)}, std::move(testUrl)}};
  return runDelayTests(std::move(requests));
}

// ---- target choice ------------------------------------------------------------------

std::vector<DelayTestTarget> DelayTests::resolveDelayTestTargets(const std::vector<DelayTestRequest>& requests) const {
  const GroupListValue& groupsValue = container_.read(groupsProvider);
  const GroupList groups(groupsValue ? *groupsValue : std::vector<Group>{});
  const TextMap selectedMap = env_.selectedMap();

  std::vector<DelayTestTarget> targets;
  std::set<std::string> seen;
  for (const DelayTestRequest& request : requests) {
    const std::string baseUrl = realTestUrl(container_, request.testUrl);
    for (const Proxy& proxy : request.proxies) {
      SelectedProxyState from;
      from.proxyName = proxy.name;
      const SelectedProxyState reached = getRealSelectedProxyState(from, groups, selectedMap);
      if (reached.proxyName.empty()) continue;
      DelayTestTarget t;
      t.proxyName = reached.proxyName;
      // The URL found with the reached proxy comes first, then the request's, then the one in the
      // core settings.
      t.testUrl = takeFirstValid(reached.testUrl, {baseUrl});
      t.key = delayTestKey(t.testUrl, t.proxyName);
      // The key joins URL and name. Two groups that both lead to proxy A with the same URL give
      // one target; with different URLs they give two.
      if (!seen.insert(t.key).second) continue;
      targets.push_back(std::move(t));
    }
  }
  return targets;
}

// ---- the job --------------------------------------------------------------------------

Task<void> DelayTests::runDelayTests(std::vector<DelayTestRequest> requests) {
  std::vector<DelayTestTarget> targets = resolveDelayTestTargets(requests);
  if (targets.empty()) co_return;

  auto job = std::make_shared<Job>();
  for (const auto& t : targets) job->pending.insert(t.key);
  job->timeout = Duration(container_.read(appSettingProvider).delayTestTimeout);
  jobs_.push_back(job);

  // The pool grants free slots synchronously and in order, so the first
  // idleSlots targets are the ones that start below without waiting.
  const std::size_t atOnce = std::min<std::size_t>(static_cast<std::size_t>(pool_.idleSlots()), targets.size());
  DelayTestProgress marks;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    marks.acquired.push_back(targets[i].key);
    if (i < atOnce) {
      job->startedAtOnce.insert(targets[i].key);
      marks.started.push_back(targets[i].key);
    }
  }
  container_.notifier(pendingDelayTestsProvider).apply(marks);

  std::vector<Task<void>> running;
  running.reserve(targets.size());
  for (const auto& target : targets) {
    // In the scope: a slot handed over after the owner went starts nothing.
    auto make = [this, job, target] { return runDelayTest(job, target); };
    running.push_back(tasks_.start([&] { return pool_.run(std::move(make)); }));
  }

  std::exception_ptr failure;
  // The tasks are already started, so awaiting them in turn does not run them one by one. All are
  // awaited even after a failure, and the first failure is kept.
  for (const Task<void>& t : running) {
    try {
      co_await t;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
  flushDelayResults();
  // Keys left pending never reached the core (cancelled): a key that was
  // shown running ends as finished, a queued one is released.
  DelayTestProgress leftover;
  // After a transport loss with 4 tests running and 6 queued, the running ones remove their own
  // keys as they end, and the 6 return early and are released here. After cancelDelayTests the set
  // is already empty.
  for (const auto& key : job->pending) {
    (job->startedAtOnce.count(key) ? leftover.finished : leftover.released).push_back(key);
  }
  job->pending.clear();
  if (!leftover.finished.empty() || !leftover.released.empty()) {
    container_.notifier(pendingDelayTestsProvider).apply(leftover);
  }
  if (failure) std::rethrow_exception(failure);
}

Task<void> DelayTests::runDelayTest(std::shared_ptr<Job> job, DelayTestTarget target) {
  if (job->cancelled) co_return;
  // Keys in startedAtOnce were marked by runDelayTests; the others get their started mark here,
  // once a slot reaches them.
  if (!job->startedAtOnce.count(target.key)) {
    startedBuffer_.push_back(target.key);
    scheduleDelayFlush();
  }

  std::optional<Delay> result;
  std::exception_ptr failure;
  try {
    CoreHandlerInterface* core = env_.core();
    if (!core) throw CoreMethodException("core_unavailable", "no core handler");
    TestDelayParams params;
    params.proxyName = target.proxyName;
    params.testUrl = target.testUrl;
    params.timeout = job->timeout.count();
    auto testing = core->testDelay(params);
    result = co_await testing;
  } catch (...) {
    failure = std::current_exception();
  }
  // A result that arrives after a cancel is dropped, as the buffers have been emptied by then.
  if (result && !job->cancelled) setDelay(*result);
  if (failure) {
    // One lost connection cancels the rest of this job: its queued tests return at their first
    // check. Other failures affect just this target.
    if (isTransportLoss(failure)) job->cancelled = true;
    commonPrint().log("Delay test failed for " + target.proxyName + ": " + compactError(failure), coreFailureLevel(failure));
  }
  // Erase returns 0 once cancelDelayTests has emptied the set, so no finished mark is sent to the
  // cleared cell.
  if (job->pending.erase(target.key)) {
    finishedBuffer_.push_back(target.key);
    scheduleDelayFlush();
  }
}

// ---- batching ---------------------------------------------------------------------------

void DelayTests::setDelay(const Delay& delay) {
  resultBuffer_.push_back(delay);
  scheduleDelayFlush();
}

void DelayTests::scheduleDelayFlush() {
  // The first buffered entry starts the timer and later ones join its batch without restarting it,
  // so a steady stream cannot postpone the flush.
  if (flushTimer_) return;
  flushTimer_ = scheduler().startTimer(kDelayFlushInterval, tasks_.guard([this] {
    // The timer has fired, so its id is dropped before the flush, which would otherwise try to
    // cancel it.
    flushTimer_.reset();
    flushDelayResults();
  }));
}

void DelayTests::cancelFlushTimer() {
  if (flushTimer_) scheduler().cancelTimer(*flushTimer_);
  flushTimer_.reset();
}

void DelayTests::flushDelayResults() {
  cancelFlushTimer();
  // Results before marks: a card that stops showing "running" finds its
  // value already there.
  if (!resultBuffer_.empty()) {
    // The buffer is emptied before the cell is told, so entries added during that call go into the
    // next batch.
    const std::vector<Delay> results = std::exchange(resultBuffer_, {});
    container_.notifier(delayDataSourceProvider).setDelays(results);
  }
  if (!startedBuffer_.empty() || !finishedBuffer_.empty()) {
    // A test that starts and ends between two flushes has its key in both lists of the same apply.
    DelayTestProgress marks;
    marks.started = std::exchange(startedBuffer_, {});
    marks.finished = std::exchange(finishedBuffer_, {});
    container_.notifier(pendingDelayTestsProvider).apply(marks);
  }
}

void DelayTests::cancelDelayTests() {
  for (auto& job : jobs_) {
    // Calls already made to the core go on. The jobs stay listed until their runDelayTests removes
    // them, and jobs started later have their own flag.
    job->cancelled = true;
    job->pending.clear();
  }
  cancelFlushTimer();
  resultBuffer_.clear();
  startedBuffer_.clear();
  finishedBuffer_.clear();
  container_.notifier(pendingDelayTestsProvider).clear();
}

}  // namespace quorvex
