#include "app/models/core_results.h"
#include "app/models/group_results.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

Json connection(const std::string& id) {
  return Json::parse(R"({"id":")" + id +
                     R"(","start":"2024-05-01T10:00:00Z","metadata":{"host":"a.com","uid":0},"chains":["P","G"],"rule":"MATCH","rulePayload":""})");
}

TEST(CoreResults, DateTimeReadAndWrite) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: refused
  };
  const Case cases[] = {
      {"2024-05-01T10:00:00.123456789+08:00", "2024-05-01T02:00:00.123456Z"},
      {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.000Z"},
      {"2024-05-01T10:00:00.5-01:30", "2024-05-01T11:30:00.500Z"},
      {"2024-05-01T10:00:00", "2024-05-01T10:00:00.000"},
      {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
      {"2024-02-30T10:00:00Z", nullptr},
      {"2024-05-01", nullptr},
      {"yesterday", nullptr},
      {"2024-05-01T10:00:00Zx", nullptr},
  };
  for (const auto& c : cases) {
    const auto v = parseIsoDateTime(c.in);
    if (!c.out) {
      EXPECT_FALSE(v) << c.in;
      continue;
    }
    ASSERT_TRUE(v) << c.in;
    EXPECT_EQ(isoDateTimeText(*v), c.out) << c.in;
  }
}

TEST(CoreResults, TrackerInfoDefaultsAndFailures) {
  Json j = connection("1");
  j["upload"] = 12.9;
  const auto t = TrackerInfo::fromJson(j);
  EXPECT_EQ(t.upload, 12);
  EXPECT_EQ(t.download, 0);
  EXPECT_FALSE(t.downloadSpeed);
  EXPECT_FALSE(t.uploadSpeed);
  EXPECT_EQ(t.ruleText(), "MATCH");
  EXPECT_EQ(t.copyWith([](TrackerInfo& x) { x.rulePayload = "p"; }).ruleText(), "MATCH(p)");
  EXPECT_EQ(TrackerInfo::fromJson(t.toJson()), t);

  for (const char* key : {"rulePayload", "id", "start", "metadata", "chains"}) {
    Json bad = connection("1");
    bad.erase(key);
    EXPECT_THROW(TrackerInfo::fromJson(bad), DecodeError) << key;
  }
  Json badType = connection("1");
  badType["upload"] = true;
  EXPECT_THROW(TrackerInfo::fromJson(badType), DecodeError);
  Json badMode = connection("1");
  badMode["metadata"]["dnsMode"] = "weird";
  EXPECT_THROW(TrackerInfo::fromJson(badMode), DecodeError);
  Json huge = connection("1");
  huge["download"] = 1e300;
  EXPECT_THROW(TrackerInfo::fromJson(huge), DecodeError);
}

TEST(CoreResults, TrackerInfosOfSkipsNonObjects) {
  Json reply = {{"connections", Json::array({connection("a"), 7, connection("b")})}};
  const auto list = trackerInfosOf(reply);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].id, "b");
  EXPECT_TRUE(trackerInfosOf(Json{{"connections", nullptr}}).empty());
  EXPECT_TRUE(trackerInfosOf(Json::array({connection("a")})).empty());
  reply["connections"].push_back(Json{{"id", "x"}});
  EXPECT_THROW(trackerInfosOf(reply), DecodeError);
}

TEST(CoreResults, ProgressTextAndSearchFields) {
  struct Case {
    const char* process;
    Int uid;
    const char* text;
  };
  for (const auto& c : {Case{"", 0, ""}, Case{"P", 0, "P"}, Case{"P", 501, "P(501)"}, Case{"", 501, "(501)"},
                        Case{" P ", 0, "P"}}) {
    TrackerInfo t;
    t.metadata.process = c.process;
    t.metadata.uid = c.uid;
    EXPECT_EQ(t.progressText(), c.text);
  }
  TrackerInfo t = TrackerInfo::fromJson(connection("1"));
  const TextList& fields = t.searchFields();
  ASSERT_EQ(fields.size(), 10u + 0 + 2 + 2 + 2);
  EXPECT_EQ(fields[1], "a.com");
  EXPECT_EQ(fields.back(), "G");
  EXPECT_EQ(&t.searchFields(), &fields);  // computed once
  // A copy carries its own search texts, so an edit never shows stale ones.
  const TrackerInfo edited = t.copyWith([](TrackerInfo& x) { x.metadata.host = "B.org"; });
  EXPECT_EQ(edited.searchFields()[1], "B.org");
  EXPECT_NE(edited.searchText().find("b.org"), std::string::npos);
  EXPECT_EQ(t.searchFields()[1], "a.com");
}

