#include "app/core/core_method.h"

#include <unordered_map>

namespace quorvex {

namespace {

struct MethodEntry {
  CoreMethod method;
  std::string_view wire;
  std::string_view value;
};

constexpr std::array<MethodEntry, kCoreMethodCount> kMethods{{
    {CoreMethod::coreInit, "core.init", "coreInit"},
    {CoreMethod::coreInitialized, "core.initialized", "coreInitialized"},
    {CoreMethod::coreGc, "core.gc", "coreGc"},
    {CoreMethod::coreMemory, "core.memory", "coreMemory"},
    {CoreMethod::coreCrash, "core.crash", "coreCrash"},
    {CoreMethod::configSetup, "config.setup", "configSetup"},
    {CoreMethod::configUpdate, "config.update", "configUpdate"},
    {CoreMethod::configValidate, "config.validate", "configValidate"},
    {CoreMethod::configDecrypt, "config.decrypt", "configDecrypt"},
    {CoreMethod::configRead, "config.read", "configRead"},
    {CoreMethod::profileBase, "profile.base", "profileBase"},
    {CoreMethod::profileOutbounds, "profile.outbounds", "profileOutbounds"},
    {CoreMethod::profileBuild, "profile.build", "profileBuild"},
    {CoreMethod::profileClearEffect, "profile.clearEffect", "profileClearEffect"},
    {CoreMethod::proxyList, "proxy.list", "proxyList"},
    {CoreMethod::proxySelect, "proxy.select", "proxySelect"},
    {CoreMethod::proxyDefinition, "proxy.definition", "proxyDefinition"},
    {CoreMethod::proxyTestDelay, "proxy.testDelay", "proxyTestDelay"},
    {CoreMethod::proxyValidate, "proxy.validate", "proxyValidate"},
    {CoreMethod::proxyConvert, "proxy.convert", "proxyConvert"},
    {CoreMethod::shareLinkEncode, "shareLink.encode", "shareLinkEncode"},
    {CoreMethod::shareLinkDecode, "shareLink.decode", "shareLinkDecode"},
    {CoreMethod::filterValidate, "filter.validate", "filterValidate"},
    {CoreMethod::providerList, "provider.list", "providerList"},
    {CoreMethod::providerGet, "provider.get", "providerGet"},
    {CoreMethod::providerUpdate, "provider.update", "providerUpdate"},
    {CoreMethod::providerSideLoad, "provider.sideLoad", "providerSideLoad"},
    {CoreMethod::ruleSetDump, "ruleSet.dump", "ruleSetDump"},
    {CoreMethod::ruleSetCompile, "ruleSet.compile", "ruleSetCompile"},
    {CoreMethod::geoUpdate, "geo.update", "geoUpdate"},
    {CoreMethod::trafficCurrent, "traffic.current", "trafficCurrent"},
    {CoreMethod::trafficTotal, "traffic.total", "trafficTotal"},
    {CoreMethod::trafficReset, "traffic.reset", "trafficReset"},
    {CoreMethod::connectionList, "connection.list", "connectionList"},
    {CoreMethod::connectionCount, "connection.count", "connectionCount"},
    {CoreMethod::connectionClose, "connection.close", "connectionClose"},
    {CoreMethod::connectionCloseAll, "connection.closeAll", "connectionCloseAll"},
    {CoreMethod::connectionReset, "connection.reset", "connectionReset"},
    {CoreMethod::dnsClearCache, "dns.clearCache", "dnsClearCache"},
    {CoreMethod::networkChanged, "network.changed", "networkChanged"},
    {CoreMethod::logStart, "log.start", "logStart"},
    {CoreMethod::logStop, "log.stop", "logStop"},
    {CoreMethod::listenerStart, "listener.start", "listenerStart"},
    {CoreMethod::listenerStop, "listener.stop", "listenerStop"},
    {CoreMethod::routeWatch, "route.watch", "routeWatch"},
    {CoreMethod::routeCheck, "route.check", "routeCheck"},
    {CoreMethod::probeOutboundIp, "probe.outboundIp", "probeOutboundIp"},
    {CoreMethod::probeServices, "probe.services", "probeServices"},
    {CoreMethod::mitmCertificate, "mitm.certificate", "mitmCertificate"},
    {CoreMethod::mitmGenerateCertificate, "mitm.generateCertificate", "mitmGenerateCertificate"},
    {CoreMethod::mitmValidate, "mitm.validate", "mitmValidate"},
    {CoreMethod::mitmIssueCertificate, "mitm.issueCertificate", "mitmIssueCertificate"},
    {CoreMethod::mitmRunScript, "mitm.runScript", "mitmRunScript"},
    {CoreMethod::mitmExchanges, "mitm.exchanges", "mitmExchanges"},
    {CoreMethod::mitmExchange, "mitm.exchange", "mitmExchange"},
    {CoreMethod::mitmBody, "mitm.body", "mitmBody"},
    {CoreMethod::message, "message", "message"},
}};

constexpr bool tableInOrder() {
  for (std::size_t i = 0; i < kMethods.size(); ++i) {
    if (static_cast<std::size_t>(kMethods[i].method) != i) return false;
  }
  return true;
}
static_assert(tableInOrder(), "method table must follow the enumeration");

const MethodEntry& entryOf(CoreMethod m) { return kMethods[static_cast<std::size_t>(m)]; }

std::optional<std::string> optionalText(const Json& object, const char* key, const char* record) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw FormatException(std::string(record) + ": \"" + key + "\" must be a text");
  return it->get<std::string>();
}

std::string requiredText(const Json& object, const char* key, const char* record) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw FormatException(std::string(record) + ": \"" + key + "\" must be a text");
  }
  return it->get<std::string>();
}

