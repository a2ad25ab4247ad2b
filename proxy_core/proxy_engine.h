#pragma once

#include "proxy_core/route_rules.h"
#include "proxy_core/yaml_json.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::core {

// What the traffic side needs of a running configuration; rebuilt on every
// set-up, selection or settings change and swapped in whole.
// Whether the engine's DNS client can ask the server: plain DNS to an
// address. Encrypted (tls://, https://, quic://), TCP and named servers are
// not spoken here.
bool usableNameserver(const std::string& server);

struct EngineConfig {
  std::string mode = "rule";                // rule, global, direct
  // The "proxy.list" answer (groups with "all" and "now").
  Json listing = Json{{"proxies", Json::object()}, {"all", Json::array()}};
  std::map<std::string, Json> definitions;  // proxies by name (configuration and providers)
  std::map<std::string, std::string> groupTypes;  // group name -> "select", "url-test", ...
  RuleTable rules;
  int mixedPort = 0;
  int httpPort = 0;
  int socksPort = 0;
  bool allowLan = false;
  std::string bindAddress;
  std::vector<std::pair<std::string, std::string>> users;  // "authentication"
  bool dnsEnabled = false;
  std::vector<std::string> nameservers;  // "udp://host:port" or "host[:port]"; see usableNameserver
  std::map<std::string, std::string> hosts;  // "hosts" (name -> address)
  std::chrono::milliseconds delayTimeout{5000};
  // A client of the ports must finish its greeting or request head within
  // this time, or it is closed (idle and half-open clients hold descriptors).
  std::chrono::milliseconds handshakeTimeout{15000};
  // Groups tested on their own every `interval` (url-test and fallback with
  // an "interval"); a lazy group only after a connection used it.
  struct HealthCheck {
    std::string group;
    std::string url;
    std::chrono::milliseconds interval{0};
    std::chrono::milliseconds timeout{0};  // 0: delayTimeout
    bool lazy = true;
  };
  std::vector<HealthCheck> healthChecks;
  // Where each service of "probe.services" is asked (id -> URL).
  std::map<std::string, std::string> serviceUrls;
};

// The services that "probe.services" knows, with the URL each is asked at.
const std::map<std::string, std::string>& defaultServiceUrls();

// Carries the traffic: listeners, rules, outbound dialing, connection
// tracking, delay tests, DNS and probes. Runs on its own small Asio pool;
// the public calls are made from the pipe's workers and may block them.
class MitmCapture;

class ProxyEngine {
 public:
  using EventSink = std::function<void(const std::string& type, const Json& data)>;
  using LogSink = std::function<void(const std::string& level, const std::string& text)>;

  ProxyEngine(EventSink events, LogSink log, int threads = 2);
  ~ProxyEngine();
  ProxyEngine(const ProxyEngine&) = delete;
  ProxyEngine& operator=(const ProxyEngine&) = delete;

  // Swaps the configuration; running listeners follow changed ports
  // (`retryListeners`: also reopen a port that failed before). A port that
  // cannot be opened keeps what listened for its kind and throws CoreError
  // "listener_error" once the configuration is in.
  void configure(std::shared_ptr<const EngineConfig> config, bool retryListeners = false);
  // The plain-HTTP exchanges carried while capture is on.
  MitmCapture& capture();
  std::shared_ptr<const EngineConfig> config() const;

  // Opens the configured ports, all or none; throws CoreError
  // "listener_error". When already listening, opens what is missing.
  void startListeners();
  void stopListeners();
  bool listening() const;
  // The bound ports by kind ("mixed", "http", "socks"), for callers that asked for 0.
  Json boundPorts() const;

  Json trafficCurrent(bool onlyProxy) const;
  Json trafficTotal(bool onlyProxy) const;
  void trafficReset();

  Json connectionList() const;
  size_t connectionCount() const;
  bool closeConnection(const std::string& id);
  void closeAllConnections();

  // One delay test ({"name", "url", "value"}); a group tests its members
  // and answers for the member it then uses.
  Json testDelay(const std::string& name, const std::string& url, std::chrono::milliseconds timeout);
  // The delay records of a proxy for the proxy list.
  Json history(const std::string& name) const;
  // The member that a url-test or fallback group uses now.
  std::string chosenMember(const std::string& group) const;

  Json routeSnapshot() const;
  void setRouteWatch(bool watch) { watching_ = watch; }
  // Called when anything that changes routing changed.
  void routeChanged();
  Json routeCheck(const Json& routes) const;
  Json probeOutboundIp(const std::string& proxy, const std::vector<std::string>& urls, std::chrono::milliseconds timeout);
  // One item per asked name: the verdict of a GET of the service's URL
  // through the route of `proxy`, all asked at once.
  Json probeServices(const std::string& proxy, const std::vector<std::string>& names, std::chrono::milliseconds timeout);

  void clearDnsCache();

  // Bytes moved through this engine since it started (tests, bench).
  struct Totals {
    unsigned long long up = 0, down = 0;
  };
  Totals totals() const;

  struct Impl;

 private:
  void healthLoop();

  std::shared_ptr<Impl> impl_;
  std::atomic<bool> watching_{false};
  std::mutex healthMutex_;
  std::condition_variable healthWake_;
  bool healthStop_ = false;
  // Set by a new configuration (and at the start): the loop reads it
  // before it sleeps again.
  bool healthConfigured_ = true;
  // Made by the first configuration, the first that can ask for checks.
  std::once_flag healthStarted_;
  std::thread healthThread_;
};

}  // namespace quorvex::core
