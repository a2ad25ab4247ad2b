#include "proxy_core/proxy_engine.h"

#include "proxy_core/core_error.h"
#include "proxy_core/dns_client.h"
#include "proxy_core/text_codec.h"

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <fcntl.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <ctime>
#include <deque>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace quorvex::core {

using asio::awaitable;
using asio::use_awaitable;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kHeaderLimit = 64 * 1024;
constexpr size_t kRelayBuffer = 256 * 1024;
constexpr size_t kSpliceBytes = 1024 * 1024;  // the usual pipe-max-size
constexpr auto kDialTimeout = std::chrono::seconds(10);
// How long a refused client may still send before the close.
constexpr auto kDrainTimeout = std::chrono::seconds(2);

std::string isoNow() {
  using namespace std::chrono;
  const auto t = system_clock::now();
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

std::string lowerText(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool isLiteralAddress(const std::string& host) {
  asio::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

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

std::optional<TargetUrl> parseTargetUrl(const std::string& text) {
  TargetUrl u;
  std::string rest;
  if (text.rfind("http://", 0) == 0) {
    rest = text.substr(7);
  } else if (text.rfind("https://", 0) == 0) {
    rest = text.substr(8);
    u.tls = true;
    u.port = 443;
  } else {
    return std::nullopt;
  }
  const auto slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  if (slash != std::string::npos) u.target = rest.substr(slash);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') authority = authority.substr(close + 2);
    else authority.clear();
    if (!authority.empty()) u.port = static_cast<uint16_t>(std::stoi(authority));
  } else {
    const auto colon = authority.rfind(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
      try {
        const int p = std::stoi(authority.substr(colon + 1));
        if (p <= 0 || p > 65535) return std::nullopt;
        u.port = static_cast<uint16_t>(p);
      } catch (...) {
        return std::nullopt;
      }
    }
  }
  if (u.host.empty()) return std::nullopt;
  return u;
}

// "host:port" with [v6] brackets.
bool splitHostPort(const std::string& text, std::string& host, uint16_t& port) {
  std::string p;
  if (!text.empty() && text[0] == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    p = text.substr(close + 2);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    p = text.substr(colon + 1);
  }
  try {
    size_t used = 0;
    const int n = std::stoi(p, &used);
    if (used != p.size() || n <= 0 || n > 65535 || host.empty()) return false;
    port = static_cast<uint16_t>(n);
  } catch (...) {
    return false;
  }
  return true;
}

std::string hostPort(const std::string& host, uint16_t port) {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

int jsonInt(const Json& def, const char* key) {
  auto it = def.find(key);
  if (it == def.end()) return 0;
  if (it->is_number_integer()) return it->get<int>();
  if (it->is_string()) {
    try {
      return std::stoi(it->get<std::string>());
    } catch (...) {
    }
  }
  return 0;
}

std::string jsonText(const Json& def, const char* key) {
  auto it = def.find(key);
  return it != def.end() && it->is_string() ? it->get<std::string>() : std::string();
}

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

int statusOf(const std::string& head) {
  // "HTTP/1.1 200 OK"
  const auto sp = head.find(' ');
  if (head.rfind("HTTP/", 0) != 0 || sp == std::string::npos) return 0;
  try {
    return std::stoi(head.substr(sp + 1, 3));
  } catch (...) {
    return 0;
  }
}

std::string socksAddress(const std::string& host, uint16_t port) {
  std::string out;
  asio::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (!ec && address.is_v4()) {
    out.push_back(1);
    auto b = address.to_v4().to_bytes();
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  } else if (!ec) {
    out.push_back(4);
    auto b = address.to_v6().to_bytes();
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  } else {
    out.push_back(3);
    out.push_back(static_cast<char>(std::min<size_t>(host.size(), 255)));
    out.append(host.substr(0, 255));
  }
  out.push_back(static_cast<char>(port >> 8));
  out.push_back(static_cast<char>(port & 0xff));
  return out;
}

// A socks5 request (1 CONNECT, 3 UDP ASSOCIATE) after the greeting and the
// login; the address the proxy answered with.
awaitable<std::pair<std::string, uint16_t>> socksRequest(tcp::socket& s, const Json& hop, unsigned char command,
                                                         const std::string& host, uint16_t port) {
  const std::string user = jsonText(hop, "username");
  const std::string pass = jsonText(hop, "password");
  const bool auth = !user.empty() || !pass.empty();
  std::string hello = auth ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  co_await asio::async_write(s, asio::buffer(hello), use_awaitable);
  std::string buffer;
  co_await readExactly(s, buffer, 2);
  if (buffer[0] != 5) throw DialError("socks5 proxy " + jsonText(hop, "name") + " spoke another protocol");
  if (buffer[1] == 2) {
    if (!auth) throw DialError("socks5 proxy " + jsonText(hop, "name") + " wants credentials");
    std::string login;
    login.push_back(1);
    login.push_back(static_cast<char>(std::min<size_t>(user.size(), 255)));
    login.append(user.substr(0, 255));
    login.push_back(static_cast<char>(std::min<size_t>(pass.size(), 255)));
    login.append(pass.substr(0, 255));
    co_await asio::async_write(s, asio::buffer(login), use_awaitable);
    buffer.clear();
    co_await readExactly(s, buffer, 2);
    if (buffer[1] != 0) throw DialError("socks5 proxy " + jsonText(hop, "name") + " refused the credentials");
  } else if (buffer[1] != 0) {
    throw DialError("socks5 proxy " + jsonText(hop, "name") + " accepts none of our methods");
  }
  std::string request("\x05", 1);
  request.push_back(static_cast<char>(command));
  request.push_back(0);
  request += socksAddress(host, port);
  co_await asio::async_write(s, asio::buffer(request), use_awaitable);
  buffer.clear();
  co_await readExactly(s, buffer, 5);
  if (buffer[1] != 0) {
    throw DialError("socks5 proxy " + jsonText(hop, "name") + " failed with code " +
                    std::to_string(static_cast<unsigned char>(buffer[1])));
  }
  size_t rest = 0;
  switch (buffer[3]) {
    case 1: rest = 4 + 2 - 1; break;
    case 4: rest = 16 + 2 - 1; break;
    case 3: rest = static_cast<unsigned char>(buffer[4]) + 2; break;
    default: throw DialError("socks5 proxy sent a bad address");
  }
  co_await readExactly(s, buffer, 5 + rest);
  std::string boundHost;
  if (buffer[3] == 1) {
    asio::ip::address_v4::bytes_type b;
    std::copy(buffer.begin() + 4, buffer.begin() + 8, reinterpret_cast<char*>(b.data()));
    boundHost = asio::ip::address_v4(b).to_string();
  } else if (buffer[3] == 4) {
    asio::ip::address_v6::bytes_type b;
    std::copy(buffer.begin() + 4, buffer.begin() + 20, reinterpret_cast<char*>(b.data()));
    boundHost = asio::ip::address_v6(b).to_string();
  } else {
    boundHost = buffer.substr(5, static_cast<unsigned char>(buffer[4]));
  }
  const size_t at = 5 + rest - 2;
  const uint16_t boundPort = static_cast<uint16_t>((static_cast<unsigned char>(buffer[at]) << 8) |
                                                   static_cast<unsigned char>(buffer[at + 1]));
  co_return std::make_pair(boundHost, boundPort);
}

// One upstream hop: asks the proxy at the other end of `s` for host:port.
awaitable<void> handshake(tcp::socket& s, const Json& hop, const std::string& host, uint16_t port) {
  const std::string type = lowerText(jsonText(hop, "type"));
  const std::string user = jsonText(hop, "username");
  const std::string pass = jsonText(hop, "password");
  if (type == "http") {
    std::string request = "CONNECT " + hostPort(host, port) + " HTTP/1.1\r\nHost: " + hostPort(host, port) + "\r\n";
    if (!user.empty() || !pass.empty()) {
      request += "Proxy-Authorization: Basic " + base64Encode(user + ":" + pass, false, true) + "\r\n";
    }
    request += "\r\n";
    co_await asio::async_write(s, asio::buffer(request), use_awaitable);
    std::string buffer;
    const std::string head = co_await readHead(s, buffer);
    const int status = statusOf(head);
    if (status != 200) throw DialError("http proxy " + jsonText(hop, "name") + " answered " + std::to_string(status));
    co_return;
  }
  if (type == "socks5") {
    auto asking = socksRequest(s, hop, 1, host, port);
    co_await std::move(asking);
    co_return;
  }
  if (type == "direct") co_return;
  throw DialError("unsupported proxy type " + type);
}

}  // namespace

// ---------------------------------------------------------------- engine

struct Route {
  std::vector<Json> hops;            // upstream proxies in dialing order
  std::vector<std::string> chains;   // node first, then the groups around it
  bool reject = false;
  bool drop = false;
};

struct Tracked {
  std::string id;
  Json metadata;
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

  Json toJson() const {
    return Json{{"id", id},          {"upload", upload.load()},     {"download", download.load()},
                {"start", start},    {"metadata", metadata},        {"chains", chains},
                {"rule", rule},      {"rulePayload", rulePayload},  {"downloadSpeed", downSpeed},
                {"uploadSpeed", upSpeed}};
  }
};

struct ProxyEngine::Impl : std::enable_shared_from_this<ProxyEngine::Impl> {
  EventSink events;
  LogSink log;
  asio::io_context io;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> threads;

  mutable std::mutex configMutex;
  std::shared_ptr<const EngineConfig> cfg = std::make_shared<EngineConfig>();

  mutable std::mutex listenMutex;
  bool listening = false;
  std::map<std::string, std::shared_ptr<tcp::acceptor>> acceptors;  // by kind

  mutable std::mutex trackMutex;
  std::map<std::string, std::shared_ptr<Tracked>> tracked;
  std::set<std::string> usedGroups;  // names in the chains of connections since the last health check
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

  std::shared_ptr<const EngineConfig> config() const {
    std::lock_guard lock(configMutex);
    return cfg;
  }

  // ------------------------------------------------------------ routing

  int lastDelay(const std::string& name) const {
    std::lock_guard lock(historyMutex);
    auto it = delays.find(name);
    if (it == delays.end() || it->second.empty()) return -2;  // never tested
    return it->second.back()["delay"].get<int>();
  }

  static const Json& groupEntry(const EngineConfig& c, const std::string& name) {
    static const Json none = Json::object();
    auto proxies = c.listing.find("proxies");
    if (proxies == c.listing.end()) return none;
    auto it = proxies->find(name);
    return it == proxies->end() || !it->is_object() || !it->contains("all") ? none : *it;
  }

  std::string memberFor(const EngineConfig& c, const std::string& group, const RouteMetadata& m) const {
    const Json& entry = groupEntry(c, group);
    if (entry.empty()) return "DIRECT";
    const Json& all = entry.at("all");
    auto type = c.groupTypes.find(group);
    const std::string kind = type == c.groupTypes.end() ? "select" : type->second;
    if (all.empty()) return "COMPATIBLE";
    if (kind == "url-test") {
      std::string best;
      int bestDelay = 0;
      for (const auto& member : all) {
        const int d = lastDelay(member.get<std::string>());
        if (d > 0 && (best.empty() || d < bestDelay)) {
          best = member.get<std::string>();
          bestDelay = d;
        }
      }
      return best.empty() ? all[0].get<std::string>() : best;
    }
    if (kind == "fallback") {
      for (const auto& member : all) {
        const int d = lastDelay(member.get<std::string>());
        if (d > 0 || d == -2) return member.get<std::string>();
      }
      return all[0].get<std::string>();
    }
    if (kind == "load-balance") {
      const std::string key = m.host.empty() ? m.destinationIP : m.host;
      return all[std::hash<std::string>{}(key) % all.size()].get<std::string>();
    }
    return entry.contains("now") && entry.at("now").is_string() ? entry.at("now").get<std::string>()
                                                                : all[0].get<std::string>();
  }

  Route resolve(const EngineConfig& c, const std::string& name, const RouteMetadata& m, int depth = 0,
                std::set<std::string>* visiting = nullptr) const {
    if (depth > 16) throw DialError("group " + name + " nests too deeply");
    std::set<std::string> fresh;
    if (visiting == nullptr) visiting = &fresh;
    Route r;
    if (name == "DIRECT" || name == "PASS" || name == "PASS-RULE") {
      r.chains.push_back("DIRECT");
      return r;
    }
    if (name == "REJECT" || name == "COMPATIBLE") {
      r.reject = true;
      r.chains.push_back(name);
      return r;
    }
    if (name == "REJECT-DROP") {
      r.reject = r.drop = true;
      r.chains.push_back(name);
      return r;
    }
    const Json& group = groupEntry(c, name);
    auto def = c.definitions.find(name);
    if (def != c.definitions.end() && group.empty()) {
      // "dialer-proxy": this proxy's server is reached through another route.
      const std::string dialer = jsonText(def->second, "dialer-proxy");
      if (!dialer.empty()) {
        if (visiting->count(name) != 0) throw DialerLoop(name);
        visiting->insert(name);
        Route via;
        try {
          via = resolve(c, dialer, m, depth + 1, visiting);
        } catch (DialerLoop& loop) {
          if (loop.dialer.empty() && loop.loopAt == name) loop.dialer = dialer;
          throw;
        }
        visiting->erase(name);
        if (via.reject) return via;
        r.hops = std::move(via.hops);
      }
      if (lowerText(jsonText(def->second, "type")) != "direct") r.hops.push_back(def->second);
      r.chains.push_back(name);
      return r;
    }
    if (group.empty()) throw DialError("unknown proxy " + name);
    auto type = c.groupTypes.find(name);
    if (type != c.groupTypes.end() && type->second == "relay") {
      for (const auto& member : group.at("all")) {
        Route part = resolve(c, member.get<std::string>(), m, depth + 1, visiting);
        if (part.reject) return part;
        r.hops.insert(r.hops.end(), part.hops.begin(), part.hops.end());
        r.chains.insert(r.chains.begin(), part.chains.front());
      }
      if (r.chains.empty()) r.chains.push_back("DIRECT");
      r.chains.push_back(name);
      return r;
    }
    r = resolve(c, memberFor(c, name, m), m, depth + 1, visiting);
    r.chains.push_back(name);
    return r;
  }

  struct Decision {
    Route route;
    RuleTable::Match match;
  };

  Decision decide(const EngineConfig& c, const RouteMetadata& m) const {
    Decision d;
    if (c.mode == "direct") {
      d.match = {"DIRECT", "Direct", ""};
    } else if (c.mode == "global") {
      d.match = {"GLOBAL", "Global", ""};
    } else {
      d.match = c.rules.match(m);
    }
    try {
      d.route = resolve(c, d.match.target, m);
    } catch (const DialerLoop& loop) {
      // The connection stops here; the app names the dialer to the user.
      events("dialerLoop", loop.dialer.empty() ? loop.loopAt : loop.dialer);
      throw;
    }
    return d;
  }

  // ------------------------------------------------------------ dialing

  awaitable<std::vector<tcp::endpoint>> lookup(const std::string& host, uint16_t port, const EngineConfig& c) {
    std::vector<tcp::endpoint> out;
    asio::error_code ec;
    auto literal = asio::ip::make_address(host, ec);
    if (!ec) {
      out.emplace_back(literal, port);
      co_return out;
    }
    auto mapped = c.hosts.find(lowerText(host));
    if (mapped != c.hosts.end()) {
      auto address = asio::ip::make_address(mapped->second, ec);
      if (!ec) {
        out.emplace_back(address, port);
        co_return out;
      }
    }
    if (c.dnsEnabled && !c.nameservers.empty()) {
      auto answers = co_await dns->resolve(host, c.nameservers);
      for (const auto& a : answers) out.emplace_back(a, port);
      if (out.empty()) throw DialError("no address for " + host);
      co_return out;
    }
    auto ex = co_await asio::this_coro::executor;
    tcp::resolver resolver(ex);
    const auto found = co_await resolver.async_resolve(host, std::to_string(port), use_awaitable);
    for (const auto& e : found) out.push_back(e.endpoint());
    std::vector<asio::ip::address> addresses;
    for (const auto& e : out) addresses.push_back(e.address());
    dns->report(host, addresses, "system");
    co_return out;
  }

  // Connects to host:port through the route's hops.
  awaitable<tcp::socket> dial(const Route& route, const std::string& host, uint16_t port,
                              std::chrono::milliseconds timeout) {
    // A SOCKS5 client may send any bytes as a name; they must not reach an
    // upstream's request line.
    if (host.empty() || host.size() > 253 ||
        host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:%") != std::string::npos) {
      throw DialError("invalid host name");
    }
    for (const auto& hop : route.hops) {
      const std::string type = lowerText(jsonText(hop, "type"));
      if (type != "http" && type != "socks5" && type != "direct") throw DialError("unsupported proxy type " + type);
    }
    auto c = config();
    auto ex = co_await asio::this_coro::executor;
    tcp::socket socket(ex);
    bool expired = false;
    {
      Deadline deadline(ex, timeout, socket, expired);
      try {
        const std::string firstHost = route.hops.empty() ? host : jsonText(route.hops[0], "server");
        const uint16_t firstPort = route.hops.empty() ? port : static_cast<uint16_t>(jsonInt(route.hops[0], "port"));
        auto endpoints = co_await lookup(firstHost, firstPort, *c);
        if (expired) throw DialError("timeout");
        co_await asio::async_connect(socket, endpoints, use_awaitable);
        socket.set_option(tcp::no_delay(true));
        for (size_t i = 0; i < route.hops.size(); ++i) {
          const bool last = i + 1 == route.hops.size();
          const std::string nextHost = last ? host : jsonText(route.hops[i + 1], "server");
          const uint16_t nextPort = last ? port : static_cast<uint16_t>(jsonInt(route.hops[i + 1], "port"));
          co_await handshake(socket, route.hops[i], nextHost, nextPort);
        }
      } catch (const DialError&) {
        if (expired) throw DialError("timeout");
        throw;
      } catch (const std::system_error& e) {
        if (expired) throw DialError("timeout");
        throw DialError(e.code().message());
      }
    }
    co_return socket;
  }

  // ------------------------------------------------------------ tracking

  std::shared_ptr<Tracked> track(const RouteMetadata& m, const std::string& type, const Decision& d) {
    auto t = std::make_shared<Tracked>();
    t->id = randomHex(4) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(6);
    t->start = isoNow();
    t->metadata = Json{{"uid", 0},
                       {"network", m.network},
                       {"type", type},
                       {"sourceIP", m.sourceIP},
                       {"sourcePort", std::to_string(m.sourcePort)},
                       {"destinationIP", m.destinationIP},
                       {"destinationPort", std::to_string(m.destinationPort)},
                       {"host", m.host},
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
                       {"mitm", false},
                       {"mitmRefused", false}};
    t->chains = d.route.chains;
    t->rule = d.match.rule;
    t->rulePayload = d.match.payload;
    t->proxied = !d.route.hops.empty();
    {
      std::lock_guard lock(trackMutex);
      tracked[t->id] = t;
      for (const auto& name : d.route.chains) usedGroups.insert(name);
    }
    events("request", t->toJson());
    return t;
  }

  void untrack(const std::string& id) {
    // A connection that closes between two ticks still reports its last
    // byte counts.
    std::optional<Json> last;
    {
      std::lock_guard lock(trackMutex);
      auto it = tracked.find(id);
      if (it == tracked.end()) return;
      const auto& t = it->second;
      const unsigned long long u = t->upload, dn = t->download;
      if (u != t->reportedUp || dn != t->reportedDown) {
        last = Json::array({Json{{"id", id}, {"upload", u}, {"download", dn}}});
      }
      tracked.erase(it);
    }
    if (last) events("requestTraffic", std::move(*last));
  }

  void tick() {
    std::vector<Json> traffic;
    {
      std::lock_guard lock(trackMutex);
      const unsigned long long up = totalUp, down = totalDown, pUp = proxyUp, pDown = proxyDown;
      curUp = up - lastTotalUp;
      curDown = down - lastTotalDown;
      curProxyUp = pUp - lastProxyUp;
      curProxyDown = pDown - lastProxyDown;
      lastTotalUp = up;
      lastTotalDown = down;
      lastProxyUp = pUp;
      lastProxyDown = pDown;
      for (auto& [id, t] : tracked) {
        const unsigned long long u = t->upload, dn = t->download;
        t->upSpeed = u - t->lastUp;
        t->downSpeed = dn - t->lastDown;
        t->lastUp = u;
        t->lastDown = dn;
        if (u != t->reportedUp || dn != t->reportedDown) {
          traffic.push_back(Json{{"id", id}, {"upload", u}, {"download", dn}});
          t->reportedUp = u;
          t->reportedDown = dn;
        }
      }
    }
    if (!traffic.empty()) events("requestTraffic", Json(traffic));
  }

  void scheduleTick() {
    ticker.expires_after(std::chrono::seconds(1));
    ticker.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
      auto self = weak.lock();
      if (ec || !self) return;
      self->tick();
      self->scheduleTick();
    });
  }

  // ------------------------------------------------------------ relaying

  struct Pair : std::enable_shared_from_this<Pair> {
    tcp::socket client;
    tcp::socket remote;
    std::shared_ptr<Tracked> tracked;
    std::weak_ptr<Impl> engine;
    int open = 2;
    Pair(tcp::socket c, tcp::socket r) : client(std::move(c)), remote(std::move(r)) {}
    ~Pair() {
      if (auto e = engine.lock()) e->untrack(tracked->id);
    }
    void closeBoth() {
      asio::error_code ignored;
      client.close(ignored);
      remote.close(ignored);
    }
  };

  // Moves bytes kernel to kernel through a pipe; false when no pipe could
  // be made (the caller copies instead). Ends like the copying pump.
  static awaitable<bool> splicePump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self,
                                    asio::error_code& ec) {
    tcp::socket& from = upward ? pair->client : pair->remote;
    tcp::socket& to = upward ? pair->remote : pair->client;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) co_return false;
    struct Closer {
      int* fds;
      ~Closer() {
        ::close(fds[0]);
        ::close(fds[1]);
      }
    } closer{fds};
    ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(kSpliceBytes));
    from.non_blocking(true, ec);
    if (!ec) to.non_blocking(true, ec);
    if (ec) co_return false;
    auto& counter = upward ? pair->tracked->upload : pair->tracked->download;
    auto& total = upward ? self->totalUp : self->totalDown;
    auto& proxyTotal = upward ? self->proxyUp : self->proxyDown;
    const bool proxied = pair->tracked->proxied;
    // The pipe is a buffer of its own: reading goes on while earlier bytes
    // still wait to be written, so each wake moves as much as is there.
    size_t inPipe = 0;
    bool ended = false;
    for (;;) {
      bool moved = false;
      if (!ended && inPipe < kSpliceBytes) {
        const ssize_t n = ::splice(from.native_handle(), nullptr, fds[1], nullptr, kSpliceBytes - inPipe,
                                   SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n == 0) {
          ended = true;
        } else if (n > 0) {
          inPipe += static_cast<size_t>(n);
          moved = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
          ec = asio::error_code(errno, asio::system_category());
          co_return true;
        }
      }
      if (inPipe > 0) {
        const ssize_t m = ::splice(fds[0], nullptr, to.native_handle(), nullptr, inPipe, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (m > 0) {
          inPipe -= static_cast<size_t>(m);
          counter += static_cast<size_t>(m);
          total += static_cast<size_t>(m);
          if (proxied) proxyTotal += static_cast<size_t>(m);
          moved = true;
        } else if (m == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          ec = m < 0 ? asio::error_code(errno, asio::system_category()) : asio::error::broken_pipe;
          co_return true;
        }
      }
      if (ended && inPipe == 0) {
        ec = asio::error::eof;
        co_return true;
      }
      if (moved) continue;
      if (inPipe > 0) {
        co_await to.async_wait(tcp::socket::wait_write, asio::redirect_error(use_awaitable, ec));
      } else {
        co_await from.async_wait(tcp::socket::wait_read, asio::redirect_error(use_awaitable, ec));
      }
      if (ec) co_return true;
    }
  }

  static awaitable<void> pump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self) {
    tcp::socket& from = upward ? pair->client : pair->remote;
    tcp::socket& to = upward ? pair->remote : pair->client;
    auto& counter = upward ? pair->tracked->upload : pair->tracked->download;
    auto& total = upward ? self->totalUp : self->totalDown;
    auto& proxyTotal = upward ? self->proxyUp : self->proxyDown;
    const bool proxied = pair->tracked->proxied;
    asio::error_code ec;
    auto splicing = splicePump(pair, upward, self, ec);
    const bool spliced = co_await std::move(splicing);
    std::vector<char> buffer(spliced ? 0 : kRelayBuffer);
    while (!spliced) {
      const size_t n = co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      co_await asio::async_write(to, asio::buffer(buffer.data(), n), asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      counter += n;
      total += n;
      if (proxied) proxyTotal += n;
    }
    if (ec == asio::error::eof) {
      asio::error_code ignored;
      to.shutdown(tcp::socket::shutdown_send, ignored);
    } else {
      pair->closeBoth();
    }
    if (--pair->open == 0) pair->closeBoth();
  }

  void relay(tcp::socket client, tcp::socket remote, std::shared_ptr<Tracked> t, std::string pendingUp) {
    auto pair = std::make_shared<Pair>(std::move(client), std::move(remote));
    pair->tracked = t;
    pair->engine = weak_from_this();
    auto ex = pair->client.get_executor();
    std::weak_ptr<Pair> weak = pair;
    t->close = [weak, ex] {
      asio::post(ex, [weak] {
        if (auto p = weak.lock()) p->closeBoth();
      });
    };
    auto self = shared_from_this();
    auto start = [pair, self, pendingUp = std::move(pendingUp)]() -> awaitable<void> {
      if (!pendingUp.empty()) {
        asio::error_code ec;
        co_await asio::async_write(pair->remote, asio::buffer(pendingUp), asio::redirect_error(use_awaitable, ec));
        if (ec) {
          pair->closeBoth();
          co_return;
        }
        pair->tracked->upload += pendingUp.size();
        self->totalUp += pendingUp.size();
        if (pair->tracked->proxied) self->proxyUp += pendingUp.size();
      }
      asio::co_spawn(pair->client.get_executor(), pump(pair, false, self), asio::detached);
      auto up = pump(pair, true, self);
      co_await std::move(up);
    };
    asio::co_spawn(ex, std::move(start), asio::detached);
  }

  // ------------------------------------------------------------ inbound

  bool authorised(const EngineConfig& c, const std::string& user, const std::string& pass) const {
    for (const auto& [u, p] : c.users) {
      if (u == user && p == pass) return true;
    }
    return false;
  }

  RouteMetadata metadataFor(const tcp::socket& client, const std::string& host, uint16_t port) const {
    RouteMetadata m;
    asio::error_code ec;
    auto peer = client.remote_endpoint(ec);
    if (!ec) {
      auto a = peer.address();
      if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
      m.sourceIP = a.to_string();
      m.sourcePort = peer.port();
    }
    if (isLiteralAddress(host)) m.destinationIP = host;
    else m.host = lowerText(host);
    m.destinationPort = port;
    return m;
  }

  // Routes and dials; a null socket means the route refused.
  awaitable<std::optional<tcp::socket>> open(const RouteMetadata& m, Decision& d) {
    auto c = config();
    d = decide(*c, m);
    if (d.route.reject) {
      log("info", "[TCP] " + hostPort(m.host.empty() ? m.destinationIP : m.host, m.destinationPort) + " rejected by " +
                      d.match.rule + (d.match.payload.empty() ? "" : "(" + d.match.payload + ")"));
      co_return std::nullopt;
    }
    auto socket = co_await dial(d.route, m.host.empty() ? m.destinationIP : m.host, m.destinationPort, kDialTimeout);
    co_return std::optional<tcp::socket>(std::move(socket));
  }

  // Sends a refusal and closes without losing it: closing while request
  // bytes are still unread makes the kernel answer with a reset, and the
  // client then drops the reply it already has. So the sending side is shut
  // down and whatever the client still sends is read until it closes.
  static awaitable<void> replyAndClose(tcp::socket& client, std::string reply) {
    asio::error_code ec;
    co_await asio::async_write(client, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    client.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) co_return;
    auto ex = co_await asio::this_coro::executor;
    bool expired = false;
    Deadline deadline(ex, kDrainTimeout, client, expired);
    std::vector<char> sink(64 * 1024);
    while (!ec) co_await client.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
  }

  awaitable<void> serveHttp(tcp::socket client, std::string buffer) {
    auto c = config();
    std::string head;
    try {
      head = co_await readHead(client, buffer);
    } catch (...) {
      co_return;
    }
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.rfind(' ');
    // The status by value: the coroutine starts after this call's temporaries are gone.
    auto fail = [&client](std::string status) -> awaitable<void> {
      auto replying = replyAndClose(client, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      co_await std::move(replying);
    };
    if (sp1 == std::string::npos || sp2 == sp1) {
      auto replying = fail("400 Bad Request");
      co_await std::move(replying);
      co_return;
    }
    const std::string method = requestLine.substr(0, sp1);
    const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    // Headers, kept in order; the proxy's own ones are dropped on the way.
    std::vector<std::pair<std::string, std::string>> headers;
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
      const auto end = head.find("\r\n", pos);
      if (end == std::string::npos || end == pos) break;
      const std::string line = head.substr(pos, end - pos);
      const auto colon = line.find(':');
      if (colon != std::string::npos) headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
      pos = end + 2;
    }
    if (!c->users.empty()) {
      bool ok = false;
      for (const auto& [k, v] : headers) {
        if (lowerText(k) != "proxy-authorization" || lowerText(v).rfind("basic ", 0) != 0) continue;
        auto decoded = base64DecodeLoose(trim(v.substr(6)));
        if (!decoded) continue;
        const auto colon = decoded->find(':');
        if (colon != std::string::npos && authorised(*c, decoded->substr(0, colon), decoded->substr(colon + 1))) ok = true;
      }
      if (!ok) {
        auto replying = replyAndClose(
            client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"QuorvexVimoCore\"\r\n"
                    "Connection: close\r\nContent-Length: 0\r\n\r\n");
        co_await std::move(replying);
        co_return;
      }
    }
    std::string host;
    uint16_t port = 0;
    std::string forward;
    const bool connect = method == "CONNECT";
    if (connect) {
      if (!splitHostPort(target, host, port)) {
        auto replying = fail("400 Bad Request");
        co_await std::move(replying);
        co_return;
      }
    } else {
      auto url = parseTargetUrl(target);
      if (!url || url->tls) {
        auto replying = fail("400 Bad Request");
        co_await std::move(replying);
        co_return;
      }
      host = url->host;
      port = url->port;
      // One request per connection: the next one may go elsewhere.
      forward = method + " " + url->target + " " + requestLine.substr(sp2 + 1) + "\r\n";
      for (const auto& [k, v] : headers) {
        const std::string key = lowerText(k);
        if (key == "proxy-authorization" || key == "proxy-connection" || key == "connection" || key == "keep-alive") continue;
        forward += k + ": " + v + "\r\n";
      }
      forward += "Connection: close\r\n\r\n";
    }
    RouteMetadata m = metadataFor(client, host, port);
    Decision d;
    std::optional<tcp::socket> remote;
    bool failed = false;
    try {
      remote = co_await open(m, d);
    } catch (const std::exception& e) {
      log("warning", "[TCP] dial " + hostPort(host, port) + " failed: " + e.what());
      failed = true;
    }
    if (failed) {
      auto replying = fail("502 Bad Gateway");
      co_await std::move(replying);
      co_return;
    }
    if (!remote) {
      if (!d.route.drop) {
        auto replying = fail("403 Forbidden");
        co_await std::move(replying);
      }
      co_return;
    }
    auto t = track(m, connect ? "HTTPS" : "HTTP", d);
    if (connect) {
      const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      asio::error_code ec;
      co_await asio::async_write(client, asio::buffer(ok), asio::redirect_error(use_awaitable, ec));
      if (ec) {
        untrack(t->id);
        co_return;
      }
      relay(std::move(client), std::move(*remote), t, std::move(buffer));
    } else {
      relay(std::move(client), std::move(*remote), t, forward + buffer);
    }
  }

  awaitable<void> serveSocks(tcp::socket client, std::string buffer) {
    auto c = config();
    try {
      co_await readExactly(client, buffer, 2);
      const size_t methods = static_cast<unsigned char>(buffer[1]);
      co_await readExactly(client, buffer, 2 + methods);
      if (buffer[0] != 5) co_return;
      const std::string offered = buffer.substr(2, methods);
      buffer.erase(0, 2 + methods);
      const bool needAuth = !c->users.empty();
      const char wanted = needAuth ? 2 : 0;
      if (offered.find(wanted) == std::string::npos) {
        co_await asio::async_write(client, asio::buffer(std::string("\x05\xff", 2)), use_awaitable);
        co_return;
      }
      co_await asio::async_write(client, asio::buffer(std::string("\x05", 1) + wanted), use_awaitable);
      if (needAuth) {
        co_await readExactly(client, buffer, 2);
        const size_t ulen = static_cast<unsigned char>(buffer[1]);
        co_await readExactly(client, buffer, 2 + ulen + 1);
        const size_t plen = static_cast<unsigned char>(buffer[2 + ulen]);
        co_await readExactly(client, buffer, 3 + ulen + plen);
        const std::string user = buffer.substr(2, ulen), pass = buffer.substr(3 + ulen, plen);
        buffer.erase(0, 3 + ulen + plen);
        const bool ok = authorised(*c, user, pass);
        co_await asio::async_write(client, asio::buffer(std::string("\x01", 1) + (ok ? '\0' : '\x01')), use_awaitable);
        if (!ok) co_return;
      }
      co_await readExactly(client, buffer, 5);
      const unsigned char command = static_cast<unsigned char>(buffer[1]);
      const unsigned char atyp = static_cast<unsigned char>(buffer[3]);
      std::string host;
      size_t used = 0;
      if (atyp == 1) {
        co_await readExactly(client, buffer, 4 + 4 + 2);
        asio::ip::address_v4::bytes_type b;
        std::copy(buffer.begin() + 4, buffer.begin() + 8, reinterpret_cast<char*>(b.data()));
        host = asio::ip::address_v4(b).to_string();
        used = 10;
      } else if (atyp == 4) {
        co_await readExactly(client, buffer, 4 + 16 + 2);
        asio::ip::address_v6::bytes_type b;
        std::copy(buffer.begin() + 4, buffer.begin() + 20, reinterpret_cast<char*>(b.data()));
        host = asio::ip::address_v6(b).to_string();
        used = 22;
      } else if (atyp == 3) {
        const size_t len = static_cast<unsigned char>(buffer[4]);
        co_await readExactly(client, buffer, 5 + len + 2);
        host = buffer.substr(5, len);
        used = 7 + len;
      } else {
        co_await asio::async_write(client, asio::buffer(std::string("\x05\x08\x00\x01\0\0\0\0\0\0", 10)), use_awaitable);
        co_return;
      }
      const uint16_t port = static_cast<uint16_t>((static_cast<unsigned char>(buffer[used - 2]) << 8) |
                                                  static_cast<unsigned char>(buffer[used - 1]));
      buffer.erase(0, used);
      if (command == 3) {
        auto associating = associate(std::move(client));
        co_await std::move(associating);
        co_return;
      }
      if (command != 1) {
        // BIND is not carried.
        co_await asio::async_write(client, asio::buffer(std::string("\x05\x07\x00\x01\0\0\0\0\0\0", 10)), use_awaitable);
        co_return;
      }
      RouteMetadata m = metadataFor(client, host, port);
      Decision d;
      std::optional<tcp::socket> remote;
      unsigned char code = 0;
      try {
        remote = co_await open(m, d);
        if (!remote) code = 2;
      } catch (const std::exception& e) {
        log("warning", "[TCP] dial " + hostPort(host, port) + " failed: " + e.what());
        code = 5;
      }
      if (code == 2 && d.route.drop) co_return;
      std::string reply("\x05", 1);
      reply.push_back(static_cast<char>(code));
      reply.push_back(0);
      if (remote) {
        asio::error_code ec;
        auto local = remote->local_endpoint(ec);
        reply += socksAddress(ec ? "0.0.0.0" : local.address().to_string(), ec ? 0 : local.port());
      } else {
        reply += socksAddress("0.0.0.0", 0);
      }
      if (!remote) {
        co_await asio::async_write(client, asio::buffer(reply), use_awaitable);
        co_return;
      }
      auto t = track(m, "Socks5", d);
      asio::error_code ec;
      co_await asio::async_write(client, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
      if (ec) {
        untrack(t->id);
        co_return;
      }
      relay(std::move(client), std::move(*remote), t, std::move(buffer));
    } catch (const std::exception&) {
      // The client went away or spoke nonsense.
    }
  }

  // An association of ours with an upstream socks5 proxy, for datagrams
  // whose route leaves through it.
  struct UdpUpstream {
    std::shared_ptr<tcp::socket> control;
    std::shared_ptr<asio::ip::udp::socket> socket;
    asio::ip::udp::endpoint relay;
    void close() {
      asio::error_code ignored;
      control->close(ignored);
      socket->close(ignored);
    }
  };

  awaitable<std::shared_ptr<UdpUpstream>> openUdpUpstream(const Json& hop, const EngineConfig& c) {
    using udp = asio::ip::udp;
    auto ex = co_await asio::this_coro::executor;
    auto up = std::make_shared<UdpUpstream>();
    up->control = std::make_shared<tcp::socket>(ex);
    bool expired = false;
    std::pair<std::string, uint16_t> bound;
    {
      Deadline deadline(ex, kDialTimeout, *up->control, expired);
      auto looking = lookup(jsonText(hop, "server"), static_cast<uint16_t>(jsonInt(hop, "port")), c);
      auto endpoints = co_await std::move(looking);
      co_await asio::async_connect(*up->control, endpoints, use_awaitable);
      auto asking = socksRequest(*up->control, hop, 3, "0.0.0.0", 0);
      bound = co_await std::move(asking);
    }
    asio::error_code ec;
    auto address = asio::ip::make_address(bound.first, ec);
    // "0.0.0.0" means: the address we reached the proxy at.
    if (ec || address.is_unspecified()) address = up->control->remote_endpoint().address();
    up->relay = udp::endpoint(address, bound.second);
    up->socket = std::make_shared<udp::socket>(ex, udp::endpoint(address.is_v6() ? udp::v6() : udp::v4(), 0));
    co_return up;
  }

  // SOCKS5 UDP ASSOCIATE: a relay socket beside the control connection,
  // which keeps the association alive. Datagrams go DIRECT, or through an
  // upstream socks5 proxy by an association of our own with it; other
  // routes (REJECT, http proxies, chains of several hops) drop them.
  awaitable<void> associate(tcp::socket accepted) {
    auto control = std::make_shared<tcp::socket>(std::move(accepted));
    using udp = asio::ip::udp;
    auto ex = co_await asio::this_coro::executor;
    asio::error_code ec;
    const auto local = control->local_endpoint(ec);
    if (ec) co_return;
    auto relay = std::make_shared<udp::socket>(ex, udp::endpoint(local.address(), 0));
    const auto bound = relay->local_endpoint();
    std::string reply("\x05\x00\x00", 3);
    reply += socksAddress(bound.address().to_string(), bound.port());
    co_await asio::async_write(*control, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return;
    const auto peer = control->remote_endpoint(ec);
    RouteMetadata base = metadataFor(*control, "0.0.0.0", 0);
    base.network = "udp";
    auto pairing = std::make_shared<udp::endpoint>();  // the client's datagram address
    auto outbound = std::make_shared<udp::socket>(ex, udp::endpoint(udp::v6(), 0));
    outbound->set_option(asio::ip::v6_only(false), ec);
    auto upstreams = std::make_shared<std::map<std::string, std::shared_ptr<UdpUpstream>>>();
    Decision d;
    d.route.chains = {"DIRECT"};
    d.match = {"DIRECT", "Match", ""};
    auto t = track(base, "Socks5", d);
    auto self = shared_from_this();
    std::weak_ptr<tcp::socket> weakControl = control;
    t->close = [weakControl, ex] {
      asio::post(ex, [weakControl] {
        asio::error_code ignored;
        if (auto c = weakControl.lock()) c->close(ignored);
      });
    };
    // Replies from the targets back to the client, wrapped in the header.
    auto back = [self, relay, outbound, pairing, t]() -> awaitable<void> {
      std::vector<char> buf(65536);
      for (;;) {
        udp::endpoint from;
        asio::error_code e;
        const size_t n = co_await outbound->async_receive_from(asio::buffer(buf), from, asio::redirect_error(use_awaitable, e));
        if (e) co_return;
        if (pairing->port() == 0) continue;
        auto a = from.address();
        if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
        std::string packet("\0\0\0", 3);
        packet += socksAddress(a.to_string(), from.port());
        packet.append(buf.data(), n);
        co_await relay->async_send_to(asio::buffer(packet), *pairing, asio::redirect_error(use_awaitable, e));
        t->download += n;
        self->totalDown += n;
      }
    };
    asio::co_spawn(ex, std::move(back), asio::detached);
    auto forth = [self, relay, outbound, pairing, t, base, peer, upstreams]() -> awaitable<void> {
      std::vector<char> buf(65536);
      for (;;) {
        udp::endpoint from;
        asio::error_code e;
        const size_t n = co_await relay->async_receive_from(asio::buffer(buf), from, asio::redirect_error(use_awaitable, e));
        if (e) co_return;
        if (from.address() != peer.address() || n < 10 || buf[2] != 0) continue;  // only the client; no fragments
        *pairing = from;
        const std::string packet(buf.data(), n);
        std::string host;
        size_t at = 0;
        if (packet[3] == 1 && n >= 10) {
          asio::ip::address_v4::bytes_type b;
          std::copy(packet.begin() + 4, packet.begin() + 8, reinterpret_cast<char*>(b.data()));
          host = asio::ip::address_v4(b).to_string();
          at = 8;
        } else if (packet[3] == 4 && n >= 22) {
          asio::ip::address_v6::bytes_type b;
          std::copy(packet.begin() + 4, packet.begin() + 20, reinterpret_cast<char*>(b.data()));
          host = asio::ip::address_v6(b).to_string();
          at = 20;
        } else if (packet[3] == 3 && n >= 7u + static_cast<unsigned char>(packet[4])) {
          host = packet.substr(5, static_cast<unsigned char>(packet[4]));
          at = 5 + host.size();
        } else {
          continue;
        }
        const uint16_t port = static_cast<uint16_t>((static_cast<unsigned char>(packet[at]) << 8) |
                                                    static_cast<unsigned char>(packet[at + 1]));
        const std::string payload = packet.substr(at + 2);
        RouteMetadata m = base;
        if (isLiteralAddress(host)) m.destinationIP = host;
        else m.host = lowerText(host);
        m.destinationPort = port;
        try {
          auto c = self->config();
          const Decision decided = self->decide(*c, m);
          if (decided.route.reject) continue;
          if (!decided.route.hops.empty()) {
            const Json& hop = decided.route.hops.front();
            if (decided.route.hops.size() != 1 || lowerText(jsonText(hop, "type")) != "socks5") continue;
            const std::string key = jsonText(hop, "name");
            auto found = upstreams->find(key);
            if (found == upstreams->end()) {
              auto opening = self->openUdpUpstream(hop, *c);
              auto up = co_await std::move(opening);
              found = upstreams->emplace(key, up).first;
              // The upstream's replies already carry the header naming their sender.
              auto replies = [self, relay, pairing, t, up]() -> awaitable<void> {
                std::vector<char> in(65536);
                for (;;) {
                  udp::endpoint from;
                  asio::error_code re;
                  const size_t got =
                      co_await up->socket->async_receive_from(asio::buffer(in), from, asio::redirect_error(use_awaitable, re));
                  if (re) co_return;
                  if (from != up->relay || got < 10 || pairing->port() == 0) continue;
                  const size_t header = in[3] == 4 ? 22 : in[3] == 3 ? 7 + static_cast<unsigned char>(in[4]) : 10;
                  if (got < header) continue;
                  co_await relay->async_send_to(asio::buffer(in.data(), got), *pairing, asio::redirect_error(use_awaitable, re));
                  t->download += got - header;
                  self->totalDown += got - header;
                  self->proxyDown += got - header;
                }
              };
              asio::co_spawn(co_await asio::this_coro::executor, std::move(replies), asio::detached);
            }
            co_await found->second->socket->async_send_to(asio::buffer(packet), found->second->relay,
                                                          asio::redirect_error(use_awaitable, e));
            t->upload += payload.size();
            self->totalUp += payload.size();
            self->proxyUp += payload.size();
            continue;
          }
          auto looking = self->lookup(host, port, *c);
          auto endpoints = co_await std::move(looking);
          if (endpoints.empty()) continue;
          auto address = endpoints.front().address();
          if (address.is_v4()) address = asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4());
          co_await outbound->async_send_to(asio::buffer(payload), udp::endpoint(address, port),
                                           asio::redirect_error(use_awaitable, e));
          t->upload += payload.size();
          self->totalUp += payload.size();
        } catch (const std::exception&) {
          // an unroutable datagram is dropped
        }
      }
    };
    asio::co_spawn(ex, std::move(forth), asio::detached);
    // The association ends with its control connection.
    char sink[256];
    for (;;) {
      co_await control->async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
      if (ec) break;
    }
    relay->close(ec);
    outbound->close(ec);
    for (auto& [name, up] : *upstreams) up->close();
    untrack(t->id);
  }

  awaitable<void> serveInbound(tcp::socket client, std::string kind) {
    auto c = config();
    asio::error_code ec;
    auto peer = client.remote_endpoint(ec);
    if (ec) co_return;
    if (!c->allowLan && !peer.address().is_loopback() &&
        !(peer.address().is_v6() && peer.address().to_v6().is_v4_mapped() &&
          asio::ip::make_address_v4(asio::ip::v4_mapped, peer.address().to_v6()).is_loopback())) {
      co_return;  // only this machine may use the ports without allow-lan
    }
    client.set_option(tcp::no_delay(true), ec);
    std::string buffer;
    char first[4096];
    const size_t n = co_await client.async_read_some(asio::buffer(first), asio::redirect_error(use_awaitable, ec));
    if (ec || n == 0) co_return;
    buffer.assign(first, n);
    const bool socks = kind == "socks" || (kind == "mixed" && buffer[0] == 5);
    if (socks) {
      auto serving = serveSocks(std::move(client), std::move(buffer));
      co_await std::move(serving);
    } else {
      auto serving = serveHttp(std::move(client), std::move(buffer));
      co_await std::move(serving);
    }
  }

  awaitable<void> acceptLoop(std::shared_ptr<tcp::acceptor> acceptor, std::string kind) {
    for (;;) {
      asio::error_code ec;
      tcp::socket client = co_await acceptor->async_accept(asio::make_strand(io), asio::redirect_error(use_awaitable, ec));
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        continue;
      }
      auto ex = client.get_executor();
      asio::co_spawn(ex, serveInbound(std::move(client), kind), asio::detached);
    }
  }

  void openListeners(const EngineConfig& c) {
    std::vector<std::pair<std::string, int>> wanted = {{"mixed", c.mixedPort}, {"http", c.httpPort}, {"socks", c.socksPort}};
    std::map<std::string, std::shared_ptr<tcp::acceptor>> opened;
    for (const auto& [kind, port] : wanted) {
      if (port <= 0) continue;
      asio::error_code ec;
      asio::ip::address address = asio::ip::make_address("127.0.0.1");
      if (c.allowLan) {
        address = asio::ip::make_address("::");
        if (!c.bindAddress.empty() && c.bindAddress != "*") {
          auto a = asio::ip::make_address(c.bindAddress, ec);
          if (!ec) address = a;
        }
      }
      auto acceptor = std::make_shared<tcp::acceptor>(io);
      tcp::endpoint endpoint(address, static_cast<uint16_t>(port));
      acceptor->open(endpoint.protocol(), ec);
      if (!ec && address.is_v6()) acceptor->set_option(asio::ip::v6_only(false), ec);
      if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
      if (!ec) acceptor->bind(endpoint, ec);
      if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
      if (ec) {
        for (auto& [k, a] : opened) a->close(ec);
        throw CoreError("listener_error", "Unable to listen on " + hostPort(address.to_string(), static_cast<uint16_t>(port)) +
                                              " (" + kind + "): " + ec.message());
      }
      opened[kind] = acceptor;
    }
    for (auto& [kind, acceptor] : opened) {
      asio::co_spawn(io, acceptLoop(acceptor, kind), asio::detached);
    }
    acceptors = std::move(opened);
    std::string ports;
    for (const auto& [kind, acceptor] : acceptors) {
      asio::error_code ignored;
      ports += (ports.empty() ? "" : ", ") + kind + " port " + std::to_string(acceptor->local_endpoint(ignored).port());
    }
    log("info", ports.empty() ? std::string("No listener: the configuration sets no port") : "Listening on " + ports);
  }

  void closeListeners() {
    for (auto& [kind, acceptor] : acceptors) {
      asio::post(io, [acceptor] {
        asio::error_code ec;
        acceptor->close(ec);
      });
    }
    acceptors.clear();
  }

  // ------------------------------------------------------------ delay tests

  // Milliseconds until the first response line; throws DialError.
  awaitable<int> measure(Route route, TargetUrl url, std::chrono::milliseconds timeout) {
    const auto started = Clock::now();
    auto socket = co_await dial(route, url.host, url.port, timeout);
    const auto left = std::max(std::chrono::milliseconds(1),
                               timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started));
    auto ex = co_await asio::this_coro::executor;
    const std::string request = "HEAD " + url.target + " HTTP/1.1\r\nHost: " + url.host +
                                "\r\nUser-Agent: QuorvexVimoCore\r\nConnection: close\r\n\r\n";
    bool expired = false;
    std::string buffer;
    try {
      if (url.tls) {
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        asio::ssl::stream<tcp::socket&> stream(socket, tls);
        SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str());
        SSL_set1_host(stream.native_handle(), url.host.c_str());
        Deadline deadline(ex, left, stream, expired);
        co_await stream.async_handshake(asio::ssl::stream_base::client, use_awaitable);
        co_await asio::async_write(stream, asio::buffer(request), use_awaitable);
        co_await readHead(stream, buffer);
      } else {
        Deadline deadline(ex, left, socket, expired);
        co_await asio::async_write(socket, asio::buffer(request), use_awaitable);
        co_await readHead(socket, buffer);
      }
    } catch (const std::system_error& e) {
      throw DialError(expired ? "timeout" : e.code().message());
    }
    co_return std::max(1, static_cast<int>(
                              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
  }

  // GET through the route; status, head, body and milliseconds.
  struct Fetched {
    int status = 0;
    std::string head;
    std::string body;
    int delay = 0;
  };

  // The answer to a GET on an open stream: the head, then the body up to
  // 64 KiB or its Content-Length, whichever is less.
  template <typename Stream>
  static awaitable<void> exchange(Stream& stream, const TargetUrl& url, Fetched& out, Clock::time_point started) {
    const std::string request = "GET " + url.target + " HTTP/1.1\r\nHost: " + hostPort(url.host, url.port) +
                                "\r\nUser-Agent: QuorvexVimoCore\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    co_await asio::async_write(stream, asio::buffer(request), use_awaitable);
    std::string buffer;
    out.head = co_await readHead(stream, buffer);
    out.status = statusOf(out.head);
    out.delay = std::max(1, static_cast<int>(
                                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count()));
    size_t wanted = 64 * 1024;
    const std::string lowerHead = lowerText(out.head);
    if (auto at = lowerHead.find("\r\ncontent-length:"); at != std::string::npos) {
      try {
        wanted = std::min<size_t>(wanted, std::stoul(lowerHead.substr(at + 17)));
      } catch (...) {
      }
    }
    asio::error_code ec;
    char chunk[8192];
    while (buffer.size() < wanted) {
      const size_t n = co_await stream.async_read_some(asio::buffer(chunk), asio::redirect_error(use_awaitable, ec));
      if (ec) break;  // the end of the body, or a TLS close without notify
      buffer.append(chunk, n);
    }
    out.body = buffer.substr(0, wanted);
  }

  awaitable<Fetched> fetch(Route route, TargetUrl url, std::chrono::milliseconds timeout) {
    const auto started = Clock::now();
    auto socket = co_await dial(route, url.host, url.port, timeout);
    auto ex = co_await asio::this_coro::executor;
    bool expired = false;
    Fetched out;
    try {
      const auto left = std::max(std::chrono::milliseconds(1),
                                 timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started));
      if (url.tls) {
        // Verified against the system's roots, like the delay tests.
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
        asio::ssl::stream<tcp::socket&> stream(socket, tls);
        SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str());
        SSL_set1_host(stream.native_handle(), url.host.c_str());
        Deadline deadline(ex, left, stream, expired);
        try {
          co_await stream.async_handshake(asio::ssl::stream_base::client, use_awaitable);
        } catch (const std::system_error& e) {
          throw DialError(expired ? "timeout" : "tls: " + e.code().message());
        }
        auto exchanging = exchange(stream, url, out, started);
        co_await std::move(exchanging);
      } else {
        Deadline deadline(ex, left, socket, expired);
        auto exchanging = exchange(socket, url, out, started);
        co_await std::move(exchanging);
      }
      if (expired) throw DialError("timeout");
    } catch (const std::system_error& e) {
      throw DialError(expired ? "timeout" : e.code().message());
    }
    co_return out;
  }

  void record(const std::string& name, int delay) {
    std::lock_guard lock(historyMutex);
    auto& h = delays[name];
    h.push_back(Json{{"time", isoNow()}, {"delay", delay}});
    while (h.size() > 10) h.pop_front();
  }
};

