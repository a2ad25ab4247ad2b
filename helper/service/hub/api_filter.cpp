#include "helper/service/hub/api_filter.h"

#include "helper/service/hub/replies.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <set>
#include <vector>

namespace quorvex::helper {
namespace {

HttpResponse notFound() { return writeErrorBody(404, "notFound", "Helper endpoint not found"); }

HttpResponse forbiddenClient() {
  HttpResponse r = writeErrorBody(403, "invalidRequest", "browser origins and non-local hosts are not allowed");
  r.headers.emplace_back("connection", "close");
  return r;
}

HttpResponse invalidPingQuery() {
  HttpResponse r = writeErrorBody(400, "invalidRequest", "invalid ping query");
  r.headers.emplace_back(std::string(helperProtocolHeader), std::string(helperProtocolVersion));
  return r;
}

HttpResponse invalidJsonBody() { return writeErrorBody(400, "invalidRequest", "invalid JSON request body"); }

HttpResponse payloadTooLarge() {
  HttpResponse r = writeErrorBody(413, "invalidRequest", "request body exceeds 4096 bytes");
  r.headers.emplace_back("connection", "close");
  return r;
}

HttpResponse lengthRequired() { return writeErrorBody(411, "invalidRequest", "request body length is required"); }
HttpResponse invalidHeader() { return writeErrorBody(400, "invalidRequest", "invalid request header"); }
HttpResponse methodNotAllowed() {
  return writeErrorBody(405, "invalidRequest", "Helper endpoint does not accept this method");
}
HttpResponse unhandledRejection() {
  return writeErrorBody(500, "internalError", "unhandled Helper request rejection");
}

FilterStep replyStep(HttpResponse r) {
  FilterStep s;
  s.kind = FilterStep::Kind::reply;
  s.reply = std::move(r);
  return s;
}

bool isHeaderText(std::string_view v) {
  for (char c : v) {
    const auto b = static_cast<unsigned char>(c);
    if (!(b == '\t' || (b >= 0x20 && b <= 0x7e))) return false;
  }
  return true;
}

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// unreserved / pct-encoded / sub-delims, plus the extra characters given.
bool isUriText(std::string_view s, std::string_view extra) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '%') {
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool isDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// host [":" port] of an RFC 3986 authority; the host part is returned.
std::optional<std::string_view> authorityHost(std::string_view authority) {
  std::string_view hostPort = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    if (!isUriText(authority.substr(0, at), ":")) return std::nullopt;
    hostPort = authority.substr(at + 1);
  }
  std::string_view host, rest;
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = hostPort.substr(0, close + 1);
    if (!isUriText(host.substr(1, host.size() - 2), ":") || host.size() < 3) return std::nullopt;
    rest = hostPort.substr(close + 1);
  } else {
    const auto colon = hostPort.find(':');
    host = hostPort.substr(0, colon);
    if (!isUriText(host, "")) return std::nullopt;
    rest = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon);
  }
  if (!rest.empty() && (rest.front() != ':' || !isDigits(rest.substr(1)))) return std::nullopt;
  return host;
}

std::optional<ApiRoute> matchRoute(std::string_view path) {
  static constexpr std::pair<std::string_view, ApiRoute> routes[] = {
      {"ping", ApiRoute::ping}, {"start", ApiRoute::start}, {"stop", ApiRoute::stop}, {"logs", ApiRoute::logs}};
  if (path.empty() || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  for (const auto& [name, route] : routes)
    if (path == name) return route;
  return std::nullopt;
}

std::string formDecode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
      auto v = [](char h) { return h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10; };
      out += static_cast<char>(v(s[i + 1]) * 16 + v(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Content-Length: present, decimal, every repetition the same number. A
// number too large for size_t stands for "more than the limit".
std::optional<std::size_t> declaredLength(const HttpRequestHead& head) {
  const auto values = head.headerValues("content-length");
  if (values.empty()) return std::nullopt;
  std::optional<std::string> first;
  for (const auto& raw : values) {
    std::string_view v = raw;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    if (v.empty() || !isDigits(v)) return std::nullopt;
    while (v.size() > 1 && v.front() == '0') v.remove_prefix(1);
    if (first && *first != v) return std::nullopt;
    first = std::string(v);
  }
  if (first->size() > 9) return static_cast<std::size_t>(-1);
  return static_cast<std::size_t>(std::stoul(*first));
}

bool isJsonMediaType(std::string_view v) {
  const auto semi = v.find(';');
  std::string_view type = v.substr(0, semi);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return equalsIgnoringAsciiCase(type, "application/json");
}

// A record of string fields, as an object with exactly these keys or as an
// array of exactly as many strings in field order.
std::optional<std::vector<std::string>> readStringRecord(std::string_view body,
                                                         const std::vector<std::string_view>& fields) {
  bool duplicate = false;
  std::set<std::string> seen;
  nlohmann::json::parser_callback_t callback = [&](int depth, nlohmann::json::parse_event_t event,
                                                   nlohmann::json& parsed) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key) {
      if (!seen.insert(parsed.get<std::string>()).second) duplicate = true;
    }
    return true;
  };
  const auto value = nlohmann::json::parse(body.begin(), body.end(), callback, false);
  if (value.is_discarded() || duplicate) return std::nullopt;
  std::vector<std::string> out;
  if (value.is_object()) {
    if (value.size() != fields.size()) return std::nullopt;
    for (auto field : fields) {
      const auto it = value.find(std::string(field));
      if (it == value.end() || !it->is_string()) return std::nullopt;
      out.push_back(it->get<std::string>());
    }
    return out;
  }
  if (value.is_array()) {
    if (value.size() != fields.size()) return std::nullopt;
    for (const auto& item : value) {
      if (!item.is_string()) return std::nullopt;
      out.push_back(item.get<std::string>());
    }
    return out;
  }
  return std::nullopt;
}

std::string describeFailure() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "task ended abnormally";
  }
}

}  // namespace

