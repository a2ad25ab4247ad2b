// Traffic through the real core executable, on loopback only: the test plays
// the app over the pipe and runs the origin servers, upstream proxies and
// the DNS server itself.

#include "proxy_core/mitm_capture.h"
#include "proxy_core/route_rules.h"
#include "proxy_core/text_codec.h"
#include "tests/proxy_core/core_harness.h"
#include "tests/proxy_core/loopback_servers.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvex::test {
namespace {

// The -1 stands until the shell has exited normally, so a pipe that never opened or a process
// killed by a signal cannot pass for curl's exit code 0.
struct CurlResult {
  int exit = -1;
  std::string out;
};

// curl with a proxy and a hard time limit; proxy variables of the
// environment are dropped so that only the given proxy is used.
CurlResult curl(const std::string& args) {
  const std::string command =
      "env -u NO_PROXY -u no_proxy -u ALL_PROXY -u all_proxy -u http_proxy -u HTTP_PROXY "
      "/usr/bin/curl -s --max-time 8 " + args + " 2>/dev/null";
  CurlResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  // The output is read to its end before pclose, which closes the pipe and waits for the shell;
  // closing earlier could cut curl off in the middle of a write and change its exit code.
  const int status = ::pclose(pipe);
  // The shell hands on the status of curl, its last command, so `exit` holds curl's own code. A
  // run that passes the 8 second limit shows up here as a non-zero value, like a refused
  // connection.
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string port(uint16_t p) { return std::to_string(p); }

void startCore(CoreHarness& core, const std::string& profile) {
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  core.writeFile("1.yaml", profile);
  Json setup = {{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                {"selected-map", Json::object()},
                {"options", {{"test-url", ""}, {"delay-test-timeout", 3000}}}};
  Json reply = core.call("config.setup", setup);
  ASSERT_TRUE(reply.contains("result")) << reply.dump();
  reply = core.call("listener.start");
  ASSERT_TRUE(reply.contains("result")) << reply.dump();
}

// Polls a reply until `ok` holds (bounded); the last value.
template <typename Ok>
Json pollFor(CoreHarness& core, const std::string& method, const Json& args, Ok ok) {
  Json value;
  // 200 rounds with 20 ms between them give the core about 4 seconds, plus the time of the calls.
  // When the condition never holds, the last value is returned as it is, so a caller has to assert
  // on the result again.
  for (int i = 0; i < 200; ++i) {
    value = core.result(method, args);
    if (ok(value)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return value;
}

// The events of `type` once at least `count` arrived (the pipe is read on
// its own thread, so they may trail the traffic that caused them).
std::vector<Json> eventsOf(CoreHarness& core, const std::string& type, size_t count, int polls = 250) {
  std::vector<Json> found;
  for (int i = 0; i < polls; ++i) {
    // The list is built afresh in each round, so an event seen in two rounds is counted once.
    found.clear();
    for (const auto& e : core.events()) {
      if (e["type"] == type) found.push_back(e["data"]);
    }
    if (found.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After the last poll (250 of them at 20 ms make about 5 seconds by default) this may hold fewer
  // than `count` events, and it may hold more when others have arrived. Callers check the size
  // before they index.
  return found;
}

// One core and one profile serve the whole test, so the steps build on each other: the request
// counts and the events checked later are the sum of the curl calls made before them. A request
// added in the middle changes those numbers.
TEST(CoreTraffic, MixedPortRoutesByRulesAndHonoursAuthentication) {
  TinyHttpServer origin;
  Socks5Upstream upstream("alice", "s3cret");
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + R"(
mode: rule
proxies:
  - {name: up, type: socks5, server: 127.0.0.1, port: )" + port(upstream.port()) + R"(, username: alice, password: s3cret}
  - {name: vm, type: vmess, server: 127.0.0.1, port: 9, uuid: 0b1c6d0e-1111-4a8b-9c2d-3e4f5a6b7c8d, alterId: 0, cipher: auto}
proxy-groups:
  - {name: Proxy, type: select, proxies: [up, DIRECT]}
rules:
  - DOMAIN-SUFFIX,up.test,Proxy
  - DOMAIN,blocked.test,REJECT
  - AND,((DOMAIN-KEYWORD,vm),(NETWORK,tcp)),vm
  - MATCH,DIRECT
)");
  ASSERT_TRUE(core.call("log.start").contains("result"));
  const std::string http = "-x http://127.0.0.1:" + port(mixed) + " ";
  const std::string socks = "-x socks5h://127.0.0.1:" + port(mixed) + " ";
  const std::string origin80 = ":" + port(origin.port());

  // DIRECT, over both protocols of the mixed port, plain and CONNECT.
  EXPECT_EQ(curl(http + "http://127.0.0.1" + origin80 + "/plain").out, "/plain");
  // -p makes curl open a CONNECT tunnel even for an http URL, so this takes a different path
  // through the core than the plain proxy request above it.
  EXPECT_EQ(curl(http + "-p http://127.0.0.1" + origin80 + "/tunnel").out, "/tunnel");
  EXPECT_EQ(curl(socks + "http://127.0.0.1" + origin80 + "/socks").out, "/socks");
  // An empty list here shows that the three requests so far went straight to the origin; the
  // upstream would have noted a target for any of them.
  EXPECT_TRUE(upstream.targets().empty());

  // A domain rule sends the request through the upstream, which sees the name.
  EXPECT_EQ(curl(socks + "http://www.up.test" + origin80 + "/via").out, "/via");
  ASSERT_EQ(upstream.targets().size(), 1u);
  EXPECT_EQ(upstream.targets()[0], "www.up.test" + origin80);

  // REJECT refuses on both protocols; a kind this core cannot dial fails cleanly.
  EXPECT_EQ(curl(http + "-o /dev/null -w %{http_code} http://blocked.test/x").out, "403");
  // SOCKS carries no HTTP status, so a refusal shows here as a failing curl, where the HTTP side
  // can compare 403 and 502.
  EXPECT_NE(curl(socks + "http://blocked.test/x").exit, 0);
  // vm.example contains the keyword vm and arrives over TCP, so both halves of the AND rule hold
  // and the request goes to the vmess proxy.
  EXPECT_EQ(curl(http + "-o /dev/null -w %{http_code} http://vm.example/x").out, "502");
  // The four are /plain, /tunnel, /socks and /via. The refused requests must not have reached the
  // origin, so this is checked before anything else is sent.
  EXPECT_EQ(origin.requests(), 4);
  // The refusal survives a body the core has no use for: closing over
  // unread bytes resets the connection while the client is still sending.
  for (const auto& [host, status] : {std::pair{"blocked.test", "403"}, std::pair{"vm.example", "502"}}) {
    const int fd = connectLoopback(mixed);
    ASSERT_GE(fd, 0);
    // 16 MiB is far more than the loopback socket buffers usually take, so sendAll can finish only
    // if the core goes on reading the body after it has decided to refuse.
    const std::string body(16 * 1024 * 1024, 'b');
    EXPECT_TRUE(sendAll(fd, std::string("POST http://") + host + "/up HTTP/1.1\r\nHost: " + host +
                                "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
    // Twelve bytes cover the status line up to the code: "HTTP/1.1 " has 9 characters and the code
    // 3.
    EXPECT_EQ(recvSome(fd, 12), std::string("HTTP/1.1 ") + status) << host;
    ::close(fd);
  }

  // Every carried connection was announced with its route.
  bool sawUpstream = false;
  for (const auto& d : eventsOf(core, "request", 4)) {
    EXPECT_FALSE(d["id"].get<std::string>().empty());
    EXPECT_EQ(d["metadata"]["sourceIP"], "127.0.0.1");
    EXPECT_EQ(d["metadata"]["mitm"], false) << "no capture";
    if (d["metadata"]["host"] == "www.up.test") {
      sawUpstream = true;
      // The chain runs from the node that carries the traffic outwards to the group the rule
      // named, so `up` comes before Proxy.
      EXPECT_EQ(d["chains"], Json::array({"up", "Proxy"}));
      EXPECT_EQ(d["rule"], "DOMAIN-SUFFIX");
      EXPECT_EQ(d["rulePayload"], "up.test");
      EXPECT_EQ(d["metadata"]["destinationPort"], port(origin.port()));
    }
  }
  EXPECT_TRUE(sawUpstream);

  // Each carried connection logs its route at info: rule and exit.
  std::multiset<std::string> routes;
  // Other log lines may be among these; the ones without an arrow are passed over below. The wait
  // ends with six lines of any kind, while the comparison needs the four route lines.
  for (const auto& l : eventsOf(core, "log", 6)) {
    const std::string text = l["Payload"];
    if (text.find(" --> ") == std::string::npos) continue;
    EXPECT_EQ(l["LogLevel"], "info") << text;
    // The source port differs per connection: keep what follows it.
    routes.insert(text.substr(text.find(" --> ")));
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(text.rfind("[TCP] 127.0.0.1:", 0), 0u) << text;
  }
  const std::string at = " --> 127.0.0.1" + origin80;
  // A multiset ignores the order of the lines but keeps duplicates, so the three DIRECT requests
  // must give three equal entries and a line logged twice would fail the comparison.
  EXPECT_EQ(routes, (std::multiset<std::string>{at + " match Match using DIRECT", at + " match Match using DIRECT",
                                                at + " match Match using DIRECT",
                                                " --> www.up.test" + origin80 + " match DOMAIN-SUFFIX(up.test) using up"}));

  // "direct" mode ignores the rules; authentication guards both protocols.
  ASSERT_TRUE(core.call("config.update", Json{{"mode", "direct"}, {"authentication", Json::array({"bob:pw"})}})
                  .contains("result"));
  // The same login is tried on both protocols: without it HTTP answers 407 and SOCKS ends the
  // handshake, with bob:pw both let the request through.
  EXPECT_EQ(curl(http + "-o /dev/null -w %{http_code} http://127.0.0.1" + origin80 + "/a").out, "407");
  EXPECT_NE(curl(socks + "http://127.0.0.1" + origin80 + "/a").exit, 0);
  EXPECT_EQ(curl(http + "-U bob:pw http://127.0.0.1" + origin80 + "/auth").out, "/auth");
  EXPECT_EQ(curl("-x socks5h://bob:pw@127.0.0.1:" + port(mixed) + " http://localhost" + origin80 + "/direct").out,
            "/direct");

  // Stopped listeners refuse connections.
  ASSERT_TRUE(core.call("listener.stop").contains("result"));
  EXPECT_NE(curl(http + "http://127.0.0.1" + origin80 + "/gone").exit, 0);
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, ConnectionsCountBytesAndCloseOnRequest) {
  EchoServer echo;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + "\nrules:\n  - MATCH,DIRECT\n");

  const int fd = openConnectTunnel(mixed, echo.port());
  ASSERT_GE(fd, 0) << "the CONNECT tunnel to the echo server";
  const std::string payload(100000, 'q');
  ASSERT_TRUE(sendAll(fd, payload));
  ASSERT_EQ(recvSome(fd, payload.size()).size(), payload.size());

  // The client can hold all echoed bytes before the core's counters are seen to match, so the list
  // is polled until the download reads 100000.
  Json list = pollFor(core, "connection.list", nullptr, [&](const Json& v) {
    // The size is tested first because indexing element 0 of an empty const JSON array is
    // undefined behaviour; the && stops before that while no connection is listed yet.
    return v["connections"].size() == 1 && v["connections"][0]["download"] == payload.size();
  });
  ASSERT_EQ(list["connections"].size(), 1u);
  const Json conn = list["connections"][0];
  // The count is the 100000 payload bytes exactly, so the CONNECT request that opened the tunnel
  // is not part of it.
  EXPECT_EQ(conn["upload"], payload.size());
  EXPECT_EQ(conn["download"], payload.size());
  EXPECT_EQ(conn["chains"], Json::array({"DIRECT"}));
  EXPECT_EQ(conn["rule"], "Match");
  EXPECT_EQ(conn["metadata"]["destinationIP"], "127.0.0.1");
  EXPECT_EQ(core.result("connection.count"), 1);
  EXPECT_EQ(core.result("traffic.total", Json{{"only-proxy", false}}), (Json{{"up", payload.size()}, {"down", payload.size()}}));
  // The connection left through DIRECT, so it counts in the overall total and adds nothing to the
  // total that is limited to proxies.
  EXPECT_EQ(core.result("traffic.total", Json{{"only-proxy", true}}), (Json{{"up", 0}, {"down", 0}}));

  // The counters of live connections go out once a second.
  Json traffic = core.waitEvent("requestTraffic", 5000);
  ASSERT_TRUE(traffic.is_array());
  EXPECT_EQ(traffic[0]["id"], conn["id"]);
  EXPECT_EQ(traffic[0]["upload"], payload.size());

  // Closing ends the client's side too.
  ASSERT_TRUE(core.call("connection.close", Json{{"id", conn["id"]}}).contains("result"));
  EXPECT_EQ(recvSome(fd, 1), "");
  ::close(fd);
  EXPECT_EQ(pollFor(core, "connection.count", nullptr, [](const Json& v) { return v == 0; }), 0);
  // Unknown ids are no error; totals outlive connections until reset.
  EXPECT_TRUE(core.call("connection.close", Json{{"id", "nope"}}).contains("result"));
  // The connection is gone by now and its 100000 bytes are still in the total; traffic.reset is
  // what brings both directions back to 0.
  EXPECT_EQ(core.result("traffic.total")["up"], payload.size());
  core.result("traffic.reset");
  EXPECT_EQ(core.result("traffic.total"), (Json{{"up", 0}, {"down", 0}}));
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, ShortConnectionsStillReportTheirLastCounts) {
  EchoServer echo;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + "\nrules:\n  - MATCH,DIRECT\n");

  const int fd = openConnectTunnel(mixed, echo.port());
  ASSERT_GE(fd, 0) << "the CONNECT tunnel to the echo server";
  const std::string payload(5000, 'z');
  ASSERT_TRUE(sendAll(fd, payload));
  // Reading the whole echo before closing fixes both counts at 5000. A close with bytes still on
  // their way would leave the download count to chance.
  ASSERT_EQ(recvSome(fd, payload.size()).size(), payload.size());
  // Closed well within one traffic tick.
  ::close(fd);

  Json traffic = core.waitEvent("requestTraffic", 5000);
  ASSERT_TRUE(traffic.is_array()) << traffic.dump();
  // The connection has ended before the event is read, so its single entry must carry the final
  // numbers and not an earlier, partial count.
  ASSERT_EQ(traffic.size(), 1u);
  EXPECT_EQ(traffic[0]["upload"], payload.size());
  EXPECT_EQ(traffic[0]["download"], payload.size());
  EXPECT_EQ(core.closeAndWait(), 0);
}

// The first answer comes from the thread that reads the pipe, before the
// traffic pool exists; whatever needs the pool later still gets it, also
// without a set-up.
TEST(CoreTraffic, ProbesBeforeAnySetUpStartTheTrafficPool) {
  TinyHttpServer origin;
  CoreHarness core;
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  // Linux keeps one directory under /proc/<pid>/task for each thread of a process, and
  // directory_iterator leaves out "." and "..", so the distance is the thread count.
  const auto threads = [&] {
    return std::distance(std::filesystem::directory_iterator("/proc/" + std::to_string(core.pid()) + "/task"),
                         std::filesystem::directory_iterator{});
  };
  // This has to run before the first probe: the value 1 holds just as long as nothing has asked
  // for the traffic pool.
  EXPECT_EQ(threads(), 1);
  const std::string ipUrl = "http://127.0.0.1:" + port(origin.port()) + "/ip";
  // No profile has been set up, so there are no rules or proxies to consult, and the empty proxy
  // name must still lead to the origin.
  Json probe = core.result("probe.outboundIp", Json{{"proxy-name", ""}, {"urls", Json::array({ipUrl})}, {"timeout", 3000}});
  EXPECT_EQ(probe["error"], nullptr) << probe.dump();
  EXPECT_EQ(probe["body"], "/ip");
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, UrlTestGroupPicksTheFasterUpstream) {
  TinyHttpServer origin;
  Socks5Upstream fast;
  // The delay of 400 ms is what the later checks lean on: the history of `slow` must show at least
  // 400, that of `fast` less, and a time-out of 100 must expire.
  Socks5Upstream slow("", "", 400);
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  const std::string testUrl = "http://127.0.0.1:" + port(origin.port()) + "/generate_204";
  startCore(core, "mixed-port: " + port(mixed) + R"(
proxies:
  - {name: slow, type: socks5, server: 127.0.0.1, port: )" + port(slow.port()) + R"(}
  - {name: fast, type: socks5, server: 127.0.0.1, port: )" + port(fast.port()) + R"(}
  - {name: vm, type: vmess, server: 127.0.0.1, port: 9, uuid: 0b1c6d0e-1111-4a8b-9c2d-3e4f5a6b7c8d, alterId: 0, cipher: auto}
proxy-groups:
  - {name: Auto, type: url-test, proxies: [slow, fast], url: ")" + testUrl + R"("}
rules:
  - MATCH,Auto
)");
  // Before any test the group uses its first member.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Auto"]["now"], "slow");

  // One test of the group measures its members: afterwards both have a history of one entry, and
  // the group has moved from `slow` to `fast`.
  Json delay = core.result("proxy.testDelay", Json{{"proxy-name", "Auto"}, {"test-url", testUrl}, {"timeout", 3000}});
  EXPECT_EQ(delay["name"], "Auto");
  EXPECT_GT(delay["value"].get<int>(), 0);
  Json proxies = core.result("proxy.list")["proxies"];
  EXPECT_EQ(proxies["Auto"]["now"], "fast");
  EXPECT_EQ(proxies["slow"]["history"].size(), 1u);
  EXPECT_GE(proxies["slow"]["history"][0]["delay"].get<int>(), 400);
  EXPECT_LT(proxies["fast"]["history"][0]["delay"].get<int>(), 400);
  std::set<std::string> delayed;
  for (const auto& e : core.events()) {
    if (e["type"] == "delay") delayed.insert(e["data"]["name"].get<std::string>());
  }
  // `vm` is in the profile but not in the group, so a delay event for it would make this
  // comparison fail.
  EXPECT_EQ(delayed, (std::set<std::string>{"slow", "fast"}));

  // The delay test has already gone through `fast`, so the count is taken now and the check is on
  // the difference, which belongs to the curl request alone.
  const size_t before = fast.targets().size();
  EXPECT_EQ(curl("-x http://127.0.0.1:" + port(mixed) + " http://127.0.0.1:" + port(origin.port()) + "/picked").out,
            "/picked");
  EXPECT_EQ(fast.targets().size(), before + 1);

  // A pin carries the traffic while it answers.
  EXPECT_EQ(core.result("proxy.select", Json{{"group-name", "Auto"}, {"proxy-name", "slow"}})["changed"], true);
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Auto"]["now"], "slow");
  const size_t slowBefore = slow.targets().size();
  EXPECT_EQ(curl("-x http://127.0.0.1:" + port(mixed) + " http://127.0.0.1:" + port(origin.port()) + "/pinned").out,
            "/pinned");
  EXPECT_EQ(slow.targets().size(), slowBefore + 1);

  // A time-out gives -1, a kind that cannot be dialled 0, an unknown name an error.
  EXPECT_EQ(core.result("proxy.testDelay", Json{{"proxy-name", "slow"}, {"test-url", testUrl}, {"timeout", 100}})["value"], -1);
  // The failed pin gives way to the group's own choice and stays the pin.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Auto"]["now"], "fast");
  // `now` and `fixed` part here: `now` is the member in use, `fast`, while `fixed` still names the
  // pinned `slow`.
  EXPECT_EQ(core.result("proxy.list")["proxies"]["Auto"]["fixed"], "slow");
  EXPECT_EQ(core.result("proxy.testDelay", Json{{"proxy-name", "vm"}, {"test-url", testUrl}, {"timeout", 1000}})["value"], 0);
  EXPECT_EQ(CoreHarness::errorCode(core.call("proxy.testDelay", Json{{"proxy-name", "none"}, {"test-url", testUrl}})),
            "proxy_not_found");
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, ConfiguredNameserverResolvesAndCaches) {
  TinyHttpServer origin;
  LoopbackDns dns;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + "\ndns:\n  enable: true\n  nameserver: [\"udp://127.0.0.1:" +
                      port(dns.port()) + "\"]\nrules:\n  - MATCH,DIRECT\n");
  // The name goes to the core unresolved by way of socks5h, so the lookup is made by the core
  // against the configured nameserver and not by curl.
  const std::string url = " http://svc.dns.test:" + port(origin.port());
  EXPECT_EQ(curl("-x socks5h://127.0.0.1:" + port(mixed) + url + "/one").out, "/one");
  EXPECT_EQ(curl("-x socks5h://127.0.0.1:" + port(mixed) + url + "/two").out, "/two");
  // Two requests and one query: the second name lookup was answered from the cache. The dns events
  // below still show both lookups, told apart by `cached`.
  EXPECT_EQ(dns.queries(), 1);
  std::vector<Json> queries = eventsOf(core, "dns", 2);
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0]["domain"], "svc.dns.test");
  EXPECT_EQ(queries[0]["answers"], Json::array({"127.0.0.1"}));
  EXPECT_EQ(queries[0]["rcode"], "NOERROR");
  EXPECT_EQ(queries[0]["cached"], false);
  EXPECT_EQ(queries[1]["cached"], true);
  // With the cache emptied the same name has to be asked for again, so the server's count goes
  // from 1 to 2.
  core.result("dns.clearCache");
  EXPECT_EQ(curl("-x socks5h://127.0.0.1:" + port(mixed) + url + "/three").out, "/three");
  EXPECT_EQ(dns.queries(), 2);
  EXPECT_EQ(core.closeAndWait(), 0);
}

// The configuration the app builds when a profile sets no DNS: fake-ip with
// encrypted servers only. Names still pass, through the system resolver,
// and the skipped servers are named once.
TEST(CoreTraffic, EncryptedOnlyNameserversFallBackToTheSystemResolver) {
  TinyHttpServer origin;
  CoreHarness core;
  // Logging is switched on before the set-up, so a warning given while the configuration is loaded
  // is caught as well as one given at the first lookup.
  ASSERT_TRUE(core.call("log.start").contains("result"));
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) +
                      "\ndns:\n  enable: true\n  enhanced-mode: fake-ip\n"
                      "  nameserver: [\"https://1.1.1.1/dns-query\", \"tls://8.8.8.8\"]\nrules:\n  - MATCH,DIRECT\n");
  // localhost is a name the system resolver knows without a network, so the fallback can be shown
  // on loopback alone.
  const std::string url = " http://localhost:" + port(origin.port());
  EXPECT_EQ(curl("-x http://127.0.0.1:" + port(mixed) + url + "/one").out, "/one");
  EXPECT_EQ(curl("-x socks5h://127.0.0.1:" + port(mixed) + url + "/two").out, "/two");
  std::vector<Json> queries = eventsOf(core, "dns", 1);
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries[0]["upstream"], "system");
  // The count covers the whole log so far. Two requests have been made by now, so a warning
  // repeated for each lookup would give 2.
  int warnings = 0;
  for (const Json& line : eventsOf(core, "log", 1)) {
    const std::string text = line["Payload"].get<std::string>();
    if (text.find("skipped nameservers") == std::string::npos) continue;
    ++warnings;
    EXPECT_EQ(line["LogLevel"], "warning");
    EXPECT_NE(text.find("https://1.1.1.1/dns-query, tls://8.8.8.8"), std::string::npos) << text;
    EXPECT_NE(text.find("system resolver"), std::string::npos) << text;
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(core.closeAndWait(), 0);
}

// The profile has no port to connect to; the traffic comes from the core's own probes. The test
// follows one route through three stages: probe it, ask whether it still holds, then change the
// selection and ask again.
TEST(CoreTraffic, RoutesAreWatchedCheckedAndProbed) {
  TinyHttpServer origin;
  Socks5Upstream upstream;
  CoreHarness core;
  startCore(core, R"(proxies:
  - {name: up, type: socks5, server: 127.0.0.1, port: )" + port(upstream.port()) + R"(}
proxy-groups:
  - {name: Proxy, type: select, proxies: [up, DIRECT]}
rules:
  - MATCH,Proxy
)");
  Json snapshot = core.result("route.watch", Json{{"watch", true}});
  EXPECT_GT(snapshot["core-epoch"].get<long long>(), 0);
  const std::string ipUrl = "http://127.0.0.1:" + port(origin.port()) + "/ip";
  // Nothing is expected to answer on port 1, so the first URL fails and the probe goes on to the
  // second. The result must name the URL that answered.
  Json probe = core.result("probe.outboundIp", Json{{"proxy-name", "Proxy"}, {"urls", Json::array({"http://127.0.0.1:1/none", ipUrl})},
                                                    {"timeout", 3000}});
  EXPECT_EQ(probe["error"], nullptr);
  EXPECT_EQ(probe["url"], ipUrl);
  EXPECT_EQ(probe["body"], "/ip");
  EXPECT_EQ(probe["chains"], Json::array({"up", "Proxy"}));
  EXPECT_EQ(probe["route-version"], snapshot["route-version"]);
  // Both URLs were dialled through the upstream, the failing one too, which makes two targets.
  ASSERT_EQ(upstream.targets().size(), 2u);
  // The empty name is the route the rules give the target.
  Json current = core.result("probe.outboundIp", Json{{"proxy-name", ""}, {"urls", Json::array({ipUrl})}, {"timeout", 3000}});
  EXPECT_EQ(current["error"], nullptr) << current.dump();
  EXPECT_EQ(current["chains"], Json::array({"up", "Proxy"}));
  EXPECT_EQ(current["hits"][0]["proxy"], "");

  // The four entries are the hits by way of the group, the hits of the node itself, an invented
  // route that claims Proxy leaves through DIRECT, and the hits of the route chosen by the rules.
  // Their order is the order of the answers in `held`.
  const Json routes = Json::array({probe["hits"], probe["node-hits"], Json::array({Json{{"host", "a"}, {"proxy", "Proxy"}, {"exit", "DIRECT"}}}),
                                   current["hits"]});
  EXPECT_EQ(core.result("route.check", Json{{"routes", routes}})["held"], Json::array({true, true, false, true}));

  // A new selection moves the route: an event, and the old route no longer holds.
  EXPECT_EQ(core.result("proxy.select", Json{{"group-name", "Proxy"}, {"proxy-name", "DIRECT"}})["changed"], true);
  Json changed = core.waitEvent("routeChanged", 5000);
  EXPECT_GT(changed["route-version"].get<long long>(), snapshot["route-version"].get<long long>());
  // With DIRECT selected the two routes that ran through Proxy to `up` are void, and the invented
  // one has come true. The node's own route does not pass through the selection, so it holds both
  // times.
  EXPECT_EQ(core.result("route.check", Json{{"routes", routes}})["held"], Json::array({false, true, true, false}));
  // A refusing target must come back as an error text inside a normal result, since core.result is
  // used here as for a probe that works.
  Json failed = core.result("probe.outboundIp", Json{{"proxy-name", "REJECT"}, {"urls", Json::array({ipUrl})}, {"timeout", 1000}});
  EXPECT_TRUE(failed["error"].is_string());
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, HttpUpstreamsRelaysAndFallbacks) {
  TinyHttpServer origin;
  HttpConnectUpstream httpUp("Basic Y2Fyb2w6cHc=");  // carol:pw
  Socks5Upstream socksUp;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  // This port is picked and then left without a server, so a dial to it is refused at once instead
  // of running into a time-out.
  const uint16_t dead = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + R"(
proxies:
  - {name: hup, type: http, server: 127.0.0.1, port: )" + port(httpUp.port()) + R"(, username: carol, password: pw}
  - {name: badhup, type: http, server: 127.0.0.1, port: )" + port(httpUp.port()) + R"(, username: carol, password: no}
  - {name: sup, type: socks5, server: 127.0.0.1, port: )" + port(socksUp.port()) + R"(}
  - {name: dead, type: socks5, server: 127.0.0.1, port: )" + port(dead) + R"(}
proxy-groups:
  - {name: Chain, type: relay, proxies: [hup, sup]}
  - {name: FB, type: fallback, proxies: [dead, hup], url: "http://127.0.0.1:)" + port(origin.port()) + R"(/t"}
rules:
  - DOMAIN,relay.test,Chain
  - DOMAIN,bad.test,badhup
  - DOMAIN,fb.test,FB
  - MATCH,DIRECT
)");
  const std::string socks = "-x socks5h://127.0.0.1:" + port(mixed) + " ";
  const std::string tail = ":" + port(origin.port());
  // The relay asks the http proxy for the socks5 proxy, which asks for the site.
  EXPECT_EQ(curl(socks + "http://relay.test" + tail + "/relay").out, "/relay");
  ASSERT_EQ(httpUp.targets().size(), 1u);
  // The http proxy is asked for the address of the socks5 proxy and not for the site, which shows
  // the order of the relay: hup is the first hop, sup the second.
  EXPECT_EQ(httpUp.targets()[0], "127.0.0.1:" + port(socksUp.port()));
  ASSERT_EQ(socksUp.targets().size(), 1u);
  EXPECT_EQ(socksUp.targets()[0], "relay.test" + tail);
  // Wrong credentials fail the dial, the client sees a refusal.
  EXPECT_NE(curl(socks + "http://bad.test" + tail + "/x").exit, 0);
  // Fallback leaves the dead member once a delay test found it down.
  Json delay = core.result("proxy.testDelay", Json{{"proxy-name", "FB"}, {"test-url", ""}, {"timeout", 2000}});
  EXPECT_GT(delay["value"].get<int>(), 0);
  EXPECT_EQ(core.result("proxy.list")["proxies"]["FB"]["now"], "hup");
  EXPECT_EQ(curl(socks + "http://fb.test" + tail + "/fb").out, "/fb");
  // The earlier relay request and the delay test went through this proxy as well, so just the
  // latest target is compared.
  EXPECT_EQ(httpUp.targets().back(), "fb.test" + tail);
  EXPECT_EQ(core.closeAndWait(), 0);
}

