#pragma once

// The engine's inside, shared by its source files: proxy_engine.cpp (routing,
// dialing, tracking, relaying, the public calls on traffic and connections),
// proxy_engine_inbound.cpp (listeners, HTTP and SOCKS5 clients, UDP) and
// proxy_engine_checks.cpp (delay tests, probes, route checks, health).
// Only these files include it.

#include "proxy_core/core_error.h"
#include "proxy_core/mitm_capture.h"
#include "proxy_core/proxy_engine.h"

// The parts of Asio the engine uses, not all of <asio.hpp>: every engine
// file pays for what this header pulls in.
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace quorvex::core {

class DnsClient;

namespace engine_detail {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

inline constexpr size_t kHeaderLimit = 64 * 1024;

std::string isoNow();
std::string lowerText(std::string s);
bool isLiteralAddress(const std::string& host);

// A dial failure that the inbound side reports to its client.
struct DialError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A dialer-proxy chain that leads back to a proxy it started from. `dialer`
// names the dialer proxy of `loopAt` once the frame of `loopAt` saw it.
struct DialerLoop : DialError {
  std::string loopAt;
  std::string dialer;
  explicit DialerLoop(std::string at) : DialError("dialer-proxy loop at " + at), loopAt(std::move(at)) {}
};

// Closes the socket when the time is up; cancelled when it goes out of scope.
class Deadline {
 public:
  template <typename Socket>
  Deadline(const asio::any_io_executor& ex, std::chrono::milliseconds after, Socket& socket, bool& expired)
      : timer_(ex) {
    timer_.expires_after(after);
    timer_.async_wait([&socket, &expired, alive = alive_](const asio::error_code& ec) {
      if (ec || !*alive) return;
      expired = true;
      asio::error_code ignored;
      socket.lowest_layer().close(ignored);
    });
  }
  ~Deadline() {
    *alive_ = false;
    timer_.cancel();
  }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  asio::steady_timer timer_;
};

struct TargetUrl {
  bool tls = false;
  std::string host;
  uint16_t port = 80;
  std::string target = "/";
};

std::optional<TargetUrl> parseTargetUrl(const std::string& text);
std::string hostPort(const std::string& host, uint16_t port);
int jsonInt(const Json& def, const char* key);
std::string jsonText(const Json& def, const char* key);

// Finds "\r\n\r\n" within the first kHeaderLimit bytes.
template <typename Stream>
awaitable<std::string> readHead(Stream& s, std::string& buffer) {
  for (;;) {
    const auto end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::string head = buffer.substr(0, end + 4);
      buffer.erase(0, end + 4);
      co_return head;
    }
    if (buffer.size() > kHeaderLimit) throw DialError("header too large");
    char chunk[4096];
    const size_t n = co_await s.async_read_some(asio::buffer(chunk), use_awaitable);
    buffer.append(chunk, n);
  }
}

template <typename Stream>
awaitable<void> readExactly(Stream& s, std::string& buffer, size_t n) {
  while (buffer.size() < n) {
    char chunk[512];
    const size_t got = co_await s.async_read_some(asio::buffer(chunk), use_awaitable);
    buffer.append(chunk, got);
  }
}

int statusOf(const std::string& head);
std::string socksAddress(const std::string& host, uint16_t port);

// A socks5 request (1 CONNECT, 3 UDP ASSOCIATE) after the greeting and the
// login; the address the proxy answered with. The host is taken by value: the
// coroutine starts only when awaited, after a temporary argument has gone.
awaitable<std::pair<std::string, uint16_t>> socksRequest(tcp::socket& s, const Json& hop, unsigned char command,
                                                         std::string host, uint16_t port);

}  // namespace engine_detail

// ---------------------------------------------------------------- engine

struct Route {
  std::vector<Json> hops;            // upstream proxies in dialing order
  std::vector<std::string> chains;   // node first, then the groups around it
  bool reject = false;
  bool drop = false;
};

struct Tracked {
  std::string id;
  // Kept as fields, the record's JSON made when asked: thousands of open
  // connections each holding a twenty-key object took kilobytes apiece,
  // and what they left between the blocks that outlive them stayed resident.
  RouteMetadata route;
  std::string type;
  bool mitm = false;
  Json chains;
  std::string rule;
  std::string rulePayload;
  std::string start;
  bool proxied = false;
  std::atomic<unsigned long long> upload{0}, download{0};
  unsigned long long lastUp = 0, lastDown = 0;  // at the last tick
  unsigned long long upSpeed = 0, downSpeed = 0;
  unsigned long long reportedUp = 0, reportedDown = 0;
  std::function<void()> close;

