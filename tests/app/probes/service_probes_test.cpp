// Service probes and the outbound-IP lookup, and the two routed probes and
// service cells built on them.
#include "app/net/service_probes.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/service_status.h"
#include "app/providers/state/settings_cells.h"
#include "tests/app/probes/probe_fixture.h"

#include <QDateTime>

using namespace quorvex;
using namespace quorvex::state;
using namespace quorvex::testing;
using namespace std::chrono_literals;

namespace {

// The order of the enum is the default order, which makes this list the yardstick for the ordering
// tests below.
std::vector<ServiceTarget> allTargets() { return enumValues<ServiceTarget>(); }

// A reply item in the core's JSON form. The first element of chains is the exit node, and the
// single hit's host is built from the name so that items can be told apart.
Json serviceItem(const std::string& name, const std::string& status, Int version = 1) {
  return Json{{"name", name},
              {"status", status},
              {"region", ""},
              {"delay", 120},
              {"chains", Json::array({"up", "Proxy"})},
              {"checked-at", 1'700'000'000'000},
              {"core-epoch", 7},
              {"route-version", version},
              {"hits", Json::array({Json{{"host", name + ".test"}, {"proxy", ""}, {"exit", "up"}}})}};
}

// The error is left unset on purpose, since a result with an error is refused before its body
// counts.
OutboundIpResult outbound(const std::string& url, const std::string& body) {
  OutboundIpResult r;
  r.url = url;
  r.body = body;
  return r;
}

// ---- core requests and answers -------------------------------------------------------------------

TEST(ServiceTargets, HaveTheirIdsLabelsAndDefaultOrder) {
  // A new target changes this number, and with it the 13 in the ordering test and the 11 enabled
  // targets in the settings test.
  ASSERT_EQ(allTargets().size(), 13u);
  EXPECT_EQ(serviceTargetId(ServiceTarget::disneyPlus), "disney-plus");
  EXPECT_EQ(serviceTargetLabel(ServiceTarget::disneyPlus), "Disney+");
  EXPECT_EQ(serviceTargetId(ServiceTarget::primeVideo), "prime-video");
  EXPECT_EQ(serviceTargetLabel(ServiceTarget::primeVideo), "Prime Video");
  EXPECT_EQ(serviceTargetLabel(ServiceTarget::github), "GitHub");
  EXPECT_EQ(serviceTargetIcon(ServiceTarget::tiktok), "tiktok");
  EXPECT_EQ(enumDebug(ServiceTarget::google), "ServiceTarget.google");
  EXPECT_EQ(enumDebug(ServiceProbeStatus::disallowedIsp), "ServiceProbeStatus.disallowedIsp");
}

TEST(ServiceTargets, TheSavedOrderComesFirstAndTheRestFollowInDefaultOrder) {
  // The unknown id is skipped and the repeated one counts once, at its first place. Four saved ids
  // therefore give two leading targets, and the other eleven fill the list up to 13.
  const auto order = orderServiceTargets({"netflix", "no-such-service", "netflix", "google"});
  ASSERT_EQ(order.size(), 13u);
  EXPECT_EQ(order[0], ServiceTarget::netflix);
  EXPECT_EQ(order[1], ServiceTarget::google);
  std::vector<ServiceTarget> rest;
  for (ServiceTarget t : allTargets())
    if (t != ServiceTarget::netflix && t != ServiceTarget::google) rest.push_back(t);
  EXPECT_EQ(std::vector<ServiceTarget>(order.begin() + 2, order.end()), rest);
  EXPECT_EQ(orderServiceTargets({}), allTargets());
}

TEST(ServiceChecks, StatusIdsMatchExactlyAndAnythingElseIsFailed) {
  EXPECT_EQ(serviceProbeStatusById("blocked"), ServiceProbeStatus::blocked);
  EXPECT_EQ(serviceProbeStatusById("unsupported-region"), ServiceProbeStatus::unsupportedRegion);
  // The comparison is case sensitive, so an id that differs only in its capital letter falls back
  // to failed.
  EXPECT_EQ(serviceProbeStatusById("Blocked"), ServiceProbeStatus::failed);
  EXPECT_EQ(serviceProbeStatusById(""), ServiceProbeStatus::failed);
}

TEST(ServiceChecks, ZeroDelayEmptyRegionAndNoCheckTimeReadAsNone) {
  // Only the name and status are set. The other fields keep their defaults, and of() has to turn
  // those into absent values, so that a missing delay is not shown as a delay of 0.
  ServiceCheckItem item;
  item.name = "google";
  item.status = "available";
  const ServiceCheck c = ServiceCheck::of(item);
  EXPECT_EQ(c.status, ServiceProbeStatus::available);
  EXPECT_FALSE(c.delay);
  EXPECT_FALSE(c.region);
  EXPECT_FALSE(c.checkedAt);
  EXPECT_FALSE(c.node());
  EXPECT_EQ(c.toString(), "ServiceCheck(available, delay: null, node: null, region: null)");
}

TEST(ServiceChecks, AnItemIsReadIntoTheAppsCheck) {
  const ServiceCheckItem item = ServiceCheckItem::fromJson(serviceItem("netflix", "originals-only", 4));
  ServiceCheck c = ServiceCheck::of(item);
  c.region = "NL";
  EXPECT_EQ(c.status, ServiceProbeStatus::originalsOnly);
  EXPECT_EQ(c.delay, 120);
  // The node is the first element of the chain: up, Proxy gives up.
  EXPECT_EQ(c.node(), "up");
  EXPECT_EQ(c.routeVersion, 4);
  EXPECT_EQ(c.coreEpoch, 7);
  ASSERT_EQ(c.hits.size(), 1u);
  EXPECT_EQ(c.hits[0].host, "netflix.test");
  ASSERT_TRUE(c.checkedAt);
  EXPECT_FALSE(c.checkedAt->utc) << "local time";
  // The check stores the local wall clock as if it were UTC. Converting to local time and then
  // relabelling it as UTC keeps the clock reading and shifts the number: at one hour east,
  // 1700000000000 ms becomes 1700003600000 ms. Built this way, the expectation holds in whatever
  // time zone the test runs.
  QDateTime wall = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000).toLocalTime();
  wall.setTimeSpec(Qt::UTC);
  EXPECT_EQ(c.checkedAt->micros, wall.toMSecsSinceEpoch() * 1000);
  EXPECT_EQ(c.toString(), "ServiceCheck(originals-only, delay: 120, node: up, region: NL)");