// A SOCKS5 UDP association through a mixed port: the control connection
// that holds it, and a datagram socket (5 s read time-out) aimed at its relay.
struct UdpAssociation {
  int control = -1;
  int socket = -1;
  sockaddr_in relay{};
};

// Asks `mixed` for an association, with no authentication and any client
// address.
void associateUdp(uint16_t mixed, UdpAssociation& a) {
  // Being a void function with ASSERTs, it can stop half way and leave `socket` at -1; callers
  // wrap it in ASSERT_NO_FATAL_FAILURE so that nothing is sent over an unfinished association.
  a.control = connectLoopback(mixed);
  ASSERT_GE(a.control, 0);
  // The length is given because the message contains a zero byte. Built from the bare literal the
  // string would end there, and the request would be cut short.
  ASSERT_TRUE(sendAll(a.control, std::string("\x05\x01\x00", 3)));
  ASSERT_EQ(recvSome(a.control, 2), std::string("\x05\x00", 2));
  ASSERT_TRUE(sendAll(a.control, std::string("\x05\x03\x00\x01\0\0\0\0\0\0", 10)));
  const std::string reply = recvSome(a.control, 10);
  ASSERT_EQ(reply.size(), 10u);
  ASSERT_EQ(reply[1], 0);
  // The port comes in network order, high byte first: 0x1F and 0x90 give 0x1F90, which is 8080.
  // The casts to unsigned char are needed because 0x90 in a signed char would be negative and
  // would spoil the high byte when the two are joined.
  const uint16_t relayPort = static_cast<uint16_t>((static_cast<unsigned char>(reply[8]) << 8) | static_cast<unsigned char>(reply[9]));
  a.socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  timeval tv{5, 0};
  ::setsockopt(a.socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  a.relay.sin_family = AF_INET;
  a.relay.sin_port = htons(relayPort);
  // Just the port is taken from the reply; the address is set to loopback here, where the core
  // under test listens.
  a.relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

// Sends a DNS `question` to the server on loopback `dnsPort` through the
// relay, in the SOCKS5 UDP header; its answer (16 bytes of record after the
// question) comes back from that server, under the question's id.
void askThroughRelay(const UdpAssociation& a, uint16_t dnsPort, const std::string& question) {
  std::string packet("\0\0\0\x01\x7f\0\0\x01", 8);
  packet.push_back(static_cast<char>(dnsPort >> 8));
  packet.push_back(static_cast<char>(dnsPort & 0xff));
  packet += question;
  const auto* relay = reinterpret_cast<const sockaddr*>(&a.relay);
  ASSERT_EQ(::sendto(a.socket, packet.data(), packet.size(), 0, relay, sizeof a.relay),
            static_cast<ssize_t>(packet.size()));
  char buf[1500];
  const ssize_t n = ::recv(a.socket, buf, sizeof buf, 0);
  // For the 24-byte questions used in this file the datagram must be 10 + 24 + 16 = 50 bytes. A
  // single recv is enough, as UDP delivers a datagram whole.
  ASSERT_EQ(n, static_cast<ssize_t>(10 + question.size() + 16));
  const std::string back(buf, static_cast<size_t>(n));
  EXPECT_EQ(back.substr(0, 10), packet.substr(0, 10));  // from the server we asked
  EXPECT_EQ(back.substr(10, 2), question.substr(0, 2));
}

TEST(CoreTraffic, SocksUdpAssociateCarriesDatagrams) {
  LoopbackDns dns;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + "\nrules:\n  - MATCH,DIRECT\n");
  UdpAssociation udp;
  ASSERT_NO_FATAL_FAILURE(associateUdp(mixed, udp));
  // A DNS question to the loopback server.
  const std::string question("\x12\x34\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x01x\x04test\x00\x00\x01\x00\x01", 24);
  ASSERT_NO_FATAL_FAILURE(askThroughRelay(udp, dns.port(), question));
  EXPECT_EQ(dns.queries(), 1);

  Json list = pollFor(core, "connection.list", nullptr, [](const Json& v) { return v["connections"].size() == 1; });
  ASSERT_EQ(list["connections"].size(), 1u);
  EXPECT_EQ(list["connections"][0]["metadata"]["network"], "udp");
  // The count is the 24 bytes of the question, without the 10 bytes of SOCKS header that the
  // client put in front of it.
  EXPECT_EQ(list["connections"][0]["upload"], question.size());
  // The association ends with its control connection.
  ::close(udp.control);
  // The datagram socket is still open at this point, so it is the closed control connection alone
  // that brings the count to 0.
  EXPECT_EQ(pollFor(core, "connection.count", nullptr, [](const Json& v) { return v == 0; }), 0);
  ::close(udp.socket);
  EXPECT_EQ(core.closeAndWait(), 0);
}

// A certificate for `name` (as its subject and only DNS name), self-signed,
// written as PEM: the core trusts it through SSL_CERT_FILE.
bool writeCertificate(const std::string& name, const std::string& certPath, const std::string& keyPath) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
  // The start lies a minute in the past and the end an hour ahead of now, so the certificate is
  // already valid when a core checks it right after this call, even with rounding to whole
  // seconds.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* subject = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
  // Using its own subject as the issuer makes the certificate its own root, so naming this one
  // file as the trust store is enough to verify it.
  X509_set_issuer_name(cert, subject);
  const std::string san = "DNS:" + name;
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, san.c_str());
  X509_add_ext(cert, ext, -1);
  // X509_add_ext puts a copy into the certificate, so this extension still belongs to the function
  // and has to be freed here.
  X509_EXTENSION_free(ext);
  // Signing comes after the key, the names, the dates and the extension because the signature
  // covers them; a field changed later would make it invalid.
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
  FILE* c = std::fopen(certPath.c_str(), "wb");
  FILE* k = std::fopen(keyPath.c_str(), "wb");
  // The chain stops at the first failure, and the files are closed and the objects freed below on
  // either outcome. A file that could not be opened leaves a null pointer, which both the chain
  // and the closing lines allow for.
  ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  if (c) std::fclose(c);
  if (k) std::fclose(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

// Sets environment variables for the cores started in its lifetime.
struct ScopedEnv {
  std::vector<std::string> names;
  void set(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
    names.push_back(name);
  }
  ~ScopedEnv() {
    for (const auto& n : names) ::unsetenv(n.c_str());
  }
};

TEST(CoreProbes, ServicesAndOutboundIpOverHttpsThroughTheRoute) {
  TempDir dir;
  const std::string cert = (dir.path() / "svc.crt").string(), key = (dir.path() / "svc.key").string();
  ASSERT_TRUE(writeCertificate("svc.test", cert, key));
  httplib::SSLServer tls(cert.c_str(), key.c_str());
  tls.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  tls.Get("/blocked", [](const httplib::Request&, httplib::Response& res) { res.status = 403; });
  tls.Get("/region", [](const httplib::Request&, httplib::Response& res) { res.status = 451; });
  tls.Get("/down", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
  // Answers past the probe's time-out, or once the test is done (so the
  // server's stop does not wait for it).
  std::mutex slowMutex;
  std::condition_variable slowDone;
  bool done = false;
  tls.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(slowMutex);
    // While it waits, wait_for gives the mutex up, so the release step can take it. 2500 ms is
    // longer than the 1500 ms the probe allows, so the answer comes too late for the probe unless
    // the test ends first.
    slowDone.wait_for(lock, std::chrono::milliseconds(2500), [&] { return done; });
    res.status = 204;
  });
  tls.Get("/ip", [](const httplib::Request&, httplib::Response& res) { res.set_content("ip=203.0.113.7\n", "text/plain"); });
  // One request a connection: a kept-alive connection holds stop() for
  // the keep-alive time-out (5 s) after the test is done.
  tls.set_keep_alive_max_count(1);
  const int tlsPort = tls.bind_to_any_port("127.0.0.1");
  ASSERT_GT(tlsPort, 0);
  std::thread serving([&] { tls.listen_after_bind(); });
  // An ASSERT can leave the test at any point after the thread has started, and destroying a
  // thread that was not joined ends the program. The destructor therefore does the stopping, in
  // this order: wake the slow handler, stop the server, join the thread.
  struct Stop {
    httplib::SSLServer& s;
    std::thread& t;
    std::function<void()> release;
    ~Stop() {
      release();
      s.stop();
      t.join();
    }
  } stop{tls, serving, [&] {
           // The flag is set under the handler's mutex. Without it the change could fall between
           // the handler's test of `done` and its wait, and the wake-up would be lost.
           std::lock_guard lock(slowMutex);
           done = true;
           slowDone.notify_all();
         }};

  HttpConnectUpstream up;
  const std::string base = "https://svc.test:" + std::to_string(tlsPort);
  ScopedEnv env;
  env.set("SSL_CERT_FILE", cert);
  // The variable points the service names at this test's server. One entry uses the host
  // other.test, for which the certificate does not hold, so the verification of its name must
  // fail.
  env.set("QUORVEX_CORE_SERVICE_URLS", Json{{"google", base + "/ok"},
                                            {"github", base + "/blocked"},
                                            {"netflix", base + "/region"},
                                            {"spotify", base + "/down"},
                                            {"discord", base + "/slow"},
                                            {"claude", "https://other.test:" + std::to_string(tlsPort) + "/ok"}}
                                           .dump());
  CoreHarness core;
  startCore(core, R"(proxies:
  - {name: up, type: http, server: 127.0.0.1, port: )" + port(up.port()) + R"(}
proxy-groups:
  - {name: Proxy, type: select, proxies: [up]}
rules:
  - MATCH,Proxy
)");
  // The last name has no URL in the variable, to show that an unknown name gets an item of its own
  // in the answer instead of failing the whole call.
  const Json names = Json::array({"google", "github", "netflix", "spotify", "discord", "claude", "nope"});
  const Json items = core.result("probe.services", Json{{"proxy-name", "Proxy"}, {"names", names}, {"timeout", 1500}});
  ASSERT_EQ(items.size(), names.size()) << items.dump();
  // These follow the order of `names`: 204 is available, 403 blocked, 451 an unsupported region,
  // 503 unavailable and the late answer a timeout. The name mismatch and the unknown name both end
  // as failed.
  const std::vector<std::string> statuses = {"available", "blocked",  "unsupported-region", "unavailable",
                                             "timeout",   "failed",   "failed"};
  const Json snapshot = core.result("route.watch", Json{{"watch", false}});
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(items[i]["name"], names[i]);
    EXPECT_EQ(items[i]["status"], statuses[i]) << items[i].dump();
    EXPECT_GT(items[i]["checked-at"].get<long long>(), 0);
    EXPECT_EQ(items[i]["core-epoch"], snapshot["core-epoch"]);
  }
  EXPECT_GT(items[0]["delay"].get<int>(), 0);
  EXPECT_EQ(items[0]["chains"], Json::array({"up", "Proxy"}));
  // The hit ties the three parts of the route together: the host that was asked for, the proxy
  // name given to the probe and the node the traffic left by.
  EXPECT_EQ(items[0]["hits"], Json::array({Json{{"host", "svc.test"}, {"proxy", "Proxy"}, {"exit", "up"}}}));
  EXPECT_EQ(items[6]["chains"], Json::array());  // a name the core does not know is never dialled

  // https IP sources are fetched and verified like the services.
  const std::string ipUrl = base + "/ip";
  // The first URL names a host the certificate does not cover, so the probe must reject it and
  // take the second. Without verification the first would have answered with the same body, and
  // the check on `url` would fail.
  Json probe = core.result("probe.outboundIp", Json{{"proxy-name", "Proxy"},
                                                    {"urls", Json::array({"https://other.test:" + std::to_string(tlsPort) + "/ip", ipUrl})},
                                                    {"timeout", 3000}});
  EXPECT_EQ(probe["error"], nullptr) << probe.dump();
  EXPECT_EQ(probe["url"], ipUrl);
  EXPECT_EQ(probe["body"], "ip=203.0.113.7\n");
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, DialerProxyChainsAndLoopsAreReported) {
  TinyHttpServer origin;
  Socks5Upstream first;
  HttpConnectUpstream second;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + R"(
proxies:
  - {name: inner, type: socks5, server: 127.0.0.1, port: )" + port(first.port()) + R"(}
  - {name: outer, type: http, server: 127.0.0.1, port: )" + port(second.port()) + R"(, dialer-proxy: Via}
  - {name: a, type: socks5, server: 127.0.0.1, port: )" + port(first.port()) + R"(, dialer-proxy: b}
  - {name: b, type: socks5, server: 127.0.0.1, port: )" + port(first.port()) + R"(, dialer-proxy: a}
proxy-groups:
  - {name: Via, type: select, proxies: [inner]}
rules:
  - DOMAIN,chain.test,outer
  - DOMAIN,loop.test,a
  - MATCH,DIRECT
)");
  const std::string socks = "-x socks5h://127.0.0.1:" + port(mixed) + " ";
  const std::string tail = ":" + port(origin.port());
  // outer's server is reached through the dialer group's node.
  EXPECT_EQ(curl(socks + "http://chain.test" + tail + "/c").out, "/c");
  ASSERT_EQ(first.targets().size(), 1u);
  // `outer` dials by way of the group Via, so `inner` is asked for the address of the second
  // proxy, and the second proxy is then asked for the site.
  EXPECT_EQ(first.targets()[0], "127.0.0.1:" + port(second.port()));
  ASSERT_EQ(second.targets().size(), 1u);
  EXPECT_EQ(second.targets()[0], "chain.test" + tail);
  // A chain that leads back to its start is stopped and named.
  EXPECT_NE(curl(socks + "http://loop.test" + tail + "/l").exit, 0);
  // The loop runs a, b, a. The event carries a proxy's name as plain text: `b`, the one whose
  // dialer leads back to the start.
  EXPECT_EQ(core.waitEvent("dialerLoop", 5000), "b");
  // Both looping proxies have the address of `first`, so a dial made before the loop was noticed
  // would have raised this count to 2.
  EXPECT_EQ(first.targets().size(), 1u);
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, GroupsWithAnIntervalTestThemselves) {
  TinyHttpServer origin;
  Socks5Upstream alive;
  CoreHarness core;
  const uint16_t dead = freeLoopbackPort();
  const std::string url = "http://127.0.0.1:" + port(origin.port()) + "/t";
  // Both groups have an interval of one second, but just FB sets lazy to false. No rule leads to
  // either group, so no traffic wakes the lazy one.
  startCore(core, R"(proxies:
  - {name: dead, type: socks5, server: 127.0.0.1, port: )" + port(dead) + R"(}
  - {name: alive, type: socks5, server: 127.0.0.1, port: )" + port(alive.port()) + R"(}
  - {name: idle, type: socks5, server: 127.0.0.1, port: )" + port(alive.port()) + R"(}
proxy-groups:
  - {name: FB, type: fallback, proxies: [dead, alive], url: ")" + url + R"(", interval: 1, lazy: false}
  - {name: Lazy, type: url-test, proxies: [idle], url: ")" + url + R"(", interval: 1}
rules:
  - MATCH,DIRECT
)");
  // No proxy.testDelay is sent in this test. The move from `dead` to `alive` can come from the
  // group's own clock alone, and the poll allows it about 4 seconds.
  Json list = pollFor(core, "proxy.list", nullptr, [](const Json& v) { return v["proxies"]["FB"]["now"] == "alive"; });
  EXPECT_EQ(list["proxies"]["FB"]["now"], "alive");
  // Both clocks run in one loop, FB's check before Lazy's: once FB's third
  // round has reported, Lazy's first two turns are decided.
  const auto delays = eventsOf(core, "delay", 6, 500);
  // A round of FB reports its two members, so three rounds make six events. The wait was given 500
  // polls, about 10 seconds, because the rounds are a second apart.
  ASSERT_GE(delays.size(), 6u);
  // A lazy group nobody used is left alone.
  for (const auto& d : delays) EXPECT_NE(d["name"], "idle");
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(CoreTraffic, UdpLeavesThroughAnUpstreamSocks5Proxy) {
  LoopbackDns dns;
  // The upstream is a second core: its own UDP ASSOCIATE carries the datagrams on.
  CoreHarness upstream;
  const uint16_t upstreamPort = freeLoopbackPort();
  startCore(upstream, "mixed-port: " + port(upstreamPort) + "\nrules:\n  - MATCH,DIRECT\n");
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  startCore(core, "mixed-port: " + port(mixed) + R"(
proxies:
  - {name: up, type: socks5, server: 127.0.0.1, port: )" + port(upstreamPort) + R"(}
rules:
  - NETWORK,udp,up
  - MATCH,DIRECT
)");
  // From here the client's datagram passes through `core`, which by the NETWORK rule hands it to
  // `up`, and the second core sends it on to the DNS server by its MATCH rule.
  UdpAssociation udp;
  ASSERT_NO_FATAL_FAILURE(associateUdp(mixed, udp));
  const std::string question("\x56\x78\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00\x01y\x04test\x00\x00\x01\x00\x01", 24);
  ASSERT_NO_FATAL_FAILURE(askThroughRelay(udp, dns.port(), question));
  EXPECT_EQ(dns.queries(), 1);
  // Both cores carried it: ours as the client's association, the upstream as ours.
  for (CoreHarness* c : {&core, &upstream}) {
    Json list = pollFor(*c, "connection.list", nullptr, [](const Json& v) { return v["connections"].size() == 1; });
    ASSERT_EQ(list["connections"].size(), 1u);
    EXPECT_EQ(list["connections"][0]["metadata"]["network"], "udp");
    // The same 24 bytes are expected at both hops, so the SOCKS header added for the second hop is
    // not counted either.
    EXPECT_EQ(list["connections"][0]["upload"], question.size());
  }
  ::close(udp.control);
  // Closing the client's control connection must travel down the chain: the first core ends its
  // own association, and that one ends at the upstream.
  EXPECT_EQ(pollFor(upstream, "connection.count", nullptr, [](const Json& v) { return v == 0; }), 0);
  ::close(udp.socket);
  EXPECT_EQ(core.closeAndWait(), 0);
  EXPECT_EQ(upstream.closeAndWait(), 0);
}

TEST(RouteRules, MatchesEveryKindInOrder) {
  using core::RouteMetadata;
  // The three sets have different formats: domain patterns, address ranges and whole rules without
  // a target. The RULE-SET lines below refer to them by their key in this map.
  std::map<std::string, core::RuleSetData> sets;
  sets["doms"] = core::RuleSetData{"domain", {"+.set.io", "*.one.io"}};
  sets["nets"] = core::RuleSetData{"ipcidr", {"172.16.0.0/12"}};
  sets["classic"] = core::RuleSetData{"classical", {"DOMAIN-KEYWORD,classy", "IP-CIDR,100.64.0.0/10"}};
  const std::vector<std::string> lines = {"DOMAIN,exact.com,A", "DOMAIN-SUFFIX,suffix.com,B", "DOMAIN-KEYWORD,kw,C", "DOMAIN-REGEX,^re[0-9]+\\.net$,D",
       "IP-CIDR,10.1.0.0/16,E,no-resolve", "IP-CIDR6,2001:db8::/32,F", "SRC-IP-CIDR,192.168.9.0/24,G",
       "DST-PORT,8000-8010/9999,H", "SRC-PORT,4444,I", "NETWORK,udp,J", "RULE-SET,doms,K", "RULE-SET,nets,L",
       "RULE-SET,classic,M", "OR,((DOMAIN,or1.org),(DOMAIN,or2.org)),N", "NOT,((DOMAIN-SUFFIX,org)),PASS",
       "AND,((DOMAIN-SUFFIX,org),(DST-PORT,443)),O", "MATCH,Z"};
  core::RuleTable table(lines, sets);
  // The address is left empty, so a range rule has nothing to compare for these cases and the host
  // name or port decides.
  auto host = [](const std::string& h, uint16_t port = 80) {
    RouteMetadata m;
    m.host = h;
    m.destinationPort = port;
    m.sourceIP = "127.0.0.1";
    return m;
  };
  auto ip = [](const std::string& a) {
    RouteMetadata m;
    m.destinationIP = a;
    m.destinationPort = 80;
    m.sourceIP = "127.0.0.1";
    return m;
  };
  RouteMetadata src = ip("8.8.8.8");
  src.sourceIP = "192.168.9.7";
  RouteMetadata srcPort = ip("8.8.8.8");
  srcPort.sourcePort = 4444;
  RouteMetadata udp = ip("8.8.8.8");
  udp.network = "udp";
  const std::vector<std::pair<RouteMetadata, std::string>> cases = {
      {host("exact.com"), "A"},         {host("www.exact.com"), "Z"},   {host("a.suffix.com"), "B"},
      {host("suffix.com"), "B"},        {host("xsuffix.com"), "Z"},     {host("mykwhost.io"), "C"},
      {host("re42.net"), "D"},          {host("re.net"), "Z"},          {ip("10.1.2.3"), "E"},
      {ip("10.2.0.1"), "Z"},            {ip("2001:db8::1"), "F"},       {src, "G"},
      {ip("1.1.1.1"), "Z"},             {host("port.example", 8005), "H"}, {host("port.example", 9999), "H"},
      {srcPort, "I"},                   {udp, "J"},                     {host("set.io"), "K"},
      {host("deep.a.set.io"), "K"},     {host("x.one.io"), "K"},        {host("a.b.one.io"), "Z"},
      {ip("172.20.1.1"), "L"},          {host("classy.dev"), "M"},      {ip("100.64.1.1"), "M"},
      {host("or2.org"), "N"},           {host("x.org", 443), "O"},      {host("x.org", 80), "Z"},
      {host("EXACT.com"), "A"}};
  for (const auto& [m, want] : cases) {
    // The message prints host and address together, as the helpers fill just one of the two in
    // each case.
    EXPECT_EQ(table.match(m).target, want) << m.host << m.destinationIP << ":" << m.destinationPort;
  }
  EXPECT_EQ(table.match(host("a.suffix.com")).rule, "DOMAIN-SUFFIX");
  EXPECT_EQ(table.match(host("a.suffix.com")).payload, "suffix.com");
  EXPECT_EQ(table.match(host("nothing.zz")).rule, "Match");
  // A table without rules still gives a usable target, so traffic passes directly instead of being
  // refused.
  EXPECT_EQ(core::RuleTable().match(host("a")).target, "DIRECT");
  // A MATCH rule matched; no rule at all did not (the log tells them apart).
  EXPECT_TRUE(table.match(host("nothing.zz")).matched);
  EXPECT_FALSE(core::RuleTable().match(host("a")).matched);
}

}  // namespace
}  // namespace quorvex::test

