// CoreHandlerInterface: the app's one handle to the proxy core. Each
// operation builds its call's arguments, picks the method and time-out, and
// turns the raw result into a typed value. The core service implements
// `call` over the call client; tests implement it with a fake.
#pragma once

#include "app/common/task.h"
#include "app/core/core_method.h"
#include "app/core/spilled_response.h"
#include "app/models/core_params.h"
#include "app/models/core_results.h"
#include "app/models/enums.h"
#include "app/models/group_results.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

// A configuration the core refuses: its text and, where the core gives
// them, what it is about (a provider without its file names the provider).
struct ConfigProblem {
  std::string message;
  Json details;  // null when the core gave none
};

class CoreHandlerInterface {
 public:
  virtual ~CoreHandlerInterface() = default;

  // The raw "result" of one call; an absent time-out means 180 s.
  virtual Task<CoreResult> call(CoreMethod method, Json arguments, std::optional<Duration> timeout) = 0;

  using Issues = std::map<Int, std::string>;

  Task<void> init(const InitParams& params);
  Task<bool> isInit();
  Task<void> forceGc();
  Task<CoreMemoryStats> getMemoryStats();
  Task<void> crash();
  Task<void> setupConfig(const SetupParams& params);
  Task<void> updateConfig(const UpdateParams& params);
  // The problem text, or absent when the file is a valid configuration.
  Task<std::optional<std::string>> validateConfig(const std::string& path);
  // The same check with the details; a core that answers with the text
  // alone gives a problem without details.
  Task<std::optional<ConfigProblem>> checkConfig(const std::string& path);
  Task<std::string> decryptConfig(const std::string& path, const std::string& ageSecretKey);
  Task<Json> readConfig(const std::string& path);
  Task<ProfileBase> getProfileBase(const std::string& path);
  Task<Json> getProfileOutbounds(const std::string& path);
  // The path of the spilled file that holds the built configuration.
  Task<std::string> buildProfile(const SetupBase& base);
  Task<void> clearEffect(Int profileId);
  Task<ProxiesData> getProxies();
  Task<ChangeProxyResult> changeProxy(const ChangeProxyParams& params);
  Task<std::optional<Json>> getProxyDefinition(const std::string& name);
  Task<Delay> testDelay(const TestDelayParams& params);
  Task<Issues> validateProxies(const std::vector<Json>& proxies);
  Task<std::vector<Json>> convertProxies(const std::string& path);
  Task<std::vector<std::string>> encodeShareLinks(const std::vector<Json>& proxies);
  Task<std::vector<std::vector<Json>>> decodeShareLinks(const std::vector<std::string>& lines);
  Task<Issues> validateFilters(const std::vector<std::string>& filters);
  Task<std::vector<ExternalProvider>> getExternalProviders();
  Task<std::optional<ExternalProvider>> getExternalProvider(const std::string& name);
  Task<void> updateExternalProvider(const std::string& name);
  Task<void> sideLoadExternalProvider(const std::string& name, const std::string& data);
  Task<std::string> dumpRuleSet(const std::string& path);
  Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> compileRuleSet(const std::string& name,
                                                                           const std::optional<std::string>& url);
  Task<void> updateGeoData(const std::string& type);
  Task<Traffic> getTraffic(bool onlyProxy);
  Task<Traffic> getTotalTraffic(bool onlyProxy);
  Task<void> resetTraffic();
  Task<std::vector<TrackerInfo>> getConnections();
  // The same list shared: thousands of connections pass through the waits
  // of a poll without a copy.
  Task<std::shared_ptr<const std::vector<TrackerInfo>>> getConnectionList();
  Task<Int> getConnectionCount();
  Task<void> closeConnection(const std::string& id);
  Task<void> closeConnections();
  Task<void> resetConnections();
  Task<void> clearDnsCache();
  Task<void> reportNetworkChange();
  Task<void> startLog();
  Task<void> stopLog();
  Task<void> startListener();
  Task<void> stopListener();
  Task<RouteSnapshot> watchRoute(bool watch);
  Task<RouteCheck> checkRoutes(const CheckRoutesParams& params);
  Task<OutboundIpResult> outboundIp(const OutboundIpParams& params);
  Task<std::vector<ServiceCheckItem>> serviceCheck(const ServiceCheckParams& params);
  // The MITM capture records as the core's JSON tables; the MITM cells and
  // screens decode them.
  Task<Json> getMitmExchanges(const std::string& id);
  Task<std::optional<Json>> getMitmExchange(Int id);
  Task<std::optional<Json>> getMitmBody(Int id, bool response);

 private:
  Task<Json> query(CoreMethod method, Json arguments, std::optional<Duration> timeout = std::nullopt);
  Task<std::optional<Json>> find(CoreMethod method, Json arguments);
  Task<void> command(CoreMethod method, Json arguments = Json());
  Task<void> commandUnobserved(CoreMethod method);
};

// Result converters; a value of the wrong JSON type raises a DecodeError.
namespace core_convert {
Json object(const Json& v);
std::vector<Json> objectList(const Json& v);
std::vector<std::string> strings(const Json& v);
CoreHandlerInterface::Issues issues(const Json& v);
bool boolean(const Json& v);
std::string text(const Json& v);
}  // namespace core_convert

// Time-out of an operation that tells the core a budget in milliseconds:
// budget x factor plus 5 s.
Duration coreCallGuard(Int budgetMs, Int factor = 2);

}  // namespace quorvex
