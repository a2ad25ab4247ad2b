#include "app/net/app_links.h"

#include "app/common/common_print.h"
#include "app/common/text_helpers.h"
#include "app/models/enums.h"

#include "platform/registry.h"

#include <QDateTime>
#include <QNetworkInterface>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace quorvex {

Snowflake::Snowflake(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {}

std::int64_t Snowflake::id() {
  std::int64_t now = clock_();
  if (now < last_)
    throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " + std::to_string(last_ - now) +
                                " milliseconds");
  if (now == last_) {
    sequence_ = (sequence_ + 1) & 0xFFF;
    if (sequence_ == 0) {
      while (now <= last_) now = clock_();
    }
  } else {
    sequence_ = 0;
  }
  last_ = now;
  return ((now - kEpochMs) << 22) | 0x1000 | sequence_;
}

Snowflake& snowflake() {
  static Snowflake instance;
  return instance;
}

bool interfaceIsWifi(const NetworkInterfaceInfo& i) {
  const QString n = i.name.toLower();
  return n.contains(QLatin1String("wlan")) || n.contains(QLatin1String("wi-fi")) || n == QLatin1String("en0") ||
         n == QLatin1String("eth0");
}

bool interfaceIncludesIpv4(const NetworkInterfaceInfo& i) {
  return std::find(i.isIpv4.begin(), i.isIpv4.end(), true) != i.isIpv4.end();
}

namespace {
InterfaceLister& listerSlot() {
  static InterfaceLister lister;
  return lister;
}

std::vector<NetworkInterfaceInfo> platformInterfaces() {
  std::vector<NetworkInterfaceInfo> out;
  for (const auto& iface : QNetworkInterface::allInterfaces()) {
    if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
    NetworkInterfaceInfo info;
    // Windows shows adapters by their friendly name ("Wi-Fi").
#ifdef _WIN32
    info.name = iface.humanReadableName();
#else
    info.name = iface.name();
#endif
    for (const auto& entry : iface.addressEntries()) {
      const QHostAddress a = entry.ip();
      if (a.isLoopback()) continue;
      info.addresses.push_back(a.toString());
      info.isIpv4.push_back(a.protocol() == QAbstractSocket::IPv4Protocol);
    }
    out.push_back(std::move(info));
  }
  return out;
}
}  // namespace

void setInterfaceLister(InterfaceLister lister) { listerSlot() = std::move(lister); }

QString localIpAddressOf(std::vector<NetworkInterfaceInfo> interfaces) {
  std::stable_sort(interfaces.begin(), interfaces.end(), [](const auto& a, const auto& b) {
    const bool wa = interfaceIsWifi(a), wb = interfaceIsWifi(b);
    if (wa != wb) return wa;
    return interfaceIncludesIpv4(a) && !interfaceIncludesIpv4(b);
  });
  for (const auto& i : interfaces) {
    if (i.addresses.empty()) continue;
    for (std::size_t k = 0; k < i.addresses.size(); ++k)
      if (k < i.isIpv4.size() && i.isIpv4[k]) return i.addresses[k];
    return i.addresses.front();
  }
  return {};
}

Task<QString> getLocalIpAddress() {
  auto list = listerSlot() ? listerSlot() : InterfaceLister(platformInterfaces);
  co_return localIpAddressOf(list());
}

void registerProtocol(platform::Registry& registry, const std::string& scheme, const std::string& executablePath) {
  const ProtocolRegistrationPlan plan{scheme, executablePath};
  using platform::RegistryHive;
  auto check = [](const platform::Status& s) {
    if (!s.ok()) throw std::runtime_error(s.error().text());
  };
  check(registry.createKey(RegistryHive::currentUser, plan.protocolKey()));
  check(registry.setValue(RegistryHive::currentUser, plan.protocolKey(), "URL Protocol", std::string()));
  const std::string commandKey = plan.protocolKey() + "\\shell\\open\\command";
  check(registry.createKey(RegistryHive::currentUser, commandKey));
  check(registry.setValue(RegistryHive::currentUser, commandKey, "", plan.command()));
}

const std::vector<std::string>& appLinkSchemes() {
  static const std::vector<std::string> schemes = {"dirar", "dirarmeta", "quorvex", "quorvex-vimo"};
  return schemes;
}

namespace {
bool acceptedScheme(const QUrl& link) {
  const std::string s = link.scheme().toLower().toStdString();
  const auto& all = appLinkSchemes();
  return std::find(all.begin(), all.end(), s) != all.end();
}
}  // namespace

std::optional<QString> installConfigUrl(const QUrl& link) {
  if (link.host() != QLatin1String("install-config")) return std::nullopt;
  const QString url = QUrlQuery(link).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::optional<QString> profileUrlFromQrCodes(const std::vector<QString>& texts) {
  for (const QString& raw : texts) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) continue;
    const std::string t = text.toStdString();
    if (webUri(t) || isShareLink(t)) return text;
    const QUrl link(text, QUrl::StrictMode);
    if (link.isValid() && acceptedScheme(link)) {
      if (auto url = installConfigUrl(link); url && webUri(url->toStdString())) return url;
    }
  }
  return std::nullopt;
}

void LinkManager::initAppLinksListen(std::function<void(const QString&)> onUrl) {
  destroy();
  if (!source_) return;
  cancel_ = source_([onUrl](const QUrl& link) {
    if (!acceptedScheme(link)) return;
    // Links carry subscription tokens: the log gets only where the link points.
    commonPrint().log("onAppLink: " + link.scheme().toStdString() + "://" + link.host().toStdString(),
                      LogLevel::info);
    if (auto url = installConfigUrl(link)) onUrl(*url);
  });
}

void LinkManager::destroy() {
  if (cancel_) {
    auto cancel = std::move(cancel_);
    cancel_ = nullptr;
    cancel();
  }
}

}  // namespace quorvex
