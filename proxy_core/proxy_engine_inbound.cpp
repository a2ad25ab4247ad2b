// The listeners and the clients they accept: HTTP, SOCKS5 and its UDP
// associations.
#include "proxy_core/proxy_engine.h"

#include "proxy_core/core_error.h"
#include "proxy_core/proxy_engine_impl.h"
#include "proxy_core/text_codec.h"

#include <asio/ip/v6_only.hpp>

#include <future>

namespace quorvex::core {

using namespace engine_detail;

namespace {

// Bounds the dial of a client's target in open(), and in openUdpUpstream() the connect and request
// to an upstream proxy.
constexpr auto kDialTimeout = std::chrono::seconds(10);
// How long a refused client may still send before the close.
constexpr auto kDrainTimeout = std::chrono::seconds(2);

// "host:port" with [v6] brackets.
bool splitHostPort(const std::string& text, std::string& host, uint16_t& port) {
  // The brackets decide where the port starts, because an IPv6 address has colons of its own. For
  // "[::1]:443" the closing bracket is at 4, so the host is the 3 characters from 1, "::1", and
  // the port text starts at 6, "443". Without brackets the last colon divides the two.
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
    // `used` must reach the end of the text, so "443x" is refused instead of being read as 443. An
    // empty or non-numeric port makes stoi throw, which also ends as false. `host` may already be
    // overwritten when false is returned, while `port` is written only on success.
    size_t used = 0;
    const int n = std::stoi(p, &used);
    if (used != p.size() || n <= 0 || n > 65535 || host.empty()) return false;
    port = static_cast<uint16_t>(n);
  } catch (...) {
    return false;
  }
  return true;
}

using HandshakeClock = std::chrono::steady_clock;

// Turns the shared end of the handshake into a duration for a Deadline. An end already past gives
// 0, so the timer fires at once instead of being handed a negative wait.
std::chrono::milliseconds timeLeft(HandshakeClock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - HandshakeClock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

// ------------------------------------------------------------ inbound

namespace {

// "[TCP] source --> destination match RULE(payload) using exit": the line
// the app's log page reads the route of a carried connection from.
std::string routingLine(const RouteMetadata& m, const ProxyEngine::Impl::Decision& d) {
  // The payload is added in parentheses only when there is one: rule R with payload p reads
  // "R(p)", and R alone stays "R".
  const std::string rule = d.match.rule + (d.match.payload.empty() ? "" : "(" + d.match.payload + ")");
  // The front of `chains` is the node itself and the groups follow it, so the line names the
  // actual exit. With no chain the rule's target is all there is to show.
  const std::string exit = d.route.chains.empty() ? d.match.target : d.route.chains.front();
  return "[TCP] " + hostPort(m.sourceIP, m.sourcePort) + " --> " +
         hostPort(m.host.empty() ? m.destinationIP : m.host, m.destinationPort) + " " +
         (d.match.matched ? "match " + rule : std::string("doesn't match any rule")) + " using " + exit;
}

}  // namespace

// Exact comparison of both fields. An empty user list yields false, so callers must test
// `users.empty()` first and skip the login altogether when no users are configured.
bool ProxyEngine::Impl::authorised(const EngineConfig& c, const std::string& user, const std::string& pass) const {
  for (const auto& [u, p] : c.users) {
    if (u == user && p == pass) return true;
  }
  return false;
}

// Exactly one of destinationIP and host is filled, depending on whether the client named a literal
// address; later code tests `host.empty()` to choose between them. If the peer has already gone,
// the source fields keep their defaults.
RouteMetadata ProxyEngine::Impl::metadataFor(const tcp::socket& client, const std::string& host, uint16_t port) const {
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

// Three outcomes: a connected socket, nullopt when the route refuses, or an exception from a
// failed dial, which callers must catch. `d` is filled before any of them, so a caller can still
// read `d.route.drop` after a refusal. Both references must outlive the await, which holds because
// callers await it in the frame that owns them.
awaitable<std::optional<tcp::socket>> ProxyEngine::Impl::open(const RouteMetadata& m, Decision& d) {
  auto c = config();
  d = decide(*c, m);
  if (d.route.reject) {
    log("info", "[TCP] " + hostPort(m.host.empty() ? m.destinationIP : m.host, m.destinationPort) + " rejected by " +
                    d.match.rule + (d.match.payload.empty() ? "" : "(" + d.match.payload + ")"));
    co_return std::nullopt;
  }
  auto socket = co_await dial(d.route, m.host.empty() ? m.destinationIP : m.host, m.destinationPort, kDialTimeout);
  // Logged only once the dial succeeded, so a failed one leaves just the caller's warning.
  log("info", routingLine(m, d));
  co_return std::optional<tcp::socket>(std::move(socket));
}

// Sends a refusal and closes without losing it: closing while request
// bytes are still unread makes the kernel answer with a reset, and the
// client then drops the reply it already has. So the sending side is shut
// down and whatever the client still sends is read until it closes.
awaitable<void> ProxyEngine::Impl::replyAndClose(tcp::socket& client, std::string reply) {
  // The caller keeps ownership of the socket; it is closed by the deadline or when the caller's
  // frame ends. Errors are taken as codes, so a client that has already left simply ends the
  // refusal early.
  asio::error_code ec;
  co_await asio::async_write(client, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  client.shutdown(tcp::socket::shutdown_send, ec);
  if (ec) co_return;
  auto ex = co_await asio::this_coro::executor;
  bool expired = false;
  // Bounds the drain below: a client that keeps sending or stays silent has its socket closed
  // after 2 seconds, which makes the pending read fail and ends the loop.
  Deadline deadline(ex, kDrainTimeout, client, expired);
  std::vector<char> sink(64 * 1024);
  while (!ec) co_await client.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
}

awaitable<void> ProxyEngine::Impl::serveHttp(tcp::socket client, std::string buffer,
                                             HandshakeClock::time_point handshakeEnd) {
  // The login is checked against this one snapshot, which the shared pointer keeps alive across
  // the awaits. open() takes the configuration afresh for routing, so a change during the
  // handshake already applies to the route.
  auto c = config();
  // The status by value: the coroutine starts after this call's temporaries are gone.
  auto fail = [&client](std::string status) -> awaitable<void> {
    // Captures `client` by reference, so a refusal must be awaited before the socket is moved to
    // relay() or the frame ends.
    auto replying = replyAndClose(client, "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    co_await std::move(replying);
  };
  std::string head;
  // Set in the handler and acted on after it, because co_await is not allowed inside a catch
  // handler. `failed` further down exists for the same reason.
  bool tooLarge = false;
  try {
    auto ex = co_await asio::this_coro::executor;
    bool expired = false;
    // Lives only in this block, so the timer is cancelled once the head is complete. When it fires
    // it closes the socket, the read throws, and the client is dropped without a reply by the
    // catch-all.
    Deadline deadline(ex, timeLeft(handshakeEnd), client, expired);
    head = co_await readHead(client, buffer);
  } catch (const DialError&) {
    tooLarge = true;  // no end of the head within the limit
  } catch (...) {
    co_return;
  }
  if (tooLarge) {
    auto replying = fail("431 Request Header Fields Too Large");
    co_await std::move(replying);
    co_return;
  }
  const auto lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  // The first and last space delimit the request line. In "GET / HTTP/1.1" they are at 3 and 5:
  // the method is "GET", the target the one character from 4, and the version starts at 6. With no
  // space, or only one, there are not three parts and the answer is 400.
  const auto sp1 = requestLine.find(' ');
  const auto sp2 = requestLine.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) {
    auto replying = fail("400 Bad Request");
    co_await std::move(replying);
    co_return;
  }
  // Only the versions this proxy speaks are carried on.
  const std::string version = requestLine.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    auto replying = fail(version.rfind("HTTP/", 0) == 0 ? "505 HTTP Version Not Supported" : "400 Bad Request");
    co_await std::move(replying);
    co_return;
  }
  const std::string method = requestLine.substr(0, sp1);
  const std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  // Headers, kept in order; the proxy's own ones are dropped on the way.
  std::vector<std::pair<std::string, std::string>> headers;
  size_t pos = lineEnd + 2;
  // The head ends with an empty line, where `end == pos` stops the loop. Lines without a colon are
  // skipped, and names and values are trimmed, so forwarded headers are rebuilt as "name: value"
  // rather than copied byte for byte.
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
      // The scheme is matched in any case, and the 6 skipped below are the length of "basic ". A
      // header that does not decode or match is passed over, so one valid login among several is
      // enough.
      if (lowerText(k) != "proxy-authorization" || lowerText(v).rfind("basic ", 0) != 0) continue;
      auto decoded = base64DecodeLoose(trim(v.substr(6)));
      if (!decoded) continue;
      // The first colon divides the login, so a password may contain colons: "ann:a:b" is user
      // "ann" with password "a:b".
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
    // A CONNECT target must carry its port; there is no default, so a bare host name is answered
    // with 400.
    if (!splitHostPort(target, host, port)) {
      auto replying = fail("400 Bad Request");
      co_await std::move(replying);
      co_return;
    }
  } else {
    auto url = parseTargetUrl(target);
    // A plain request needs an absolute http URL. One with https is refused, since TLS targets are
    // expected to come through CONNECT, where the client does the encryption itself.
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
      // These concern only the hop between client and proxy. The login must not reach the target,
      // and the client's connection wishes are replaced by the single "Connection: close" added
      // after the loop.
      if (key == "proxy-authorization" || key == "proxy-connection" || key == "connection" || key == "keep-alive") continue;
      forward += k + ": " + v + "\r\n";
    }
    // Asks the target to close after its answer, which ends the relay. A kept-open connection
    // would carry the client's next request to this same target, without being parsed or routed.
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
    // A dropping route closes the connection without a word, while an ordinary refusal is told to
    // the client as 403.
    if (!d.route.drop) {
      auto replying = fail("403 Forbidden");
      co_await std::move(replying);
    }
    co_return;
  }
  // Plain requests are what the capture records; tunnels stay opaque.
  auto t = track(m, connect ? "HTTPS" : "HTTP", d, !connect && capture.capturing());
  if (connect) {
    const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    // From track() on, the connection is in the table, so a failed write is taken as a code and
    // undone with untrack(). An exception here would leave an entry for a connection that no
    // longer exists.
    asio::error_code ec;
    co_await asio::async_write(client, asio::buffer(ok), asio::redirect_error(use_awaitable, ec));
    if (ec) {
      untrack(t->id);
      co_return;
    }
    // `buffer` holds whatever the client sent behind its head, such as the start of a TLS
    // handshake. It was already taken from the socket, so it has to be passed on as pending data
    // or the tunnel would lose it.
    relay(std::move(client), std::move(*remote), t, std::move(buffer));
  } else {
    // The request as the client sent it, less the proxy's login.
    const std::optional<long long> exchange = capture.begin(t->id, method, target, version, headers);
    if (!exchange) {
      // The capture went off meanwhile (or was never on).
      std::lock_guard lock(trackMutex);
      t->mitm = false;
    }
    // Body bytes that arrived together with the head are given to the capture on their own,
    // without the rewritten head that precedes them in the pending data.
    if (exchange && !buffer.empty()) capture.requestBytes(*exchange, buffer.data(), buffer.size());
    relay(std::move(client), std::move(*remote), t, forward + buffer, exchange);
  }
}

awaitable<void> ProxyEngine::Impl::serveSocks(tcp::socket client, std::string buffer,
                                              HandshakeClock::time_point handshakeEnd) {
  auto c = config();
  try {
    // Greeting, login and request within the handshake time; the dial and
    // the relay have their own.
    auto ex = co_await asio::this_coro::executor;
    bool expired = false;
    // Optional so that it can be ended by hand. Its timer refers to `client`, which is later moved
    // away, and it must not cut off a dial or relay that outlasts the handshake.
    std::optional<Deadline> deadline;
    deadline.emplace(ex, timeLeft(handshakeEnd), client, expired);
    co_await readExactly(client, buffer, 2);
    // The greeting is version, method count, then that many method bytes: 05 01 00 is 3 bytes.
    // readExactly() may read beyond what was asked, so each message is erased from the front by
    // its own length and the rest stays for the next step.
    const size_t methods = static_cast<unsigned char>(buffer[1]);
    co_await readExactly(client, buffer, 2 + methods);
    if (buffer[0] != 5) co_return;
    const std::string offered = buffer.substr(2, methods);
    buffer.erase(0, 2 + methods);
    const bool needAuth = !c->users.empty();
    // Method 2 is user name and password, 0 is no login. With users configured a client offering
    // only 0 is turned away with FF, and without users one offering only 2 is as well.
    const char wanted = needAuth ? 2 : 0;
    if (offered.find(wanted) == std::string::npos) {
      co_await asio::async_write(client, asio::buffer(std::string("\x05\xff", 2)), use_awaitable);
      co_return;
    }
    co_await asio::async_write(client, asio::buffer(std::string("\x05", 1) + wanted), use_awaitable);
    if (needAuth) {
      // Each length must arrive before the field it measures can be awaited. With a 3-byte user
      // and a 2-byte password, 6 bytes bring the password length at index 5, the password starts
      // at 6, and the whole message is 8 bytes.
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
    // Five bytes reach the length byte of a domain name at index 4. Every accepted request is
    // longer than that, at least 7 bytes, so this read does not wait for more than a well-formed
    // client sends.
    co_await readExactly(client, buffer, 5);
    const unsigned char command = static_cast<unsigned char>(buffer[1]);
    const unsigned char atyp = static_cast<unsigned char>(buffer[3]);
    std::string host;
    size_t used = 0;
    if (atyp == 1) {
      co_await readExactly(client, buffer, 4 + 4 + 2);
      // The address bytes are in network order, as asio's byte arrays are, so they are copied
      // without swapping. `used` becomes the length of the whole request: 4 bytes in front, the
      // address, and 2 for the port.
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
      // The length is given explicitly because the reply contains zero bytes, at which a plain C
      // string would end. Code 8 is the SOCKS5 answer for an unsupported address type.
      co_await asio::async_write(client, asio::buffer(std::string("\x05\x08\x00\x01\0\0\0\0\0\0", 10)), use_awaitable);
      co_return;
    }
    // The port is the last two bytes of the request, high byte first: 01 BB gives 1 * 256 + 187 =
    // 443. Going through unsigned char keeps bytes from 80 upwards from being sign-extended.
    const uint16_t port = static_cast<uint16_t>((static_cast<unsigned char>(buffer[used - 2]) << 8) |
                                                static_cast<unsigned char>(buffer[used - 1]));
    buffer.erase(0, used);
    // Must come before the socket is moved or the dial starts; see the declaration.
    deadline.reset();
    // The address in an associate request is not used: the datagrams themselves say where they go,
    // and the client's UDP address is learned from them.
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
    // The SOCKS5 reply code: 0 for success, 2 when the route refuses, 5 when the dial fails. Only
    // 2 together with `drop` leaves the client without a reply.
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
    // The error is taken as a code because the entry is already tracked: a throw would land in the
    // handler below, which knows nothing of it, and skip untrack().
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
struct ProxyEngine::Impl::UdpUpstream {
  // The upstream ends its association when this connection closes, so it is kept open though no
  // data passes over it after the set-up.
  std::shared_ptr<tcp::socket> control;
  std::shared_ptr<asio::ip::udp::socket> socket;
  // Datagrams are sent to this endpoint, and replies from any other sender are ignored.
  asio::ip::udp::endpoint relay;
  void close() {
    asio::error_code ignored;
    control->close(ignored);
    socket->close(ignored);
  }
};

awaitable<std::shared_ptr<ProxyEngine::Impl::UdpUpstream>> ProxyEngine::Impl::openUdpUpstream(const Json& hop,
                                                                                              const EngineConfig& c) {
  using udp = asio::ip::udp;
  auto ex = co_await asio::this_coro::executor;
  auto up = std::make_shared<UdpUpstream>();
  up->control = std::make_shared<tcp::socket>(ex);
  bool expired = false;
  std::pair<std::string, uint16_t> bound;
  {
    // On expiry the control socket is closed, so a pending connect or request fails with an
    // exception. The block ends the timer before the association is used, since the control
    // connection must then stay open indefinitely.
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
  // The family has to match the relay's address, as an IPv4 socket cannot send to an IPv6
  // endpoint. Port 0 lets the system choose a free one.
  up->socket = std::make_shared<udp::socket>(ex, udp::endpoint(address.is_v6() ? udp::v6() : udp::v4(), 0));
  co_return up;
}

// SOCKS5 UDP ASSOCIATE: a relay socket beside the control connection,
// which keeps the association alive. Datagrams go DIRECT, or through an
// upstream socks5 proxy by an association of our own with it; other
// routes (REJECT, http proxies, chains of several hops) drop them.
awaitable<void> ProxyEngine::Impl::associate(tcp::socket accepted) {
  // Shared so that the close callback can refer to the socket weakly. This frame holds the only
  // lasting strong reference.
  auto control = std::make_shared<tcp::socket>(std::move(accepted));
  using udp = asio::ip::udp;
  auto ex = co_await asio::this_coro::executor;
  asio::error_code ec;
  const auto local = control->local_endpoint(ec);
  if (ec) co_return;
  // Bound to the address on which the client reached the control connection, so the address in the
  // reply is one the client can reach.
  auto relay = std::make_shared<udp::socket>(ex, udp::endpoint(local.address(), 0));
  const auto bound = relay->local_endpoint();
  std::string reply("\x05\x00\x00", 3);
  reply += socksAddress(bound.address().to_string(), bound.port());
  co_await asio::async_write(*control, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
  if (ec) co_return;
  const auto peer = control->remote_endpoint(ec);
  RouteMetadata base = metadataFor(*control, "0.0.0.0", 0);
  base.network = "udp";
  // Port 0 means that no datagram of the client has been accepted yet; both reply loops discard
  // what arrives until then.
  auto pairing = std::make_shared<udp::endpoint>();  // the client's datagram address
  // One socket serves both families: it is IPv6 with v6_only turned off, and IPv4 targets are
  // written as mapped addresses.
  auto outbound = std::make_shared<udp::socket>(ex, udp::endpoint(udp::v6(), 0));
  outbound->set_option(asio::ip::v6_only(false), ec);
  auto upstreams = std::make_shared<std::map<std::string, std::shared_ptr<UdpUpstream>>>();
  Decision d;
  d.route.chains = {"DIRECT"};
  d.match = {"DIRECT", "Match", "", true};
  auto t = track(base, "Socks5", d);
  auto self = shared_from_this();
  std::weak_ptr<tcp::socket> weakControl = control;
  // Closing the control connection is enough to end everything, as the read loop at the bottom
  // then fails and cleans up. The close is posted to the connection's strand, where its reads run,
  // and the weak pointer keeps the tracked entry from holding the socket open.
  t->close = [weakControl, ex] {
    asio::post(ex, [weakControl] {
      asio::error_code ignored;
      if (auto c = weakControl.lock()) c->close(ignored);
    });
  };
  // Replies from the targets back to the client, wrapped in the header.
  auto back = [self, relay, outbound, pairing, t]() -> awaitable<void> {
    // Large enough for the biggest UDP payload, so no datagram is cut off.
    std::vector<char> buf(65536);
    for (;;) {
      udp::endpoint from;
      asio::error_code e;
      const size_t n = co_await outbound->async_receive_from(asio::buffer(buf), from, asio::redirect_error(use_awaitable, e));
      if (e) co_return;
      if (pairing->port() == 0) continue;
      auto a = from.address();
      // The dual-stack socket reports IPv4 senders as mapped; unwrapped, the client gets the
      // address type it used for the target.
      if (a.is_v6() && a.to_v6().is_v4_mapped()) a = asio::ip::make_address_v4(asio::ip::v4_mapped, a.to_v6());
      // Two reserved bytes and fragment number 0, followed by the sender's address and port, then
      // the payload.
      std::string packet("\0\0\0", 3);
      packet += socksAddress(a.to_string(), from.port());
      packet.append(buf.data(), n);
      co_await relay->async_send_to(asio::buffer(packet), *pairing, asio::redirect_error(use_awaitable, e));
      // Only the payload is counted, not the header added for the client.
      t->download += n;
      self->totalDown += n;
    }
  };
  // The lambda itself is handed over, not the result of calling it: its captures live in the
  // closure, which co_spawn keeps until the coroutine ends. Calling it here would leave the
  // coroutine with references into a closure that dies with this frame.
  asio::co_spawn(ex, std::move(back), asio::detached);
  auto forth = [self, relay, outbound, pairing, t, base, peer, upstreams]() -> awaitable<void> {
    std::vector<char> buf(65536);
    for (;;) {
      udp::endpoint from;
      asio::error_code e;
      const size_t n = co_await relay->async_receive_from(asio::buffer(buf), from, asio::redirect_error(use_awaitable, e));
      if (e) co_return;
      // Ten bytes are the complete IPv4 header, and the check also makes the indexes 2 to 4 valid.
      // Only the address is compared, as the client's UDP port differs from its TCP port; the
      // endpoint stored next is where replies go, so a client that changes its port is followed.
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
        // Configuration and route are taken anew for each datagram, so one association can serve
        // targets with different routes, and a changed configuration applies to associations
        // already open.
        auto c = self->config();
        const Decision decided = self->decide(*c, m);
        if (decided.route.reject) continue;
        if (!decided.route.hops.empty()) {
          const Json& hop = decided.route.hops.front();
          // Just one hop of type socks5 can carry datagrams here; anything else is dropped without
          // notice to the client.
          if (decided.route.hops.size() != 1 || lowerText(jsonText(hop, "type")) != "socks5") continue;
          const std::string key = jsonText(hop, "name");
          // One upstream association per proxy name, reused until the client's control connection
          // ends.
          auto found = upstreams->find(key);
          if (found == upstreams->end()) {
            // Later datagrams wait in the socket while this runs, since this loop is their only
            // reader. A failure throws before anything is stored: the datagram is lost, and the
            // next one for this proxy tries again.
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
                // The header's length is needed only for counting, as the packet is passed on
                // whole. IPv6 takes 4 + 16 + 2 = 22 bytes, a name 7 plus its length, IPv4 10.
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
          // The packet goes out with the client's own header, which is the form the upstream relay
          // expects too; only the payload is counted.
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
  // Whatever the client sends here is discarded; only the end of the stream or an error, including
  // the close posted by `t->close`, leaves the loop.
  for (;;) {
    co_await control->async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    if (ec) break;
  }
  // Closing the sockets aborts the pending receives, which is how the detached loops end. They
  // share ownership of the sockets, so letting go of the pointers here would not stop them.
  relay->close(ec);
  outbound->close(ec);
  for (auto& [name, up] : *upstreams) up->close();
  untrack(t->id);
}

awaitable<void> ProxyEngine::Impl::serveInbound(tcp::socket client, std::string kind) {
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
  // A point in time rather than a duration, so that waiting for the first bytes and reading the
  // rest share one allowance. With a timeout of 10 seconds and first bytes after 4, serveHttp() or
  // serveSocks() has 6 left.
  const auto handshakeEnd = HandshakeClock::now() + c->handshakeTimeout;
  std::string buffer;
  char first[4096];
  size_t n = 0;
  {
    auto ex = co_await asio::this_coro::executor;
    bool expired = false;
    Deadline deadline(ex, timeLeft(handshakeEnd), client, expired);
    n = co_await client.async_read_some(asio::buffer(first), asio::redirect_error(use_awaitable, ec));
  }
  if (ec || n == 0) co_return;
  buffer.assign(first, n);
  if (buffer[0] == 4 && kind != "http") {
    // SOCKS4 is not carried: "request rejected or failed", then the close.
    auto replying = replyAndClose(client, std::string("\x00\x5b\0\0\0\0\0\0", 8));
    co_await std::move(replying);
    co_return;
  }
  // A mixed port tells the protocols apart by the first byte: 5 is the SOCKS version, whereas an
  // HTTP method begins with a letter. The bytes read so far travel along in `buffer`, as they
  // can't be read from the socket again.
  const bool socks = kind == "socks" || (kind == "mixed" && buffer[0] == 5);
  if (socks) {
    auto serving = serveSocks(std::move(client), std::move(buffer), handshakeEnd);
    co_await std::move(serving);
  } else {
    auto serving = serveHttp(std::move(client), std::move(buffer), handshakeEnd);
    co_await std::move(serving);
  }
}

awaitable<void> ProxyEngine::Impl::acceptLoop(std::shared_ptr<tcp::acceptor> acceptor, std::string kind) {
  for (;;) {
    asio::error_code ec;
    // Each client gets a strand of its own, so its handlers do not run at the same time even
    // though several threads serve the context, while different clients can proceed in parallel.
    tcp::socket client = co_await acceptor->async_accept(asio::make_strand(io), asio::redirect_error(use_awaitable, ec));
    if (ec) {
      // Only a closed acceptor ends the loop. Other errors, such as a client that left before it
      // was accepted, must not stop the port from serving the next one.
      if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
      continue;
    }
    // Fetched beforehand, so that the call below does not read it from `client` in the same
    // argument list that moves the socket away.
    auto ex = client.get_executor();
    asio::co_spawn(ex, serveInbound(std::move(client), kind), asio::detached);
  }
}

std::map<std::string, tcp::endpoint> ProxyEngine::Impl::wantedListeners(const EngineConfig& c) {
  std::map<std::string, tcp::endpoint> wanted;
  // Without allow-lan the ports are bound to loopback whatever bindAddress says. With it, "::"
  // takes both families, as openAcceptor() turns v6_only off.
  asio::ip::address address = asio::ip::make_address("127.0.0.1");
  if (c.allowLan) {
    address = asio::ip::make_address("::");
    if (!c.bindAddress.empty() && c.bindAddress != "*") {
      asio::error_code ec;
      auto a = asio::ip::make_address(c.bindAddress, ec);
      if (!ec) address = a;
    }
  }
  for (const auto& [kind, port] : {std::pair<const char*, int>{"mixed", c.mixedPort}, {"http", c.httpPort}, {"socks", c.socksPort}}) {
    // A port of 0 or out of range means that this kind is not wanted and gets no entry;
    // followListeners() then closes a listener it may still have.
    if (port > 0 && port <= 65535) wanted[kind] = tcp::endpoint(address, static_cast<uint16_t>(port));
  }
  return wanted;
}

std::shared_ptr<tcp::acceptor> ProxyEngine::Impl::openAcceptor(const std::string& kind, const tcp::endpoint& at) {
  // Its own strand: the accept loop and the close run on the engine's
  // several threads, and an acceptor closed while the loop starts its next
  // accept on another thread freed what that accept was using.
  auto acceptor = std::make_shared<tcp::acceptor>(asio::make_strand(io));
  asio::error_code ec;
  // Each step runs only if the ones before it succeeded, so `ec` keeps the first failure. The
  // options must be set before bind() to have an effect on it.
  acceptor->open(at.protocol(), ec);
  if (!ec && at.address().is_v6()) acceptor->set_option(asio::ip::v6_only(false), ec);
  if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor->bind(at, ec);
  if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    asio::error_code ignored;
    acceptor->close(ignored);
    // followListeners() compares the "address_in_use" text to decide on a second attempt, so these
    // names are more than message decoration.
    const char* reason = ec == asio::error::address_in_use ? "address_in_use"
                         : ec == asio::error::access_denied ? "access_denied"
                         : ec == std::errc::address_not_available ? "address_not_available"
                                                                   : "other";
    throw CoreError("listener_error",
                    "Unable to listen on " + hostPort(at.address().to_string(), at.port()) + " (" + kind + "): " + ec.message(),
                    Json{{"kind", kind}, {"address", at.address().to_string()}, {"port", at.port()}, {"reason", reason}});
  }
  return acceptor;
}

void ProxyEngine::Impl::startAccepting(const std::string& kind, Listener listener) {
  // The loop holds its own reference to the acceptor. Replacing an entry in the map therefore does
  // not stop an older listener; it must have been closed before this is called for the same kind.
  asio::co_spawn(listener.acceptor->get_executor(), acceptLoop(listener.acceptor, kind), asio::detached);
  acceptors[kind] = std::move(listener);
}

namespace {

// Closes on the acceptor's strand, as its accept loop runs there.
void closeOnStrand(const std::shared_ptr<engine_detail::tcp::acceptor>& acceptor) {
  asio::post(acceptor->get_executor(), [acceptor] {
    asio::error_code ec;
    acceptor->close(ec);
  });
}

// The same, waiting until the port is free again (a new acceptor is to be
// bound on it). Called from the pipe's workers, never from the engine's threads.
void closeOnStrandAndWait(const std::shared_ptr<engine_detail::tcp::acceptor>& acceptor) {
  // Shared with the posted handler, because the wait may give up first; the promise must still
  // exist when the close runs later.
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  asio::post(acceptor->get_executor(), [acceptor, closed] {
    asio::error_code ec;
    acceptor->close(ec);
    closed->set_value();
  });
  // Gives up after 2 seconds so a busy or stopped engine cannot block the caller for good. The
  // result is not looked at: a port that is still taken shows up when the next bind fails.
  done.wait_for(std::chrono::seconds(2));
}

}  // namespace

void ProxyEngine::Impl::openListeners(const EngineConfig& c) {
  std::map<std::string, Listener> opened;
  try {
    // All ports are opened before any of them accepts, so a failure on one can be undone without a
    // client having been served.
    for (const auto& [kind, at] : wantedListeners(c)) opened[kind] = Listener{openAcceptor(kind, at), at};
  } catch (const CoreError&) {
    for (auto& [kind, l] : opened) {
      asio::error_code ignored;
      l.acceptor->close(ignored);  // never accepted: no loop runs on it yet
    }
    throw;
  }
  for (auto& [kind, l] : opened) startAccepting(kind, std::move(l));
  logListeners();
}

std::optional<CoreError> ProxyEngine::Impl::followListeners(const EngineConfig& c) {
  const auto wanted = wantedListeners(c);
  std::optional<CoreError> failure;
  bool changed = false;
  // Each close here waits: a port given up may be bound again below.
  auto drop = [this, &changed](std::map<std::string, Listener>::iterator it) {
    closeOnStrandAndWait(it->second.acceptor);
    changed = true;
    return acceptors.erase(it);
  };
  // Unwanted kinds go first, which frees their ports for the others. It also leaves only wanted
  // kinds in `acceptors`, which the `wanted.at()` calls below rely on not to throw.
  for (auto it = acceptors.begin(); it != acceptors.end();) {
    it = wanted.count(it->first) != 0 ? std::next(it) : drop(it);
  }
  // Whether one of our own listeners holds `port` and is about to leave it.
  auto heldByUs = [this, &wanted](uint16_t port) {
    for (const auto& [kind, l] : acceptors) {
      if (l.endpoint.port() == port && wanted.at(kind) != l.endpoint) return true;
    }
    return false;
  };
  // The new port is opened while the old one still listens, so that a
  // taken port loses nothing. Where one of our own listeners holds it (two
  // kinds swap ports, the same port on another address) the kind moves in a
  // second pass, after that listener closed.
  std::vector<std::string> blocked;
  // Example: mixed moves from 7890 to 7891 and http from 7891 to 7890. Both binds fail here and
  // both kinds are put in `blocked`. For http the second pass closes mixed on 7890, opens it, then
  // closes http's old 7891; mixed then finds 7891 free.
  for (const auto& [kind, at] : wanted) {
    auto current = acceptors.find(kind);
    if (current != acceptors.end() && current->second.endpoint == at) continue;
    std::shared_ptr<tcp::acceptor> acceptor;
    try {
      acceptor = openAcceptor(kind, at);
    } catch (const CoreError& e) {
      // Both conditions are needed: a port held by another program would not become free by
      // waiting, so that failure is kept for the caller and the old listener stays.
      if (e.details().value("reason", "") == "address_in_use" && heldByUs(at.port())) {
        blocked.push_back(kind);
      } else if (!failure) {
        failure = e;
      }
      continue;
    }
    // Only now is the old listener given up, after its successor is bound.
    if (current != acceptors.end()) drop(current);
    startAccepting(kind, Listener{acceptor, at});
    changed = true;
  }
  for (const auto& kind : blocked) {
    const tcp::endpoint& at = wanted.at(kind);
    std::optional<Listener> previous;
    if (auto current = acceptors.find(kind); current != acceptors.end()) previous = current->second;
    for (auto it = acceptors.begin(); it != acceptors.end();) {
      const bool holder = it->second.endpoint.port() == at.port() && wanted.at(it->first) != it->second.endpoint;
      it = holder ? drop(it) : std::next(it);
    }
    try {
      auto acceptor = openAcceptor(kind, at);
      if (auto current = acceptors.find(kind); current != acceptors.end()) drop(current);
      startAccepting(kind, Listener{acceptor, at});
      changed = true;
    } catch (const CoreError& e) {
      if (!failure) failure = e;
      // Back where this kind listened, when that is still free.
      if (previous && acceptors.count(kind) == 0) {
        try {
          startAccepting(kind, Listener{openAcceptor(kind, previous->endpoint), previous->endpoint});
        } catch (const CoreError& again) {
          log("error", again.what());
        }
      }
    }
  }
  if (changed) logListeners();
  // The caller gets the failure as its answer and tells the user; an error
  // line besides would tell them twice.
  if (failure) log("warning", failure->what());
  return failure;
}

void ProxyEngine::Impl::closeListeners() {
  // Does not wait for the closes, so a port may stay taken for a moment after the return. Clearing
  // the map at once is fine, because the posted handlers and the accept loops keep the acceptors
  // alive until they are done.
  for (auto& [kind, l] : acceptors) closeOnStrand(l.acceptor);
  acceptors.clear();
}

void ProxyEngine::Impl::logListeners() {
  std::string ports;
  for (const auto& [kind, l] : acceptors) {
    asio::error_code ignored;
    // Reads the port from the socket; if that fails, the default endpoint makes it 0.
    ports += (ports.empty() ? "" : ", ") + kind + " port " + std::to_string(l.acceptor->local_endpoint(ignored).port());
  }
  log("info", ports.empty() ? std::string("No listener: the configuration sets no port (add a profile and start it to get the mixed port)") : "Listening on " + ports);
}

// ---------------------------------------------------------------- public

void ProxyEngine::startListeners() {
  // Comes first because the accept loops and the posted closes, one of which followListeners() may
  // wait for, need the engine's threads to run them.
  impl_->run();
  std::lock_guard lock(impl_->listenMutex);
  const auto c = impl_->config();
  if (impl_->listening) {
    // Already on: what listens stays, what is missing is opened.
    if (auto failure = impl_->followListeners(*c)) throw *failure;
    return;
  }
  impl_->openListeners(*c);
  // Reached only when every port opened; after a throw it stays false, so the next call starts
  // from the beginning.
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

// Answers with an object from kind to port, such as {"mixed": 7890}. The ports are asked of the
// sockets rather than the configuration, and a listener whose endpoint can't be read is left out.
Json ProxyEngine::boundPorts() const {
  std::lock_guard lock(impl_->listenMutex);
  Json out = Json::object();
  for (const auto& [kind, l] : impl_->acceptors) {
    asio::error_code ec;
    auto e = l.acceptor->local_endpoint(ec);
    if (!ec) out[kind] = e.port();
  }
  return out;
}

}  // namespace quorvex::core
