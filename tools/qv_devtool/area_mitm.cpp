// qv-devtool mitm parse FILE [--arg k=v] [--res key=name]: the module read
// from FILE as JSON, skipped entries and their reasons included. --arg gives
// an argument value, --res a stored resource name for a resource key.
//
// qv-devtool mitm body|har|raw|curl FILE [--response]: a captured exchange
// from a JSON fixture {"exchange", "request", "response", "version",
// "content-type"} (bodies as the core gives them, either may be null or
// absent). body prints the request body (--response: the response body) as
// read for display, its Content-Type taken from "content-type" or else from
// that side's headers; raw prints the raw request (--response: response);
// har the HAR document, creator version from "version"; curl the command.
#include "app/common/app_exception.h"
#include "app/mitm/mitm_body.h"
#include "app/mitm/mitm_export.h"
#include "app/mitm/mitm_module.h"
#include "tools/qv_devtool/devtool.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace quorvex::devtool {
namespace {

constexpr const char* kMitmUsage =
    "mitm parse FILE [--arg k=v] [--res key=name] | mitm body|har|raw|curl FILE [--response]";

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw DevtoolError("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct ExchangeFixture {
  std::optional<MitmExchange> exchange;
  std::optional<MitmBody> request;
  std::optional<MitmBody> response;
  std::string version;
  std::optional<std::string> contentType;
};

std::optional<MitmBody> fixtureBody(const Json& fixture, const char* key) {
  const auto it = fixture.find(key);
  if (it == fixture.end() || it->is_null()) return std::nullopt;
  MitmBody body = MitmBody::fromJson(*it);
  // Every command refuses a body the core could not have sent.
  if (!QByteArray::fromBase64Encoding(QByteArray::fromStdString(body.data), QByteArray::AbortOnBase64DecodingErrors))
    throw DevtoolError(std::string("the ") + key + " body's data is not base64");
  return body;
}

ExchangeFixture readFixture(const std::string& path) {
  const Json fixture = Json::parse(fileText(path), nullptr, false);
  if (fixture.is_discarded() || !fixture.is_object()) throw DevtoolError(path + " is not a JSON object");
  ExchangeFixture out;
  try {
    if (const auto it = fixture.find("exchange"); it != fixture.end()) out.exchange = MitmExchange::fromJson(*it);
    out.request = fixtureBody(fixture, "request");
    out.response = fixtureBody(fixture, "response");
    out.version = fixture.value("version", "");
    if (const auto it = fixture.find("content-type"); it != fixture.end()) out.contentType = it->get<std::string>();
  } catch (const nlohmann::json::exception& e) {
    throw DevtoolError(path + ": " + e.what());
  }
  return out;
}

Json bodyJson(const MitmBodyContent& c) {
  Json out = Json::object();
  out["kind"] = c.kind == MitmBodyKind::text ? "text" : c.kind == MitmBodyKind::image ? "image" : "binary";
  out["bytes"] = c.bytes.toBase64().toStdString();
  out["text"] = c.text.toStdString();
  out["preview"] = c.preview.toStdString();
  out["language"] = std::string(enumName(c.language));
  out["truncated"] = c.truncated;
  out["encoding"] = c.encoding;
  out["format"] = c.format == MitmBodyFormat::plain ? "plain" : "protobuf";
  out["charset"] = c.charset;
  return out;
}

void runExchange(const Invocation& inv) {
  const std::string usage = std::string("usage: qv-devtool mitm ") + inv.command + " FILE" +
                            (inv.command == "body" || inv.command == "raw" ? " [--response]" : "");
  const bool sided = inv.command == "body" || inv.command == "raw";
  if (inv.args.empty() || inv.args.size() > (sided ? 2u : 1u)) throw DevtoolError(usage);
  if (inv.args.size() == 2 && inv.args[1] != "--response") throw DevtoolError(usage);
  const bool response = inv.args.size() == 2;
  const ExchangeFixture f = readFixture(inv.args[0]);
  const std::optional<MitmBody>& body = response ? f.response : f.request;
  if (inv.command == "body") {
    if (!body) throw DevtoolError(std::string("the fixture has no ") + (response ? "response" : "request") + " body");
    std::string contentType = f.contentType.value_or("");
    if (!f.contentType && f.exchange) {
      contentType = mitmHeaderValue(response ? f.exchange->responseHeader : f.exchange->requestHeader, "Content-Type");
    }
    inv.writeJson(bodyJson(readMitmBody(*body, contentType)));
    return;
  }
  if (!f.exchange) throw DevtoolError("the fixture has no exchange");
  if (inv.command == "har") {
    inv.out << mitmHar({*f.exchange, f.request, f.response, f.version}) << '\n';
  } else if (inv.command == "raw") {
    const MitmExchangeSide side{*f.exchange, body};
    inv.out << (response ? mitmRawResponse(side) : mitmRawRequest(side)) << '\n';
  } else {
    inv.out << mitmCurl({*f.exchange, f.request}) << '\n';
  }
}

void runMitm(const Invocation& inv) {
  if (inv.command == "body" || inv.command == "har" || inv.command == "raw" || inv.command == "curl") {
    runExchange(inv);
    return;
  }
  if (inv.command != "parse" || inv.args.empty()) throw DevtoolError(std::string("usage: qv-devtool ") + kMitmUsage);
  TextMap values;
  TextMap resources;
  for (std::size_t i = 1; i < inv.args.size(); i += 2) {
    const std::string& flag = inv.args[i];
    if ((flag != "--arg" && flag != "--res") || i + 1 >= inv.args.size())
      throw DevtoolError(std::string("usage: qv-devtool ") + kMitmUsage);
    const std::string& pair = inv.args[i + 1];
    // A resource key may be a URL with "=" in its query; stored names hold none.
    const std::size_t eq = flag == "--arg" ? pair.find('=') : pair.rfind('=');
    if (eq == std::string::npos || eq == 0) throw DevtoolError("expected key=value: " + pair);
    (flag == "--arg" ? values : resources).set(pair.substr(0, eq), pair.substr(eq + 1));
  }
  inv.writeJson(parseMitmModule(fileText(inv.args[0]), values, resources).toJson());
}

const Area mitmArea("mitm", kMitmUsage, runMitm);

}  // namespace
}  // namespace quorvex::devtool
