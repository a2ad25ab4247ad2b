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
    // Decoded once for every listener; a malformed event is logged once.
    std::function<void(CoreEventListener&)> deliver;
    try {
      deliver = decode(event);
    } catch (const std::exception& e) {
      commonPrint().log("Unable to dispatch Core event " + std::string(enumName(event.type)) + ": " + e.what(),
                        LogLevel::error);
      continue;
    }
    // Listeners added meanwhile count from the next event on; one removed
    // by an earlier listener of this event (or destroyed with it) is not
    // called.
    const auto listeners = listeners_;
    for (auto* l : listeners) {
      if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
      try {
        deliver(*l);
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

std::function<void(CoreEventListener&)> CoreEventManager::decode(const CoreEvent& e) {
  switch (e.type) {
    case CoreEventType::log:
      return [v = Log::fromJson(json::readObject(e.data))](CoreEventListener& l) { l.onLog(v); };
    case CoreEventType::delay:
      return [v = Delay::fromJson(json::readObject(e.data))](CoreEventListener& l) { l.onDelay(v); };
    case CoreEventType::request:
      return [v = TrackerInfo::fromJson(json::readObject(e.data))](CoreEventListener& l) { l.onRequest(v); };
    case CoreEventType::requestTraffic:
      return [v = requestTrafficOf(e.data)](CoreEventListener& l) { l.onRequestTraffic(v); };
    case CoreEventType::dns:
      return [v = DnsQuery::fromJson(json::readObject(e.data))](CoreEventListener& l) { l.onDns(v); };
    case CoreEventType::loaded: return [v = textOf(e.data)](CoreEventListener& l) { l.onLoaded(v); };
    case CoreEventType::crash: return [v = textOf(e.data)](CoreEventListener& l) { l.onCrash(v); };
    case CoreEventType::geoUpdate: return [v = geoUpdateOf(e.data)](CoreEventListener& l) { l.onGeoUpdate(v); };
    case CoreEventType::routeChanged:
      return [v = RouteSnapshot::fromJson(json::readObject(e.data))](CoreEventListener& l) { l.onRouteChanged(v); };
    case CoreEventType::dialerLoop: return [v = textOf(e.data)](CoreEventListener& l) { l.onDialerLoop(v); };
  }
  return [](CoreEventListener&) {};
}

}  // namespace quorvex
