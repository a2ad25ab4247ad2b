// The one place where the core's events are queued and handed, one by one
// and in arrival order, to the parts of the app that listen for them.
#pragma once

#include "app/core/core_method.h"
#include "app/models/core_results.h"
#include "app/models/group_results.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

struct GeoUpdateEvent {
  std::string type;
  bool updating = false;
  bool skipped = false;
  std::optional<std::string> error;
  bool operator==(const GeoUpdateEvent&) const = default;
};

// Connection id -> (download, upload), whole byte counts.
using RequestTraffic = std::map<std::string, std::pair<Int, Int>>;

class CoreEventListener {
 public:
  virtual ~CoreEventListener() = default;
  virtual void onLog(const Log&) {}
  virtual void onDelay(const Delay&) {}
  virtual void onRequest(const TrackerInfo&) {}
  virtual void onRequestTraffic(const RequestTraffic&) {}
  virtual void onDns(const DnsQuery&) {}
  virtual void onLoaded(const std::string& /*providerName*/) {}
  virtual void onCrash(const std::string& /*message*/) {}
  virtual void onGeoUpdate(const GeoUpdateEvent&) {}
  virtual void onRouteChanged(const RouteSnapshot&) {}
  virtual void onDialerLoop(const std::string& /*proxyName*/) {}
};

class CoreEventManager {
 public:
  // Appends the event; dispatch runs on a later loop turn.
  void sendEvent(CoreEvent event);
  // A listener added twice is called twice; removal takes the first one.
  void addListener(CoreEventListener* listener);
  void removeListener(CoreEventListener* listener);

 private:
  void dispatchQueued();
  // The event read into its record, as a call on one listener; throws for
  // a malformed event.
  static std::function<void(CoreEventListener&)> decode(const CoreEvent& e);

  std::deque<CoreEvent> queue_;
  std::vector<CoreEventListener*> listeners_;
  bool scheduled_ = false;
};

CoreEventManager& coreEventManager();

// Readers of event data, shared with tests.
RequestTraffic requestTrafficOf(const Json& data);
GeoUpdateEvent geoUpdateOf(const Json& data);

}  // namespace quorvex
