// The record machinery without a window: the three-step sort and the
// stable sorter, column widths and what the settings keep of them, the
// lists that keep the user's place, the offered filter values and chips,
// the route parse of log payloads and the redacted export.
#include "app/features/records/record_filter_state.h"
#include "app/features/records/record_list_controller.h"
#include "app/features/records/record_settings.h"
#include "app/features/records/record_sort.h"
#include "app/models/app_settings.h"
#include "app/providers/state/record_buffers.h"
#include "app/ui_toolkit/rows/table_layout.h"
#include "app/views/record_feed_list.h"
#include "app/views/record_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace quorvex {
namespace {

using Ptr = std::shared_ptr<const Log>;
using List = std::shared_ptr<const std::vector<Ptr>>;

Ptr logOf(std::string payload, LogLevel level = LogLevel::info) {
  Log l;
  l.payload = std::move(payload);
  l.logLevel = level;
  l.dateTime = "2026-01-01 10:00:00";
  return std::make_shared<const Log>(std::move(l));
}

List listOf(std::vector<Ptr> items) { return std::make_shared<const std::vector<Ptr>>(std::move(items)); }

std::vector<std::string> payloads(const List& l) {
  std::vector<std::string> out;
  for (const auto& p : *l) out.push_back(p->payload);
  return out;
}

// --- sort ------------------------------------------------------------------------

TEST(RecordSort, EachColumnCyclesFirstDirectionOppositeUnsorted) {
  std::optional<RecordSort> s;
  s = nextRecordSort(s, "elapsed", true);
  EXPECT_EQ(s, (RecordSort{"elapsed", true}));
  s = nextRecordSort(s, "elapsed", true);
  EXPECT_EQ(s, (RecordSort{"elapsed", false}));
  s = nextRecordSort(s, "elapsed", true);
  EXPECT_EQ(s, std::nullopt);
  // Another column starts at its own first direction.
  s = nextRecordSort(RecordSort{"elapsed", false}, "domain", false);
  EXPECT_EQ(s, (RecordSort{"domain", false}));
}

TEST(RecordSort, ReverseKeepsNewestFirstOnTiesAndReusesItsResult) {
  // Delays by record, oldest first; the feed shows them last first.
  const std::vector<int> delays{5, 9, 5, 9, 1};
  std::vector<Ptr> items;
  for (std::size_t i = 0; i < delays.size(); ++i) items.push_back(logOf(std::to_string(i) + ":" + std::to_string(delays[i])));
  const List records = listOf(items);
  auto key = [](const Ptr& p) { return RecordSortKey(double(std::stoi(p->payload.substr(p->payload.find(':') + 1)))); };
  RecordSorter<Ptr> sorter;
  const List slowest = sorter.sort(records, key, RecordSort{"elapsed", true}, /*reverse=*/true);
  // Read from the top (the end of the list): slowest first, equal delays newest first.
  const std::vector<std::string> order = payloads(slowest);
  const std::vector<std::string> top(order.rbegin(), order.rend());
  EXPECT_EQ(top, (std::vector<std::string>{"3:9", "1:9", "2:5", "0:5", "4:1"}));
  EXPECT_EQ(sorter.sort(records, key, RecordSort{"elapsed", true}, true), slowest);  // same list, same sort
  // Without reverse, ties keep list order.
  RecordSorter<Ptr> plain;
  EXPECT_EQ(payloads(plain.sort(records, key, RecordSort{"elapsed", false})),
            (std::vector<std::string>{"4:1", "0:5", "2:5", "1:9", "3:9"}));
  // No sort, or a column without a key: the records themselves.
  EXPECT_EQ(plain.sort(records, key, std::nullopt), records);
  EXPECT_EQ(plain.sort(records, nullptr, RecordSort{"domain", false}), records);
}

// Once unsorted, the sorter keeps nothing of what it sorted: the records of
// a list long gone (thousands of closed connections) are freed with it.
TEST(RecordSort, UnsortedTheSorterHoldsNoRecords) {
  auto key = [](const Ptr& p) { return RecordSortKey(p->payload); };
  for (const bool keyless : {false, true}) {
    SCOPED_TRACE(keyless ? "a column without a key" : "no sort");
    RecordSorter<Ptr> sorter;
    List records = listOf({logOf("b"), logOf("a")});
    const std::weak_ptr<const Log> record = (*records)[0];
    List sorted = sorter.sort(records, key, RecordSort{"payload", false});
    EXPECT_EQ(payloads(sorted), (std::vector<std::string>{"a", "b"}));
    sorted.reset();
    const List next = listOf({logOf("c")});
    EXPECT_EQ(keyless ? sorter.sort(next, nullptr, RecordSort{"payload", false}) : sorter.sort(next, key, std::nullopt), next);
    records.reset();
    EXPECT_TRUE(record.expired());
  }
}

// --- widths ------------------------------------------------------------------------

std::vector<ui::TableColumn> dnsLikeColumns() {
  return {{"time", "Time", 80.0, 0, false},     {"domain", "Domain", std::nullopt, 1.3, false},
          {"type", "Type", 72.0, 0, false},     {"result", "Result", std::nullopt, 1, false},
          {"elapsed", "Took", 76.0, 0, true}};
}

TEST(RecordWidths, DragKeepsTheSumAndNoColumnGoesBelow48) {
  const auto columns = dnsLikeColumns();
  const double available = 900;
  std::vector<double> widths = views::recordTableWidths(columns, {}, available);
  EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), available, 1e-6);
  RecordColumnWidths saved;
  struct Drag {
    int index;
    double delta;
  };
  // Far past what the neighbours can give, then far back.
  for (const Drag d : {Drag{1, 5000}, Drag{0, -500}, Drag{3, 40}, Drag{2, -1000}}) {
    ui::TableUserWidths user(saved.begin(), saved.end());
    const auto next = ui::resizedTableColumns(columns, widths, user, d.index, d.delta);
    saved = RecordColumnWidths(next.begin(), next.end());
    widths = views::recordTableWidths(columns, saved, available);
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), available, 1e-6) << d.index;
    for (double w : widths) EXPECT_GE(w, ui::kTableMinColumnWidth - 1e-9) << d.index;
  }
}

