/*
 * Fetches a URL with a blocking HTTP or HTTPS GET and follows redirects. For each hop httpGet
 * calls fetch, which runs a coroutine on an io_context of its own and polls for the deadline and
 * for cancellation. The coroutine collects the raw reply in an Attempt until replyComplete says
 * that enough has come, and parseHttpReply then turns those bytes into status, headers and body.
 * One deadline spans all hops, and failures leave as CoreError with a reason or a status code.
 */
#include "proxy_core/http_fetch.h"

#include "proxy_core/core_error.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

namespace quorvex::core {

namespace {

// The host is kept without IPv6 brackets, ready for the resolver. The target starts with a slash
// and holds the query but no fragment.
struct Url {
  std::string scheme;
  std::string host;
  std::string port;
  std::string target;
};

// The reason goes into the error's details apart from the message, so callers can tell a timeout
// from a connection failure without reading text.
[[noreturn]] void requestError(const std::string& reason, const std::string& message) {
  throw CoreError("request_error", message, nlohmann::json{{"reason", reason}});
}

// Bytes that would break the request line or pass for its end.
bool hasControlOrSpace(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, bytes above 0x7f would be negative where char is signed and would count as
    // control characters.
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f;
  });
}

// Splits and checks a URL before anything is sent. An authority of u@h:8080 gives host h and port
// 8080; the part before the @ is dropped and not sent.
Url parseUrl(const std::string& url) {
  Url u;
  if (hasControlOrSpace(url)) requestError("connection", "URL holds control characters or spaces");
  auto p = url.find("://");
  if (p == std::string::npos) requestError("connection", "Not an http(s) URL: " + url);
  u.scheme = url.substr(0, p);
  for (auto& c : u.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (u.scheme != "http" && u.scheme != "https") requestError("connection", "Unsupported URL scheme: " + u.scheme);
  std::string rest = url.substr(p + 3);
  auto slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  u.target = slash == std::string::npos ? "/" : rest.substr(slash);
  // Fragments stay on the client side. If the URL goes straight from host to query, a slash is put
  // in front, so ?x=1 becomes /?x=1.
  if (auto hash = u.target.find('#'); hash != std::string::npos) u.target.resize(hash);
  if (u.target.empty() || u.target[0] != '/') u.target = "/" + u.target;
  if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  u.port = u.scheme == "https" ? "443" : "80";
  // Brackets are handled first, because the colons inside an IPv6 address would otherwise be taken
  // for the port separator.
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

// A decimal length: digits only, no sign, nothing that would wrap.
std::optional<size_t> decimalLength(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // Eighteen digits at most stay below 10^18, which a 64-bit size_t holds, so the sum below cannot
  // wrap.
  if (text.empty() || text.size() > 18) return std::nullopt;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n;
}

// A chunk-size line: 1 to 16 hex digits, then at most blanks and ";ext".
std::optional<uint64_t> chunkSize(std::string_view line) {
  size_t digits = 0;
  uint64_t size = 0;
  while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
    // Sixteen hex digits fill 64 bits; a seventeenth would push the first one out.
    if (digits == 16) return std::nullopt;
    const char c = line[digits];
    // Setting bit 0x20 turns A to F into lower case, so one formula serves both. For 1A the size
    // goes from 1 to 1 * 16 + 10 = 26.
    const uint64_t v = c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>((c | 0x20) - 'a' + 10);
    size = size << 4 | v;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  std::string_view rest = line.substr(digits);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  // Anything but blanks or an extension after the digits makes the line invalid: 1g is refused
  // rather than read as 1.
  if (!rest.empty() && rest.front() != ';') return std::nullopt;
  return size;
}

}  // namespace

// Expects all the bytes that will come, and throws if they do not form a whole reply within
// maxBytes. Chunked encoding takes precedence over Content-Length; with neither, everything after
// the head is the body. The keepGoing callback may be empty, and it ends the parse by throwing.
HttpResponse parseHttpReply(const std::string& raw, size_t maxBytes, const std::function<void()>& keepGoing) {
  auto headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) requestError("connection", "Incomplete HTTP reply");
  HttpResponse r;
  std::istringstream head(raw.substr(0, headEnd));
  std::string line;
  std::getline(head, line);
  if (line.rfind("HTTP/", 0) != 0) requestError("connection", "Not an HTTP reply");
  auto sp = line.find(' ');
  // Three digits must follow the first space, so the std::stoi below can neither throw nor read a
  // sign.
  if (sp == std::string::npos || line.size() < sp + 4 ||
      !std::all_of(line.begin() + static_cast<std::ptrdiff_t>(sp) + 1, line.begin() + static_cast<std::ptrdiff_t>(sp) + 4,
                   [](char c) { return c >= '0' && c <= '9'; })) {
    requestError("connection", "Malformed HTTP status line");
  }
  r.status = std::stoi(line.substr(sp + 1, 3));
  while (std::getline(head, line)) {
    // std::getline splits at the line feed and leaves the carriage return behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    // Names are stored in lower case, which is what lets the lookups below find them however the
    // server wrote them.
    r.headers.emplace(name, value);
  }
  const std::string_view body = std::string_view(raw).substr(headEnd + 4);
  auto te = r.headers.find("transfer-encoding");
  if (te != r.headers.end() && lower(te->second).find("chunked") != std::string::npos) {
    std::string out;
    size_t pos = 0;
    for (size_t round = 0;; ++round) {
      // Many tiny chunks take a while: the deadline and the stop still hold.
      if (keepGoing && round % 1024 == 0) keepGoing();
      auto nl = body.find("\r\n", pos);
      if (nl == std::string_view::npos) {
        // Cut inside a size line, or a line that is no size at all.
        const auto rest = body.substr(pos);
        // A leftover such as 1a could still become a size line, so the body counts as cut short;
        // zz never could and is malformed.
        if (!rest.empty() && (rest.size() > 1024 || !chunkSize(rest))) requestError("connection", "Malformed chunk size");
        requestError("connection", "Truncated chunked body");
      }
      const auto size = chunkSize(body.substr(pos, nl - pos));
      if (!size) requestError("connection", "Malformed chunk size");
      pos = nl + 2;
      // The zero chunk ends the body. Trailer lines after it are not read.
      if (*size == 0) break;
      // Compared without adding to the size, which may be near 2^64.
      const size_t left = body.size() - pos;
      // The first test keeps the subtraction in the second from wrapping. The 2 stands for the
      // line break that closes each chunk's data.
      if (*size > left || left - *size < 2) requestError("connection", "Truncated chunked body");
      // What has been collected never exceeds maxBytes, so this difference cannot wrap either.
      if (*size > maxBytes - out.size()) requestError("connection", "Download exceeds the size limit");
      if (body.compare(pos + *size, 2, "\r\n") != 0) requestError("connection", "Malformed chunk size");
      out.append(body.substr(pos, *size));
      // For a body of 5, line break, hello, line break, the data starts at 3 and the next size
      // line at 3 + 5 + 2 = 10.
      pos += *size + 2;
    }
    r.body = std::move(out);
  } else if (auto cl = r.headers.find("content-length"); cl != r.headers.end()) {
    const auto want = decimalLength(cl->second);
    if (!want) requestError("connection", "Malformed Content-Length");
    if (body.size() < *want) requestError("connection", "Truncated HTTP body");
    if (*want > maxBytes) requestError("connection", "Download exceeds the size limit");
    // Bytes beyond the announced length are dropped.
    r.body = std::string(body.substr(0, *want));
  } else {
    // Here the close of the connection is the only end mark, so a body cut short by an orderly
    // close cannot be told from a whole one.
    if (body.size() > maxBytes) requestError("connection", "Download exceeds the size limit");
    r.body = std::string(body);
  }
  return r;
}

namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;

// How far the reply read so far has been looked through, so that each read
// looks only at what is new.
struct ReadProgress {
  // Bytes already searched for the blank line that ends the head; of no use once headEnd is set.
  size_t scanned = 0;
  size_t headEnd = std::string::npos;
  bool chunked = false;
  // Stays empty when the head names no Content-Length, in which case an unchunked reply runs until
  // the server closes.
  std::optional<size_t> length;
  size_t chunkAt = 0;  // the next chunk-size line
};

// True once the reply is whole, or once its framing is broken: the parse
// then says how, without waiting for the server to close.
bool replyComplete(const std::string& raw, ReadProgress& p) {
  if (p.headEnd == std::string::npos) {
    // The search steps back 3 bytes because the 4 byte end mark may be split between two reads:
    // with 100 bytes scanned it starts at 97.
    const auto end = raw.find("\r\n\r\n", p.scanned > 3 ? p.scanned - 3 : 0);
    if (end == std::string::npos || end > kMaxHeadBytes) {
      p.scanned = raw.size();
      if (raw.size() > kMaxHeadBytes) requestError("connection", "The HTTP reply's head is larger than 64 KB");
      return false;
    }
    p.headEnd = end;
    p.chunkAt = end + 4;
    // The head is lowered as a whole, so names and the word chunked match in any case. This
    // happens once, as later calls find headEnd set.
    std::istringstream head(lower(raw.substr(0, end)));
    std::string line;
    bool hasLength = false;
    while (std::getline(head, line)) {
      if (line.rfind("transfer-encoding:", 0) == 0 && line.find("chunked") != std::string::npos) p.chunked = true;
      if (line.rfind("content-length:", 0) == 0 && !hasLength) {
        hasLength = true;
        p.length = decimalLength(std::string_view(line).substr(15));
        if (!p.length) return true;
      }
    }
  }
  if (p.chunked) {
    for (;;) {
      const auto nl = raw.find("\r\n", p.chunkAt);
      // A size line still without its end after 1024 bytes counts as broken. The parser uses the
      // same limit and reports it as malformed.
      if (nl == std::string::npos) return raw.size() - p.chunkAt > 1024;
      const auto size = chunkSize(std::string_view(raw).substr(p.chunkAt, nl - p.chunkAt));
      if (!size) return true;
      // The search starts at the break that ends the zero line itself, so it matches at once
      // without trailers and otherwise after the last trailer.
      if (*size == 0) return raw.find("\r\n\r\n", nl) != std::string::npos;
      const size_t left = raw.size() - (nl + 2);
      // chunkAt stays on this size line until the whole chunk is there, so the next read resumes
      // here and not at the start of the body.
      if (*size > left || left - *size < 2) return false;
      p.chunkAt = nl + 2 + *size + 2;
    }
  }
  if (p.length) return raw.size() - p.headEnd - 4 >= *p.length;
  return false;
}