// ---------------------------------------------------------------- public

ProxyEngine::ProxyEngine(EventSink events, LogSink log, int threads) : impl_(std::make_shared<Impl>()) {
  impl_->events = [events = std::move(events)](const std::string& type, const Json& data) {
    if (events) events(type, data);
  };
  impl_->log = [log = std::move(log)](const std::string& level, const std::string& text) {
    if (log) log(level, text);
  };
  impl_->dns = std::make_unique<DnsClient>(impl_->io, [weak = std::weak_ptr<Impl>(impl_)](const Json& query) {
    if (auto self = weak.lock()) self->events("dns", query);
  });
  impl_->work.emplace(impl_->io.get_executor());
  for (int i = 0; i < std::max(1, threads); ++i) {
    impl_->threads.emplace_back([io = &impl_->io] { io->run(); });
  }
  asio::post(impl_->io, [weak = std::weak_ptr<Impl>(impl_)] {
    if (auto self = weak.lock()) self->scheduleTick();
  });
  healthThread_ = std::thread([this] { healthLoop(); });
}

ProxyEngine::~ProxyEngine() {
  {
    std::lock_guard lock(healthMutex_);
    healthStop_ = true;
  }
  healthWake_.notify_all();
  healthThread_.join();
  stopListeners();
  closeAllConnections();
  impl_->work.reset();
  impl_->io.stop();
  for (auto& t : impl_->threads) t.join();
}

