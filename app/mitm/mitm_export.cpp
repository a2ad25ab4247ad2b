#include "app/mitm/mitm_export.h"

#include "app/common/app_exception.h"
#include "app/mitm/mitm_body.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <vector>

namespace quorvex {

namespace {

using HarJson = nlohmann::ordered_json;

constexpr Int kMicrosPerDay = Int{86400} * 1000000;

QByteArray decodedData(const MitmBody& body) {
  const auto decoded =
      QByteArray::fromBase64Encoding(QByteArray::fromStdString(body.data), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw FormatException("the body is not base64");
  return *decoded;
}

// The URL split as it was sent (QUrl would decode unreserved characters),
// once QUrl has accepted it: the authority must be sound, while the path
// and query may hold characters a client should have escaped.
struct UrlParts {
  bool parses = false;
  bool hasAuthority = false;
  // User information, host and a port other than the scheme's default.
  std::string authority;
  std::string path;
  std::optional<std::string> query;
};

int defaultPort(const QString& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

UrlParts urlParts(const std::string& url) {
  UrlParts parts;
  QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
  if (!parsed.isValid()) return parts;
  parts.parses = true;
  std::size_t i = 0;
  const std::size_t colon = url.find(':');
  const std::size_t delimiter = url.find_first_of("/?#");
  if (colon != std::string::npos && (delimiter == std::string::npos || colon < delimiter)) i = colon + 1;
  if (url.compare(i, 2, "//") == 0) {
    parts.hasAuthority = true;
    i = std::min(url.find_first_of("/?#", i + 2), url.size());
    if (parsed.port() != -1 && parsed.port() == defaultPort(parsed.scheme())) parsed.setPort(-1);
    parts.authority = parsed.authority(QUrl::FullyEncoded).toStdString();
  }
  const std::size_t pathEnd = std::min(url.find_first_of("?#", i), url.size());
  parts.path = url.substr(i, pathEnd - i);
  if (pathEnd < url.size() && url[pathEnd] == '?') {
    const std::size_t queryEnd = std::min(url.find('#', pathEnd), url.size());
    parts.query = url.substr(pathEnd + 1, queryEnd - pathEnd - 1);
  }
  return parts;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" becomes "A"; a "%" not followed by two hex digits stays, and "+"
// stays "+": the query is shown as sent, not as a form would read it.
std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hexDigit(s[i + 1]);
      const int lo = hexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Each value of each parameter, parameters in the order they first appear.
HarJson queryString(const UrlParts& url) {
  HarJson out = HarJson::array();
  if (!url.parses || !url.query) return out;
  OrderedMap<std::string, TextList> params;
  std::string_view rest = *url.query;
  while (true) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      const std::string name = percentDecoded(pair.substr(0, eq));
      const std::string value = eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1));
      if (TextList* values = params.find(name)) {
        values->push_back(value);
      } else {
        params.set(name, {value});
      }
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  for (const auto& [name, values] : params) {
    for (const std::string& value : values) out.push_back(HarJson{{"name", name}, {"value", value}});
  }
  return out;
}

// A wall-clock time without a zone is taken in the local zone.
std::string utcTimeText(DateTime t) {
  if (!t.utc) {
    Int days = t.micros / kMicrosPerDay;
    Int rest = t.micros % kMicrosPerDay;
    if (rest < 0) rest += kMicrosPerDay, --days;
    const QDateTime local(QDate(1970, 1, 1).addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest / 1000)),
                          Qt::LocalTime);
    t = DateTime{t.micros - Int{local.offsetFromUtc()} * 1000000, true};
  }
  return isoDateTimeText(t);
}

HarJson harHeaders(const HeaderMap& headers) {
  HarJson out = HarJson::array();
  for (const auto& [name, values] : headers) {
    for (const std::string& value : values) out.push_back(HarJson{{"name", name}, {"value", value}});
  }
  return out;
}

// A body cut inside a character counts as no text here: the HAR carries
// the bytes exactly, as base64.
HarJson harText(const MitmBody& body, const QByteArray& bytes) {
  HarJson out = HarJson::object();
  const auto text = body.encoding.empty() ? mitmBodyText(bytes) : std::nullopt;
  if (text) {
    out["text"] = text->toStdString();
  } else {
    out["text"] = body.data;
    out["encoding"] = "base64";
  }
  if (body.truncated) out["comment"] = "truncated";
  return out;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string rawMessage(std::string startLine, const HeaderMap& headers, const std::optional<MitmBody>& body) {
  std::string out = std::move(startLine);
  for (const auto& [name, values] : headers) {
    for (const std::string& value : values) out += "\n" + name + ": " + value;
  }
  if (body && !body->data.empty()) out += "\n\n" + mitmBodyCopyText(*body).toStdString();
  return out;
}

}  // namespace

std::string mitmHar(const MitmHarInput& input) {
  const MitmExchange& x = input.exchange;
  HarJson request = HarJson::object();
  request["method"] = x.method;
  request["url"] = x.url;
  request["httpVersion"] = x.proto;
  request["cookies"] = HarJson::array();
  request["headers"] = harHeaders(x.requestHeader);
  request["queryString"] = queryString(urlParts(x.url));
  request["headersSize"] = -1;
  request["bodySize"] = x.requestSize;
  if (input.request && !input.request->data.empty()) {
    const HarJson text = harText(*input.request, decodedData(*input.request));
    HarJson post = HarJson::object();
    post["mimeType"] = mitmHeaderValue(x.requestHeader, "Content-Type");
    post["text"] = text["text"];
    if (text.contains("encoding")) post["_encoding"] = "base64";
    request["postData"] = std::move(post);
  }

  const std::string responseType = mitmHeaderValue(x.responseHeader, "Content-Type");
  HarJson content = HarJson::object();
  if (input.response) {
    const QByteArray bytes = decodedData(*input.response);
    content["size"] = bytes.size();
    content["mimeType"] = responseType.empty() ? "x-unknown" : responseType;
    const HarJson text = harText(*input.response, bytes);
    for (const auto& [key, value] : text.items()) content[key] = value;
  } else {
    content["size"] = x.responseSize;
    content["mimeType"] = responseType.empty() ? "x-unknown" : responseType;
  }
  HarJson response = HarJson::object();
  response["status"] = x.status;
  response["statusText"] = "";
  response["httpVersion"] = x.proto;
  response["cookies"] = HarJson::array();
  response["headers"] = harHeaders(x.responseHeader);
  response["content"] = std::move(content);
  response["redirectURL"] = mitmHeaderValue(x.responseHeader, "Location");
  response["headersSize"] = -1;
  response["bodySize"] = x.responseSize;

  // No first-byte time recorded: the whole exchange counts as waiting.
  const Int wait = x.ttfb < 1 ? x.duration : x.ttfb;
  HarJson timings = HarJson::object();
  timings["send"] = 0;
  timings["wait"] = wait;
  timings["receive"] = x.duration - wait > 0 ? x.duration - wait : 0;

  HarJson entry = HarJson::object();
  entry["startedDateTime"] = utcTimeText(x.start);
  entry["time"] = x.duration;
  entry["request"] = std::move(request);
  entry["response"] = std::move(response);
  entry["cache"] = HarJson::object();
  entry["timings"] = std::move(timings);
  if (!x.connection.empty()) entry["connection"] = x.connection;

  HarJson log = HarJson::object();
  log["version"] = "1.2";
  log["creator"] = HarJson{{"name", "Quorvex_Vimo"}, {"version", input.version}};
  log["entries"] = HarJson::array({std::move(entry)});
  const HarJson har{{"log", std::move(log)}};
  // Headers, URL and method come from the wire: bytes that are no UTF-8
  // become U+FFFD instead of failing the whole export.
  return har.dump(2, ' ', false, HarJson::error_handler_t::replace);
}

std::string mitmRawRequest(const MitmExchangeSide& side) {
  const MitmExchange& x = side.exchange;
  const UrlParts url = urlParts(x.url);
  std::string target = x.url;
  if (url.parses && url.hasAuthority) {
    target = url.path.empty() ? "/" : url.path;
    if (url.query) target += "?" + *url.query;
  }
  return rawMessage(x.method + " " + target + " " + x.proto, x.requestHeader, side.body);
}

std::string mitmRawResponse(const MitmExchangeSide& side) {
  const MitmExchange& x = side.exchange;
  return rawMessage(x.proto + " " + std::to_string(x.status), x.responseHeader, side.body);
}

std::string mitmCurl(const MitmExchangeSide& request) {
  const MitmExchange& x = request.exchange;
  const std::optional<QByteArray> bytes =
      request.body ? std::optional<QByteArray>(decodedData(*request.body)) : std::nullopt;
  const bool hasBytes = bytes && !bytes->isEmpty();
  const UrlParts url = urlParts(x.url);
  const std::optional<std::string> authority =
      url.parses && url.hasAuthority ? std::optional<std::string>(url.authority) : std::nullopt;

  std::vector<std::string> args{shellQuoted(x.url)};
  if (x.method == "HEAD") {
    args.emplace_back("--head");
  } else if (x.method != (hasBytes ? "POST" : "GET")) {
    args.push_back("-X " + shellQuoted(x.method));
  }
  bool compressed = false;
  for (const auto& [name, values] : x.requestHeader) {
    const std::string lower = lowerCase(name);
    for (const std::string& value : values) {
      if (lower == "content-length") continue;
      if (lower == "host" && authority && value == *authority) continue;
      // The captured bytes are already decoded: saying otherwise would make
      // the server read them wrong.
      if (lower == "content-encoding" && hasBytes && request.body->encoding.empty()) continue;
      if (lower == "accept-encoding") compressed = true;
      args.push_back("-H " + shellQuoted(name + ": " + value));
    }
  }
  if (compressed) args.emplace_back("--compressed");
  std::string prefix;
  if (hasBytes) {
    if (const auto text = mitmBodyText(*bytes)) {
      args.push_back("--data-raw " + shellQuoted(text->toStdString()));
    } else {
      args.emplace_back("--data-binary @-");
      prefix = "printf '%s' '" + bytes->toBase64().toStdString() + "' | base64 --decode | ";
    }
  }
  std::string out = prefix + "curl ";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += " \\\n  ";
    out += args[i];
  }
  return out;
}

}  // namespace quorvex