// Shared by fetch and its coroutine. The coroutine is spawned detached, which discards exceptions,
// so a failure travels back in error, and done tells the polling loop to stop.
struct Attempt {
  std::string raw;
  ReadProgress progress;
  std::optional<CoreError> error;
  bool done = false;
};

// Sends the request and reads until the reply is complete, for plain sockets and TLS streams
// alike.
template <typename Stream>
asio::awaitable<void> exchange(Stream& stream, const std::string& request, Attempt& at, size_t cap) {
  co_await asio::async_write(stream, asio::buffer(request), asio::use_awaitable);
  char buf[16384];
  for (;;) {
    asio::error_code ec;
    size_t n = co_await stream.async_read_some(asio::buffer(buf), asio::redirect_error(asio::use_awaitable, ec));
    at.raw.append(buf, n);
    // Checked on every read, so a server that keeps sending cannot grow the buffer without bound.
    if (at.raw.size() > cap) requestError("connection", "Download exceeds the size limit");
    // An orderly end stops the reading and leaves it to the parser to judge what came. Any other
    // error, such as a TLS peer that drops the connection without a proper shutdown, is forgiven
    // only if the reply is already complete.
    if (ec == asio::error::eof || (ec && replyComplete(at.raw, at.progress))) break;
    if (ec) throw asio::system_error(ec);
    if (replyComplete(at.raw, at.progress)) break;
  }
}

asio::awaitable<void> fetchOnce(asio::io_context& io, const Url& u, const HttpOptions& opt, Attempt& at) {
  // Names the step under way, and becomes the reason if that step throws. It has to be moved on
  // before each step, or a failure is blamed on the wrong one.
  std::string stage = "dns";
  try {
    asio::ip::tcp::resolver resolver(io);
    auto endpoints = co_await resolver.async_resolve(u.host, u.port, asio::use_awaitable);
    stage = "connection";
    // parseUrl took the brackets off an IPv6 host; the Host header needs them back.
    std::string hostHeader = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
    if (!((u.scheme == "http" && u.port == "80") || (u.scheme == "https" && u.port == "443"))) {
      hostHeader += ":" + u.port;
    }
    // Identity is asked for because nothing here decompresses a body, and close because each
    // connection serves one request. Host and target go in as they are, parseUrl having refused
    // blanks and control characters in them.
    const std::string request = "GET " + u.target + " HTTP/1.1\r\nHost: " + hostHeader +
                                "\r\nUser-Agent: " + opt.userAgent +
                                "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
    // The extra 64 KB leave room for the head and the chunk framing, which count towards the raw
    // bytes but not towards the body.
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
      // Tells the server which host is wanted, so that it can pick the matching certificate. It
      // has to be set before the handshake.
      SSL_set_tlsext_host_name(stream.native_handle(), u.host.c_str());
      // verify_peer checks the certificate chain; this adds the check that the certificate belongs
      // to this host.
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
    // Errors raised during the exchange already carry their own reason and are kept unchanged.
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
    // Slices of at most 50 ms keep the loop returning to the cancel flag and the deadline even
    // while the network is silent.
    io.run_for(std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(50)));
    // An io_context that ran out of work stays stopped, and run_for would return at once until it
    // is restarted.
    if (io.stopped() && !at.done) io.restart();
  }
  if (at.error) throw *at.error;
  // The polling loop is over by now, so the parser gets the same two checks as a callback.
  return parseHttpReply(at.raw, opt.maxBytes, [&] {
    if (std::chrono::steady_clock::now() >= deadline) requestError("timeout", "Request to " + u.host + " timed out");
    if (opt.cancel != nullptr && opt.cancel->load()) requestError("connection", "Request cancelled");
  });
}

}  // namespace