namespace quorvex::test {
namespace {

using core::MitmCapture;
using core::base64DecodeLoose;
using core::dechunk;

// An origin that answers a POST with what it got and a GET in chunks.
struct CaptureOrigin {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  CaptureOrigin() {
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Origin", "yes");
      res.set_content("got:" + req.body, "text/plain");
    });
    server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
        // The library calls the provider again and again with the number of bytes sent so far: 0
        // gives "hello ", 6 gives "world", and at 11 done() ends the body. Changing a text's
        // length means changing the offset that follows it.
        if (offset == 0) sink.write("hello ", 6);
        else if (offset == 6) sink.write("world", 5);
        else sink.done();
        return true;
      });
    });
    server.set_keep_alive_max_count(1);
    // The port is bound here and not in the thread, so `port` is set by the time the constructor
    // returns.
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
  }
  ~CaptureOrigin() {
    server.stop();
    thread.join();
  }
};

std::string decoded(const Json& body) {
  auto bytes = base64DecodeLoose(body.at("data").get<std::string>());
  // A body that does not decode becomes a marker text, so the comparison fails with a readable
  // value instead of reading an empty optional.
  return bytes ? *bytes : "<not base64>";
}

TEST(CoreTraffic, MitmCaptureRecordsPlainHttpExchanges) {
  CaptureOrigin origin;
  CoreHarness core;
  const uint16_t mixed = freeLoopbackPort();
  // The set-up is written out here instead of going through startCore, because the capture takes
  // two switches: `mitm` in the profile and `mitm-capture` in the options, which startCore does
  // not pass.
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  core.writeFile("1.yaml", "mixed-port: " + port(mixed) +
                               "\nmitm: {enable: true, limits: {capture-entries: 2}}\nrules:\n  - MATCH,DIRECT\n");
  Json setup = {{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                {"selected-map", Json::object()},
                {"options", {{"test-url", ""}, {"mitm-capture", true}}}};
  ASSERT_TRUE(core.call("config.setup", setup).contains("result"));
  ASSERT_TRUE(core.call("listener.start").contains("result"));
  // The profile asks for no login. The credentials are sent just so that the recorded headers can
  // be checked for their absence further down.
  const std::string http = "-x http://127.0.0.1:" + port(mixed) + " --proxy-user me:secret ";
  const std::string base = "http://127.0.0.1:" + std::to_string(origin.port);
  EXPECT_EQ(curl(http + "-d ping " + base + "/echo").out, "got:ping");
  EXPECT_EQ(curl(http + base + "/chunked").out, "hello world");

  // Each plain request is one connection with one exchange.
  std::map<std::string, Json> byUrl;
  std::map<std::string, std::string> connectionOf;
  for (const auto& request : eventsOf(core, "request", 2)) {
    const std::string id = request["id"];
    EXPECT_EQ(request["metadata"]["mitm"], true) << "its exchanges are captured";
    const Json list = pollFor(core, "mitm.exchanges", Json{{"id", id}}, [](const Json& v) {
      // Three things must come together before the record is read: the connection has closed, its
      // exchange is listed, and that exchange is complete. The size is tested before element 0 is
      // touched.
      return v["closed"] == true && v["exchanges"].size() == 1 && v["exchanges"][0]["pending"] == false;
    });
    EXPECT_EQ(list["capturing"], true);
    EXPECT_TRUE(list["since"].is_string());
    ASSERT_EQ(list["exchanges"].size(), 1u) << list.dump();
    const Json& summary = list["exchanges"][0];
    byUrl[summary["url"]] = summary;
    connectionOf[summary["url"]] = id;
  }
  ASSERT_EQ(byUrl.count(base + "/echo"), 1u);
  const Json& echo = byUrl[base + "/echo"];
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["status"], 200);
  EXPECT_EQ(echo["request-size"], 4);

  const Json detail = core.result("mitm.exchange", Json{{"id", echo["id"]}});
  EXPECT_EQ(detail["proto"], "HTTP/1.1");
  EXPECT_EQ(detail["connection"], connectionOf[base + "/echo"]);
  EXPECT_EQ(detail["response-header"]["X-Origin"], Json::array({"yes"}));
  // Content-Length must be there as well, so the missing login is shown to be a deliberate gap and
  // not an empty header list.
  EXPECT_FALSE(detail["request-header"].contains("Proxy-Authorization")) << "the proxy login is not kept";
  EXPECT_TRUE(detail["request-header"].contains("Content-Length"));
  EXPECT_EQ(decoded(core.result("mitm.body", Json{{"id", echo["id"]}, {"response", false}})), "ping");
  EXPECT_EQ(decoded(core.result("mitm.body", Json{{"id", echo["id"]}, {"response", true}})), "got:ping");

  // A chunked body is kept without its framing.
  ASSERT_EQ(byUrl.count(base + "/chunked"), 1u);
  const Json chunked = core.result("mitm.body", Json{{"id", byUrl[base + "/chunked"]["id"]}, {"response", true}});
  EXPECT_EQ(decoded(chunked), "hello world");
  EXPECT_EQ(chunked["truncated"], false);

  // Two entries at most: a third exchange pushes out the oldest.
  EXPECT_EQ(curl(http + "-d again " + base + "/echo").out, "got:again");
  // capture-entries is 2 in the profile, so the third exchange removes the first /echo. Its id is
  // still well formed and now gives null, whereas the id "x" below is an error.
  const Json gone = pollFor(core, "mitm.exchange", Json{{"id", echo["id"]}}, [](const Json& v) { return v.is_null(); });
  EXPECT_TRUE(gone.is_null());
  EXPECT_EQ(CoreHarness::errorCode(core.call("mitm.exchange", Json{{"id", "x"}})), "invalid_arguments");
  EXPECT_EQ(CoreHarness::errorCode(core.call("mitm.certificate", Json::object())), "unsupported");
  EXPECT_EQ(core.closeAndWait(), 0);
}

