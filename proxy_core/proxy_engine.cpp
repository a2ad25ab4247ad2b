// Routing, dialing through the upstream hops, connection tracking and the
// relay, and the public calls on the pool, traffic and connections.
#include "proxy_core/proxy_engine.h"

#include "proxy_core/core_error.h"
#include "proxy_core/dns_client.h"
#include "proxy_core/proxy_engine_impl.h"
#include "proxy_core/text_codec.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>

namespace quorvex::core {

using namespace engine_detail;

namespace engine_detail {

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
// login; the address the proxy answered with.
awaitable<std::pair<std::string, uint16_t>> socksRequest(tcp::socket& s, const Json& hop, unsigned char command,
                                                         std::string host, uint16_t port) {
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

}  // namespace engine_detail

namespace {

constexpr size_t kRelayBuffer = 256 * 1024;
constexpr size_t kSpliceBytes = 1024 * 1024;  // the usual pipe-max-size
// Closed connections after which the freed heap is given back.
constexpr size_t kTrimAfterClosed = 200;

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

std::shared_ptr<const EngineConfig> ProxyEngine::Impl::config() const {
  std::lock_guard lock(configMutex);
  return cfg;
}

// ------------------------------------------------------------ routing

int ProxyEngine::Impl::lastDelay(const std::string& name) const {
  std::lock_guard lock(historyMutex);
  auto it = delays.find(name);
  if (it == delays.end() || it->second.empty()) return -2;  // never tested
  return it->second.back()["delay"].get<int>();
}

const Json& ProxyEngine::Impl::groupEntry(const EngineConfig& c, const std::string& name) {
  static const Json none = Json::object();
  auto proxies = c.listing.find("proxies");
  if (proxies == c.listing.end()) return none;
  auto it = proxies->find(name);
  return it == proxies->end() || !it->is_object() || !it->contains("all") ? none : *it;
}

std::string ProxyEngine::Impl::memberFor(const EngineConfig& c, const std::string& group,
                                         const RouteMetadata& m) const {
  const Json& entry = groupEntry(c, group);
  if (entry.empty()) return "DIRECT";
  const Json& all = entry.at("all");
  auto type = c.groupTypes.find(group);
  const std::string kind = type == c.groupTypes.end() ? "select" : type->second;
  if (all.empty()) return "COMPATIBLE";
  if (kind == "url-test" || kind == "fallback") {
    // The pin wins while it has not failed its last delay test.
    const std::string fixed = entry.contains("fixed") && entry.at("fixed").is_string() ? entry.at("fixed").get<std::string>()
                                                                                         : std::string();
    if (!fixed.empty()) {
      const int d = lastDelay(fixed);
      if (d > 0 || d == -2) return fixed;
    }
  }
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

Route ProxyEngine::Impl::resolve(const EngineConfig& c, const std::string& name, const RouteMetadata& m, int depth,
                                 std::set<std::string>* visiting) const {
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

ProxyEngine::Impl::Decision ProxyEngine::Impl::decide(const EngineConfig& c, const RouteMetadata& m) const {
  Decision d;
  if (c.mode == "direct") {
    d.match = {"DIRECT", "Direct", "", true};
  } else if (c.mode == "global") {
    d.match = {"GLOBAL", "Global", "", true};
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

awaitable<std::vector<tcp::endpoint>> ProxyEngine::Impl::lookup(std::string host, uint16_t port,
                                                                const EngineConfig& c) {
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

awaitable<tcp::socket> ProxyEngine::Impl::dial(const Route& route, const std::string& host, uint16_t port,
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

std::shared_ptr<Tracked> ProxyEngine::Impl::track(const RouteMetadata& m, const std::string& type, const Decision& d,
                                                   bool mitm) {
  auto t = std::make_shared<Tracked>();
  t->id = randomHex(4) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(2) + "-" + randomHex(6);
  t->start = isoNow();
  t->route = m;
  t->type = type;
  t->mitm = mitm;
  t->chains = d.route.chains;
  t->rule = d.match.rule;
  t->rulePayload = d.match.payload;
  t->proxied = !d.route.hops.empty();
  Json announced;
  {
    std::lock_guard lock(trackMutex);
    tracked[t->id] = t;
    for (const auto& name : d.route.chains) usedGroups.insert(name);
    // Once it is in the table the traffic tick writes its speeds, under
    // this lock: read them under it too.
    announced = t->toJson();
  }
  events("request", std::move(announced));
  return t;
}

void ProxyEngine::Impl::untrack(const std::string& id) {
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

void ProxyEngine::Impl::tick() {
  std::vector<Json> traffic;
  bool mostClosed = false;
  {
    std::lock_guard lock(trackMutex);
    // Each connection's record, sockets and frames were spread over the
    // threads' heaps, between longer-lived blocks: freed, they stay with the
    // process until trimmed.
    trackedPeak = std::max(trackedPeak, tracked.size());
    if (trackedPeak - tracked.size() >= kTrimAfterClosed && tracked.size() <= trackedPeak / 2) {
      mostClosed = true;
      trackedPeak = tracked.size();
    }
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
  if (mostClosed) ::malloc_trim(0);
}

void ProxyEngine::Impl::scheduleTick() {
  ticker.expires_after(std::chrono::seconds(1));
  ticker.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
    auto self = weak.lock();
    if (ec || !self || self->stopping) return;
    self->tick();
    self->scheduleTick();
  });
}

// ------------------------------------------------------------ relaying

// Both directions, and every close, run on the pair's own strand. A close
// only shuts the sockets down and cancels what waits on them: the
// descriptors stay the pair's until both directions have let go of it, so
// a direction never splices on a number the system has handed to another
// connection meanwhile.
struct ProxyEngine::Impl::Pair : std::enable_shared_from_this<Pair> {
  tcp::socket client;
  tcp::socket remote;
  std::shared_ptr<Tracked> tracked;
  std::weak_ptr<Impl> engine;
  std::optional<long long> exchange;
  int open = 2;
  Pair(tcp::socket c, tcp::socket r) : client(std::move(c)), remote(std::move(r)) {}
  ~Pair() {
    auto e = engine.lock();
    if (!e) return;
    if (exchange) {
      e->capture.finish(*exchange, "The connection closed before a response came");
      e->capture.connectionClosed(tracked->id);
    }
    e->untrack(tracked->id);
  }
  void closeBoth() {
    asio::error_code ignored;
    for (tcp::socket* s : {&client, &remote}) {
      s->shutdown(tcp::socket::shutdown_both, ignored);
      s->cancel(ignored);
    }
  }
};

// Moves bytes kernel to kernel through a pipe; false when no pipe could
// be made (the caller copies instead). Ends like the copying pump.
awaitable<bool> ProxyEngine::Impl::splicePump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self,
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

awaitable<void> ProxyEngine::Impl::pump(std::shared_ptr<Pair> pair, bool upward, std::shared_ptr<Impl> self) {
  tcp::socket& from = upward ? pair->client : pair->remote;
  tcp::socket& to = upward ? pair->remote : pair->client;
  auto& counter = upward ? pair->tracked->upload : pair->tracked->download;
  auto& total = upward ? self->totalUp : self->totalDown;
  auto& proxyTotal = upward ? self->proxyUp : self->proxyDown;
  const bool proxied = pair->tracked->proxied;
  asio::error_code ec;
  bool spliced = false;
  if (!pair->exchange) {
    auto splicing = splicePump(pair, upward, self, ec);
    spliced = co_await std::move(splicing);
  }
  std::vector<char> buffer(spliced ? 0 : kRelayBuffer);
  while (!spliced) {
    const size_t n = co_await from.async_read_some(asio::buffer(buffer), asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    if (pair->exchange) {
      if (upward) self->capture.requestBytes(*pair->exchange, buffer.data(), n);
      else self->capture.responseBytes(*pair->exchange, buffer.data(), n);
    }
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

namespace {

// The same connection as a socket of `context`. One that cannot be moved
// stays where it is (it is carried from there as well), or, when it was
// already let go of, comes back closed and its relay ends at once.
tcp::socket onContext(asio::io_context& context, tcp::socket socket) {
  asio::error_code ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return socket;
  const int fd = socket.release(ec);
  if (ec) return socket;
  tcp::socket moved(context);
  moved.assign(protocol, fd, ec);
  if (ec) ::close(fd);
  return moved;
}

}  // namespace

void ProxyEngine::Impl::relay(tcp::socket client, tcp::socket remote, std::shared_ptr<Tracked> t,
                              std::string pendingUp, std::optional<long long> exchange) {
  Io& context = relayIo[nextRelay++ % kRelayThreads];
  auto pair = std::make_shared<Pair>(onContext(context, std::move(client)), onContext(context, std::move(remote)));
  pair->tracked = t;
  pair->exchange = exchange;
  pair->engine = weak_from_this();
  auto ex = asio::make_strand(context);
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
    asio::co_spawn(co_await asio::this_coro::executor, pump(pair, false, self), asio::detached);
    auto up = pump(pair, true, self);
    co_await std::move(up);
  };
  asio::co_spawn(ex, std::move(start), asio::detached);
}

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
  for (int i = 0; i < Impl::kRelayThreads; ++i) impl_->relayWork[i].emplace(impl_->relayIo[i].get_executor());
  impl_->threadCount = std::max(1, threads);
  // The first tick waits for the pool.
  asio::post(impl_->io, [weak = std::weak_ptr<Impl>(impl_)] {
    if (auto self = weak.lock()) self->scheduleTick();
  });
}

void ProxyEngine::Impl::run() {
  std::call_once(started, [this] {
    std::lock_guard lock(runMutex);
    for (int i = 0; i < threadCount + kRelayThreads; ++i) {
      Io& context = i < threadCount ? io : relayIo[i - threadCount];
      threads.emplace_back([this, &context] {
        // A splice into a socket whose peer is gone raises SIGPIPE (splice
        // takes no MSG_NOSIGNAL): held back on the engine's threads, it
        // cannot end a host that did not ignore it.
        sigset_t pipe;
        ::sigemptyset(&pipe);
        ::sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        context.run();
        {
          std::lock_guard ended(runMutex);
          --running;
        }
        runEnded.notify_all();
      });
      ++running;
    }
  });
}

ProxyEngine::~ProxyEngine() {
  {
    std::lock_guard lock(healthMutex_);
    healthStop_ = true;
  }
  healthWake_.notify_all();
  if (healthThread_.joinable()) healthThread_.join();
  // Let the closes run, so carried connections end as they do when closed
  // one by one; what is still waiting after a short while (a client
  // mid-handshake, a slow dial) is cut.
  impl_->stopping = true;
  stopListeners();
  closeAllConnections();
  asio::post(impl_->io, [impl = impl_.get()] { impl->ticker.cancel(); });
  impl_->work.reset();
  for (auto& w : impl_->relayWork) w.reset();
  {
    std::unique_lock lock(impl_->runMutex);
    impl_->runEnded.wait_for(lock, std::chrono::milliseconds(500), [this] { return impl_->running == 0; });
  }
  impl_->io.stop();
  for (auto& r : impl_->relayIo) r.stop();
  for (auto& t : impl_->threads) t.join();
  // Each frame left queued holds the engine and its sockets: destroying
  // them closes those sockets and lets the engine go.
  for (auto& r : impl_->relayIo) r.shutdown();
  impl_->io.shutdown();
}

MitmCapture& ProxyEngine::capture() { return impl_->capture; }

void ProxyEngine::configure(std::shared_ptr<const EngineConfig> next, bool retryListeners) {
  impl_->run();
  std::shared_ptr<const EngineConfig> previous;
  {
    std::lock_guard lock(impl_->configMutex);
    previous = impl_->cfg;
    impl_->cfg = next;
  }
  {
    std::lock_guard lock(healthMutex_);
    healthConfigured_ = true;
  }
  healthWake_.notify_all();
  std::call_once(healthStarted_, [this] { healthThread_ = std::thread([this] { healthLoop(); }); });
  std::optional<CoreError> failure;
  {
    std::lock_guard lock(impl_->listenMutex);
    if (impl_->listening &&
        (retryListeners || Impl::wantedListeners(*previous) != Impl::wantedListeners(*next))) {
      failure = impl_->followListeners(*next);
    }
  }
  if (failure) throw *failure;
}

std::shared_ptr<const EngineConfig> ProxyEngine::config() const { return impl_->config(); }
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

void ProxyEngine::clearDnsCache() { impl_->dns->clear(); }

}  // namespace quorvex::core