  Json metadata() const {
    return Json{{"uid", 0},
                {"network", route.network},
                {"type", type},
                {"sourceIP", route.sourceIP},
                {"sourcePort", std::to_string(route.sourcePort)},
                {"destinationIP", route.destinationIP},
                {"destinationPort", std::to_string(route.destinationPort)},
                {"host", route.host},
                {"dnsMode", "normal"},
                {"process", ""},
                {"processPath", ""},
                {"remoteDestination", ""},
                {"sourceGeoIP", Json::array()},
                {"destinationGeoIP", Json::array()},
                {"destinationIPASN", ""},
                {"sourceIPASN", ""},
                {"specialRules", ""},
                {"specialProxy", ""},
                {"mitm", mitm},
                {"mitmRefused", false}};
  }

  Json toJson() const {
    return Json{{"id", id},          {"upload", upload.load()},     {"download", download.load()},
                {"start", start},    {"metadata", metadata()},      {"chains", chains},
                {"rule", rule},      {"rulePayload", rulePayload},  {"downloadSpeed", downSpeed},
                {"uploadSpeed", upSpeed}};
  }
};

struct ProxyEngine::Impl : std::enable_shared_from_this<ProxyEngine::Impl> {
  using tcp = engine_detail::tcp;
  template <typename T>
  using awaitable = engine_detail::awaitable<T>;

  EventSink events;
  LogSink log;
  // The io context with its shutdown in reach: work still queued when the
  // engine goes (a client mid-handshake, a dial) holds the engine, so it is
  // destroyed before the engine is.
  struct Io : asio::io_context {
    using asio::io_context::shutdown;
  };
  Io io;
  // Carried connections are relayed on contexts of their own with one
  // thread each, taken in turn: with a second thread idle in the same epoll,
  // every segment that reaches a relayed socket would wake it for nothing
  // (the sockets stay registered for reading, edge-triggered), which cost
  // the sender and the relay a wake-up each time. Dials, handshakes and
  // checks stay on the pool.
  static constexpr int kRelayThreads = 2;
  std::array<Io, kRelayThreads> relayIo;
  std::atomic<unsigned> nextRelay{0};
  using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;
  std::optional<WorkGuard> work;
  std::array<std::optional<WorkGuard>, kRelayThreads> relayWork;
  std::vector<std::thread> threads;
  std::mutex runMutex;
  std::condition_variable runEnded;
  int running = 0;  // threads still running a context
  // The threads are made by the first call that needs the pool (a set-up,
  // the listeners, a delay test or probe): a core's start, up to its first
  // answer, makes none.
  int threadCount = 2;
  std::once_flag started;
  void run();
  std::atomic<bool> stopping{false};

  mutable std::mutex configMutex;
  std::shared_ptr<const EngineConfig> cfg = std::make_shared<EngineConfig>();

  mutable std::mutex listenMutex;
  bool listening = false;
  struct Listener {
    std::shared_ptr<tcp::acceptor> acceptor;
    tcp::endpoint endpoint;  // as configured
  };
  std::map<std::string, Listener> acceptors;  // by kind

  mutable std::mutex trackMutex;
  std::map<std::string, std::shared_ptr<Tracked>> tracked;
  std::set<std::string> usedGroups;  // names in the chains of connections since the last health check
  // The most connections tracked since memory was last given back: when
  // most of them are gone, what they held is returned to the system.
  size_t trackedPeak = 0;
  std::atomic<unsigned long long> totalUp{0}, totalDown{0}, proxyUp{0}, proxyDown{0};
  unsigned long long lastTotalUp = 0, lastTotalDown = 0, lastProxyUp = 0, lastProxyDown = 0;
  std::atomic<unsigned long long> curUp{0}, curDown{0}, curProxyUp{0}, curProxyDown{0};
  std::atomic<unsigned long long> resetUp{0}, resetDown{0}, resetProxyUp{0}, resetProxyDown{0};
  asio::steady_timer ticker{io};

  mutable std::mutex historyMutex;
  std::map<std::string, std::deque<Json>> delays;

  std::atomic<long long> routeVersion{1};
  long long coreEpoch = static_cast<long long>(std::time(nullptr));

  std::unique_ptr<DnsClient> dns;
  MitmCapture capture;

  std::shared_ptr<const EngineConfig> config() const;

  // ------------------------------------------------------------ routing (proxy_engine.cpp)