  // Equal checks hash alike; a change in the hits alone tells them apart.
  ServiceCheck same = c;
  EXPECT_EQ(same.hash(), c.hash());
  // Only a field nested inside a hit differs, so the hashes part only if the hash goes down into
  // the hits.
  same.hits[0].host = "other.test";
  EXPECT_NE(same.hash(), c.hash());
}

TEST(ParseOutboundIp, ReadsEachSourceWithItsParser) {
  const auto& sources = defaultIpInfoSources();
  ASSERT_EQ(sources.size(), 8u);
  // The lambda is called on the spot, so the list can be const and then indexed by position in the
  // rest of the test.
  const std::vector<std::string> urls = [&] {
    std::vector<std::string> out;
    for (const auto& [url, parser] : sources) out.push_back(url);
    return out;
  }();
  for (const auto& url : urls) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
  // These lines tie positions to sources. The bodies below are matched to parsers by index, so
  // reordering the table has to show up here first.
  EXPECT_NE(urls[0].find("/cdn-cgi/trace"), std::string::npos);
  EXPECT_NE(urls[1].find("/geoip"), std::string::npos);
  EXPECT_NE(urls[4].find("/v1/ip/geo.json"), std::string::npos);
  EXPECT_NE(urls[6].find("/?format=json"), std::string::npos);

  // Source 0 answers in lines of key=value. Keys other than ip and loc, such as fl, are passed
  // over.
  const auto trace = parseOutboundIp(outbound(urls[0], "fl=1\nip=203.0.113.7\nloc=NL\n"));
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->ip, "203.0.113.7");
  EXPECT_EQ(trace->countryCode, "NL");
  // Pairs of source index and body. The address is under ip throughout, but the country is under
  // country, country_code or cc, and source 6 nests it inside location.
  const std::vector<std::pair<std::size_t, std::string>> bodies = {
      {1, R"({"ip":"1.2.3.4","country_code":"DE"})"}, {2, R"({"ip":"1.2.3.4","country":"DE"})"},
      {3, R"({"ip":"1.2.3.4","country_code":"DE"})"}, {4, R"({"ip":"1.2.3.4","country_code":"DE"})"},
      {5, R"({"ip":"1.2.3.4","country":"DE"})"},      {6, R"({"ip":"1.2.3.4","location":{"country_code":"DE"}})"},
      {7, R"({"ip":"1.2.3.4","cc":"DE"})"},
  };
  for (const auto& [index, body] : bodies) {
    const auto info = parseOutboundIp(outbound(urls[index], body));
    // Fatal, because the next two lines dereference the result.
    ASSERT_TRUE(info) << urls[index];
    EXPECT_EQ(info->ip, "1.2.3.4");
    EXPECT_EQ(info->countryCode, "DE");
  }
}