void ProxyEngine::configure(std::shared_ptr<const EngineConfig> next) {
  std::shared_ptr<const EngineConfig> previous;
  {
    std::lock_guard lock(impl_->configMutex);
    previous = impl_->cfg;
    impl_->cfg = next;
  }
  std::lock_guard lock(impl_->listenMutex);
  if (impl_->listening &&
      (previous->mixedPort != next->mixedPort || previous->httpPort != next->httpPort ||
       previous->socksPort != next->socksPort || previous->allowLan != next->allowLan ||
       previous->bindAddress != next->bindAddress)) {
    impl_->closeListeners();
    try {
      impl_->openListeners(*next);
    } catch (const CoreError& e) {
      impl_->listening = false;
      impl_->log("error", e.what());
    }
  }
}

std::shared_ptr<const EngineConfig> ProxyEngine::config() const { return impl_->config(); }

void ProxyEngine::startListeners() {
  std::lock_guard lock(impl_->listenMutex);
  impl_->closeListeners();
  impl_->listening = false;
  impl_->openListeners(*impl_->config());
  impl_->listening = true;
}

void ProxyEngine::stopListeners() {
  std::lock_guard lock(impl_->listenMutex);
  impl_->closeListeners();
  impl_->listening = false;
}

bool ProxyEngine::listening() const {
  std::lock_guard lock(impl_->listenMutex);
  return impl_->listening;
}

