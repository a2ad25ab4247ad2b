// The app's custom proxies (one list for the whole app) and, per custom
// profile, which proxy or group each custom proxy dials through.
#pragma once

#include "app/models/custom_proxy.h"
#include "app/models/ordered.h"
#include "app/providers/state/optimistic.h"
#include "app/providers/state/profiles.h"

#include <vector>

namespace quorvex::state {

class CustomProxies : public OptimisticNotifier<std::vector<CustomProxy>> {
 public:
  // A changed name is carried into every custom profile that has no group
  // of the old or the new name.
  Task<void> put(CustomProxy proxy);
  // Appended after the last one, with ascending keys.
  Task<void> putAll(std::vector<CustomProxy> proxies);
  // Exactly these, in this order; kept ids are updated in place.
  Task<void> setAll(std::vector<CustomProxy> proxies);
  Task<void> delAll(std::vector<Int> ids);
  Task<void> order(std::size_t oldIndex, std::size_t newIndex);

 protected:
  StoreSource<std::vector<CustomProxy>> source() override;
};

// Custom proxy id -> dialer target, in row order.
using DialerMap = OrderedMap<Int, std::string>;

class ProxyDialers : public OptimisticNotifier<DialerMap> {
 public:
  explicit ProxyDialers(Int profileId) : profileId_(profileId) {}
  // No target clears the assignment.
  Task<void> set(Int proxyId, std::optional<std::string> target);
  Task<void> setAll(DialerMap targets);

 protected:
  StoreSource<DialerMap> source() override;

 private:
  Int profileId_;
};

// Disposed when no longer watched.
extern const NotifierProvider<CustomProxies> customProxiesProvider;
extern const Family<Int, NotifierProvider<ProxyDialers>> proxyDialersProvider;

}  // namespace quorvex::state
