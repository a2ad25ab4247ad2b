/*
 * Exercises the bounded buffers for requests, traffic samples and logs that live in a container.
 * Tests add records through a notifier, then read the provider's value and count how often
 * listeners hear of it. Values read earlier are kept beside the new ones to show what a change
 * leaves alone and what both share. A traffic rate is derived from two readings of the totals,
 * with the core's own rate as the fallback. The log export runs on the real loop, because it
 * writes its file in worker threads.
 */
#include "app/providers/state/record_buffers.h"

#include "app/common/app_path.h"
#include "app/common/task_wait.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorvex;
using namespace quorvex::state;

namespace {

// The virtual scheduler is installed before the container is built and removed after it is
// destroyed, which follows from the member order.
struct RecordBuffers : ::testing::Test {
  VirtualScheduler vs;
  ScopedScheduler scope{vs};
  Container c;
};

TrackerInfo request(const std::string& id, Int up = 0, Int down = 0) {
  TrackerInfo t;
  t.id = id;
  t.upload = up;
  t.download = down;
  return t;
}

Traffic traffic(int up) {
  Traffic t;
  t.up = up;
  t.down = 0;
  return t;
}

}  // namespace

TEST_F(RecordBuffers, AppendKeepsTheNewestAndNotifiesPerRecord) {
  int heard = 0;
  auto sub = c.listen(requestsProvider, [&](const FixedList<TrackerInfo>*, const FixedList<TrackerInfo>&) { ++heard; });
  for (int i = 1; i <= 2001; ++i) {
    c.notifier(requestsProvider).addRequest(request(std::to_string(i)));
    // The counter is raised by the test itself and has no limit, so it goes on to 2001 while the
    // list stops at 2000.
    c.notifier(requestCountProvider).update([](Int n) { return n + 1; });
  }
  const auto list = c.read(requestsProvider).list();
  ASSERT_EQ(list->size(), 2000u);
  // Adding number 2001 pushes out the oldest record, "1".
  EXPECT_EQ(list->front().id, "2");
  EXPECT_EQ(list->back().id, "2001");
  EXPECT_EQ(c.read(requestCountProvider), 2001);
  EXPECT_EQ(heard, 2001);
}

TEST_F(RecordBuffers, UpdateTrafficSetsTheNewestMatchOnly) {
  auto& requests = c.notifier(requestsProvider);
  requests.addRequest(request("a", 100, 100));
  requests.addRequest(request("b"));
  requests.addRequest(request("a", 50, 50));
  const auto before = c.read(requestsProvider);
  int heard = 0;
  auto sub = c.listen(requestsProvider, [&](const FixedList<TrackerInfo>*, const FixedList<TrackerInfo>&) { ++heard; });

  // Neither an empty map nor an unknown id may publish: the value stays equal and the listener
  // silent.
  requests.updateTraffic({});
  requests.updateTraffic({{"zz", {1, 1}}});
  EXPECT_EQ(c.read(requestsProvider), before);
  EXPECT_EQ(heard, 0);

  // The pair is download first, then upload, the reverse of the argument order of the request
  // helper: {7, 3} gives download 7 and upload 3.
  const std::unordered_map<std::string, std::pair<Int, Int>> counts{{"a", {7, 3}}, {"zz", {1, 1}}};
  requests.updateTraffic(counts);
  EXPECT_EQ(counts.size(), 2u);  // the caller's map is left alone
  EXPECT_EQ(heard, 1);
  const auto list = c.read(requestsProvider).list();
  EXPECT_EQ((*list)[0].upload, 100);  // the older record of the same id
  EXPECT_EQ((*list)[2].download, 7);   // counts replace, they do not add
  EXPECT_EQ((*list)[2].upload, 3);
}

