// The request head and the reply as the HTTP server and the API filter see them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::helper {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

struct HttpRequestHead {
  std::string method;
  std::string target;
  std::string version;
  HttpHeaders headers;

  // The first value of a header (names compare ignoring case).
  std::optional<std::string> header(std::string_view name) const;
  std::vector<std::string> headerValues(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
  // The "connection: close" header: the server closes after this reply.
  bool closesConnection() const;
};

}  // namespace quorvex::helper