TEST(RecordWidths, BadSavedWidthsLayTheTableOutAtItsDefaults) {
  // As the settings file may hold them: a negative width and a text.
  const Json stored = Json::parse(R"({"tableColumnWidths": {"dns": {"time": -5, "domain": "nan"},
                                      "requests": {"host": 120, "bad": 0}}, "locale": "ru"})");
  const AppSettingProps props = AppSettingProps::fromJson(stored);
  EXPECT_EQ(props.locale, std::optional<std::string>("ru"));  // the rest stands
  EXPECT_TRUE(savedColumnWidths(props, "dns").empty());
  EXPECT_EQ(savedColumnWidths(props, "requests"), (RecordColumnWidths{{"host", 120}}));
  const auto columns = dnsLikeColumns();
  const std::vector<double> defaults = views::recordTableWidths(columns, {}, 900);
  // Widths that slipped past the reader (non-finite, zero) are dropped too.
  const RecordColumnWidths bad{{"time", NAN}, {"domain", 0}, {"type", -3}, {"result", INFINITY}};
  EXPECT_EQ(views::recordTableWidths(columns, bad, 900), defaults);
}

TEST(RecordWidths, SavingStoresTheTableAndNeverAnEmptyMap) {
  AppSettingProps props;
  props = withColumnWidths(props, "dns", {{"domain", 300}});
  props = withColumnWidths(props, "requests", {{"host", 150}});
  ASSERT_NE(props.tableColumnWidths.find("dns"), nullptr);
  // A reset saves the empty map: the entry goes, the other table stays.
  props = withColumnWidths(props, "dns", {});
  EXPECT_EQ(props.tableColumnWidths.find("dns"), nullptr);
  EXPECT_NE(props.tableColumnWidths.find("requests"), nullptr);
}

TEST(RecordGroupingSetting, StoredUnderRequestsAndUnknownNamesGiveNone) {
  AppSettingProps props;
  EXPECT_EQ(savedRecordGrouping(props), std::nullopt);
  props = withRecordGrouping(props, RecordGrouping::host);
  EXPECT_EQ(savedRecordGrouping(props), RecordGrouping::host);
  props.recordGroupings.set("requests", "planet");
  EXPECT_EQ(savedRecordGrouping(props), std::nullopt);
  props = withRecordGrouping(props, std::nullopt);
  EXPECT_FALSE(props.recordGroupings.contains("requests"));
}

// --- lists -------------------------------------------------------------------------