TEST_F(RecordBuffers, UpdateTrafficEditsTheRecordInPlaceAndKeepsItsSearchText) {
  // A connection id is longer than a short string's inline room: it lives
  // on the heap, so a copy of the record would move it.
  const std::string id = "9f1c2a34-5b6d-4e7f-8a9b-0c1d2e3f4a5b";
  auto& requests = c.notifier(requestsProvider);
  TrackerInfo t = request(id);
  t.metadata.host = "example.com";
  requests.addRequest(t);
  const FixedList<TrackerInfo> before = c.read(requestsProvider);
  // The addresses are taken before the update. Finding them again afterwards proves that the
  // record was edited where it lies.
  const char* idText = before[0].id.data();
  const std::string* search = &before[0].searchText();

  requests.updateTraffic({{id, {11, 22}}});
  const FixedList<TrackerInfo> after = c.read(requestsProvider);
  // The old and new values compare unequal although they share the very same record, so the
  // comparison cannot rest on the records' contents alone.
  EXPECT_NE(after, before);  // a new value: watchers hear of it
  EXPECT_EQ(after[0].download, 11);
  EXPECT_EQ(after[0].upload, 22);
  EXPECT_EQ(after[0].id.data(), idText);
  EXPECT_EQ(&after[0].searchText(), search);
  EXPECT_NE(after[0].searchText().find("example.com"), std::string::npos);
  EXPECT_EQ((*after.list())[0].download, 11);
}

TEST_F(RecordBuffers, ClearingTrafficLeavesTheOldValueItsSamples) {
  auto& traffics = c.notifier(trafficsProvider);
  for (int i = 0; i < 35; ++i) traffics.addTraffic(traffic(i));
  const FixedList<Traffic> full = c.read(trafficsProvider);
  EXPECT_EQ(full.size(), 30u);
  traffics.clear();
  EXPECT_TRUE(c.read(trafficsProvider).empty());
  EXPECT_EQ(c.read(trafficsProvider).limit(), 30u);
  EXPECT_EQ(full.size(), 30u);
  // Of the samples 0 to 34 the newest 30 remain, so the oldest is 5. The value read before the
  // clear still holds them all.
  EXPECT_EQ(full.list()->front().upValue(), 5);
}

Traffic rates(double up, double down) {
  Traffic t;
  t.up = up;
  t.down = down;
  return t;
}

