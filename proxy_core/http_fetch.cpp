#include "proxy_core/http_fetch.h"

#include "proxy_core/core_error.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <memory>
#include <optional>
#include <sstream>

namespace quorvex::core {

namespace {

struct Url {
  std::string scheme;
  std::string host;
  std::string port;
  std::string target;
};

[[noreturn]] void requestError(const std::string& reason, const std::string& message) {
  throw CoreError("request_error", message, nlohmann::json{{"reason", reason}});
}

Url parseUrl(const std::string& url) {
  Url u;
  auto p = url.find("://");
  if (p == std::string::npos) requestError("connection", "Not an http(s) URL: " + url);
  u.scheme = url.substr(0, p);
  for (auto& c : u.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (u.scheme != "http" && u.scheme != "https") requestError("connection", "Unsupported URL scheme: " + u.scheme);
  std::string rest = url.substr(p + 3);
  auto slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  u.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (auto hash = u.target.find('#'); hash != std::string::npos) u.target.resize(hash);
  if (u.target.empty() || u.target[0] != '/') u.target = "/" + u.target;
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  u.port = u.scheme == "https" ? "443" : "80";
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) requestError("connection", "Malformed URL host: " + url);
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') u.port = authority.substr(close + 2);
  } else if (auto colon = authority.rfind(':'); colon != std::string::npos) {
    u.host = authority.substr(0, colon);
    u.port = authority.substr(colon + 1);
  } else {
    u.host = authority;
  }
  if (u.host.empty()) requestError("connection", "URL has no host: " + url);
  return u;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits the raw reply into status, headers and the decoded body.
HttpResponse parseReply(const std::string& raw, size_t maxBytes) {
  auto headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) requestError("connection", "Incomplete HTTP reply");
  HttpResponse r;
  std::istringstream head(raw.substr(0, headEnd));
  std::string line;
  std::getline(head, line);
  if (line.rfind("HTTP/", 0) != 0) requestError("connection", "Not an HTTP reply");
  auto sp = line.find(' ');
  try {
    r.status = std::stoi(line.substr(sp + 1, 3));
  } catch (...) {
    requestError("connection", "Malformed HTTP status line");
  }
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    r.headers.emplace(name, value);
  }
  std::string body = raw.substr(headEnd + 4);
  auto te = r.headers.find("transfer-encoding");
  if (te != r.headers.end() && lower(te->second).find("chunked") != std::string::npos) {
    std::string out;
    size_t pos = 0;
    for (;;) {
      auto nl = body.find("\r\n", pos);
      if (nl == std::string::npos) requestError("connection", "Truncated chunked body");
      size_t size = 0;
      try {
        size = std::stoul(body.substr(pos, nl - pos), nullptr, 16);
      } catch (...) {
        requestError("connection", "Malformed chunk size");
      }
      pos = nl + 2;
      if (size == 0) break;
      if (body.size() < pos + size) requestError("connection", "Truncated chunked body");
      out.append(body, pos, size);
      if (out.size() > maxBytes) requestError("connection", "Download exceeds the size limit");
      pos += size + 2;
    }
    body = std::move(out);
  } else if (auto cl = r.headers.find("content-length"); cl != r.headers.end()) {
    size_t want = 0;
    try {
      want = std::stoul(cl->second);
    } catch (...) {
      requestError("connection", "Malformed Content-Length");
    }
    if (body.size() < want) requestError("connection", "Truncated HTTP body");
    body.resize(want);
  }
  if (body.size() > maxBytes) requestError("connection", "Download exceeds the size limit");
  r.body = std::move(body);
  return r;
}

bool replyComplete(const std::string& raw) {
  auto headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  std::string head = lower(raw.substr(0, headEnd));
  auto cl = head.find("\ncontent-length:");
  if (cl != std::string::npos) {
    try {
      size_t want = std::stoul(head.substr(cl + 16));
      return raw.size() - headEnd - 4 >= want;
    } catch (...) {
      return false;
    }
  }
  if (head.find("chunked") != std::string::npos) return raw.find("\r\n0\r\n\r\n", headEnd) != std::string::npos ||
                                                        raw.compare(headEnd + 4, 5, "0\r\n\r\n") == 0;
  return false;
}

struct Attempt {
  std::string raw;
  std::optional<CoreError> error;
  bool done = false;
};