bool isAllowedHost(std::string_view hostHeader) {
  if (hostHeader.empty()) return false;
  const auto host = authorityHost(hostHeader);
  if (!host) return false;
  for (std::string_view allowed : {"127.0.0.1", "localhost", "QuorvexVimoHelperService"})
    if (equalsIgnoringAsciiCase(*host, allowed)) return true;
  return false;
}

std::optional<std::string> readPingQuery(std::string_view query) {
  std::optional<std::string> digest;
  std::size_t start = 0;
  while (start <= query.size()) {
    const auto amp = query.find('&', start);
    const std::string_view pair = query.substr(start, amp == std::string_view::npos ? amp : amp - start);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      const std::string key = formDecode(pair.substr(0, eq));
      const std::string value = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
      if (key != "coreSha256" || digest) return std::nullopt;
      digest = value;
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return digest;
}

std::optional<StartParams> readStartParams(std::string_view body) {
  auto fields = readStringRecord(body, {"address", "sessionId"});
  if (!fields) return std::nullopt;
  return StartParams{(*fields)[0], (*fields)[1]};
}

std::optional<StopParams> readStopParams(std::string_view body) {
  auto fields = readStringRecord(body, {"sessionId"});
  if (!fields) return std::nullopt;
  return StopParams{(*fields)[0]};
}

FilterStep filterHead(const HttpRequestHead& head, const HelperLog& log) {
  const auto origin = head.header("origin");
  const auto host = head.header("host");
  if ((origin && !isHeaderText(*origin)) || (host && !isHeaderText(*host))) return replyStep(invalidHeader());
  if (origin || (host && !isAllowedHost(*host))) return replyStep(forbiddenClient());

  const std::string_view target = head.target;
  const auto question = target.find('?');
  const auto route = matchRoute(target.substr(0, question));
  if (!route) return replyStep(notFound());
  const bool wantsPost = *route == ApiRoute::start || *route == ApiRoute::stop;
  if (head.method != (wantsPost ? "POST" : "GET")) return replyStep(methodNotAllowed());

  switch (*route) {
    case ApiRoute::ping: {
      const auto digest = readPingQuery(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
      if (!digest) return replyStep(invalidPingQuery());
      FilterStep s;
      s.kind = FilterStep::Kind::runTask;
      s.route = ApiRoute::ping;
      s.coreSha256 = *digest;
      return s;
    }
    case ApiRoute::logs: {
      std::string text;
      const auto lines = log.read();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
      }
      return replyStep(HttpResponse{
          200, {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}}, std::move(text)});
    }
    case ApiRoute::start:
    case ApiRoute::stop: break;
  }
  // A chunked body carries its own length; with a Content-Length beside it the
  // framing is ambiguous, so both are refused alike.
  const auto length = head.header("transfer-encoding") ? std::nullopt : declaredLength(head);
  if (!length) return replyStep(lengthRequired());
  if (*length > helperBodyLimit) return replyStep(payloadTooLarge());
  if (const auto type = head.header("content-type"); type && !isJsonMediaType(*type))
    return replyStep(unhandledRejection());
  FilterStep s;
  s.kind = FilterStep::Kind::readBody;
  s.route = *route;
  s.bodyLength = *length;
  return s;
}

FilterStep filterBody(ApiRoute route, std::string_view body) {
  FilterStep s;
  s.kind = FilterStep::Kind::runTask;
  s.route = route;
  if (route == ApiRoute::start) {
    auto params = readStartParams(body);
    if (!params) return replyStep(invalidJsonBody());
    s.start = std::move(*params);
  } else {
    auto params = readStopParams(body);
    if (!params) return replyStep(invalidJsonBody());
    s.stop = std::move(*params);
  }
  return s;
}

HttpResponse runFilterTask(const FilterStep& step, HelperCoreTasks& tasks) {
  try {
    switch (step.route) {
      case ApiRoute::ping: return tasks.ping(step.coreSha256);
      case ApiRoute::start: return tasks.start(step.start);
      case ApiRoute::stop: return tasks.stop(step.stop);
      case ApiRoute::logs: break;
    }
  } catch (...) {
    const std::string description = describeFailure();
    switch (step.route) {
      case ApiRoute::ping: return textResponse("Helper ping task failed: " + description, true);
      case ApiRoute::start: return writeErrorBody(500, "internalError", "Core start task failed: " + description);
      case ApiRoute::stop: return writeErrorBody(500, "internalError", "Core stop task failed: " + description);
      case ApiRoute::logs: break;
    }
  }
  return unhandledRejection();
}

HttpResponse helperApiFilter(const HttpRequestHead& head, std::string_view body, HelperCoreTasks& tasks,
                             const HelperLog& log) {
  FilterStep step = filterHead(head, log);
  if (step.kind == FilterStep::Kind::readBody) {
    if (body.size() < step.bodyLength) return unhandledRejection();  // the body could not be read whole
    step = filterBody(step.route, body.substr(0, step.bodyLength));
  }
  if (step.kind == FilterStep::Kind::reply) return step.reply;
  return runFilterTask(step, tasks);
}

}  // namespace quorvex::helper
