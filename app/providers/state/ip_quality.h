// The quality verdict per IP address, as the sheet, the IP text and the
// dashboard's chips watch it. A verdict younger than the maximum age comes
// from the store; otherwise the services are asked and the answer stored.
// An answer stays in memory until it is that old, a failure for a cool-down,
// so that screens showing the same address meanwhile ask nobody.
#pragma once

#include "app/database/rows.h"
#include "app/models/ip_info.h"
#include "app/net/http_client.h"
#include "app/providers/state/cell.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvex::state {

// How long a stored or fresh verdict holds (3 days).
extern const Provider<std::chrono::seconds> ipQualityMaxAgeProvider;
// How long a failed lookup is remembered (300 s).
extern const Provider<std::chrono::seconds> ipQualityFailureCooldownProvider;

// The store behind the verdicts (the database's IP-quality table unless a
// test overrides it).
struct IpQualityStore {
  std::function<Task<std::optional<db::IpQualityRecord>>(std::string ip, std::chrono::seconds maxAge)> fresh;
  std::function<Task<void>(db::IpQualityRecord record, std::chrono::seconds maxAge)> put;
};
extern const Provider<std::shared_ptr<const IpQualityStore>> ipQualityStoreProvider;

// The lookup over the services (the general HTTP client's unless overridden).
using IpQualityLookupFn = std::function<Task<IpQuality>(std::string ip, CancelToken cancel)>;
extern const Provider<std::shared_ptr<const IpQualityLookupFn>> ipQualityLookupProvider;

// Address -> its verdict; fails with IpQualityLookupException. Never retried
// by itself: a screen that wants a new attempt invalidates the member, which
// then asks the services even when the store has a fresh verdict.
extern const Family<std::string, AsyncProvider<IpQuality>> ipQualityProvider;

}  // namespace quorvex::state
