#pragma once

#include "proxy_core/core_error.h"
#include "proxy_core/proxy_engine.h"
#include "proxy_core/yaml_json.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace quorvex::core {

struct CoreServiceOptions {
  // Replies larger than this go into a file of the "responses" folder.
  size_t spillBytes = 1024 * 1024;
  // Only paths inside the home folder are opened (system-rights runs).
  bool confined = false;
  std::chrono::milliseconds downloadTimeout{30000};
  size_t downloadMaxBytes = 32 * 1024 * 1024;
};

// The core's state and its method table. Thread-safe: calls run on worker
// threads; state changes take one lock, downloads run outside it.
class CoreService {
 public:
  using EventSink = std::function<void(const Json& events)>;

  CoreService(CoreServiceOptions options, EventSink events);
  ~CoreService();

  // The reply members for one call: {"result": ...}, {"error": {...}} or
  // {"file": path}. Never throws.
  Json handle(const std::string& method, const Json& arguments);

  // Calls that may wait on the network run on their own workers so that
  // they never hold up other replies.
  static bool isSlowMethod(const std::string& method);

  // Asks running downloads to give up (the pipe closed).
  void stop() { stopping_ = true; }

  // Set by "core.crash"; the connection ends the process after the reply.
  bool crashRequested() const { return crashRequested_; }

  // Writes `content` into a new file directly in "responses"; its path.
  std::string spill(const std::string& content, const std::string& extension) const;
  size_t spillBytes() const { return options_.spillBytes; }

  // Waits (bounded) for provider downloads started by a set-up.
  void waitForBackground(std::chrono::milliseconds limit) const;

  // The longest the provider timers sleep between looks at what is due;
  // they wake for the next due time and for a set-up too.
  static constexpr std::chrono::milliseconds kTimerTick{1000};

 private:
  struct Provider {
    std::string name;
    std::string vehicle;  // "HTTP", "File", "Inline"
    std::string path;     // absolute, may be empty for inline
    std::string url;
    Json definition;
    Json proxies = Json::array();
    std::optional<std::chrono::system_clock::time_point> updatedAt;
    Json subscriptionInfo;
    bool loaded = false;
    bool rule = false;      // a rule provider; counts entries, holds no proxies
    size_t ruleCount = 0;
    std::string ruleBehavior;
    std::vector<std::string> ruleEntries;
    // Raised by every applied load, so a download that started before
    // another load landed cannot overwrite it with older content.
    unsigned long long revision = 0;
  };

  struct Running {
    Json config = Json::object();
    std::map<std::string, std::string> selected;
    std::map<std::string, Provider> providers;
    std::map<std::string, Provider> ruleProviders;

    Provider* find(const std::string& name) {
      auto it = providers.find(name);
      if (it != providers.end()) return &it->second;
      auto rule = ruleProviders.find(name);
      return rule != ruleProviders.end() ? &rule->second : nullptr;
    }
  };

  Json dispatch(const std::string& method, const Json& args);

  // core.*
  Json coreInit(const Json& args);
  Json coreMemory();
  // config.*
  Json configSetup(const Json& args);
  Json configSetupChecked(const Json& args);
  Json configUpdate(const Json& args);
  Json configValidate(const Json& args);
  Json configDecrypt(const Json& args);
  Json configRead(const Json& args);
  // profile.*
  Json profileBase(const Json& args);
  Json profileOutbounds(const Json& args);
  Json profileBuild(const Json& args);
  Json profileClearEffect(const Json& args);
  // proxy.*
  Json proxyList();
  Json proxySelect(const Json& args);
  Json proxyDefinition(const Json& args);
  Json proxyValidate(const Json& args);
  Json proxyConvert(const Json& args);
  // shareLink.*, filter.*
  Json shareLinkEncode(const Json& args);
  Json shareLinkDecode(const Json& args);
  Json filterValidate(const Json& args);
  // provider.*
  Json providerList();
  Json providerGet(const Json& args);
  Json providerUpdate(const Json& args);
  Json providerSideLoad(const Json& args);
  // ruleSet.*, geo.*
  Json ruleSetCompile(const Json& args);
  // Capture runs while the configuration turns MITM on and the set-up's
  // options ask for it.
  void configureCapture(const Json& config);
  Json ruleSetDump(const Json& args);
  Json geoUpdate(const Json& args);

  std::filesystem::path home() const;
  std::filesystem::path allowedPath(const std::string& path) const;
  std::string readFileAt(const std::string& path, size_t limit = 64 * 1024 * 1024) const;
  // The path as messages name it: relative to the home folder when inside it.
  std::string shownPath(const std::filesystem::path& p) const;
  Json loadConfigFile(const std::string& path) const;
  Json composeConfig(const Json& args) const;
  void writeAtomically(const std::filesystem::path& target, const std::string& content) const;

  // `cacheKey` names the folder under "providers" for fetched provider files.
  static std::string providerCacheKey(const std::string& profilePath);
  Running prepare(const Json& config, const Json& selectedMap, const std::string& cacheKey) const;
  void loadProviderPayload(Provider& p, const std::string& content) const;
  void loadRulePayload(Provider& p, const std::string& content) const;
  Json listing(const Running& r) const;
  Json providerJson(const Provider& p) const;
  void startBackgroundDownloads(const std::vector<std::string>& names);
  void downloadProvider(const std::string& name);
  // Runs `job` on a worker that the service joins before it goes, so no
  // worker outlives it.
  void startWorker(std::function<void()> job);
  // HTTP providers are fetched again every "interval" seconds; proxy
  // providers with an enabled "health-check" have their proxies tested
  // every health-check interval. A new set-up starts the clocks again.
  void timerLoop();
  // The timers' thread, from the first set-up on (nothing is due before).
  void startTimers();

  // traffic side
  Json proxyTestDelay(const Json& args);
  Json trafficMethod(const std::string& method, const Json& args);
  Json connectionMethod(const std::string& method, const Json& args);
  Json routeOrProbe(const std::string& method, const Json& args);
  // Hands the running configuration to the engine; call with mutex_ held.
  // `retryListeners`: a port that could not be opened before is tried again.
  // The failure of a port to open (the configuration is taken on anyway).
  std::optional<CoreError> pushEngineConfig(bool retryListeners = false);
  static const std::map<std::string, std::string>& serviceUrls();

  void log(const std::string& level, const std::string& text);
  void emit(const std::string& type, const Json& data);

  CoreServiceOptions options_;
  EventSink events_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> crashRequested_{false};
  std::atomic<bool> logging_{false};

  mutable std::mutex mutex_;
  std::string home_;
  std::string dnsWarning_;  // the DNS warning last given, so it is given once
  long long version_ = 0;
  bool initialized_ = false;
  std::optional<Running> running_;
  Json settings_ = Json::object();  // last "config.update"
  Json coreOptions_ = Json::object();
  std::atomic<int> backgroundJobs_{0};
  unsigned long long generation_ = 0;
  std::unique_ptr<ProxyEngine> engine_;

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex workersMutex_;
  std::vector<Worker> workers_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool timerStop_ = false;
  // Set by a new set-up: the timers look at its providers at once.
  bool timerPoke_ = false;
  std::once_flag timerStarted_;
  std::thread timerThread_;
};

}  // namespace quorvex::core
