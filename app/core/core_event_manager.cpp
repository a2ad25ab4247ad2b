#include "app/core/core_event_manager.h"

#include "app/common/common_print.h"
#include "app/common/task.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

CoreEventManager& coreEventManager() {
  static CoreEventManager instance;
  return instance;
}

void CoreEventManager::sendEvent(CoreEvent event) {
  queue_.push_back(std::move(event));
  if (scheduled_) return;
  scheduled_ = true;
  scheduler().post([this] { dispatchQueued(); });
}

void CoreEventManager::addListener(CoreEventListener* listener) { listeners_.push_back(listener); }

void CoreEventManager::removeListener(CoreEventListener* listener) {
  auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

void CoreEventManager::dispatchQueued() {
  scheduled_ = false;
  while (!queue_.empty()) {
    const CoreEvent event = std::move(queue_.front());
    queue_.pop_front();
    // Listeners added or removed meanwhile count from the next event on.
    const auto listeners = listeners_;
    for (auto* l : listeners) {
      try {
        dispatch(*l, event);
      } catch (const std::exception& e) {
        commonPrint().log("Unable to dispatch Core event " + std::string(enumName(event.type)) + ": " + e.what(),
                          LogLevel::error);
      }
    }
  }
}

namespace {

std::string textOf(const Json& data) {
  if (!data.is_string()) json::typeError("a text", data);
  return data.get<std::string>();
}

}  // namespace

RequestTraffic requestTrafficOf(const Json& data) {
  if (!data.is_array()) json::typeError("an array", data);
  RequestTraffic out;
  for (const auto& e : data) {
    if (!e.is_object()) json::typeError("an object", e);
    const std::string id = textOf(e.value("id", Json()));
    // A later entry for the same id wins.
    out[id] = {json::readInt(e.value("download", Json())), json::readInt(e.value("upload", Json()))};
  }
  return out;
}

GeoUpdateEvent geoUpdateOf(const Json& data) {
  if (!data.is_object()) json::typeError("an object", data);
  GeoUpdateEvent g;
  g.type = textOf(data.value("type", Json()));
  g.updating = json::readBool(data.value("updating", Json()));
  if (auto s = data.find("skipped"); s != data.end() && !s->is_null()) g.skipped = json::readBool(*s);
  if (auto e = data.find("error"); e != data.end() && !e->is_null()) g.error = textOf(*e);
  return g;
}

void CoreEventManager::dispatch(CoreEventListener& l, const CoreEvent& e) {
  switch (e.type) {
    case CoreEventType::log: l.onLog(Log::fromJson(json::readObject(e.data))); break;
    case CoreEventType::delay: l.onDelay(Delay::fromJson(json::readObject(e.data))); break;
    case CoreEventType::request: l.onRequest(TrackerInfo::fromJson(json::readObject(e.data))); break;
    case CoreEventType::requestTraffic: l.onRequestTraffic(requestTrafficOf(e.data)); break;
    case CoreEventType::dns: l.onDns(DnsQuery::fromJson(json::readObject(e.data))); break;
    case CoreEventType::loaded: l.onLoaded(textOf(e.data)); break;
    case CoreEventType::crash: l.onCrash(textOf(e.data)); break;
    case CoreEventType::geoUpdate: l.onGeoUpdate(geoUpdateOf(e.data)); break;
    case CoreEventType::routeChanged: l.onRouteChanged(RouteSnapshot::fromJson(json::readObject(e.data))); break;
    case CoreEventType::dialerLoop: l.onDialerLoop(textOf(e.data)); break;
  }
}

}  // namespace quorvex