TEST(ParseOutboundIp, AnythingElseGivesNone) {
  const auto& sources = defaultIpInfoSources();
  // One source of each kind: entry 0 is read as trace text, and entry 2 as JSON with the country
  // under country.
  const std::string trace = sources.entries()[0].first;
  const std::string json = sources.entries()[2].first;
  // The body is well formed, but the parser is chosen by URL, and this URL is not in the table.
  EXPECT_FALSE(parseOutboundIp(outbound("https://elsewhere.test/json", R"({"ip":"1.2.3.4","country":"DE"})")));
  // A page that is not JSON has to come back as no result. A parse error that escaped would fail
  // the test here.
  EXPECT_FALSE(parseOutboundIp(outbound(json, "<html><body>rate limited</body></html>")));
  EXPECT_FALSE(parseOutboundIp(outbound(json, R"(["1.2.3.4"])")));
  // Valid JSON with the wrong type for the country, which must be refused and neither converted
  // nor thrown.
  EXPECT_FALSE(parseOutboundIp(outbound(json, R"({"ip":"1.2.3.4","country":5})")));
  EXPECT_FALSE(parseOutboundIp(outbound(json, R"({"ip":"1.2.3.4"})")));
  // The address alone is not enough. Without a country the result counts as none, in the trace
  // form as in the JSON form above.
  EXPECT_FALSE(parseOutboundIp(outbound(trace, "ip=203.0.113.7\n")));
  EXPECT_FALSE(parseOutboundIp(outbound(trace, "")));
  OutboundIpResult failed = outbound(trace, "ip=1.1.1.1\nloc=US\n");
  // The body would parse, so this shows that the error decides before the body is looked at.
  failed.error = "timeout";
  EXPECT_FALSE(parseOutboundIp(failed));
}

TEST(ParseOutboundIp, AScopedTableReplacesTheSources) {
  IpInfoSources mine;
  mine.set("http://127.0.0.1:1/trace", [](const std::string& b) { return IpInfo::fromTraceText(b); });
  {
    // The replacement lasts as long as this object. Its destructor at the end of the block brings
    // the eight default sources back, which the check after the block confirms, so later tests do
    // not run on the small table.
    ScopedIpInfoSources scoped(mine);
    EXPECT_EQ(ipInfoSources().size(), 1u);
    EXPECT_TRUE(parseOutboundIp(outbound("http://127.0.0.1:1/trace", "ip=1.1.1.1\nloc=US")));
  }
  EXPECT_EQ(ipInfoSources().size(), 8u);
}