TEST(RecordLists, WhileAutoScrollIsOffTheShownListKeepsWhatTheBufferDropped) {
  std::vector<Ptr> all;
  for (int i = 0; i < 8; ++i) all.push_back(logOf("l" + std::to_string(i)));
  auto slice = [&](int from, int to) { return listOf(std::vector<Ptr>(all.begin() + from, all.begin() + to)); };

  RecordListController<Ptr> list(6);
  list.set(slice(0, 4));
  list.setAutoScrollToEnd(false);
  // Overlapping: the buffer dropped l0, l1.
  list.set(slice(2, 6));
  EXPECT_EQ(payloads(list.records()), (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5"}));
  // At the cap nothing new gets in.
  list.set(slice(3, 8));
  EXPECT_EQ(payloads(list.records()), (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4", "l5"}));
  // Disjoint: all shown, then the incoming ones, up to the cap.
  RecordListController<Ptr> other(5);
  other.set(slice(0, 3));
  other.setAutoScrollToEnd(false);
  other.set(slice(5, 8));
  EXPECT_EQ(payloads(other.records()), (std::vector<std::string>{"l0", "l1", "l2", "l5", "l6"}));
  // Resuming takes the buffer as it is.
  other.resumeAutoScrollToEnd(slice(6, 8));
  EXPECT_EQ(payloads(other.records()), (std::vector<std::string>{"l6", "l7"}));
  EXPECT_TRUE(other.state().autoScrollToEnd);
}

TEST(RecordLists, ListenersHearOnlyOfAChangedState) {
  RecordListController<Ptr> list(10);
  int heard = 0;
  list.addListener([&] { ++heard; });
  const Ptr a = logOf("a");
  list.set(listOf({a}));
  list.set(listOf({a}));  // another list object, the same records
  list.search("");
  EXPECT_EQ(heard, 1);
  list.search("x");
  EXPECT_EQ(heard, 2);
}

TEST(RecordLists, SnapshotsHandTheSameObjectForARecordWhileTheBufferDropsItsHead) {
  FixedList<Log> buffer(3);
  RecordSnapshots<Log> snapshots;
  for (const char* p : {"a", "b"}) buffer.add(*logOf(p));
  const auto first = snapshots.of(buffer);
  buffer.add(*logOf("c"));
  buffer.add(*logOf("d"));  // "a" leaves
  const auto second = snapshots.of(buffer);
  EXPECT_EQ(payloads(second), (std::vector<std::string>{"b", "c", "d"}));
  EXPECT_EQ((*second)[0], (*first)[1]);  // "b" is the same object
  EXPECT_EQ(snapshots.of(buffer), second);  // nothing new: the same list
  // Trim-keeping by identity on these objects.
  RecordListController<Ptr> list(5);
  list.set(first);
  list.setAutoScrollToEnd(false);
  list.set(second);
  EXPECT_EQ(payloads(list.records()), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// A request's traffic is written into its record in place: that record
// gets a new object (its row shows the figures), the others keep theirs.
TEST(RecordLists, SnapshotsHandANewObjectForARecordRewrittenInPlace) {
  FixedList<TrackerInfo> buffer(10);
  for (const char* id : {"x", "y"}) {
    TrackerInfo t;
    t.id = id;
    buffer = buffer.append(t);
  }
  RecordSnapshots<TrackerInfo> snapshots;
  const auto first = snapshots.of(buffer);
  TrackerInfo y = buffer[1];
  y.download = 4096;
  buffer = buffer.replace({{1, y}});
  const auto second = snapshots.of(buffer);
  ASSERT_NE(second, first);
  EXPECT_EQ((*second)[0], (*first)[0]);
  EXPECT_NE((*second)[1], (*first)[1]);
  EXPECT_EQ((*second)[1]->download, 4096);
  // A new value that changed nothing keeps the list.
  buffer = buffer.replace({{1, y}});
  EXPECT_EQ(snapshots.of(buffer), second);
}

TEST(RecordLists, FeedStripesStayWhileRecordsFallOffTheHead) {
  views::RecordFeedIndex index;
  index.recordsChanged(4, std::nullopt);
  const bool stripeOfThird = index.striped(2);
  // Two fell off: the same record now stands at index 0.
  index.recordsChanged(5, 2);
  EXPECT_EQ(index.striped(0), stripeOfThird);
  EXPECT_EQ(index.headShift(), 2u);
  // A key built before is found through the previous map less the shift.
  views::RecordFeedIndex keyed;
  std::vector<QString> keys{"a", "b", "c", "d"};
  auto keyAt = [&](std::size_t i) { return keys[i]; };
  keyed.recordsChanged(4, std::nullopt);
  for (std::size_t i = 0; i < keys.size(); ++i) keyed.built(keys[i], i);
  keys = {"c", "d", "e"};
  keyed.recordsChanged(3, 2);
  EXPECT_EQ(keyed.indexOf("d", 3, keyAt), std::optional<std::size_t>(1));
  EXPECT_EQ(keyed.indexOf("a", 3, keyAt), std::nullopt);  // fell off the head
  EXPECT_FALSE(keyed.hasFullMap());
  EXPECT_EQ(keyed.indexOf("e", 3, keyAt), std::optional<std::size_t>(2));  // through the full map
  EXPECT_TRUE(keyed.hasFullMap());
  // Empty records bring the stripes back to the start.
  keyed.recordsChanged(0, std::nullopt);
  EXPECT_EQ(keyed.stripeShift(), 0u);
}

// --- filters -----------------------------------------------------------------------

struct Rec {
  std::string protocol;
  std::string app;
};

std::vector<RecordFacet<Rec>> recFacets() {
  return {{RecordFacetKind::network, [](const Rec& r) { return TextList{r.protocol}; }, true, {"UDP"}, nullptr},
          {RecordFacetKind::app, [](const Rec& r) { return TextList{r.app}; }, false, {}, nullptr}};
}

TEST(RecordFilters, OfferKeepsTheTwelveMostFrequentAndEveryActiveValue) {
  std::vector<Rec> records;
  // v0 once ... v14 fifteen times; "tcp" and "TCP" twice each.
  for (int v = 0; v < 15; ++v)
    for (int n = 0; n <= v; ++n) records.push_back({"v" + std::to_string(100 + v), "app"});
  for (int n = 0; n < 20; ++n) records.push_back({n % 2 ? "tcp" : "TCP", ""});
  records.push_back({"UDP", ""});
  RecordFilters<Rec> filters(recFacets());
  filters.add({RecordFacetKind::network, "v100"});  // the rarest
  filters.offer(records);
  const auto& options = filters.options().value();
  ASSERT_EQ(options.size(), 1u);  // the app facet is not offered
  const TextList& values = options[0].second;
  EXPECT_EQ(values.size(), 13u);
  EXPECT_NE(std::find(values.begin(), values.end(), "v100"), values.end());
  EXPECT_EQ(std::find(values.begin(), values.end(), "UDP"), values.end());  // one record: cut
  // TCP and tcp are two values, next to each other; the rest by lower case.
  const auto tcp = std::find(values.begin(), values.end(), "TCP");
  ASSERT_NE(tcp, values.end());
  EXPECT_TRUE(*(tcp + 1) == "tcp" || *(tcp - 1) == "tcp");
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).toLower() < QString::fromStdString(b).toLower();
  }));
}

TEST(RecordFilters, PreferredOrderFirstAndActiveValuesNotOfferedEndTheStrip) {
  RecordFilters<Rec> filters(recFacets());
  filters.add({RecordFacetKind::app, "curl"});  // a row chip of a facet that is not offered
  filters.offer({{"TCP", "curl"}, {"UDP", "curl"}, {"", "x"}});
  EXPECT_EQ(filters.options().value()[0].second, (TextList{"UDP", "TCP"}));
  const auto& strip = filters.optionKeywords().value();
  ASSERT_EQ(strip.size(), 3u);
  EXPECT_TRUE(strip[0].onTap && !strip[0].startsSection);
  EXPECT_EQ(strip[2].label, "curl");
  EXPECT_TRUE(strip[2].onDelete && strip[2].startsSection);
  // Toggling a value checks it in the strip; the active strip lists filters.
  strip[1].onTap();
  EXPECT_TRUE(filters.optionKeywords().value()[1].selected);
  EXPECT_EQ(filters.activeKeywords().value().size(), 2u);
  // A facet that yields only empty values offers nothing; unchanged offers change nothing.
  int heard = 0;
  filters.options().addListener([&] { ++heard; });
  filters.offer({{"TCP", "curl"}, {"UDP", "curl"}, {"", "x"}});
  EXPECT_EQ(heard, 0);
  RecordFilters<Rec> none(recFacets());
  none.offer({{"", "a"}});
  EXPECT_TRUE(none.options().value().empty());
}

TEST(RecordFilters, LevelsAreAlternativesAndTheSearchComesFirst) {
  std::vector<Ptr> logs{logOf("a", LogLevel::error), logOf("b", LogLevel::warning), logOf("c", LogLevel::info)};
  RecordFilters<Ptr> filters(sharedRecordFacets(logFacets()));
  filters.add({RecordFacetKind::level, "error"});
  EXPECT_EQ(payloads(filters.apply(listOf(logs))), (std::vector<std::string>{"a"}));
  filters.add({RecordFacetKind::level, "warning"});
  EXPECT_EQ(payloads(filters.apply(listOf(logs))), (std::vector<std::string>{"a", "b"}));
  filters.offer(logs);
  EXPECT_EQ(filters.options().value()[0].second, (TextList{"info", "warning", "error"}));
}

TEST(RecordFilters, GroupingOnlyByItsGroupersAndInFirstSeenOrder) {
  std::vector<RecordGrouper<Rec>> groupers{{RecordGrouping::app, [](const Rec& r) { return r.app; }}};
  std::vector<std::optional<RecordGrouping>> told;
  RecordFilters<Rec> unsupported(recFacets(), {.groupers = groupers, .grouping = RecordGrouping::host});
  EXPECT_EQ(unsupported.state().grouping, std::nullopt);
  RecordFilters<Rec> filters(recFacets(), {.groupers = groupers, .onGroupingChanged = [&](auto g) { told.push_back(g); }});
  filters.setGrouping(RecordGrouping::app);
  filters.setGrouping(RecordGrouping::app);  // already set: not told again
  EXPECT_EQ(told.size(), 1u);
  const auto groups = filters.groupsOf({{"a", "x"}, {"b", "y"}, {"c", "x"}}, /*reverse=*/true);
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0].key, "x");
  EXPECT_EQ((*groups)[0].records[0].protocol, "c");
}

