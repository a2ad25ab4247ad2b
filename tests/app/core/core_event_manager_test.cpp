#include "app/core/core_event_manager.h"
#include "app/common/scheduler.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvex;

namespace {

struct Recorder : CoreEventListener {
  std::vector<std::string> seen;
  bool failOnDns = false;
  CoreEventManager* removeFrom = nullptr;
  CoreEventListener* toRemove = nullptr;
  void onLog(const Log& l) override {
    seen.push_back("log:" + l.payload);
    if (removeFrom) removeFrom->removeListener(toRemove);
  }
  void onDns(const DnsQuery& d) override {
    if (failOnDns) throw std::runtime_error("no");
    seen.push_back("dns:" + d.domain);
  }
  void onLoaded(const std::string& name) override { seen.push_back("loaded:" + name); }
  void onGeoUpdate(const GeoUpdateEvent& g) override { seen.push_back("geo:" + g.type + (g.skipped ? "+" : "-")); }
};

CoreEvent event(CoreEventType type, const char* data) { return CoreEvent{type, Json::parse(data)}; }

}  // namespace

TEST(CoreEvents, DispatchInOrderAndAFailingListenerStopsNobody) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  CoreEventManager m;
  Recorder failing, other;
  failing.failOnDns = true;
  m.addListener(&failing);
  m.addListener(&other);
  m.sendEvent(event(CoreEventType::dns, R"({"domain":"a.example","type":"A","time":"2026-01-01T00:00:00Z"})"));
  m.sendEvent(event(CoreEventType::log, R"({"LogLevel":"info","Payload":"p","dateTime":"x"})"));
  m.sendEvent(event(CoreEventType::loaded, "5"));  // wrong shape: that dispatch fails only
  m.sendEvent(event(CoreEventType::geoUpdate, R"({"type":"GeoIp","updating":true})"));
  EXPECT_TRUE(other.seen.empty()) << "dispatch runs on a later turn";
  vs.runUntilIdle();
  EXPECT_EQ(failing.seen, (std::vector<std::string>{"log:p", "geo:GeoIp-"}));
  EXPECT_EQ(other.seen, (std::vector<std::string>{"dns:a.example", "log:p", "geo:GeoIp-"}));
}

TEST(CoreEvents, ARemovedListenerStillGetsTheCurrentEvent) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  CoreEventManager m;
  Recorder remover, removed;
  remover.removeFrom = &m;
  remover.toRemove = &removed;
  m.addListener(&remover);
  m.addListener(&removed);
  m.sendEvent(event(CoreEventType::log, R"({"Payload":"1"})"));
  m.sendEvent(event(CoreEventType::log, R"({"Payload":"2"})"));
  vs.runUntilIdle();
  EXPECT_EQ(removed.seen, std::vector<std::string>{"log:1"});
}

TEST(CoreEvents, RequestTrafficLaterEntryWins) {
  auto t = requestTrafficOf(Json::parse(R"([{"id":"a","upload":1,"download":2},{"id":"a","upload":3.0,"download":4}])"));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t["a"], (std::pair<Int, Int>{4, 3}));
  EXPECT_THROW(requestTrafficOf(Json::parse(R"({"id":"a"})")), std::exception);
}
