/*
 * Checks how core events travel from sendEvent to the listeners. Sending only queues an event; a
 * later scheduler turn decodes it and calls the matching callback on the listeners, which is why
 * the dispatch tests install a virtual scheduler, send, run it until idle and only then compare.
 * The manager is given plain pointers to listeners that the tests own, so a listener has to be
 * removed before it is destroyed. The last test covers a separate function that turns traffic JSON
 * into a map.
 */
#include "app/core/core_event_manager.h"
#include "app/common/common_print.h"
#include "app/common/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

using namespace quorvex;

namespace {

// Notes each callback as a short tagged text, so one comparison covers both what arrived and in
// which order.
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
    // Throws before recording, so a failing listener leaves no trace of the event.
    if (failOnDns) throw std::runtime_error("no");
    seen.push_back("dns:" + d.domain);
  }
  void onLoaded(const std::string& name) override { seen.push_back("loaded:" + name); }
  // The ending shows the skipped flag, "+" for set and "-" for not set; an event without that
  // field ends in "-".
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
  // The listener that threw stays registered and receives the later events. The malformed "loaded"
  // event appears in neither list.
  EXPECT_EQ(failing.seen, (std::vector<std::string>{"log:p", "geo:GeoIp-"}));
  EXPECT_EQ(other.seen, (std::vector<std::string>{"dns:a.example", "log:p", "geo:GeoIp-"}));
}

TEST(CoreEvents, AListenerRemovedAndDestroyedDuringAnEventIsNotCalled) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  CoreEventManager m;
  Recorder remover;
  auto removed = std::make_unique<Recorder>();
  // Acts on the first log event only: by the second the victim is gone and the early return
  // applies.
  struct Destroyer : CoreEventListener {
    CoreEventManager* m = nullptr;
    std::unique_ptr<Recorder>* victim = nullptr;
    Recorder* removedOnly = nullptr;
    void onLog(const Log&) override {
      if (!*victim) return;
      m->removeListener(removedOnly);
      // Removal comes before destruction, as the manager would otherwise be left with a dangling
      // pointer in the middle of a dispatch.
      m->removeListener(victim->get());
      victim->reset();  // the listener goes with its owner, as a closing view's does
    }
  } destroyer;
  destroyer.m = &m;
  destroyer.victim = &removed;
  Recorder removedOnly;
  destroyer.removedOnly = &removedOnly;
  m.addListener(&remover);
  m.addListener(&destroyer);
  m.addListener(&removedOnly);
  m.addListener(removed.get());
  m.sendEvent(event(CoreEventType::log, R"({"Payload":"1"})"));
  m.sendEvent(event(CoreEventType::log, R"({"Payload":"2"})"));
  vs.runUntilIdle();
  EXPECT_FALSE(removed);
  // This listener is removed but still alive, so a wrong call would be recorded here instead of
  // touching freed memory.
  EXPECT_TRUE(removedOnly.seen.empty());
  EXPECT_EQ(remover.seen, (std::vector<std::string>{"log:1", "log:2"}));
}

TEST(CoreEvents, AMalformedEventIsLoggedOnceWhateverTheListeners) {
  VirtualScheduler vs;
  ScopedScheduler scope(vs);
  std::vector<std::string> logs;
  commonPrint().setBufferSink([&](const LogLine& l) { logs.push_back(l.payload); });
  CoreEventManager m;
  Recorder a, b, c;
  // With three listeners, a single message shows that the failure is reported per event and not
  // per listener, which would give 3.
  for (auto* l : {&a, &b, &c}) m.addListener(l);
  m.sendEvent(event(CoreEventType::loaded, "5"));
  vs.runUntilIdle();
  // Detached while the vector it writes to still exists.
  commonPrint().setBufferSink({});
  EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                          [](const std::string& l) { return l.find("Unable to dispatch Core event loaded") != std::string::npos; }),
            1);
  EXPECT_TRUE(a.seen.empty());
}

TEST(CoreEvents, RequestTrafficLaterEntryWins) {
  auto t = requestTrafficOf(Json::parse(R"([{"id":"a","upload":1,"download":2},{"id":"a","upload":3.0,"download":4}])"));
  ASSERT_EQ(t.size(), 1u);
  // The pair holds download first, then upload. The later entry replaces the earlier one, as sums
  // would give 6 and 4, and an upload of 3.0 is accepted as the integer 3.
  EXPECT_EQ(t["a"], (std::pair<Int, Int>{4, 3}));
  EXPECT_THROW(requestTrafficOf(Json::parse(R"({"id":"a"})")), std::exception);
}