// Turns a redirect's Location into a full URL by the reference resolution rules of RFC 3986. With
// a base path of /a/b/c, the reference ../d becomes /a/b/../d and then /a/d.
std::string resolveUrl(const std::string& base, const std::string& reference) {
  struct Parts {
    // Optional, because absent and empty differ: a reference of just ? replaces the base's query
    // with an empty one, while an empty reference keeps it.
    std::optional<std::string> scheme, authority, query, fragment;
    std::string path;
  };
  // The split of RFC 3986, appendix B.
  auto split = [](std::string_view t) {
    Parts p;
    if (auto colon = t.find(':'); colon != std::string_view::npos && colon > 0 &&
                                  std::isalpha(static_cast<unsigned char>(t[0])) &&
                                  t.find_first_of("/?#") > colon &&
                                  std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                                    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                                  })) {
      p.scheme = lower(std::string(t.substr(0, colon)));
      t.remove_prefix(colon + 1);
    }
    // The fragment is cut off before the query, since a question mark after the hash belongs to
    // the fragment.
    if (auto hash = t.find('#'); hash != std::string_view::npos) {
      p.fragment = std::string(t.substr(hash + 1));
      t = t.substr(0, hash);
    }
    if (auto q = t.find('?'); q != std::string_view::npos) {
      p.query = std::string(t.substr(q + 1));
      t = t.substr(0, q);
    }
    if (t.substr(0, 2) == "//") {
      t.remove_prefix(2);
      const auto end = t.find('/');
      p.authority = std::string(t.substr(0, end));
      t = end == std::string_view::npos ? std::string_view() : t.substr(end);
    }
    p.path = std::string(t);
    return p;
  };
  auto removeDots = [](std::string in) {
    std::string out;
    while (!in.empty()) {
      if (in.rfind("../", 0) == 0) in.erase(0, 3);
      else if (in.rfind("./", 0) == 0) in.erase(0, 2);
      else if (in.rfind("/./", 0) == 0) in.erase(0, 2);
      else if (in == "/.") in = "/";
      else if (in.rfind("/../", 0) == 0 || in == "/..") {
        in = in.size() == 3 ? "/" : in.substr(3);
        // Going up removes the last segment written so far. At the root there is none, so /../x
        // ends as /x.
        const auto cut = out.rfind('/');
        out.resize(cut == std::string::npos ? 0 : cut);
      } else if (in == "." || in == "..") in.clear();
      else {
        // The search starts at 1 because a leading slash belongs to the segment being moved.
        const auto next = in.find('/', 1);
        out += in.substr(0, next);
        in = next == std::string::npos ? std::string() : in.substr(next);
      }
    }
    return out;
  };
  const Parts b = split(base);
  const Parts r = split(reference);
  Parts t;
  if (r.scheme) {
    t = r;
    t.path = removeDots(r.path);
  } else {
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      t.path = removeDots(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        t.query = r.query ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = removeDots(r.path);
        } else if (b.authority && b.path.empty()) {
          // Without the added slash the path would run into the host name.
          t.path = removeDots("/" + r.path);
        } else {
          // A relative path replaces what follows the base's last slash.
          const auto slash = b.path.rfind('/');
          t.path = removeDots((slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path);
        }
        t.query = r.query;
      }
    }
  }
  std::string out;
  if (t.scheme) out += *t.scheme + ":";
  if (t.authority) out += "//" + *t.authority;
  out += t.path;
  if (t.query) out += "?" + *t.query;
  // Only the reference's own fragment survives; the base's is dropped.
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

// Returns only replies with a 2xx status; anything else becomes a CoreError. The deadline is set
// once, so a chain of redirects gets no more time than a single request.
HttpResponse httpGet(const std::string& url, const HttpOptions& options) {
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  std::string current = url;
  // Six requests at most, which means five redirects followed. A sixth, or a redirect without a
  // Location, ends in the error below the loop.
  for (int hop = 0; hop <= 5; ++hop) {
    HttpResponse r = fetch(current, options, deadline);
    // 304 sends the client nowhere, so it goes on to the status check and is reported as a bad
    // response.
    if (r.status >= 300 && r.status < 400 && r.status != 304) {
      auto loc = r.headers.find("location");
      if (loc == r.headers.end()) break;
      // The raw bytes would otherwise reach the next request line.
      if (loc->second.empty() || hasControlOrSpace(loc->second)) {
        requestError("connection", "Redirected to a malformed address from " + parseUrl(current).host);
      }
      const std::string next = resolveUrl(current, loc->second);
      // A reference such as mailto:x resolves to itself and has no host part to connect to.
      if (next.find("://") == std::string::npos) {
        requestError("connection", "Redirected to an address that is not http or https from " + parseUrl(current).host);
      }
      parseUrl(next);  // the scheme and host of where it leads, checked before the hop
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
