// The listeners following the configured ports: a port that cannot be
// opened keeps what listened before and is answered as an error, and the
// next change is still applied.

#include "proxy_core/core_error.h"
#include "proxy_core/proxy_engine.h"
#include "tests/proxy_core/core_harness.h"
#include "tests/proxy_core/loopback_servers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::test {
namespace {

// Another program on a loopback port: bound and listening, without
// SO_REUSEADDR, as long as it lives.
class TakenPort {
 public:
  TakenPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~TakenPort() { release(); }
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  uint16_t port() const { return port_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Whether the proxy answers a SOCKS5 greeting on the port.
bool servesSocks(uint16_t port) {
  const int fd = connectLoopback(port);
  if (fd < 0) return false;
  const bool ok = sendAll(fd, std::string("\x05\x01\x00", 3)) && recvSome(fd, 2) == std::string("\x05\x00", 2);
  ::close(fd);
  return ok;
}

// Whether anything accepts on the port (the HTTP port answers no greeting).
bool accepts(uint16_t port) {
  const int fd = connectLoopback(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

struct ListenerPorts {
  int mixed = 0, http = 0, socks = 0;
  bool allowLan = false;
};

std::shared_ptr<core::EngineConfig> configOf(const ListenerPorts& p) {
  auto c = std::make_shared<core::EngineConfig>();
  c->mixedPort = p.mixed;
  c->httpPort = p.http;
  c->socksPort = p.socks;
  c->allowLan = p.allowLan;
  return c;
}

struct ListenerEngine {
  std::mutex mutex;
  std::vector<std::string> logs;
  core::ProxyEngine engine{[](const std::string&, const Json&) {},
                           [this](const std::string& level, const std::string& text) {
                             std::lock_guard lock(mutex);
                             logs.push_back(level + ": " + text);
                           }};
  ~ListenerEngine() { engine.stopListeners(); }

  // The listener failure of a configure, if any.
  std::optional<core::CoreError> configure(const ListenerPorts& p, bool retry = false) {
    try {
      engine.configure(configOf(p), retry);
    } catch (const core::CoreError& e) {
      return e;
    }
    return std::nullopt;
  }
  int listeningLines() {
    std::lock_guard lock(mutex);
    int n = 0;
    for (const auto& line : logs) n += line.rfind("info: Listening on", 0) == 0;
    return n;
  }
};

void expectTaken(const std::optional<core::CoreError>& failure, uint16_t port, const char* kind) {
  ASSERT_TRUE(failure) << "no failure answered for port " << port;
  EXPECT_EQ(failure->code(), "listener_error");
  EXPECT_EQ(failure->details().value("port", 0), port);
  EXPECT_EQ(failure->details().value("kind", ""), kind);
  EXPECT_EQ(failure->details().value("reason", ""), "address_in_use");
}

TEST(core_listeners, ATakenPortKeepsTheOldListenerAndTheNextChangeApplies) {
  ListenerEngine e;
  const uint16_t p1 = freeLoopbackPort();
  ASSERT_FALSE(e.configure({.mixed = p1}));
  e.engine.startListeners();
  ASSERT_TRUE(servesSocks(p1));

  TakenPort taken;
  ASSERT_NE(taken.port(), 0);
  expectTaken(e.configure({.mixed = taken.port()}), taken.port(), "mixed");
  EXPECT_TRUE(e.engine.listening());
  EXPECT_TRUE(servesSocks(p1)) << "the old port stopped listening";
  EXPECT_EQ(e.engine.boundPorts(), (Json{{"mixed", p1}}));

  // A change that leaves the ports as they are does not try the taken one again...
  auto sameCall = configOf({.mixed = taken.port()});
  sameCall->mode = "global";
  EXPECT_NO_THROW(e.engine.configure(sameCall));
  // ...but a set-up or an update does, and says so again.
  expectTaken(e.configure({.mixed = taken.port()}, /*retry=*/true), taken.port(), "mixed");

  const uint16_t p3 = freeLoopbackPort();
  EXPECT_FALSE(e.configure({.mixed = p3}));
  EXPECT_TRUE(servesSocks(p3));
  EXPECT_FALSE(servesSocks(p1)) << "the port left behind still listens";
  EXPECT_EQ(e.engine.boundPorts(), (Json{{"mixed", p3}}));

  // Once the other program lets go, retrying takes the port.
  const uint16_t freed = taken.port();
  ASSERT_TRUE(e.configure({.mixed = freed}));
  taken.release();
  EXPECT_FALSE(e.configure({.mixed = freed}, /*retry=*/true));
  EXPECT_TRUE(servesSocks(freed));
  EXPECT_FALSE(servesSocks(p3));
}

TEST(core_listeners, TheSamePortAgainKeepsItsListener) {
  ListenerEngine e;
  const uint16_t p = freeLoopbackPort();
  ASSERT_FALSE(e.configure({.mixed = p}));
  e.engine.startListeners();
  const int before = e.listeningLines();
  for (const bool retry : {false, true}) {
    EXPECT_FALSE(e.configure({.mixed = p}, retry)) << "retry " << retry;
    EXPECT_TRUE(servesSocks(p)) << "retry " << retry;
  }
  // Started again while on: nothing closes, nothing is bound twice.
  EXPECT_NO_THROW(e.engine.startListeners());
  EXPECT_TRUE(servesSocks(p));
  EXPECT_EQ(e.listeningLines(), before) << "the listener was opened again";
}

TEST(core_listeners, ATakenPortAtTheFirstStartOpensNothingAndAFreeOneThen) {
  ListenerEngine e;
  TakenPort taken;
  const uint16_t http = freeLoopbackPort();
  ASSERT_FALSE(e.configure({.mixed = taken.port(), .http = http}));
  try {
    e.engine.startListeners();
    FAIL() << "the start succeeded on a taken port";
  } catch (const core::CoreError& error) {
    expectTaken(error, taken.port(), "mixed");
  }
  EXPECT_FALSE(e.engine.listening());
  EXPECT_FALSE(accepts(http)) << "half of the ports opened";

  const uint16_t p = freeLoopbackPort();
  ASSERT_FALSE(e.configure({.mixed = p, .http = http}));
  e.engine.startListeners();
  EXPECT_TRUE(e.engine.listening());
  EXPECT_TRUE(servesSocks(p));
  EXPECT_TRUE(accepts(http));
}

// Moves where the new port is held by one of the engine's own listeners.
TEST(core_listeners, PortsMovedBetweenKindsOrAddresses) {
  const uint16_t a = freeLoopbackPort(), b = freeLoopbackPort(), c = freeLoopbackPort();
  struct Case {
    const char* name;
    ListenerPorts from, to;
  };
  const Case cases[] = {
      {"two kinds swap their ports", {.mixed = a, .socks = b}, {.mixed = b, .socks = a}},
      {"the same port on every address", {.mixed = a}, {.mixed = a, .allowLan = true}},
      {"back to loopback only", {.mixed = a, .allowLan = true}, {.mixed = a}},
      {"one kind takes the port another leaves", {.mixed = a, .socks = b}, {.mixed = c, .socks = a}},
      {"a kind left out", {.mixed = a, .socks = b}, {.mixed = a}},
  };
  for (const Case& k : cases) {
    ListenerEngine e;
    ASSERT_FALSE(e.configure(k.from)) << k.name;
    e.engine.startListeners();
    const auto failure = e.configure(k.to);
    EXPECT_FALSE(failure) << k.name << ": " << failure->what();
    Json expected = Json::object();
    if (k.to.mixed) expected["mixed"] = k.to.mixed;
    if (k.to.socks) expected["socks"] = k.to.socks;
    EXPECT_EQ(e.engine.boundPorts(), expected) << k.name;
    for (const int port : {k.to.mixed, k.to.socks}) {
      if (port) {
        EXPECT_TRUE(servesSocks(static_cast<uint16_t>(port))) << k.name << ": port " << port;
      }
    }
    if (!k.to.socks && k.from.socks) {
      EXPECT_FALSE(servesSocks(static_cast<uint16_t>(k.from.socks))) << k.name;
    }
  }
}

// Ports moved back and forth while clients pour in on both: each move
// closes an acceptor whose accept loop is starting its next accept.
TEST(core_listeners, PortsMoveWhileClientsPourIn) {
  ListenerEngine e;
  const uint16_t a = freeLoopbackPort(), b = freeLoopbackPort();
  ASSERT_FALSE(e.configure({.mixed = a}));
  e.engine.startListeners();
  std::atomic<bool> done{false};
  std::vector<std::thread> clients;
  for (const uint16_t port : {a, b, a}) {
    clients.emplace_back([&done, port] {
      while (!done) {
        const int fd = connectLoopback(port);
        if (fd < 0) continue;
        const linger reset{1, 0};  // no socket left waiting out its close
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
      }
    });
  }
  for (int round = 0; round < 40; ++round) {
    const auto failure = e.configure({.mixed = round % 2 == 0 ? b : a});
    EXPECT_FALSE(failure) << "round " << round << ": " << failure->what();
  }
  done = true;
  for (auto& c : clients) c.join();
  EXPECT_EQ(e.engine.boundPorts(), (Json{{"mixed", a}}));
  EXPECT_TRUE(servesSocks(a));
}

// Through the pipe: the update's reply carries the failure, and the
// configuration it brought is taken on.
TEST(core_listeners, TheUpdateReplyCarriesTheFailure) {
  CoreHarness core;
  ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
  const uint16_t p1 = freeLoopbackPort();
  core.writeFile("1.yaml", "mixed-port: " + std::to_string(p1) + "\nmode: rule\nrules:\n  - MATCH,DIRECT\n");
  Json setup = {{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                {"selected-map", Json::object()},
                {"options", Json::object()}};
  ASSERT_TRUE(core.call("config.setup", setup).contains("result"));
  ASSERT_TRUE(core.call("listener.start").contains("result"));
  ASSERT_TRUE(servesSocks(p1));

  TakenPort taken;
  Json reply = core.call("config.update", Json{{"mixed-port", taken.port()}, {"mode", "global"}});
  ASSERT_EQ(CoreHarness::errorCode(reply), "listener_error") << reply.dump();
  EXPECT_EQ(reply["error"]["details"]["port"], taken.port());
  EXPECT_EQ(reply["error"]["details"]["reason"], "address_in_use");
  EXPECT_TRUE(servesSocks(p1));

  // A set-up onto the taken port is not refused as a configuration: it
  // runs, and the reply says what did not open.
  core.writeFile("2.yaml", "mixed-port: " + std::to_string(taken.port()) + "\nmode: rule\nrules:\n  - MATCH,DIRECT\n");
  setup["base"]["path"] = (core.home() / "2.yaml").string();
  reply = core.call("config.setup", setup);
  EXPECT_EQ(CoreHarness::errorCode(reply), "listener_error") << reply.dump();
  EXPECT_TRUE(servesSocks(p1));

  const uint16_t p3 = freeLoopbackPort();
  reply = core.call("config.update", Json{{"mixed-port", p3}});
  ASSERT_TRUE(reply.contains("result")) << reply.dump();
  EXPECT_TRUE(servesSocks(p3));
  EXPECT_FALSE(servesSocks(p1));
  EXPECT_EQ(core.closeAndWait(), 0);
}

}  // namespace
// A set-up whose port did not open keeps, in the configuration, the port
// that listens: the next start opens that one, not the refused one.
TEST(core_listeners, ASetUpOntoATakenPortKeepsThePortThatListensForTheNextStart) {
  for (const std::string key : {"mixed-port", "port", "socks-port"}) {
    SCOPED_TRACE(key);
    CoreHarness core;
    ASSERT_TRUE(core.call("core.init", Json{{"home-dir", core.home().string()}, {"version", 10}}).contains("result"));
    const uint16_t mixed = freeLoopbackPort();
    const uint16_t p1 = key == "mixed-port" ? mixed : freeLoopbackPort();
    const auto withPort = [&](uint16_t port) {
      std::string yaml = "mixed-port: " + std::to_string(key == "mixed-port" ? port : mixed) + "\n";
      if (key != "mixed-port") yaml += key + ": " + std::to_string(port) + "\n";
      return yaml + "mode: rule\nrules:\n  - MATCH,DIRECT\n";
    };
    core.writeFile("1.yaml", withPort(p1));
    Json setup = {{"base", {{"path", (core.home() / "1.yaml").string()}, {"overlay", ""}}},
                  {"selected-map", Json::object()},
                  {"options", Json::object()}};
    ASSERT_TRUE(core.call("config.setup", setup).contains("result"));
    ASSERT_TRUE(core.call("listener.start").contains("result"));
    ASSERT_TRUE(accepts(p1));

    TakenPort taken;
    core.writeFile("2.yaml", withPort(taken.port()));
    setup["base"]["path"] = (core.home() / "2.yaml").string();
    Json reply = core.call("config.setup", setup);
    ASSERT_EQ(CoreHarness::errorCode(reply), "listener_error") << reply.dump();
    EXPECT_TRUE(accepts(p1));

    ASSERT_TRUE(core.call("listener.stop").contains("result"));
    // The core closes its listeners after it answered the stop.
    for (int i = 0; i < 3000 && (accepts(p1) || accepts(mixed)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reply = core.call("listener.start");
    ASSERT_TRUE(reply.contains("result")) << "the start tried the refused port: " << reply.dump();
    EXPECT_TRUE(accepts(p1));
    EXPECT_TRUE(accepts(mixed));
    EXPECT_EQ(core.closeAndWait(), 0);
  }
}

}  // namespace quorvex::test
