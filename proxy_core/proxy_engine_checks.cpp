// Delay tests, health checks, route checks and probes: requests of the
// engine's own through a route.
#include "proxy_core/proxy_engine.h"

#include "proxy_core/core_error.h"
#include "proxy_core/proxy_engine_impl.h"

#include <asio/ssl.hpp>
#include <asio/use_future.hpp>
#include <openssl/ssl.h>

#include <future>
#include <optional>

namespace quorvex::core {

using namespace engine_detail;

// ------------------------------------------------------------ delay tests

awaitable<int> ProxyEngine::Impl::measure(Route route, TargetUrl url, std::chrono::milliseconds timeout) {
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

// The answer to a GET on an open stream: the head, then the body up to
// 64 KiB or its Content-Length, whichever is less.
template <typename Stream>
awaitable<void> ProxyEngine::Impl::exchange(Stream& stream, const TargetUrl& url, Fetched& out,
                                            Clock::time_point started) {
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

awaitable<ProxyEngine::Impl::Fetched> ProxyEngine::Impl::fetch(Route route, TargetUrl url,
                                                               std::chrono::milliseconds timeout) {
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

void ProxyEngine::Impl::record(const std::string& name, int delay) {
  std::lock_guard lock(historyMutex);
  auto& h = delays[name];
  h.push_back(Json{{"time", isoNow()}, {"delay", delay}});
  while (h.size() > 10) h.pop_front();
}

Route ProxyEngine::Impl::probeRoute(const EngineConfig& c, const std::string& name, const RouteMetadata& m) const {
  if (name.empty()) return decide(c, m).route;
  return resolve(c, name, m);
}

// ---------------------------------------------------------------- public

Json ProxyEngine::testDelay(const std::string& name, const std::string& url, std::chrono::milliseconds timeout) {
  impl_->run();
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
          const Route r = impl_->probeRoute(*c, jsonText(hit, "proxy"), m);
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
  impl_->run();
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
      route = impl_->probeRoute(*c, proxy, m);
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
  impl_->run();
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
        Route route = impl_->probeRoute(*c, proxy, m);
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
    // Asleep until the next check is due or the configuration changes: an
    // idle core does not wake to find nothing to do.
    std::optional<Clock::time_point> next;
    if (seen)
      for (const auto& h : seen->healthChecks)
        if (h.interval > std::chrono::milliseconds(0))
          if (auto it = due.find(h.group); it != due.end() && (!next || it->second < *next)) next = it->second;
    const auto woken = [this] { return healthStop_ || healthConfigured_; };
    if (next) healthWake_.wait_until(lock, *next, woken);
    else healthWake_.wait(lock, woken);
    healthConfigured_ = false;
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

}  // namespace quorvex::core