  int lastDelay(const std::string& name) const;
  static const Json& groupEntry(const EngineConfig& c, const std::string& name);
  std::string memberFor(const EngineConfig& c, const std::string& group, const RouteMetadata& m) const;
  Route resolve(const EngineConfig& c, const std::string& name, const RouteMetadata& m, int depth = 0,
                std::set<std::string>* visiting = nullptr) const;

  struct Decision {
    Route route;
    RuleTable::Match match;
  };

  Decision decide(const EngineConfig& c, const RouteMetadata& m) const;
  // The route of the probes and route checks: the empty name is whatever route
  // the running configuration gives the target, any other name that proxy's.
  Route probeRoute(const EngineConfig& c, const std::string& name, const RouteMetadata& m) const;

  // ------------------------------------------------------------ dialing (proxy_engine.cpp)

  awaitable<std::vector<tcp::endpoint>> lookup(std::string host, uint16_t port, const EngineConfig& c);
  // Connects to host:port through the route's hops.
  awaitable<tcp::socket> dial(const Route& route, const std::string& host, uint16_t port,
                              std::chrono::milliseconds timeout);

  // ------------------------------------------------------------ tracking (proxy_engine.cpp)

  // `mitm`: the capture records the connection's exchanges.
  std::shared_ptr<Tracked> track(const RouteMetadata& m, const std::string& type, const Decision& d, bool mitm = false);
  void untrack(const std::string& id);
  void tick();
  void scheduleTick();

  // ------------------------------------------------------------ relaying (proxy_engine.cpp)

  struct Pair;
  static awaitable<bool> splicePump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self,
                                    asio::error_code& ec);
  static awaitable<void> pump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self);
  // `exchange`: the captured exchange the bytes belong to (they are then
  // copied, not spliced, so the capture sees them).
  void relay(tcp::socket client, tcp::socket remote, std::shared_ptr<Tracked> t, std::string pendingUp,
             std::optional<long long> exchange = std::nullopt);

  // ------------------------------------------------------------ inbound (proxy_engine_inbound.cpp)

  bool authorised(const EngineConfig& c, const std::string& user, const std::string& pass) const;
  RouteMetadata metadataFor(const tcp::socket& client, const std::string& host, uint16_t port) const;
  // Routes and dials; a null socket means the route refused.
  awaitable<std::optional<tcp::socket>> open(const RouteMetadata& m, Decision& d);
  static awaitable<void> replyAndClose(tcp::socket& client, std::string reply);
  // `handshakeEnd`: when a client that has not finished its head or greeting is closed.
  awaitable<void> serveHttp(tcp::socket client, std::string buffer, std::chrono::steady_clock::time_point handshakeEnd);
  awaitable<void> serveSocks(tcp::socket client, std::string buffer, std::chrono::steady_clock::time_point handshakeEnd);
  struct UdpUpstream;
  awaitable<std::shared_ptr<UdpUpstream>> openUdpUpstream(const Json& hop, const EngineConfig& c);
  awaitable<void> associate(tcp::socket accepted);
  awaitable<void> serveInbound(tcp::socket client, std::string kind);
  awaitable<void> acceptLoop(std::shared_ptr<tcp::acceptor> acceptor, std::string kind);
  // The endpoints the configuration asks to listen on, by kind.
  static std::map<std::string, tcp::endpoint> wantedListeners(const EngineConfig& c);
  // A bound, listening acceptor on its own strand; throws CoreError "listener_error".
  std::shared_ptr<tcp::acceptor> openAcceptor(const std::string& kind, const tcp::endpoint& at);
  void startAccepting(const std::string& kind, Listener listener);
  // All of the configuration's ports or none; throws CoreError "listener_error".
  void openListeners(const EngineConfig& c);
  // Moves the running listeners to the configuration's ports. A port that
  // cannot be opened leaves what listened for that kind before; the first
  // such failure is answered.
  std::optional<CoreError> followListeners(const EngineConfig& c);
  void closeListeners();
  void logListeners();

  // ------------------------------------------------------------ delay tests (proxy_engine_checks.cpp)

  // Milliseconds until the first response line; throws DialError.
  awaitable<int> measure(Route route, engine_detail::TargetUrl url, std::chrono::milliseconds timeout);

  // GET through the route; status, head, body and milliseconds.
  struct Fetched {
    int status = 0;
    std::string head;
    std::string body;
    int delay = 0;
  };

  template <typename Stream>
  static awaitable<void> exchange(Stream& stream, const engine_detail::TargetUrl& url, Fetched& out,
                                  engine_detail::Clock::time_point started);
  awaitable<Fetched> fetch(Route route, engine_detail::TargetUrl url, std::chrono::milliseconds timeout);
  void record(const std::string& name, int delay);
};

}  // namespace quorvex::core
