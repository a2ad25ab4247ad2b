#include "app/core/core_handler.h"

#include "app/common/common_print.h"
#include "app/common/layout_constants.h"

#include <cmath>

namespace quorvex {

using namespace std::chrono_literals;

namespace core_convert {

Json object(const Json& v) {
  if (!v.is_object()) json::typeError("an object", v);
  return v;
}

std::vector<Json> objectList(const Json& v) {
  if (!v.is_array()) json::typeError("an array", v);
  std::vector<Json> out;
  for (const auto& e : v) out.push_back(object(e));
  return out;
}

std::vector<std::string> strings(const Json& v) {
  if (!v.is_array()) json::typeError("an array", v);
  std::vector<std::string> out;
  for (const auto& e : v) out.push_back(text(e));
  return out;
}

CoreHandlerInterface::Issues issues(const Json& v) {
  if (!v.is_array()) json::typeError("an array", v);
  CoreHandlerInterface::Issues out;
  for (const auto& e : v) {
    if (!e.is_object()) continue;
    auto index = e.find("index");
    auto message = e.find("message");
    if (index == e.end() || !index->is_number() || message == e.end() || !message->is_string()) continue;
    const double i = index->get<double>();
    // A position that cannot be a whole 64-bit number is skipped, never cast.
    if (!std::isfinite(i) || std::fabs(i) > 9.0e18) continue;
    out[static_cast<Int>(std::trunc(i))] = message->get<std::string>();
  }
  return out;
}

bool boolean(const Json& v) {
  if (!v.is_boolean()) json::typeError("a boolean", v);
  return v.get<bool>();
}

std::string text(const Json& v) {
  if (!v.is_string()) json::typeError("a text", v);
  return v.get<std::string>();
}

}  // namespace core_convert

Duration coreCallGuard(Int budgetMs, Int factor) {
  return coreGuardFor(std::chrono::milliseconds(budgetMs), static_cast<int>(factor));
}

namespace {

template <class R>
R model(const Json& v) {
  return R::fromJson(core_convert::object(v));
}

template <class R>
std::vector<R> models(const Json& v) {
  if (!v.is_array()) json::typeError("an array", v);
  std::vector<R> out;
  for (const auto& e : v) out.push_back(model<R>(e));
  return out;
}

Json args(std::initializer_list<std::pair<const char*, Json>> members) {
  Json j = Json::object();
  for (const auto& [k, v] : members) j[k] = v;
  return j;
}

}  // namespace

// ---- the call patterns ------------------------------------------------------

Task<Json> CoreHandlerInterface::query(CoreMethod method, Json arguments, std::optional<Duration> timeout) {
  Task<CoreResult> pending = call(method, std::move(arguments), timeout);
  CoreResult r = co_await pending;
  if (r.value.is_null()) {
    throw CoreMethodException("empty_result", "Core answered " + std::string(wireName(method)) + " with nothing");
  }
  co_return std::move(r.value);
}

Task<std::optional<Json>> CoreHandlerInterface::find(CoreMethod method, Json arguments) {
  Task<CoreResult> pending = call(method, std::move(arguments), std::nullopt);
  CoreResult r = co_await pending;
  if (r.value.is_null()) co_return std::nullopt;
  co_return std::optional<Json>(std::move(r.value));
}

Task<void> CoreHandlerInterface::command(CoreMethod method, Json arguments) {
  Task<CoreResult> pending = call(method, std::move(arguments), std::nullopt);
  co_await pending;
}

Task<void> CoreHandlerInterface::commandUnobserved(CoreMethod method) {
  Task<CoreResult> pending = call(method, Json(), std::nullopt);
  std::exception_ptr failure;
  try {
    co_await pending;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const LogLevel level = coreFailureLevel(failure);
    commonPrint().log(std::string(wireName(method)) + " failed: " + compactError(failure), level);
  }
}

// ---- operations, in the order of the method table ----------------------------

Task<void> CoreHandlerInterface::init(const InitParams& params) { return command(CoreMethod::coreInit, params.toJson()); }

Task<bool> CoreHandlerInterface::isInit() {
  Task<Json> r = query(CoreMethod::coreInitialized, Json());
  co_return core_convert::boolean(co_await r);
}

Task<void> CoreHandlerInterface::forceGc() { return command(CoreMethod::coreGc); }

Task<CoreMemoryStats> CoreHandlerInterface::getMemoryStats() {
  Task<Json> r = query(CoreMethod::coreMemory, Json());
  co_return model<CoreMemoryStats>(co_await r);
}

Task<void> CoreHandlerInterface::crash() { return command(CoreMethod::coreCrash); }

Task<void> CoreHandlerInterface::setupConfig(const SetupParams& params) {
  return command(CoreMethod::configSetup, params.toJson());
}

Task<void> CoreHandlerInterface::updateConfig(const UpdateParams& params) {
  return command(CoreMethod::configUpdate, params.toJson());
}

Task<std::optional<std::string>> CoreHandlerInterface::validateConfig(const std::string& path) {
  Task<std::optional<Json>> r = find(CoreMethod::configValidate, args({{"path", path}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  co_return core_convert::text(*v);
}

Task<std::optional<ConfigProblem>> CoreHandlerInterface::checkConfig(const std::string& path) {
  Task<std::optional<Json>> r = find(CoreMethod::configValidate, args({{"path", path}, {"with-details", true}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  if (!v->is_object()) co_return ConfigProblem{core_convert::text(*v), nullptr};
  const auto message = v->find("message");
  if (message == v->end()) throw DecodeError("config.validate: a problem without \"message\"");
  const auto details = v->find("details");
  co_return ConfigProblem{core_convert::text(*message), details == v->end() ? Json() : *details};
}

Task<std::string> CoreHandlerInterface::decryptConfig(const std::string& path, const std::string& ageSecretKey) {
  Task<Json> r = query(CoreMethod::configDecrypt, args({{"path", path}, {"age-secret-key", ageSecretKey}}));
  co_return core_convert::text(co_await r);
}

Task<Json> CoreHandlerInterface::readConfig(const std::string& path) {
  Task<Json> r = query(CoreMethod::configRead, args({{"path", path}}));
  co_return core_convert::object(co_await r);
}

Task<ProfileBase> CoreHandlerInterface::getProfileBase(const std::string& path) {
  Task<Json> r = query(CoreMethod::profileBase, args({{"path", path}}));
  co_return model<ProfileBase>(co_await r);
}

Task<Json> CoreHandlerInterface::getProfileOutbounds(const std::string& path) {
  Task<Json> r = query(CoreMethod::profileOutbounds, args({{"path", path}}));
  co_return core_convert::object(co_await r);
}

Task<std::string> CoreHandlerInterface::buildProfile(const SetupBase& base) {
  Task<Json> r = query(CoreMethod::profileBuild, base.toJson());
  co_return core_convert::text(co_await r);
}

Task<void> CoreHandlerInterface::clearEffect(Int profileId) {
  return command(CoreMethod::profileClearEffect, args({{"profile-id", profileId}}));
}

Task<ProxiesData> CoreHandlerInterface::getProxies() {
  Task<Json> r = query(CoreMethod::proxyList, Json());
  co_return model<ProxiesData>(co_await r);
}

Task<ChangeProxyResult> CoreHandlerInterface::changeProxy(const ChangeProxyParams& params) {
  Task<Json> r = query(CoreMethod::proxySelect, params.toJson());
  co_return model<ChangeProxyResult>(co_await r);
}

Task<std::optional<Json>> CoreHandlerInterface::getProxyDefinition(const std::string& name) {
  Task<std::optional<Json>> r = find(CoreMethod::proxyDefinition, args({{"name", name}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  co_return core_convert::object(*v);
}

Task<Delay> CoreHandlerInterface::testDelay(const TestDelayParams& params) {
  Task<Json> r = query(CoreMethod::proxyTestDelay, params.toJson(), Duration(30s));
  co_return model<Delay>(co_await r);
}

Task<CoreHandlerInterface::Issues> CoreHandlerInterface::validateProxies(const std::vector<Json>& proxies) {
  Task<Json> r = query(CoreMethod::proxyValidate, args({{"proxies", Json(proxies)}}));
  co_return core_convert::issues(co_await r);
}

Task<std::vector<Json>> CoreHandlerInterface::convertProxies(const std::string& path) {
  Task<Json> r = query(CoreMethod::proxyConvert, args({{"path", path}}));
  co_return core_convert::objectList(co_await r);
}

Task<std::vector<std::string>> CoreHandlerInterface::encodeShareLinks(const std::vector<Json>& proxies) {
  Task<Json> r = query(CoreMethod::shareLinkEncode, args({{"proxies", Json(proxies)}}));
  co_return core_convert::strings(co_await r);
}

Task<std::vector<std::vector<Json>>> CoreHandlerInterface::decodeShareLinks(const std::vector<std::string>& lines) {
  Task<Json> r = query(CoreMethod::shareLinkDecode, args({{"lines", Json(lines)}}));
  const Json v = co_await r;
  if (!v.is_array()) json::typeError("an array", v);
  std::vector<std::vector<Json>> out;
  for (const auto& line : v) out.push_back(core_convert::objectList(line));
  co_return out;
}

Task<CoreHandlerInterface::Issues> CoreHandlerInterface::validateFilters(const std::vector<std::string>& filters) {
  Task<Json> r = query(CoreMethod::filterValidate, args({{"filters", Json(filters)}}));
  co_return core_convert::issues(co_await r);
}

Task<std::vector<ExternalProvider>> CoreHandlerInterface::getExternalProviders() {
  Task<Json> r = query(CoreMethod::providerList, Json());
  co_return models<ExternalProvider>(co_await r);
}

Task<std::optional<ExternalProvider>> CoreHandlerInterface::getExternalProvider(const std::string& name) {
  Task<std::optional<Json>> r = find(CoreMethod::providerGet, args({{"name", name}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  co_return model<ExternalProvider>(*v);
}

Task<void> CoreHandlerInterface::updateExternalProvider(const std::string& name) {
  return command(CoreMethod::providerUpdate, args({{"name", name}}));
}

Task<void> CoreHandlerInterface::sideLoadExternalProvider(const std::string& name, const std::string& data) {
  return command(CoreMethod::providerSideLoad, args({{"name", name}, {"data", data}}));
}

Task<std::string> CoreHandlerInterface::dumpRuleSet(const std::string& path) {
  Task<Json> r = query(CoreMethod::ruleSetDump, args({{"path", path}}));
  co_return core_convert::text(co_await r);
}

Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> CoreHandlerInterface::compileRuleSet(
    const std::string& name, const std::optional<std::string>& url) {
  Task<Json> r = query(CoreMethod::ruleSetCompile, args({{"name", name}, {"url", url.value_or("")}}));
  const Json v = core_convert::object(co_await r);
  const auto behavior = enumFromWire<RuleProviderBehavior>(core_convert::text(v.value("behavior", Json())));
  const auto format = enumFromWire<RuleProviderFormat>(core_convert::text(v.value("format", Json())));
  if (!behavior) throw DecodeError("unknown rule-set behavior");
  if (!format) throw DecodeError("unknown rule-set format");
  co_return std::pair{*behavior, *format};
}

Task<void> CoreHandlerInterface::updateGeoData(const std::string& type) {
  return command(CoreMethod::geoUpdate, args({{"type", type}}));
}

Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyProxy) {
  Task<Json> r = query(CoreMethod::trafficCurrent, args({{"only-proxy", onlyProxy}}));
  co_return model<Traffic>(co_await r);
}

Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyProxy) {
  Task<Json> r = query(CoreMethod::trafficTotal, args({{"only-proxy", onlyProxy}}));
  co_return model<Traffic>(co_await r);
}

Task<void> CoreHandlerInterface::resetTraffic() { return commandUnobserved(CoreMethod::trafficReset); }

Task<std::shared_ptr<const std::vector<TrackerInfo>>> CoreHandlerInterface::getConnectionList() {
  Task<CoreResult> pending = call(CoreMethod::connectionList, Json(), std::nullopt);
  CoreResult r = co_await pending;
  // A large or spilled reply was already turned into records in the worker.
  using Shared = std::shared_ptr<const std::vector<TrackerInfo>>;
  if (auto* shared = std::any_cast<Shared>(&r.model); shared && *shared) co_return *shared;
  if (auto* list = std::any_cast<std::vector<TrackerInfo>>(&r.model))
    co_return std::make_shared<const std::vector<TrackerInfo>>(std::move(*list));
  if (r.value.is_null()) {
    throw CoreMethodException("empty_result", "Core answered connection.list with nothing");
  }
  co_return std::make_shared<const std::vector<TrackerInfo>>(trackerInfosOf(r.value));
}

Task<std::vector<TrackerInfo>> CoreHandlerInterface::getConnections() {
  auto reading = getConnectionList();
  const std::shared_ptr<const std::vector<TrackerInfo>> list = co_await reading;
  co_return *list;
}

Task<Int> CoreHandlerInterface::getConnectionCount() {
  Task<Json> r = query(CoreMethod::connectionCount, Json());
  co_return json::readInt(co_await r);
}

Task<void> CoreHandlerInterface::closeConnection(const std::string& id) {
  return command(CoreMethod::connectionClose, args({{"id", id}}));
}
Task<void> CoreHandlerInterface::closeConnections() { return command(CoreMethod::connectionCloseAll); }
Task<void> CoreHandlerInterface::resetConnections() { return command(CoreMethod::connectionReset); }
Task<void> CoreHandlerInterface::clearDnsCache() { return command(CoreMethod::dnsClearCache); }
Task<void> CoreHandlerInterface::reportNetworkChange() { return command(CoreMethod::networkChanged); }
Task<void> CoreHandlerInterface::startLog() { return commandUnobserved(CoreMethod::logStart); }
Task<void> CoreHandlerInterface::stopLog() { return commandUnobserved(CoreMethod::logStop); }
Task<void> CoreHandlerInterface::startListener() { return command(CoreMethod::listenerStart); }
Task<void> CoreHandlerInterface::stopListener() { return command(CoreMethod::listenerStop); }

Task<RouteSnapshot> CoreHandlerInterface::watchRoute(bool watch) {
  Task<Json> r = query(CoreMethod::routeWatch, args({{"watch", watch}}));
  co_return model<RouteSnapshot>(co_await r);
}

Task<RouteCheck> CoreHandlerInterface::checkRoutes(const CheckRoutesParams& params) {
  Task<Json> r = query(CoreMethod::routeCheck, params.toJson(), coreCallGuard(10000));
  co_return model<RouteCheck>(co_await r);
}

Task<OutboundIpResult> CoreHandlerInterface::outboundIp(const OutboundIpParams& params) {
  Task<Json> r = query(CoreMethod::probeOutboundIp, params.toJson(), coreCallGuard(params.timeout));
  co_return model<OutboundIpResult>(co_await r);
}

Task<std::vector<ServiceCheckItem>> CoreHandlerInterface::serviceCheck(const ServiceCheckParams& params) {
  Task<Json> r = query(CoreMethod::probeServices, params.toJson(), coreCallGuard(params.timeout, 6));
  co_return models<ServiceCheckItem>(co_await r);
}

Task<Json> CoreHandlerInterface::getMitmExchanges(const std::string& id) {
  Task<Json> r = query(CoreMethod::mitmExchanges, args({{"id", id}}));
  co_return core_convert::object(co_await r);
}

Task<std::optional<Json>> CoreHandlerInterface::getMitmExchange(Int id) {
  Task<std::optional<Json>> r = find(CoreMethod::mitmExchange, args({{"id", id}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  co_return core_convert::object(*v);
}

Task<std::optional<Json>> CoreHandlerInterface::getMitmBody(Int id, bool response) {
  Task<std::optional<Json>> r = find(CoreMethod::mitmBody, args({{"id", id}, {"response", response}}));
  std::optional<Json> v = co_await r;
  if (!v) co_return std::nullopt;
  co_return core_convert::object(*v);
}

}  // namespace quorvex