Json ProxyEngine::boundPorts() const {
  std::lock_guard lock(impl_->listenMutex);
  Json out = Json::object();
  for (const auto& [kind, acceptor] : impl_->acceptors) {
    asio::error_code ec;
    auto e = acceptor->local_endpoint(ec);
    if (!ec) out[kind] = e.port();
  }
  return out;
}

Json ProxyEngine::trafficCurrent(bool onlyProxy) const {
  if (onlyProxy) return Json{{"up", impl_->curProxyUp.load()}, {"down", impl_->curProxyDown.load()}};
  return Json{{"up", impl_->curUp.load()}, {"down", impl_->curDown.load()}};
}

Json ProxyEngine::trafficTotal(bool onlyProxy) const {
  if (onlyProxy) {
    return Json{{"up", impl_->proxyUp.load() - impl_->resetProxyUp.load()},
                {"down", impl_->proxyDown.load() - impl_->resetProxyDown.load()}};
  }
  return Json{{"up", impl_->totalUp.load() - impl_->resetUp.load()}, {"down", impl_->totalDown.load() - impl_->resetDown.load()}};
}

void ProxyEngine::trafficReset() {
  std::lock_guard lock(impl_->trackMutex);
  impl_->resetUp = impl_->totalUp.load();
  impl_->resetDown = impl_->totalDown.load();
  impl_->resetProxyUp = impl_->proxyUp.load();
  impl_->resetProxyDown = impl_->proxyDown.load();
  impl_->curUp = impl_->curDown = impl_->curProxyUp = impl_->curProxyDown = 0;
}