// Adds nothing to the fixture; it only gives the tests that talk to the core directly a suite name
// of their own.
class CoreProbeCalls : public ProbeFixture {};

TEST_F(CoreProbeCalls, CheckServicesAsksTheCoreAndKeepsEveryKnownAnswer) {
  // The request has to be recorded by the time this call returns, because the next line looks it
  // up before anything waits on the task.
  Task<std::map<ServiceTarget, ServiceCheck>> checking =
      checkServices(&core, "Proxy", {ServiceTarget::google, ServiceTarget::disneyPlus});
  const std::size_t call = core.last(CoreMethod::probeServices);
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas inside the object would split the macro's arguments.
  EXPECT_EQ(core.calls[call].arguments,
            (Json{{"proxy-name", "Proxy"}, {"names", Json::array({"google", "disney-plus"})}, {"timeout", 10000}}));
  // Four items become two checks. The unknown name is dropped, the two google items collapse into
  // the later one, and spotify is kept although only google and disney-plus were asked for.
  core.answer(call, Json::array({serviceItem("google", "blocked"), serviceItem("nope", "available"),
                                 serviceItem("spotify", "available"), serviceItem("google", "available")}));
  const auto checks = waitFor(checking);
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks.at(ServiceTarget::google).status, ServiceProbeStatus::available) << "a later item wins";
  EXPECT_TRUE(checks.count(ServiceTarget::spotify)) << "answered though not asked";
  // A target that was asked for but not answered is simply missing from the map; no failed check
  // is made up for it.
  EXPECT_FALSE(checks.count(ServiceTarget::disneyPlus));
}

TEST_F(CoreProbeCalls, LookupOutboundIpHandsTheSourcesInOrder) {
  Task<OutboundIpResult> looking = lookupOutboundIp(&core, "");
  const std::size_t call = core.last(CoreMethod::probeOutboundIp);
  const Json& args = core.calls[call].arguments;
  EXPECT_EQ(args["proxy-name"], "");
  EXPECT_EQ(args["timeout"], 6000);
  // The order of the list matters as well as its length, since it is the order in which the core
  // is handed the sources.
  ASSERT_EQ(args["urls"].size(), 8u);
  EXPECT_EQ(args["urls"][0], defaultIpInfoSources().entries()[0].first);
  core.fail(call, "request_error");
  // The failure is stored in the task and comes out only here, when it is waited for.
  EXPECT_THROW(waitFor(looking), CoreMethodException);
}

// ---- the probes and cells -----------------------------------------------------------------------

class ServiceStatusTest : public ProbeFixture {
 protected:
  ServiceStatus& status() { return container->notifier(serviceStatusProvider); }
  ProbeEntry<ServiceCheck> entry(ServiceTarget t) { return container->read(serviceStatusProvider).entryOf(t); }
};

TEST_F(ServiceStatusTest, ChecksThroughTheCurrentRouteAndSettlesByStatus) {
  status().watch(ServiceTarget::google);
  status().watch(ServiceTarget::netflix);
  status().watch(ServiceTarget::discord);
  settle();
  const auto calls = core.callsOf(CoreMethod::probeServices);
  // One request per target, not one for all three. The answers below rely on the requests being in
  // the order of the watches.
  ASSERT_EQ(calls.size(), 3u);
  for (std::size_t i : calls) {
    EXPECT_EQ(core.calls[i].arguments["proxy-name"], "") << "proxied: the current route";
    EXPECT_EQ(core.calls[i].arguments["names"].size(), 1u);
  }
  core.answer(calls[0], Json::array({serviceItem("google", "available")}));
  // The core did answer, with a status that is not a success: the entry fails but keeps the check,
  // so the reason can still be shown.
  core.answer(calls[1], Json::array({serviceItem("netflix", "timeout")}));
  // An empty list is a good reply that lacks the requested target. The entry fails as well, this
  // time with no check to keep.
  core.answer(calls[2], Json::array());
  settle();
  const auto google = entry(ServiceTarget::google);
  EXPECT_EQ(google.phase, ProbePhase::fresh);
  ASSERT_TRUE(google.stamp);
  // The hits of the stamp are those of the check itself, so a later route check asks about the
  // same hosts the service check used.
  EXPECT_EQ(google.stamp->hits, google.value->hits);
  const auto netflix = entry(ServiceTarget::netflix);
  EXPECT_EQ(netflix.phase, ProbePhase::failed);
  ASSERT_TRUE(netflix.value) << "still carries the check";
  EXPECT_EQ(netflix.value->status, ServiceProbeStatus::timeout);
  const auto discord = entry(ServiceTarget::discord);
  EXPECT_EQ(discord.phase, ProbePhase::failed);
  EXPECT_FALSE(discord.value);
}

