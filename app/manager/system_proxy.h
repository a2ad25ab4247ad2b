// The system proxy: while the core runs (not suspended) and the user has the
// switch on, the machine's web traffic goes to the core's mixed port; when
// the core stops or the switch goes off, the setting is taken back. The
// queue applies each wanted state one at a time and remembers whether it set
// the proxy, also across a crash of the app (a marker in the registry), so
// that a proxy the app did not set is never removed and one it left behind
// is cleared at the next start.
#pragma once

#include "app/common/task.h"
#include "app/manager/plugin_channel.h"
#include "app/models/view_states.h"
#include "app/providers/state/cell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

// Trimmed entries without trailing slashes, IPv6 addresses bracketed, each
// once, then "<local>" (kept in place when the list already has it).
std::vector<std::string> windowsBypassList(const std::vector<std::string>& entries);
// "set $env:all_proxy=http://127.0.0.1:<port>".
std::string proxyEnvCommand(int port);

// The plugin's side: a platform instance that may be replaced (tests).
class ProxyPlatform {
 public:
  virtual ~ProxyPlatform() = default;
  // True when the system proxy was set / cleared.
  virtual Task<bool> startProxy(int port, std::vector<std::string> bypassDomain) = 0;
  virtual Task<bool> stopProxy() = 0;

  static ProxyPlatform& instance();
  static void setInstance(std::shared_ptr<ProxyPlatform> platform);
};

// Over the plugin channel "proxy": "StartProxy" {"port", "bypassDomain"}
// and "StopProxy"; a null answer counts as false.
class MethodChannelProxy final : public ProxyPlatform {
 public:
  explicit MethodChannelProxy(PluginChannel channel) : channel_(channel) {}
  Task<bool> startProxy(int port, std::vector<std::string> bypassDomain) override;
  Task<bool> stopProxy() override;

 private:
  PluginChannel channel_;
};

class SystemProxyPlugin {
 public:
  explicit SystemProxyPlugin(ProxyPlatform* platform = nullptr) : platform_(platform) {}
  // A port outside 1..65535 is false without a message.
  Task<bool> startProxy(int port, std::vector<std::string> bypassDomain);
  Task<bool> stopProxy();

 private:
  ProxyPlatform& platform() { return platform_ ? *platform_ : ProxyPlatform::instance(); }
  ProxyPlatform* platform_;
};

// Whether the app has the system proxy set, kept where a crash cannot lose it.
class SystemProxyMarker {
 public:
  virtual ~SystemProxyMarker() = default;
  virtual bool isSet() const = 0;
  virtual void set(bool applied) = 0;
  // HKCU\Software\Quorvex_Vimo, value "SystemProxyApplied".
  static std::shared_ptr<SystemProxyMarker> registry();
};

class SystemProxyQueue {
 public:
  // A marker left set by an earlier run counts as applied: the first stop
  // clears what that run left behind.
  explicit SystemProxyQueue(SystemProxyPlugin proxy = SystemProxyPlugin(), std::shared_ptr<SystemProxyMarker> marker = nullptr);
  SystemProxyQueue(const SystemProxyQueue&) = delete;
  SystemProxyQueue& operator=(const SystemProxyQueue&) = delete;
  // Its tasks stop when it goes (see task.h).
  TaskScope& taskScope() { return tasks_; }

  // Queues the state; the result is the new tail.
  Task<void> apply(ProxyState state);
  // Final: queues a stop; later applies do nothing.
  Task<void> close();

  bool applied() const { return applied_; }
  bool closed() const { return closed_; }

 private:
  Task<void> enqueue(std::function<Task<void>()> step);
  Task<void> applyStep(ProxyState state);
  Task<void> stopStep();
  void setApplied(bool applied);

  SystemProxyPlugin proxy_;
  std::shared_ptr<SystemProxyMarker> marker_;
  Task<void> tail_ = Task<void>::done();
  bool closed_ = false;
  bool applied_ = false;
  TaskScope tasks_;  // last: its coroutines stop before the members go
};

// The process-wide queue.
SystemProxyQueue& systemProxyQueue();

// Follows the proxy state: every change (the first delivery included) is
// applied through the queue.
class ProxyManager {
 public:
  ProxyManager(state::Container& container, SystemProxyQueue& queue);
  ProxyManager(const ProxyManager&) = delete;
  ProxyManager& operator=(const ProxyManager&) = delete;

 private:
  SystemProxyQueue& queue_;
  state::Subscription subscription_;
};

}  // namespace quorvex
