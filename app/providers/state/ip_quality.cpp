/*
 * Builds the quality verdict of one IP address as an asynchronous provider member. A build first
 * tries the store, unless an invalidation caused it, then asks the services and writes their
 * answer back. Reading and writing failures are only logged, while a lookup failure becomes the
 * member's own failure. Timers tied to the build decide how long the outcome is held: a verdict
 * invalidates its member when its age is up, a failure merely loses its hold.
 */
#include "app/providers/state/ip_quality.h"

#include "app/common/common_print.h"
#include "app/common/scheduler.h"
#include "app/database/database.h"
#include "app/net/ip_quality_lookup.h"
#include "app/net/request.h"
#include "app/providers/state/optimistic.h"

namespace quorvex::state {

const Provider<std::chrono::seconds> ipQualityMaxAgeProvider(
    "ipQualityMaxAgeProvider", [](Ref&) { return std::chrono::seconds(259'200); });

const Provider<std::chrono::seconds> ipQualityFailureCooldownProvider(
    "ipQualityFailureCooldownProvider", [](Ref&) { return std::chrono::seconds(300); });

const Provider<std::shared_ptr<const IpQualityStore>> ipQualityStoreProvider("ipQualityStoreProvider", [](Ref& ref) {
  // Both functions below capture this plain pointer, so the store must not be used once the
  // database is gone.
  db::Database* database = ref.read(databaseProvider);
  IpQualityStore store;
  store.fresh = [database](std::string ip, std::chrono::seconds maxAge) {
    return database->ipQualitiesDao().fresh(std::move(ip), maxAge);
  };
  store.put = [database](db::IpQualityRecord record, std::chrono::seconds maxAge) {
    return database->ipQualitiesDao().put(std::move(record), maxAge);
  };
  return std::make_shared<const IpQualityStore>(std::move(store));
});

const Provider<std::shared_ptr<const IpQualityLookupFn>> ipQualityLookupProvider("ipQualityLookupProvider", [](Ref&) {
  return std::make_shared<const IpQualityLookupFn>([](std::string ip, CancelToken cancel) {
    // The client is fetched at each call, not when the provider is built.
    return lookupIpQuality(request().generalClient(), std::move(ip), std::move(cancel));
  });
});

namespace {

// A store failure never fails the verdict: it is logged and read as nothing.
Task<std::optional<db::IpQualityRecord>> readQuietly(IpQualityStore store, std::string ip,
                                                     std::chrono::seconds maxAge) {
  // Turns an exception into a warning and an empty result, which the build treats like an address
  // without a record, so it goes on to the services.
  std::exception_ptr failure;
  try {
    co_return co_await store.fresh(std::move(ip), maxAge);
  } catch (...) {
    failure = std::current_exception();
  }
  commonPrint().log("ip quality read failed: " + compactError(failure), LogLevel::warning);
  co_return std::nullopt;
}

Task<void> writeQuietly(IpQualityStore store, db::IpQualityRecord record, std::chrono::seconds maxAge) {
  std::exception_ptr failure;
  try {
    co_await store.put(std::move(record), maxAge);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  commonPrint().log("ip quality write failed: " + compactError(failure), LogLevel::warning);
}

// Holds the member until `atMs` (wall clock), then invalidates it: a watched
// member looks again, an unwatched one goes. The timer and the hold die with
// this build.
void expireAt(Ref ref, std::int64_t atMs) {
  ref.keepAlive();
  // A moment already past gives zero instead of a negative delay, so the member expires at once.
  const Duration left(std::max<std::int64_t>(0, atMs - scheduler().wallTimeMs()));
  const Scheduler::TimerId timer =
      scheduler().startTimer(left, ref.taskScope().guard([ref]() mutable { ref.invalidateSelf(); }));
  ref.onDispose([timer] { scheduler().cancelTimer(timer); });
}

// The coroutine takes the Ref by value: the one handed to a build lives only
// until the build's first suspension.
Task<IpQuality> buildIpQuality(Ref ref, std::string ip) {
  const std::chrono::seconds maxAge = ref.read(ipQualityMaxAgeProvider);
  // The functions are copied into the coroutine, so they last through its suspensions whatever
  // becomes of the provider's value.
  const IpQualityStore store = *ref.read(ipQualityStoreProvider);
  const IpQualityLookupFn lookup = *ref.read(ipQualityLookupProvider);

  // "Check again" and the expiry ask the services even over a fresh record.
  if (!ref.builtByInvalidation()) {
    auto reading = readQuietly(store, ip, maxAge);
    const std::optional<db::IpQualityRecord> stored = co_await reading;
    if (stored) {
      const std::int64_t checkedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         stored->checkedAt.time_since_epoch())
                                         .count();
      // Age counts from the check, not from this read: with a maximum of 3 days, a record checked
      // 2 days ago is held for 1 more.
      expireAt(ref, checkedMs + std::chrono::duration_cast<std::chrono::milliseconds>(maxAge).count());
      co_return stored->quality;
    }
  }

  // A dropped or rebuilt member aborts its requests.
  CancelToken cancel;
  // Registered before the lookup starts, so that a disposal while it is awaited already reaches
  // the token.
  ref.onDispose([cancel] { cancel.cancel(); });

  std::optional<IpQuality> answer;
  std::exception_ptr failure;
  try {
    auto looking = lookup(ip, cancel);
    answer = co_await looking;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      // Rethrown only to tell the kinds apart: a lookup exception is logged and held for the
      // cool-down, while another one passes on without either.
      std::rethrow_exception(failure);
    } catch (const IpQualityLookupException& e) {
      commonPrint().log("ip quality lookup failed for " + ip + ": " + e.describe(), LogLevel::warning);
      // Closing the hold does not invalidate, unlike expireAt. At 300 s, a screen opened 200 s
      // after the failure gets that same failure; later, a member nobody watches can go, and the
      // next watcher starts a new lookup.
      KeepAliveLink hold = ref.keepAlive();
      const auto cooldown = ref.read(ipQualityFailureCooldownProvider);
      const Scheduler::TimerId timer = scheduler().startTimer(
          std::chrono::duration_cast<Duration>(cooldown), ref.taskScope().guard([hold]() mutable { hold.close(); }));
      ref.onDispose([timer] { scheduler().cancelTimer(timer); });
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }

  const std::int64_t nowMs = scheduler().wallTimeMs();
  db::IpQualityRecord record;
  record.ip = ip;
  record.quality = *answer;
  // Stored in whole seconds: 12,345 ms becomes 12 s, so a later read lets the verdict expire up to
  // 999 ms sooner than the timer set below.
  record.checkedAt = db::DbTime(std::chrono::seconds(nowMs / 1000));
  auto writing = writeQuietly(store, record, maxAge);
  // The answer waits for the write, but a failed write does not lose it.
  co_await writing;
  expireAt(ref, nowMs + std::chrono::duration_cast<std::chrono::milliseconds>(maxAge).count());
  co_return *answer;
}

}  // namespace

const Family<std::string, AsyncProvider<IpQuality>> ipQualityProvider(
    "ipQualityProvider", [](std::string name, const std::string& ip) {
      // Not kept alive by default, so the holds taken during a build are what keeps an unwatched
      // member.
      return std::make_unique<AsyncProvider<IpQuality>>(
          std::move(name), [ip](Ref& ref) { return buildIpQuality(ref, ip); }, /*keepAlive=*/false);
    });

}  // namespace quorvex::state