TEST(CoreResults, LogLevelsPayloadAndStamp) {
  const auto log = Log::fromJson({{"Payload", "[TCP] dial failed"}, {"dateTime", "old"}});
  EXPECT_EQ(log.logLevel, LogLevel::info);
  EXPECT_NE(log.dateTime, "old");
  EXPECT_EQ(log.dateTime.size(), 19u);
  EXPECT_EQ(log.dateTime[10], ' ');
  EXPECT_EQ(log.parsed().tag, "TCP");
  EXPECT_EQ(log.parsed().text, "dial failed");
  EXPECT_EQ(&log.parsed(), &log.parsed());
  EXPECT_EQ(LogPayload::parse("no tag").tag, "");
  EXPECT_EQ(LogPayload::parse("[] x").text, "[] x");
  EXPECT_EQ(LogPayload::parse("[a]\nb").tag, "");
  EXPECT_THROW(Log::fromJson({{"LogLevel", "fatal"}}), DecodeError);
  EXPECT_EQ(Log::fromJson({{"LogLevel", "error"}}).logLevel, LogLevel::error);
  EXPECT_EQ(Log::app("hi").payload, "hi");
}

TEST(CoreResults, DnsQueryFailureAndSummary) {
  Json base = {{"domain", "a.com"}, {"type", "A"}, {"time", "2024-05-01T10:00:00Z"}};
  auto q = DnsQuery::fromJson(base);
  EXPECT_FALSE(q.isFailed());
  base["rcode"] = "NOERROR";
  base["answers"] = {"1.1.1.1", "2.2.2.2"};
  q = DnsQuery::fromJson(base);
  EXPECT_FALSE(q.isFailed());
  EXPECT_EQ(q.summary(), "1.1.1.1, 2.2.2.2");
  base["rcode"] = "NXDOMAIN";
  EXPECT_TRUE(DnsQuery::fromJson(base).hasFailureRcode());
  base["rcode"] = "";
  base["error"] = "timeout";
  q = DnsQuery::fromJson(base);
  EXPECT_TRUE(q.isFailed());
  EXPECT_FALSE(q.hasFailureRcode());
  EXPECT_EQ(q.summary(), "timeout");
  base["initiator"] = "martian";
  EXPECT_FALSE(DnsQuery::fromJson(base).initiator);
  base["initiator"] = "rule";
  EXPECT_EQ(DnsQuery::fromJson(base).initiator, DnsQueryInitiator::rule);
  base.erase("time");
  EXPECT_THROW(DnsQuery::fromJson(base), DecodeError);
}

TEST(CoreResults, TrafficEventsAndDelay) {
  const auto t = Traffic::fromJson({{"up", 1.5}});
  EXPECT_DOUBLE_EQ(t.upValue(), 1.5);
  EXPECT_DOUBLE_EQ(t.downValue(), 0);
  EXPECT_EQ(t.toJson().dump(), R"({"up":1.5,"down":0})");
  EXPECT_THROW(Traffic::fromJson({{"up", "1"}}), DecodeError);
  const auto e = CoreEvent::fromJson({{"type", "geoUpdate"}});
  EXPECT_EQ(e.type, CoreEventType::geoUpdate);
  EXPECT_TRUE(e.data.is_null());
  EXPECT_THROW(CoreEvent::fromJson({{"type", "boom"}}), DecodeError);
  EXPECT_THROW(CoreEvent::fromJson(Json::object()), DecodeError);
  EXPECT_FALSE(Delay::fromJson({{"name", "a"}, {"url", "u"}}).value);
  EXPECT_EQ(CoreMemoryStats::fromJson({{"heap-inuse", 5}}).heapInuse, 5);
}

Group group(GroupType type, std::vector<std::string> members, std::optional<std::string> now) {
  Group g;
  g.type = type;
  g.name = "G";
  for (auto& m : members) g.all.push_back(Proxy{m, "ss", std::nullopt, std::nullopt});
  g.now = std::move(now);
  return g;
}

TEST(GroupResults, SelectedMember) {
  struct Case {
    Group g;
    const char* selection;
    const char* expected;
  };
  const Case cases[] = {
      {group(GroupType::URLTest, {"A", "B"}, "B"), "A", "B"},
      {group(GroupType::URLTest, {"A", "B"}, std::nullopt), "A", "A"},
      {group(GroupType::Fallback, {"A"}, ""), "", ""},
      {group(GroupType::Selector, {"A", "B"}, "A"), "B", "B"},
      {group(GroupType::Selector, {"A", "B"}, "A"), "C", "A"},
      {group(GroupType::Selector, {"A", "B"}, "A"), "", "A"},
      {group(GroupType::Selector, {"A", "B"}, std::nullopt), "C", ""},
      {group(GroupType::Selector, {}, std::nullopt), "Z", "Z"},
      {group(GroupType::Selector, {}, "N"), "", "N"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.g.getCurrentSelectedName(c.selection), c.expected) << c.selection;
}

TEST(GroupResults, GroupDecodeAndLookup) {
  const auto g = Group::fromJson({{"type", "urltest"}, {"name", "G"}});
  EXPECT_EQ(g.type, GroupType::URLTest);
  EXPECT_TRUE(g.all.empty());
  EXPECT_EQ(g.icon, "");
  EXPECT_EQ(g.toJson()["type"], "url-test");
  for (const char* t : {"URLTest", "url-test"}) EXPECT_EQ(Group::fromJson({{"type", t}, {"name", "G"}}).type, GroupType::URLTest);
  EXPECT_THROW(Group::fromJson({{"type", "Direct"}, {"name", "G"}}), DecodeError);
  EXPECT_THROW(Group::fromJson({{"type", "select"}}), DecodeError);

  Group a = group(GroupType::Selector, {"x"}, std::nullopt);
  Group b = a.copyWith([](Group& x) { x.icon = "later"; });
  const GroupList list({a, b});
  ASSERT_TRUE(list.getGroup("G"));
  EXPECT_EQ(list.getGroup("G")->icon, "later");
  EXPECT_EQ(list.getGroup("none"), nullptr);
}

TEST(GroupResults, BuildGroupsFromProxyList) {
  const auto data = ProxiesData::fromJson(Json::parse(R"({
    "proxies": {"A": {"name":"A","type":"Shadowsocks"},
                "G": {"name":"G","type":"Selector","all":["A","gone"],"now":"A"},
                "H": {"name":"H","type":"Direct"}},
    "all": ["G","H","A","missing"]})"));
  const auto groups = buildGroups(data);
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].all.size(), 1u);
  EXPECT_EQ(groups[0].all[0].type, "Shadowsocks");
  EXPECT_THROW(ProxiesData::fromJson({{"all", Json::array()}}), DecodeError);
}