Json memberOrNull(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? Json() : *it;
}

}  // namespace

const std::array<CoreMethod, kCoreMethodCount>& allCoreMethods() {
  static const auto all = [] {
    std::array<CoreMethod, kCoreMethodCount> a{};
    for (std::size_t i = 0; i < kMethods.size(); ++i) a[i] = kMethods[i].method;
    return a;
  }();
  return all;
}

std::string_view wireName(CoreMethod m) { return entryOf(m).wire; }
std::string_view valueName(CoreMethod m) { return entryOf(m).value; }
std::string toString(CoreMethod m) { return "CoreMethod." + std::string(valueName(m)); }

CoreMethod coreMethodFromWireName(std::string_view name) {
  static const auto table = [] {
    std::unordered_map<std::string_view, CoreMethod> t;
    for (const auto& e : kMethods) t.emplace(e.wire, e.method);
    return t;
  }();
  auto it = table.find(name);
  if (it == table.end()) throw ArgumentError("name", "Unknown Core method");
  return it->second;
}

// ---- messages -------------------------------------------------------------

Json CoreMethodError::toJson() const {
  Json j = Json::object();
  j["code"] = code;
  j["message"] = message;
  j["details"] = details;
  return j;
}

CoreMethodError CoreMethodError::fromJson(const Json& j) {
  if (!j.is_object()) throw FormatException("CoreMethodError: not an object");
  return CoreMethodError{requiredText(j, "code", "CoreMethodError"), requiredText(j, "message", "CoreMethodError"),
                         memberOrNull(j, "details")};
}

Json CoreMethodCall::toJson() const {
  Json j = Json::object();
  if (id) j["id"] = *id;
  j["method"] = std::string(wireName(method));
  j["arguments"] = arguments;
  return j;
}

CoreMethodCall CoreMethodCall::fromJson(const Json& j) {
  if (!j.is_object()) throw FormatException("CoreMethodCall: not an object");
  CoreMethodCall call;
  call.id = optionalText(j, "id", "CoreMethodCall");
  const std::string method = requiredText(j, "method", "CoreMethodCall");
  try {
    call.method = coreMethodFromWireName(method);
  } catch (const ArgumentError& e) {
    throw FormatException(std::string(e.what()) + ": " + method);
  }
  call.arguments = memberOrNull(j, "arguments");
  return call;
}