TEST_F(ServiceStatusTest, WithTheCoreStoppedServicesAreCheckedDirect) {
  // Comes before the first use of status(), which looks the notifier up in the container and so
  // works with the state set up here.
  make(true, CoreStatus::connected, /*running=*/false);
  status().watch(ServiceTarget::github);
  settle();
  const std::size_t call = core.last(CoreMethod::probeServices);
  EXPECT_EQ(core.calls[call].arguments["proxy-name"], "DIRECT");
}

TEST_F(ServiceStatusTest, TheTargetCellsFollowTheSettings) {
  // The subscription is held for the whole test, so the cell has a listener while the settings
  // change underneath it.
  auto keep = container->listen(enabledServiceTargetsProvider, [](const auto*, const auto&) {});
  EXPECT_EQ(container->read(serviceTargetsProvider), allTargets());
  container->notifier(appSettingProvider).update([](AppSettingProps p) {
    // The unknown id is ignored. bilibili and github lead, and the rest follow in default order,
    // beginning with google.
    p.serviceOrder = {"bilibili", "nope", "github"};
    p.disabledServices = {"github", "google"};
    return p;
  });
  settle();
  const auto ordered = container->read(serviceTargetsProvider);
  EXPECT_EQ(ordered[0], ServiceTarget::bilibili);
  EXPECT_EQ(ordered[1], ServiceTarget::github);
  // A disabled target keeps its place in this list; only the enabled list leaves it out.
  EXPECT_EQ(ordered[2], ServiceTarget::google);
  const auto enabled = container->read(enabledServiceTargetsProvider);
  // 13 targets less the two disabled. After bilibili, both github and google drop out, so youtube
  // moves up to second place.
  ASSERT_EQ(enabled.size(), 11u);
  EXPECT_EQ(enabled[0], ServiceTarget::bilibili);
  EXPECT_EQ(enabled[1], ServiceTarget::youtube);
  container->notifier(appSettingProvider).update([](AppSettingProps p) {
    p.disabledServices.clear();
    // Disables every target by its id, the form the settings store, to reach the case where the
    // filter would leave nothing.
    for (ServiceTarget t : allTargets()) p.disabledServices.emplace_back(serviceTargetId(t));
    return p;
  });
  settle();
  EXPECT_EQ(container->read(enabledServiceTargetsProvider), ordered) << "none left: all, in the user's order";
  EXPECT_EQ(container->read(shownServiceCountProvider), 2);
}