ProxyEngine::Totals ProxyEngine::totals() const { return Totals{impl_->totalUp.load(), impl_->totalDown.load()}; }

Json ProxyEngine::connectionList() const {
  std::lock_guard lock(impl_->trackMutex);
  Json list = Json::array();
  std::vector<std::shared_ptr<Tracked>> ordered;
  for (const auto& [id, t] : impl_->tracked) ordered.push_back(t);
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a->start < b->start; });
  for (const auto& t : ordered) list.push_back(t->toJson());
  return Json{{"downloadTotal", impl_->totalDown.load() - impl_->resetDown.load()},
              {"uploadTotal", impl_->totalUp.load() - impl_->resetUp.load()},
              {"connections", list},
              {"memory", 0}};
}

size_t ProxyEngine::connectionCount() const {
  std::lock_guard lock(impl_->trackMutex);
  return impl_->tracked.size();
}

bool ProxyEngine::closeConnection(const std::string& id) {
  std::function<void()> close;
  {
    std::lock_guard lock(impl_->trackMutex);
    auto it = impl_->tracked.find(id);
    if (it == impl_->tracked.end()) return false;
    close = it->second->close;
  }
  if (close) close();
  return true;
}

void ProxyEngine::closeAllConnections() {
  std::vector<std::function<void()>> closers;
  {
    std::lock_guard lock(impl_->trackMutex);
    for (const auto& [id, t] : impl_->tracked) {
      if (t->close) closers.push_back(t->close);
    }
  }
  for (auto& c : closers) c();
}