Json CoreMethodResponse::toJson() const {
  Json j = Json::object();
  if (id) j["id"] = *id;
  j["result"] = result;
  if (error) j["error"] = error->toJson();
  if (file) j["file"] = *file;
  return j;
}

CoreMethodResponse CoreMethodResponse::fromJson(const Json& j) {
  if (!j.is_object()) throw FormatException("CoreMethodResponse: not an object");
  CoreMethodResponse r;
  r.id = optionalText(j, "id", "CoreMethodResponse");
  r.result = memberOrNull(j, "result");
  if (auto it = j.find("error"); it != j.end() && it->is_object()) r.error = CoreMethodError::fromJson(*it);
  r.file = optionalText(j, "file", "CoreMethodResponse");
  return r;
}

// ---- exception ------------------------------------------------------------

namespace {
std::string exceptionText(const std::string& code, const std::string& message, const std::optional<Json>& details) {
  std::string d = "null";
  if (details && !details->is_null()) d = details->is_string() ? details->get<std::string>() : details->dump();
  return "CoreMethodException(" + code + ", " + message + ", " + d + ")";
}
}  // namespace

CoreMethodException::CoreMethodException(std::string code, std::string message, std::optional<Json> details)
    : AppException(exceptionText(code, message, details)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

bool CoreMethodException::isCoreUnavailable() const {
  return code_ == "transport_disconnected" || code_ == "transport_error" || code_ == "core_unavailable";
}

std::string CoreMethodException::toString() const { return what(); }

CoreMethodException CoreMethodException::fromError(const CoreMethodError& e) {
  return CoreMethodException(e.code, e.message, e.details.is_null() ? std::nullopt : std::optional<Json>(e.details));
}

CoreFailureLogLevel coreFailureLogLevel(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const TimeoutException&) {
    return CoreFailureLogLevel::debug;
  } catch (const CoreMethodException& e) {
    return e.isCoreUnavailable() ? CoreFailureLogLevel::debug : CoreFailureLogLevel::warning;
  } catch (...) {
  }
  return CoreFailureLogLevel::warning;
}

LogLevel coreFailureLevel(std::exception_ptr failure) {
  return coreFailureLogLevel(std::move(failure)) == CoreFailureLogLevel::debug ? LogLevel::debug : LogLevel::warning;
}

bool isCoreUnavailableError(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const CoreMethodException& e) {
    return e.isCoreUnavailable();
  } catch (...) {
  }
  return false;
}

bool isUnansweredCoreError(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const TimeoutException&) {
    return true;
  } catch (const CoreMethodException& e) {
    return e.code() == "no_response" || e.code() == "core_unavailable";
  } catch (...) {
  }
  return false;
}

// ---- events ---------------------------------------------------------------

CoreEventsRead readCoreEvents(const Json& arguments) {
  CoreEventsRead out;
  auto readOne = [&out](const Json& element) {
    if (!element.is_object()) return;
    try {
      out.events.push_back(CoreEvent::fromJson(element));
    } catch (const std::exception& e) {
      out.errors.emplace_back(e.what());
    }
  };
  if (arguments.is_array()) {
    for (const auto& element : arguments) readOne(element);
  } else {
    readOne(arguments);
  }
  return out;
}

// ---- frames ---------------------------------------------------------------

CoreFrame readCoreFrame(std::string_view bytes) {
  Json j;
  try {
    // Strict UTF-8: the parser rejects malformed sequences.
    j = Json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    throw FormatException(std::string("Core transport data is not JSON: ") + e.what());
  }
  if (!j.is_object()) throw FormatException("Core transport data is not an object");
  if (j.contains("method")) return CoreMethodCall::fromJson(j);
  return CoreMethodResponse::fromJson(j);
}

std::string encodeCoreCall(const CoreMethodCall& call) {
  return call.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvex
