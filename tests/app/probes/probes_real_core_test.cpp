// The routed probes against the stand-in core: two local exits, each
// answering the IP source itself with its own address, behind one select
// group. Switching the group's proxy moves the route, and the outbound-IP
// probe answers through the new one.
#include "app/core/core_controller.h"
#include "app/core/core_service.h"
#include "app/net/service_probes.h"
#include "app/providers/state/outbound_ip_probe.h"
#include "app/providers/state/route_tracker.h"
#include "app/providers/state/runtime_cells.h"
#include "tests/proxy_core/loopback_servers.h"
#include "tests/support/pipe_client/pipe_test_util.h"
#include "tests/support/real_core.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>

using namespace quorvex;
using namespace quorvex::state;
using namespace quorvex::testing;

namespace {

// A socks5 exit that takes any target and answers its HTTP request itself
// with a trace naming the exit's public address.
class ExitNode : public test::TcpService {
 public:
  // The service starts in the body, when both members and this class's serve() are in place. The
  // destructor stops it for the same reason, before the members that serve() uses are gone.
  explicit ExitNode(std::string ip) : ip_(std::move(ip)) { start(); }
  ~ExitNode() override { stop(); }
  int requests() const { return requests_; }

 protected:
  // Handles one connection: the socks5 greeting, the connect request, the HTTP head, then the
  // trace. An early return gives the connection up without counting it.
  void serve(int fd) override {
    const std::string greeting = test::recvSome(fd, 2);
    if (greeting.size() != 2 || greeting[0] != 5) return;
    // The second greeting byte says how many method bytes follow: for 05 01 00 one more byte is
    // read. They have to be taken off the stream or the request would be misread.
    test::recvSome(fd, static_cast<unsigned char>(greeting[1]));
    // Picks "no authentication" whatever was offered. The length is given because the string holds
    // a zero byte, where a plain literal would end.
    test::sendAll(fd, std::string("\x05\x00", 2));
    const std::string request = test::recvSome(fd, 4);
    if (request.size() != 4) return;
    // The address kind decides how many bytes to skip: 4 for IPv4, 16 for IPv6, or a length byte
    // and that many more for a name. "ip.exit.test" comes as 12 and then 12 bytes. The target is
    // discarded, since nothing is connected to.
    const auto kind = static_cast<unsigned char>(request[3]);
    if (kind == 1) {
      test::recvSome(fd, 4);
    } else if (kind == 4) {
      test::recvSome(fd, 16);
    } else if (kind == 3) {
      const std::string length = test::recvSome(fd, 1);
      if (length.size() != 1) return;
      test::recvSome(fd, static_cast<unsigned char>(length[0]));
    } else {
      return;
    }
    test::recvSome(fd, 2);
    // Reports success with an IPv4 bound address and port of zeros: 4 header bytes, 4 of address
    // and 2 of port.
    test::sendAll(fd, std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    std::string head;
    // Read byte by byte so that the loop stops exactly at the blank line. A peer that closes
    // before it is not counted.
    while (head.find("\r\n\r\n") == std::string::npos) {
      const std::string c = test::recvSome(fd, 1);
      if (c.empty()) return;
      head += c;
    }
    ++requests_;
    const std::string body = "fl=1\nip=" + ip_ + "\nloc=SE\n";
    // Content-Length is taken from the body, 28 for exit address 198.51.100.1. Shutting the
    // writing side afterwards tells the client that nothing follows.
    test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
    ::shutdown(fd, SHUT_WR);
  }

 private:
  std::string ip_;
  std::atomic<int> requests_{0};
};

// Plain HTTP, so an exit can answer without TLS. The .test domain is reserved and has no public
// host, so an answer can only come from an exit.
const std::string kSource = "http://ip.exit.test/cdn-cgi/trace";

// With a single source a probe has one place to ask, which is what lets the test expect exact
// request counts at each exit.
IpInfoSources loopbackSources() {
  IpInfoSources s;
  s.set(kSource, [](const std::string& body) { return IpInfo::fromTraceText(body); });
  return s;
}

TEST(ProbesRealCore, SwitchingTheSelectedProxyMovesTheRouteAndTheOutboundIpFollows) {
  RuntimeFolder runtime;
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QDir().mkpath(home.path() + "/profiles");
  const std::string h = home.path().toStdString();
  ExitNode a("198.51.100.1");
  ExitNode b("198.51.100.2");
  // In place before the probe is first watched, so no probe goes out to the usual sources.
  ScopedIpInfoSources sources(loopbackSources());

  RealCoreParts parts = makeRealCore(h, checkFileIn(h));
  startRealCore(*parts.service, *parts.controller);
  const std::string profile = h + "/profiles/1.yaml";
  {
    // The ports are known only once the exits have started, so the profile is built here. exitA
    // stands first in the select group, which makes it the group's choice until the test switches.
    const std::string yaml =
        "proxies:\n  - {name: exitA, type: socks5, server: 127.0.0.1, port: " + std::to_string(a.port()) +
        "}\n  - {name: exitB, type: socks5, server: 127.0.0.1, port: " + std::to_string(b.port()) +
        "}\nproxy-groups:\n  - {name: Proxy, type: select, proxies: [exitA, exitB]}\n"
        "rules:\n  - MATCH,Proxy\n";
    // The file lives in its own block so that it is closed, and its data written out, before
    // setupConfig has the core read the path.
    QFile f(QString::fromStdString(profile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(yaml.data(), static_cast<qint64>(yaml.size()));
  }
  SetupParams setup;
  setup.base = SetupBase{};
  setup.base->path = profile;
  waitFor(parts.service->setupConfig(setup), std::chrono::seconds(30));

  AppState seed;
  seed.isInit = true;
  seed.coreStatus = CoreStatus::connected;
  seed.runTime = 1;
  std::vector<Container::Override> overrides = buildAppStateOverrides(seed);
  CoreHandlerInterface* handler = parts.service.get();
  overrides.push_back({&coreHandlerProvider, [handler] { return std::any(handler); }});
  auto container = std::make_unique<Container>(std::move(overrides));
  // What the app's core event listener does with route changes.
  int routeEvents = 0;
  // The sink holds the container by reference and checks it, because the service can still send
  // events after the container has been reset at the end of the test.
  parts.service->setEventSink([&container, &routeEvents](CoreEvent e) {
    if (e.type != CoreEventType::routeChanged || !container) return;
    ++routeEvents;
    container->notifier(routeTrackerProvider).applySnapshot(RouteSnapshot::fromJson(e.data));
  });

  OutboundIpProbe& probe = container->notifier(outboundIpProbeProvider);
  // Returns a copy of the entry, so it stays usable while the probe goes on changing its state.
  auto entry = [&container](const std::string& key) { return container->read(outboundIpProbeProvider).entryOf(key); };
  probe.watch("");
  ASSERT_TRUE(pumpUntil([&] { return entry("").phase == ProbePhase::fresh; }, 20000))
      << "phase " << static_cast<int>(entry("").phase);
  EXPECT_EQ(entry("").value->ip, "198.51.100.1");
  EXPECT_EQ(entry("").stamp->hits.at(0).exit, "exitA");
  EXPECT_EQ(entry("exitA").phase, ProbePhase::fresh) << "the exit node's entry comes with the answer";
  // A copy, so that its routeVersion is still the old one when the tracker has moved on.
  const RouteState before = container->read(routeTrackerProvider);
  ASSERT_TRUE(before.live);

  ChangeProxyParams select;
  select.groupName = "Proxy";
  select.proxyName = "exitB";
  EXPECT_TRUE(waitFor(parts.service->changeProxy(select), std::chrono::seconds(10)).changed);
  // The sink counts and applies an event in the same call, so once the count has moved the tracker
  // already holds the new version.
  ASSERT_TRUE(pumpUntil([&] { return routeEvents > 0; }, 10000)) << "the core reports the route change";
  EXPECT_GT(container->read(routeTrackerProvider).routeVersion, before.routeVersion);

  // Confirmed with the core (the old exit no longer holds), then probed again
  // once the key's cool-down allows.
  ASSERT_TRUE(pumpUntil(
      [&] {
        // Both conditions look at one copy of the entry, and value is read only when the phase is
        // fresh, as an entry without an answer may have none.
        const auto e = entry("");
        return e.phase == ProbePhase::fresh && e.value->ip == "198.51.100.2";
      },
      20000));
  EXPECT_EQ(entry("").stamp->hits.at(0).exit, "exitB");
  EXPECT_EQ(entry("").stamp->routeVersion, container->read(routeTrackerProvider).routeVersion);
  EXPECT_EQ(entry("exitB").value->ip, "198.51.100.2");
  EXPECT_EQ(entry("exitA").value->ip, "198.51.100.1") << "the node's own route still holds";
  // One request each: the switch cost a single new probe through exitB, and exitA's entry was kept
  // from the first answer without asking again.
  EXPECT_EQ(a.requests(), 1);
  EXPECT_EQ(b.requests(), 1);

  // The container holds a bare pointer to the service, so it goes before the service is closed.
  container.reset();
  waitFor(parts.service->close(), std::chrono::seconds(30));
}

}  // namespace
