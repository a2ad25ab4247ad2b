#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace quorvex::core {

struct HttpOptions {
  std::chrono::milliseconds timeout{30000};
  size_t maxBytes = 32 * 1024 * 1024;
  std::string userAgent = "QuorvexVimoCore";
  bool verifyTls = true;
  // Set when the core shuts down; a running download gives up promptly.
  const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names, first value
  std::string body;
};

// GET over http or https, following up to five redirects. Fails with
// CoreError "request_error" (details.reason: timeout, dns, tls, connection)
// or "request_bad_response" (details.statusCode) for a status outside 2xx.
HttpResponse httpGet(const std::string& url, const HttpOptions& options = {});

// A whole raw reply (head and body) split into status, headers and the
// decoded body; fails with "request_error" for a reply whose framing is
// broken or whose body passes `maxBytes`. `keepGoing` is called while the
// body is decoded and may throw to stop it.
HttpResponse parseHttpReply(const std::string& raw, size_t maxBytes, const std::function<void()>& keepGoing = {});

// The reference resolved against the base URL (RFC 3986, section 5.2).
std::string resolveUrl(const std::string& base, const std::string& reference);

}  // namespace quorvex::core
