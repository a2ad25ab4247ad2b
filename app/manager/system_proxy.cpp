#include "app/manager/system_proxy.h"

#include "app/common/common_print.h"
#include "app/providers/state/proxies_view.h"
#include "platform/registry.h"

#include <QHostAddress>
#include <QVariantList>

#include <algorithm>
#include <cstdint>

namespace quorvex {

namespace {

constexpr const char* kMarkerKey = "Software\\Quorvex_Vimo";
constexpr const char* kMarkerValue = "SystemProxyApplied";
constexpr const char* kUpdateFailed = "update system proxy failed";

std::shared_ptr<ProxyPlatform>& platformRef() {
  static std::shared_ptr<ProxyPlatform> p;
  return p;
}

class RegistryMarker final : public SystemProxyMarker {
 public:
  bool isSet() const override {
    auto v = platform::systemRegistry().dwordValue(platform::RegistryHive::currentUser, kMarkerKey, kMarkerValue);
    return v && *v != 0;
  }
  void set(bool applied) override {
    auto& reg = platform::systemRegistry();
    const auto done = applied ? reg.setValue(platform::RegistryHive::currentUser, kMarkerKey, kMarkerValue, std::uint32_t{1})
                              : reg.deleteValue(platform::RegistryHive::currentUser, kMarkerKey, kMarkerValue);
    if (!done && (applied || done.error().code != platform::registry_code::fileNotFound)) {
      logWarning("system proxy marker not stored: " + done.error().text());
    }
  }
};

bool answeredTrue(const QVariant& v) { return v.isValid() && !v.isNull() && v.toBool(); }

}  // namespace

std::vector<std::string> windowsBypassList(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  auto add = [&out](std::string e) {
    if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(std::move(e));
  };
  for (const auto& raw : entries) {
    QString e = QString::fromStdString(raw).trimmed();
    // One trailing run of slashes.
    while (e.endsWith(QLatin1Char('/'))) e.chop(1);
    if (e.isEmpty()) continue;
    QHostAddress address;
    if (address.setAddress(e) && address.protocol() == QAbstractSocket::IPv6Protocol) {
      e = QLatin1Char('[') + e + QLatin1Char(']');
    }
    add(e.toStdString());
  }
  add("<local>");
  return out;
}

std::string proxyEnvCommand(int port) { return "set $env:all_proxy=http://127.0.0.1:" + std::to_string(port); }

// ---- the plugin -----------------------------------------------------------------

ProxyPlatform& ProxyPlatform::instance() {
  auto& p = platformRef();
  if (!p) p = std::make_shared<MethodChannelProxy>(pluginChannel(QStringLiteral("proxy")));
  return *p;
}

void ProxyPlatform::setInstance(std::shared_ptr<ProxyPlatform> platform) { platformRef() = std::move(platform); }

Task<bool> MethodChannelProxy::startProxy(int port, std::vector<std::string> bypassDomain) {
  QVariantList bypass;
  for (const auto& d : bypassDomain) bypass << QString::fromStdString(d);
  auto call = channel_.invoke(QStringLiteral("StartProxy"), QVariantMap{{"port", port}, {"bypassDomain", bypass}});
  co_return answeredTrue(co_await call);
}

Task<bool> MethodChannelProxy::stopProxy() {
  auto call = channel_.invoke(QStringLiteral("StopProxy"));
  co_return answeredTrue(co_await call);
}

Task<bool> SystemProxyPlugin::startProxy(int port, std::vector<std::string> bypassDomain) {
  if (port < 1 || port > 65535) return Task<bool>::fromValue(false);
  return platform().startProxy(port, windowsBypassList(bypassDomain));
}

Task<bool> SystemProxyPlugin::stopProxy() { return platform().stopProxy(); }

std::shared_ptr<SystemProxyMarker> SystemProxyMarker::registry() { return std::make_shared<RegistryMarker>(); }

// ---- the queue ------------------------------------------------------------------

SystemProxyQueue::SystemProxyQueue(SystemProxyPlugin proxy, std::shared_ptr<SystemProxyMarker> marker)
    : proxy_(proxy), marker_(marker ? std::move(marker) : SystemProxyMarker::registry()) {
  applied_ = marker_->isSet();
  if (applied_) commonPrint().log("the system proxy set by an earlier run is taken back at the next stop");
}

void SystemProxyQueue::setApplied(bool applied) {
  if (applied_ == applied) return;
  applied_ = applied;
  marker_->set(applied);
}

Task<void> SystemProxyQueue::enqueue(std::function<Task<void>()> step) {
  auto run = [](Task<void> before, std::function<Task<void>()> op) -> Task<void> {
    // The tail never fails: a failing task is logged and the queue goes on.
    try {
      co_await before;
    } catch (...) {
    }
    try {
      auto t = op();
      co_await t;
    } catch (const std::exception& e) {
      logWarning(std::string(kUpdateFailed) + ": " + e.what());
    }
  };
  tail_ = tasks_.start([&] { return run(tail_, std::move(step)); });
  return tail_;
}

Task<void> SystemProxyQueue::apply(ProxyState state) {
  return enqueue([this, state = std::move(state)] { return applyStep(state); });
}

Task<void> SystemProxyQueue::close() {
  closed_ = true;
  return enqueue([this] { return stopStep(); });
}

Task<void> SystemProxyQueue::applyStep(ProxyState state) {
  if (closed_) co_return;
  if (state.isStart && state.systemProxy) {
    // Before the call: a later stop is attempted whatever it answers.
    setApplied(true);
    auto starting = proxy_.startProxy(static_cast<int>(state.port), state.bassDomain);
    if (!co_await starting) commonPrint().log(kUpdateFailed, LogLevel::warning);
    co_return;
  }
  auto stopping = stopStep();
  co_await stopping;
}

Task<void> SystemProxyQueue::stopStep() {
  if (!applied_) co_return;
  auto stopping = proxy_.stopProxy();
  if (co_await stopping) {
    setApplied(false);
  } else {
    commonPrint().log(kUpdateFailed, LogLevel::warning);
  }
}

SystemProxyQueue& systemProxyQueue() {
  static SystemProxyQueue queue;
  return queue;
}

// ---- the manager -----------------------------------------------------------------

ProxyManager::ProxyManager(state::Container& container, SystemProxyQueue& queue) : queue_(queue) {
  subscription_ = container.listen(
      state::proxyStateProvider,
      [this](const ProxyState* /*previous*/, const ProxyState& next) {
        detach(queue_.apply(next));
      },
      true);
}

}  // namespace quorvex