class OutboundIpTest : public ProbeFixture {
 protected:
  OutboundIpProbe& probe() { return container->notifier(outboundIpProbeProvider); }
  ProbeEntry<IpInfo> entry(const std::string& name) { return container->read(outboundIpProbeProvider).entryOf(name); }
  // A lookup reply with two sets of hits. hits belong to the route that was asked for, node-hits
  // to the exit node up, and their proxy fields differ so a test can tell which set ended up in a
  // stamp.
  Json answer(const std::string& body, Json chains, Int version = 1) {
    // The URL selects the parser, so with source 0 the body has to be trace text, not JSON.
    return Json{{"url", defaultIpInfoSources().entries()[0].first},
                {"body", body},
                {"delay", 30},
                {"chains", chains},
                {"error", nullptr},
                {"core-epoch", 7},
                {"route-version", version},
                {"hits", Json::array({Json{{"host", "www.cloudflare.com"}, {"proxy", ""}, {"exit", "up"}}})},
                {"node-hits", Json::array({Json{{"host", "www.cloudflare.com"}, {"proxy", "up"}, {"exit", "up"}}})}};
  }
};

TEST_F(OutboundIpTest, TheCurrentRoutesAddressAlsoFillsItsExitNode) {
  probe().watch("");
  settle();
  const std::size_t call = core.last(CoreMethod::probeOutboundIp);
  EXPECT_EQ(core.calls[call].arguments["proxy-name"], "");
  // The chain names up as the exit, so this one reply yields two entries: the one that was asked
  // for and one for up.
  core.answer(call, answer("ip=198.51.100.1\nloc=SE\n", Json::array({"up", "Proxy"})));
  settle();
  const auto current = entry("");
  EXPECT_EQ(current.phase, ProbePhase::fresh);
  EXPECT_EQ(current.value->ip, "198.51.100.1");
  EXPECT_EQ(current.stamp->hits[0].proxy, "");
  const auto node = entry("up");
  EXPECT_EQ(node.phase, ProbePhase::fresh);
  EXPECT_EQ(node.value->countryCode, "SE");
  EXPECT_EQ(node.stamp->hits[0].proxy, "up") << "the node's own hits";
  probe().watch("up");
  settle();
  // Watching the node after it was filled costs no second request, because its entry is already
  // fresh.
  EXPECT_EQ(core.callsOf(CoreMethod::probeOutboundIp).size(), 1u);
}

TEST_F(OutboundIpTest, WithoutAnAddressTheEntryFailsAndNoNodeIsFilled) {
  probe().watch("Proxy");
  settle();
  // The chain still names the exit node. What keeps up from being filled is the lack of an
  // address, not the lack of a node.
  Json failed = answer("", Json::array({"up", "Proxy"}));
  failed["error"] = "all sources failed";
  core.answer(core.last(CoreMethod::probeOutboundIp), failed);
  settle();
  EXPECT_EQ(entry("Proxy").phase, ProbePhase::failed);
  EXPECT_FALSE(entry("Proxy").value);
  EXPECT_EQ(entry("up").phase, ProbePhase::empty);
}

TEST_F(OutboundIpTest, WithTheRouteNotProxiedTheEmptyNameAsksForTheDirectRoute) {
  // running is false here, so there is no proxied route to look through.
  make(true, CoreStatus::connected, /*running=*/false);
  probe().watch("");
  probe().watch("Proxy");
  settle();
  std::vector<std::string> asked;
  for (std::size_t i : core.callsOf(CoreMethod::probeOutboundIp))
    asked.push_back(core.calls[i].arguments["proxy-name"]);
  // Only the key for the current route is turned into DIRECT. A proxy asked for by name is passed
  // on unchanged, even with the core not running.
  EXPECT_EQ(asked, (std::vector<std::string>{"DIRECT", "Proxy"}));
  // Request 0 is that of the key watched first. The request for Proxy is left open, and the other
  // entries do not wait for it.
  core.answer(core.callsOf(CoreMethod::probeOutboundIp)[0], answer("ip=192.0.2.9\nloc=FR\n", Json::array({"DIRECT"})));
  settle();
  EXPECT_EQ(entry("").value->ip, "192.0.2.9");
  // The chain consists of DIRECT alone, so DIRECT counts as the exit node and gets the address
  // under its own key too.
  EXPECT_EQ(entry("DIRECT").value->ip, "192.0.2.9");
}

}  // namespace
