#include "helper/service/hub/replies.h"

namespace quorvex::helper {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> HttpRequestHead::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (equalsIgnoringAsciiCase(n, name)) return v;
  return std::nullopt;
}

std::vector<std::string> HttpRequestHead::headerValues(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : headers)
    if (equalsIgnoringAsciiCase(n, name)) out.push_back(v);
  return out;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (equalsIgnoringAsciiCase(n, name)) return v;
  return std::nullopt;
}

bool HttpResponse::closesConnection() const {
  const auto value = header("connection");
  return value && equalsIgnoringAsciiCase(*value, "close");
}

std::string jsonString(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += hex[b >> 4];
          out += hex[b & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string serialise(const HelperErrorBody& body) {
  std::string out = "{\"code\":" + jsonString(body.code) + ",\"message\":" + jsonString(body.message);
  if (body.details) out += ",\"details\":{\"osError\":" + std::to_string(body.details->osError) + "}";
  return out + "}";
}

std::string serialise(const StartReply& reply) {
  return "{\"sessionId\":" + jsonString(reply.sessionId) + ",\"pid\":" + std::to_string(reply.pid) + "}";
}

std::string serialise(const StopReply& reply) {
  std::string out = "{\"sessionId\":" + jsonString(reply.sessionId) + ",\"stopped\":" + (reply.stopped ? "true" : "false");
  if (reply.reason) out += ",\"reason\":" + jsonString(*reply.reason);
  return out + "}";
}

namespace {
HttpResponse jsonReply(int status, std::string body) {
  return HttpResponse{status, {{"Content-Type", "application/json"}}, std::move(body)};
}
}  // namespace

HttpResponse writeErrorBody(int status, const HelperErrorBody& body) { return jsonReply(status, serialise(body)); }

HttpResponse writeErrorBody(int status, std::string code, std::string message) {
  return writeErrorBody(status, HelperErrorBody{std::move(code), std::move(message), std::nullopt});
}

HttpResponse writeStopReply(int status, const StopReply& reply) { return jsonReply(status, serialise(reply)); }

HttpResponse writeStartReply(const StartReply& reply) { return jsonReply(200, serialise(reply)); }

HttpResponse textResponse(std::string text, bool failed) {
  return HttpResponse{failed ? 409 : 200,
                      {{"Content-Type", "text/plain; charset=utf-8"},
                       {std::string(helperProtocolHeader), std::string(helperProtocolVersion)}},
                      std::move(text)};
}

}  // namespace quorvex::helper