Json ProxyEngine::testDelay(const std::string& name, const std::string& url, std::chrono::milliseconds timeout) {
  auto c = impl_->config();
  auto parsed = parseTargetUrl(url);
  if (!parsed) throw invalidArguments("\"test-url\" is not an http or https URL: " + url);
  if (timeout <= std::chrono::milliseconds(0)) timeout = c->delayTimeout;
  const Json& entry = Impl::groupEntry(*c, name);
  const bool builtin = name == "DIRECT" || name == "REJECT" || name == "REJECT-DROP" || name == "COMPATIBLE" ||
                       name == "PASS";
  const bool group = !entry.empty();
  if (!builtin && !group && c->definitions.count(name) == 0) {
    throw CoreError("proxy_not_found", "Proxy not found: " + name);
  }
  // A group tests the nodes it can use, then answers for its choice.
  std::vector<std::string> nodes;
  if (group && c->groupTypes.count(name) != 0 && c->groupTypes.at(name) != "relay") {
    for (const auto& m : entry.at("all")) nodes.push_back(m.get<std::string>());
  } else {
    nodes.push_back(name);
  }
  std::vector<std::future<int>> running;
  for (const auto& node : nodes) {
    auto self = impl_;
    auto one = [self, c, node, parsed = *parsed, timeout]() -> awaitable<int> {
      try {
        RouteMetadata m;
        m.host = parsed.host;
        m.destinationPort = parsed.port;
        Route route = self->resolve(*c, node, m);
        if (route.reject) co_return 0;
        auto measuring = self->measure(route, parsed, timeout);
        co_return co_await std::move(measuring);
      } catch (const DialError& e) {
        co_return std::string(e.what()) == "timeout" ? -1 : 0;
      } catch (const std::exception&) {
        co_return 0;
      }
    };
    running.push_back(asio::co_spawn(asio::make_strand(impl_->io), std::move(one), asio::use_future));
  }
  int value = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const int d = running[i].get();
    impl_->record(nodes[i], d);
    if (!group) value = d;
    impl_->events("delay", Json{{"name", nodes[i]}, {"url", url}, {"value", d}});
  }
  if (group) {
    RouteMetadata m;
    m.host = parsed->host;
    const std::string chosen = impl_->memberFor(*c, name, m);
    value = impl_->lastDelay(chosen);
    if (value == -2) value = 0;
    impl_->record(name, value);
    routeChanged();
  }
  return Json{{"name", name}, {"url", url}, {"value", value}};
}