TEST(MitmCaptureStore, BodiesAreCutAtTheLimitAndCaptureOffRecordsNothing) {
  MitmCapture c;
  EXPECT_FALSE(c.begin("1", "GET", "http://a/", "HTTP/1.1", {}).has_value()) << "off until configured on";
  MitmCapture::Limits limits;
  limits.body = 4;
  c.configure(true, limits);
  // begin gives an id just while capturing is on, which is why the result is checked before it is
  // dereferenced. The id ties together the bytes, the end and the later queries of this exchange.
  const auto id = c.begin("1", "GET", "http://a/", "HTTP/1.1", {{"Proxy-Authorization", "Basic x"}, {"A", "1"}});
  ASSERT_TRUE(id);
  // The cut after 10 bytes falls inside the status code: the first piece is "HTTP/1.1 4". The
  // store has to keep the unfinished head until the rest arrives, or it would read the status
  // wrongly.
  const std::string response = "HTTP/1.1 404 Not Found\r\nContent-Encoding: gzip\r\n\r\nabcdefgh";
  // The head arrives in pieces.
  c.responseBytes(*id, response.data(), 10);
  c.responseBytes(*id, response.data() + 10, response.size() - 10);
  c.finish(*id, "unused");
  const Json body = c.body(*id, true);
  EXPECT_EQ(decoded(body), "abcd");
  EXPECT_EQ(body["truncated"], true);
  // The body is plain text labelled gzip, and it comes back as "abcd": the store reports the
  // encoding and leaves the bytes as they were.
  EXPECT_EQ(body["encoding"], "gzip");
  const Json detail = c.exchange(*id);
  EXPECT_EQ(detail["status"], 404);
  // The size counts the 8 bytes that arrived, not the 4 that were kept, so a reader can tell how
  // much a truncated body lost.
  EXPECT_EQ(detail["response-size"], 8);
  // finish was given a text, but a response had been seen, so the text is dropped. The exchange
  // below, without a response, keeps its text.
  EXPECT_EQ(detail["error"], "");
  EXPECT_EQ(detail["request-header"], Json({{"A", {"1"}}}));
  // An exchange that never saw a response carries the error.
  const auto silent = c.begin("2", "GET", "http://b/", "HTTP/1.1", {});
  c.finish(*silent, "closed early");
  EXPECT_EQ(c.exchange(*silent)["error"], "closed early");
  EXPECT_TRUE(c.exchange(999).is_null());
  // The first chunk gives 5 bytes, the second gives 1 with its extension after the semicolon
  // ignored, and the size 0 ends the body: "hello" and "!" make "hello!".
  EXPECT_EQ(dechunk("5\r\nhello\r\n1;ext=1\r\n!\r\n0\r\n\r\n"), "hello!");
  // The size line promises 5 bytes and 3 are there, so the copy has to stop at the end of the
  // input and not at the promised length.
  EXPECT_EQ(dechunk("5\r\nhel"), "hel") << "a cut body keeps what came";
}

}  // namespace
}  // namespace quorvex::test