TEST(GroupResults, ProvidersRoutesAndProbes) {
  Json p = {{"name", "P"}, {"type", "Proxy"}, {"count", 3}, {"vehicle-type", "HTTP"}, {"update-at", "2024-05-01T10:00:00Z"}};
  auto provider = ExternalProvider::fromJson(p);
  EXPECT_FALSE(provider.path);
  EXPECT_FALSE(provider.subscriptionInfo);
  EXPECT_EQ(provider.updatingKey(), "provider_P");
  p["subscription-info"] = {{"Upload", 1}, {"Total", 9.7}};
  provider = ExternalProvider::fromJson(p);
  ASSERT_TRUE(provider.subscriptionInfo);
  EXPECT_EQ(provider.subscriptionInfo->total, 9);
  EXPECT_EQ(provider.toJson()["subscription-info"].dump(), R"({"upload":1,"download":0,"total":9,"expire":0})");
  p.erase("count");
  EXPECT_THROW(ExternalProvider::fromJson(p), DecodeError);

  const auto check = RouteCheck::fromJson({{"held", {true}}});
  EXPECT_TRUE(check.holds(0));
  EXPECT_FALSE(check.holds(1));

  const auto ip = OutboundIpResult::fromJson({{"body", "1.2.3.4"}, {"error", "refused"}});
  EXPECT_FALSE(ip.hasAddress());
  EXPECT_TRUE(OutboundIpResult::fromJson({{"body", "1.2.3.4"}}).hasAddress());
  EXPECT_TRUE(ChangeProxyResult::fromJson({{"message", "no"}}).refused());
  const auto none = ChangeProxyResult::fromJson(Json::object());
  EXPECT_FALSE(none.refused());
  EXPECT_FALSE(none.changed);

  const auto items = recordsOf<ServiceCheckItem>(Json::parse(R"([{"name":"x","hits":[{"host":"h"}]}])"));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].hits[0].host, "h");
  EXPECT_THROW(recordsOf<ServiceCheckItem>(Json::parse("[1]")), DecodeError);
  const auto base = ProfileBase::fromJson(Json::parse(R"({"config":{"a":1},"digest":"d","match-rules":["MATCH,DIRECT"]})"));
  EXPECT_EQ(base.matchRules.size(), 1u);
  EXPECT_EQ(base.proxies, 0);
}

TEST(SubscriptionInfoTest, HeaderParsing) {
  struct Case {
    std::optional<std::string> header;
    Int upload, download, total, expire;
  };
  const Case cases[] = {
      {"upload=10; download=20; total=100; expire=0", 10, 20, 100, 0},
      {" Upload = 5 ", 5, 0, 0, 0},
      {"total=1.5e3", 0, 0, 1500, 0},
      {"total=abc;total", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
      {std::nullopt, 0, 0, 0, 0},
      {"upload=1;upload=2", 2, 0, 0, 0},
      {"total=0x10;expire=010", 0, 0, 16, 10},
      {"total=99999999999999999999;upload=-3", -3, 0, 0, 0},
      {"total=1e400;download=inf", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto info = SubscriptionInfo::formHString(c.header);
    EXPECT_EQ(info.upload, c.upload) << c.header.value_or("null");
    EXPECT_EQ(info.download, c.download) << c.header.value_or("null");
    EXPECT_EQ(info.total, c.total) << c.header.value_or("null");
    EXPECT_EQ(info.expire, c.expire) << c.header.value_or("null");
  }
  EXPECT_FALSE((SubscriptionInfo{1, 1, 0, 0}.usage()));
  EXPECT_DOUBLE_EQ(*(SubscriptionInfo{80, 40, 100, 0}.usage()), 1.0);
  EXPECT_FALSE((SubscriptionInfo{0, 0, 0, -1}.expireSeconds()));
}

}  // namespace
}  // namespace quorvex