Json ProxyEngine::history(const std::string& name) const {
  std::lock_guard lock(impl_->historyMutex);
  auto it = impl_->delays.find(name);
  Json out = Json::array();
  if (it != impl_->delays.end()) {
    for (const auto& h : it->second) out.push_back(h);
  }
  return out;
}

std::string ProxyEngine::chosenMember(const std::string& group) const {
  auto c = impl_->config();
  if (Impl::groupEntry(*c, group).empty()) return "";
  return impl_->memberFor(*c, group, RouteMetadata{});
}

Json ProxyEngine::routeSnapshot() const {
  return Json{{"core-epoch", impl_->coreEpoch}, {"route-version", impl_->routeVersion.load()}};
}

void ProxyEngine::routeChanged() {
  ++impl_->routeVersion;
  if (watching_) impl_->events("routeChanged", routeSnapshot());
}

Json ProxyEngine::routeCheck(const Json& routes) const {
  auto c = impl_->config();
  Json held = Json::array();
  for (const auto& route : routes) {
    bool ok = route.is_array();
    if (ok) {
      for (const auto& hit : route) {
        if (!hit.is_object()) {
          ok = false;
          break;
        }
        RouteMetadata m;
        const std::string host = jsonText(hit, "host");
        if (isLiteralAddress(host)) m.destinationIP = host;
        else m.host = lowerText(host);
        try {
          const Route r = impl_->resolve(*c, jsonText(hit, "proxy"), m);
          if (r.chains.empty() || r.chains.front() != jsonText(hit, "exit")) ok = false;
        } catch (const std::exception&) {
          ok = false;
        }
        if (!ok) break;
      }
    }
    held.push_back(ok);
  }
  Json out = routeSnapshot();
  out["held"] = held;
  return out;
}