TEST(TrafficReading, TheTotalsGrowthPerSecondStandsUnlessThereIsNothingToMeasureAgainst) {
  using std::chrono::milliseconds;
  const Traffic core = rates(7, 9);  // the core's own rate of its last tick
  // The earlier reading: total up 1000 and down 5000, taken at 10 s in the mode that does not
  // count proxies only.
  const TrafficMark mark{rates(1000, 5000), false, milliseconds(10'000)};
  struct Case {
    const char* name;
    std::optional<TrafficMark> previous;
    Traffic total;
    bool onlyProxy;
    milliseconds at;
    Traffic expected;
  };
  // The rate is growth divided by elapsed seconds: up (3000 - 1000) / 1 = 2000 in the first row,
  // (2500 - 1000) / 1.5 = 1000 in the second. In the remaining rows there is nothing sound to
  // measure against, and both directions fall back to the core's rate, even if only one total went
  // back.
  const Case cases[] = {
      {"one second", mark, rates(3000, 2'102'152), false, milliseconds(11'000), rates(2000, 2'097'152)},
      {"half again as long", mark, rates(2500, 5000), false, milliseconds(11'500), rates(1000, 0)},
      {"no previous reading", std::nullopt, rates(3000, 9000), false, milliseconds(11'000), core},
      {"another statistics mode", mark, rates(3000, 9000), true, milliseconds(11'000), core},
      {"totals went back", mark, rates(10, 9000), false, milliseconds(11'000), core},
      {"a gap over 3 s", mark, rates(3000, 9000), false, milliseconds(13'001), core},
      {"a clock that stood", mark, rates(3000, 9000), false, milliseconds(10'000), core},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Traffic r = trafficReadingOf(core, c.total, c.onlyProxy, c.at, c.previous);
    EXPECT_EQ(r.upValue(), c.expected.upValue());
    EXPECT_EQ(r.downValue(), c.expected.downValue());
  }
}

// The core's rate read 0 at every poll (the burst's tick fell between two
// of them); the totals carry it into the next reading.
TEST_F(RecordBuffers, ABurstBetweenTwoPollsReachesTheReadingsAndAClearStartsAfresh) {
  using std::chrono::milliseconds;
  auto& traffics = c.notifier(trafficsProvider);
  const double mb2 = 2.0 * 1024 * 1024;
  const double totals[] = {0, 0, mb2, mb2, mb2};
  // The readings are one second apart. The total grows by 2 MiB between the second and third, so
  // that reading alone shows the burst, though the core reported 0 each time.
  for (int i = 0; i < 5; ++i) traffics.addReading(rates(0, 0), rates(0, totals[i]), false, milliseconds(1000 * i));
  std::vector<double> downs;
  for (const Traffic& t : *c.read(trafficsProvider).list()) downs.push_back(t.downValue());
  EXPECT_EQ(downs, (std::vector<double>{0, 0, mb2, 0, 0}));
  // A poll soon after another keeps the core's rate; the next measures
  // from the older totals.
  traffics.addReading(rates(0, 5), rates(0, mb2 + 100), false, milliseconds(4100));
  traffics.addReading(rates(0, 0), rates(0, mb2 + 1000), false, milliseconds(5000));
  EXPECT_EQ(c.read(trafficsProvider).list()->at(5).downValue(), 5);
  EXPECT_EQ(c.read(trafficsProvider).list()->at(6).downValue(), 1000);
  // After a stop the first reading has nothing to measure against.
  traffics.clear();
  // The total has jumped, but clearing also dropped the earlier mark, so the core's rate of 3 is
  // shown and not a huge growth.
  traffics.addReading(rates(0, 3), rates(0, 4 * mb2), false, milliseconds(6000));
  EXPECT_EQ(c.read(trafficsProvider).list()->back().downValue(), 3);
}

TEST_F(RecordBuffers, ExportTextHasOneLinePerEntry) {
  // Entries are joined by line breaks with none at the end, so no entries give an empty text.
  EXPECT_EQ(logsExportText({}), "");
  Log a;
  a.logLevel = LogLevel::warning;
  a.payload = "[dns] slow";
  a.dateTime = "2024-01-02 03:04:05";
  Log b;
  b.logLevel = LogLevel::silent;
  b.payload = "x";
  b.dateTime = "t";
  EXPECT_EQ(logsExportText({a, b}),
            "Log(logLevel: LogLevel.warning, payload: [dns] slow, dateTime: 2024-01-02 03:04:05)\n"
            "Log(logLevel: LogLevel.silent, payload: x, dateTime: t)");
}

// On the real loop: the export writes through worker threads.
TEST(LogExport, WritesTheEntriesAndOffersTheFileUnderTheDatedName) {
  Container c;
  Log a;
  a.logLevel = LogLevel::info;
  a.payload = "one";
  a.dateTime = "t1";
  c.notifier(logsProvider).add(a);
  a.payload = "two";
  c.notifier(logsProvider).add(a);

  std::string offeredName, offeredText;
  bool cancel = false;
  // Stands in for the save dialog: it reads the offered file, removes it, and answers with a
  // chosen path or, when cancelled, with none.
  SaveFileWithPath save = [&](std::string name, std::string path) {
    offeredName = name;
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) offeredText = f.readAll().toStdString();
    f.close();
    QFile::remove(QString::fromStdString(path));
    return Task<std::optional<std::string>>::fromValue(cancel ? std::nullopt
                                                              : std::optional<std::string>("/chosen/place.log"));
  };
  EXPECT_TRUE(waitFor(c.notifier(logsProvider).exportLogs(save)));
  EXPECT_EQ(offeredName, logFileName());
  EXPECT_EQ(offeredText,
            "Log(logLevel: LogLevel.info, payload: one, dateTime: t1)\n"
            "Log(logLevel: LogLevel.info, payload: two, dateTime: t1)");
  cancel = true;
  // A cancelled dialog is reported as false, not as an error.
  EXPECT_FALSE(waitFor(c.notifier(logsProvider).exportLogs(save)));
}