// --- log payloads ------------------------------------------------------------------

TEST(LogPayloads, RoutingAndDialLinesShowTheirParts) {
  struct Case {
    const char* payload;
    const char* tag;
    std::optional<LogRoute> route;
  };
  const Case cases[] = {
      {"[APP] Core started", "APP", std::nullopt},
      {"[TCP] 10.0.0.2:51000(client.exe) --> 203.0.113.5:443 match GeoIP(LAN) using Proxy", "TCP",
       LogRoute{"10.0.0.2:51000", "client.exe", "203.0.113.5:443", "GeoIP(LAN)", "Proxy", ""}},
      {"[UDP] 10.0.0.2:53000 --> 203.0.113.9:53 doesn't match any rule using DIRECT", "UDP",
       LogRoute{"10.0.0.2:53000", "", "203.0.113.9:53", "doesn't match any rule", "DIRECT", ""}},
      {"[TCP] dial Proxy (match RuleSet(ads)) 10.0.0.2:51000(client.exe) --> 203.0.113.5:443 error: connection refused",
       "TCP", LogRoute{"10.0.0.2:51000", "client.exe", "203.0.113.5:443", "RuleSet(ads)", "Proxy", "connection refused"}},
      {"[TCP] [2001:db8::1]:443 --> example.com:443 using DIRECT", "TCP",
       LogRoute{"[2001:db8::1]:443", "", "example.com:443", "", "DIRECT", ""}},
      {"[DNS] dirarcore --> 1.1.1.1:53 match Domain(dns) using Proxy", "DNS",
       LogRoute{"dirarcore", "", "1.1.1.1:53", "Domain(dns)", "Proxy", ""}},
      // A source without a port is no source; no tag, no route.
      {"[TCP] localhost --> 1.1.1.1:53 using DIRECT", "TCP", std::nullopt},
      {"10.0.0.2:51000 --> 203.0.113.5:443 using DIRECT", "", std::nullopt},
      // The dial error may run over lines; a routing line may not.
      {"[TCP] dial P 10.0.0.2:1 --> h:443 error: first\nsecond", "TCP",
       LogRoute{"10.0.0.2:1", "", "h:443", "", "P", "first\nsecond"}},
      {"[TCP] 10.0.0.2:1 --> h:443 using P\n", "TCP", std::nullopt},
  };
  for (const auto& c : cases) {
    const LogPayload p = LogPayload::parse(c.payload);
    EXPECT_EQ(p.tag, c.tag) << c.payload;
    EXPECT_EQ(p.route, c.route) << c.payload;
  }
  EXPECT_EQ(LogPayload::parse("[APP] Core started").text, "Core started");
}

TEST(LogExport, SecretsAndCredentialsAreMasked) {
  const std::string text = state::logsExportText({*logOf("GET http://user:pa55@proxy.example:8080/x"),
                                                  *logOf("controller secret: s3cr3tvalue ok"),
                                                  *logOf("{\"password\":\"hunter2\"} Authorization: Bearer abc.def"),
                                                  *logOf("plain line")});
  for (const char* secret : {"pa55", "user:", "s3cr3tvalue", "hunter2", "abc.def"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_NE(text.find("http://***@proxy.example:8080/x"), std::string::npos);
  EXPECT_NE(text.find("payload: plain line"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

}  // namespace
}  // namespace quorvex