Json ProxyEngine::probeOutboundIp(const std::string& proxy, const std::vector<std::string>& urls,
                                  std::chrono::milliseconds timeout) {
  auto c = impl_->config();
  Json out = {{"url", ""}, {"body", ""}, {"delay", 0}, {"chains", Json::array()}, {"error", nullptr}};
  std::string lastError = "no URL to ask";
  for (const auto& text : urls) {
    auto url = parseTargetUrl(text);
    if (!url) {
      lastError = "not an http URL: " + text;
      continue;
    }
    RouteMetadata m;
    if (isLiteralAddress(url->host)) m.destinationIP = url->host;
    else m.host = lowerText(url->host);
    m.destinationPort = url->port;
    Route route;
    try {
      route = impl_->resolve(*c, proxy, m);
    } catch (const std::exception& e) {
      lastError = e.what();
      break;
    }
    out["chains"] = route.chains;
    const std::string node = route.chains.empty() ? proxy : route.chains.front();
    out["hits"] = Json::array({Json{{"host", url->host}, {"proxy", proxy}, {"exit", node}}});
    out["node-hits"] = Json::array({Json{{"host", url->host}, {"proxy", node}, {"exit", node}}});
    if (route.reject) {
      lastError = "rejected by " + node;
      continue;
    }
    auto self = impl_;
    auto one = [self, route, parsed = *url, timeout]() -> awaitable<Impl::Fetched> {
      auto fetching = self->fetch(route, parsed, timeout);
      co_return co_await std::move(fetching);
    };
    try {
      auto result = asio::co_spawn(asio::make_strand(impl_->io), std::move(one), asio::use_future).get();
      if (result.status < 200 || result.status > 299) {
        lastError = text + " answered " + std::to_string(result.status);
        continue;
      }
      out["url"] = text;
      out["body"] = result.body;
      out["delay"] = result.delay;
      out["error"] = nullptr;
      Json snapshot = routeSnapshot();
      out["core-epoch"] = snapshot["core-epoch"];
      out["route-version"] = snapshot["route-version"];
      return out;
    } catch (const std::exception& e) {
      lastError = e.what();
    }
  }
  out["error"] = lastError;
  Json snapshot = routeSnapshot();
  out["core-epoch"] = snapshot["core-epoch"];
  out["route-version"] = snapshot["route-version"];
  if (!out.contains("hits")) out["hits"] = Json::array();
  if (!out.contains("node-hits")) out["node-hits"] = Json::array();
  return out;
}

const std::map<std::string, std::string>& defaultServiceUrls() {
  static const std::map<std::string, std::string> urls = {
      {"google", "https://www.google.com/generate_204"},
      {"github", "https://github.com/"},
      {"youtube", "https://www.youtube.com/"},
      {"chatgpt", "https://chatgpt.com/"},
      {"claude", "https://claude.ai/"},
      {"gemini", "https://gemini.google.com/"},
      {"netflix", "https://www.netflix.com/title/80018499"},
      {"disney-plus", "https://www.disneyplus.com/"},
      {"prime-video", "https://www.primevideo.com/"},
      {"spotify", "https://open.spotify.com/"},
      {"tiktok", "https://www.tiktok.com/"},
      {"discord", "https://discord.com/"},
      {"bilibili", "https://www.bilibili.com/"},
  };
  return urls;
}

namespace {

// The verdict of one service's answer: reachable, refused outright (403),
// refused for the region (451), or answering with an error.
std::string serviceStatus(int status) {
  if (status >= 200 && status < 400) return "available";
  if (status == 403) return "blocked";
  if (status == 451) return "unsupported-region";
  return "unavailable";
}

long long nowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

Json ProxyEngine::probeServices(const std::string& proxy, const std::vector<std::string>& names,
                                std::chrono::milliseconds timeout) {
  auto c = impl_->config();
  struct Pending {
    Json item;
    std::optional<std::future<Impl::Fetched>> running;
  };
  std::vector<Pending> pending;
  for (const auto& name : names) {
    Pending p;
    p.item = Json{{"name", name},         {"status", "failed"}, {"region", ""},     {"delay", 0},
                  {"chains", Json::array()}, {"checked-at", 0},   {"core-epoch", 0}, {"route-version", 0},
                  {"hits", Json::array()}};
    auto known = c->serviceUrls.find(name);
    std::optional<TargetUrl> url;
    if (known != c->serviceUrls.end()) url = parseTargetUrl(known->second);
    if (url) {
      RouteMetadata m;
      if (isLiteralAddress(url->host)) m.destinationIP = url->host;
      else m.host = lowerText(url->host);
      m.destinationPort = url->port;
      try {
        Route route = impl_->resolve(*c, proxy, m);
        p.item["chains"] = route.chains;
        const std::string node = route.chains.empty() ? proxy : route.chains.front();
        p.item["hits"] = Json::array({Json{{"host", url->host}, {"proxy", proxy}, {"exit", node}}});
        if (!route.reject) {
          auto self = impl_;
          auto one = [self, route, parsed = *url, timeout]() -> awaitable<Impl::Fetched> {
            auto fetching = self->fetch(route, parsed, timeout);
            co_return co_await std::move(fetching);
          };
          p.running = asio::co_spawn(asio::make_strand(impl_->io), std::move(one), asio::use_future);
        }
      } catch (const std::exception& e) {
        impl_->log("debug", "[Probe] " + name + " through " + proxy + ": " + e.what());
      }
    }
    pending.push_back(std::move(p));
  }
  Json out = Json::array();
  for (auto& p : pending) {
    if (p.running) {
      try {
        const auto fetched = p.running->get();
        p.item["status"] = serviceStatus(fetched.status);
        p.item["delay"] = fetched.delay;
      } catch (const DialError& e) {
        p.item["status"] = std::string(e.what()) == "timeout" ? "timeout" : "failed";
      } catch (const std::exception&) {
        p.item["status"] = "failed";
      }
    }
    const Json snapshot = routeSnapshot();
    p.item["checked-at"] = nowMillis();
    p.item["core-epoch"] = snapshot["core-epoch"];
    p.item["route-version"] = snapshot["route-version"];
    out.push_back(std::move(p.item));
  }
  return out;
}

// Tests the groups that ask for it every interval; a change of the
// configuration starts their clocks again.
void ProxyEngine::healthLoop() {
  std::map<std::string, Clock::time_point> due;
  std::shared_ptr<const EngineConfig> seen;
  std::unique_lock lock(healthMutex_);
  while (!healthStop_) {
    healthWake_.wait_for(lock, std::chrono::milliseconds(100));
    if (healthStop_) break;
    auto c = impl_->config();
    const auto now = Clock::now();
    if (c != seen) {
      seen = c;
      due.clear();
      for (const auto& h : c->healthChecks) due[h.group] = now + h.interval;
    }
    for (const auto& h : c->healthChecks) {
      if (h.interval <= std::chrono::milliseconds(0) || now < due[h.group]) continue;
      due[h.group] = now + h.interval;
      if (h.lazy) {
        std::lock_guard track(impl_->trackMutex);
        if (impl_->usedGroups.erase(h.group) == 0) continue;
      }
      lock.unlock();
      try {
        testDelay(h.group, h.url, h.timeout);
      } catch (const std::exception& e) {
        impl_->log("warning", "[Health] " + h.group + ": " + e.what());
      }
      lock.lock();
    }
  }
}

void ProxyEngine::clearDnsCache() { impl_->dns->clear(); }

}  // namespace quorvex::core