template <typename Stream>
asio::awaitable<void> exchange(Stream& stream, const std::string& request, Attempt& at, size_t cap) {
  co_await asio::async_write(stream, asio::buffer(request), asio::use_awaitable);
  char buf[16384];
  for (;;) {
    asio::error_code ec;
    size_t n = co_await stream.async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
    at.raw.append(buf, n);
    if (at.raw.size() > cap) requestError("connection", "Download exceeds the size limit");
    if (ec == asio::error::eof || (ec && replyComplete(at.raw))) break;
    if (ec) throw asio::system_error(ec);
    if (replyComplete(at.raw)) break;
  }
}

asio::awaitable<void> fetchOnce(asio::io_context& io, const Url& u, const HttpOptions& opt, Attempt& at) {
  std::string stage = "dns";
  try {
    asio::ip::tcp::resolver resolver(io);
    auto endpoints = co_await resolver.async_resolve(u.host, u.port, asio::use_awaitable);
    stage = "connection";
    std::string hostHeader = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    if (!((u.scheme == "http" && u.port == "80") || (u.scheme == "https" && u.port == "443"))) {
      hostHeader += ":" + u.port;
    }
    const std::string request = "GET " + u.target + " HTTP/1.1\r\nHost: " + hostHeader +
                                "\r\nUser-Agent: " + opt.userAgent +
                                "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    const size_t cap = opt.maxBytes + 65536;
    if (u.scheme == "https") {
      asio::ssl::context ctx(asio::ssl::context::tls_client);
      if (opt.verifyTls) {
        ctx.set_default_verify_paths();
        ctx.set_verify_mode(asio::ssl::verify_peer);
      } else {
        ctx.set_verify_mode(asio::ssl::verify_none);
      }
      asio::ssl::stream<asio::ip::tcp::socket> stream(io, ctx);
      co_await asio::async_connect(stream.lowest_layer(), endpoints, asio::use_awaitable);
      stage = "tls";
      SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str());
      if (opt.verifyTls) stream.set_verify_callback(asio::ssl::host_name_verification(u.host));
      co_await stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
      stage = "connection";
      co_await exchange(stream, request, at, cap);
    } else {
      asio::ip::tcp::socket socket(io);
      co_await asio::async_connect(socket, endpoints, asio::use_awaitable);
      co_await exchange(socket, request, at, cap);
    }
  } catch (const CoreError& e) {
    at.error = e;
  } catch (const std::exception& e) {
    at.error = CoreError("request_error", "Request to " + u.host + " failed: " + e.what(),
                         nlohmann::json{{"reason", stage}});
  }
  at.done = true;
}

HttpResponse fetch(const std::string& url, const HttpOptions& opt, std::chrono::steady_clock::time_point deadline) {
  Url u = parseUrl(url);
  Attempt at;  // outlives the io_context, whose frames refer to it
  asio::io_context io;
  asio::co_spawn(io, fetchOnce(io, u, opt, at), asio::detached);
  while (!at.done) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) requestError("timeout", "Request to " + u.host + " timed out");
    if (opt.cancel != nullptr && opt.cancel->load()) requestError("connection", "Request cancelled");
    io.run_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(50)));
    if (io.stopped() && !at.done) io.restart();
  }
  if (at.error) throw *at.error;
  return parseReply(at.raw, opt.maxBytes);
}

}  // namespace

HttpResponse httpGet(const std::string& url, const HttpOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  std::string current = url;
  for (int hop = 0; hop <= 5; ++hop) {
    HttpResponse r = fetch(current, options, deadline);
    if (r.status >= 300 && r.status < 400 && r.status != 304) {
      auto loc = r.headers.find("location");
      if (loc == r.headers.end()) break;
      std::string next = loc->second;
      if (next.find("://") == std::string::npos) {
        Url u = parseUrl(current);
        std::string base = u.scheme + "://" + (u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host) +
                           ":" + u.port;
        next = next.rfind('/', 0) == 0 ? base + next : base + "/" + next;
      }
      current = next;
      continue;
    }
    if (r.status < 200 || r.status >= 300) {
      throw CoreError("request_bad_response", std::to_string(r.status) + " from " + parseUrl(current).host,
                      nlohmann::json{{"statusCode", r.status}});
    }
    return r;
  }
  throw CoreError("request_error", "Too many redirects for " + url, nlohmann::json{{"reason", "connection"}});
}

}  // namespace quorvex::core
