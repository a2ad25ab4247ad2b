// Record ids, the machine's LAN address, the URL-scheme registration and the
// app links that start or reach the app.
#pragma once

#include "app/common/task.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

namespace platform {
class Registry;
}

// 64-bit ids: milliseconds since 2024-01-01 from bit 22, worker 1 in bits
// 12-21, a sequence in bits 0-11. Ids of one process increase strictly.
class Snowflake {
 public:
  static constexpr std::int64_t kEpochMs = 1704067200000;
  using Clock = std::function<std::int64_t()>;
  explicit Snowflake(Clock clock = {});

  // Fails with std::invalid_argument when the clock went back.
  std::int64_t id();
  std::int64_t buildId(std::optional<std::int64_t> id) { return id ? *id : this->id(); }

 private:
  Clock clock_;
  std::int64_t last_ = -1;
  std::int64_t sequence_ = 0;
};
Snowflake& snowflake();

struct NetworkInterfaceInfo {
  QString name;
  std::vector<QString> addresses;  // text forms
  std::vector<bool> isIpv4;        // per address
};
bool interfaceIsWifi(const NetworkInterfaceInfo& i);
bool interfaceIncludesIpv4(const NetworkInterfaceInfo& i);
// Replaceable for tests; by default the platform's list without loopback.
using InterfaceLister = std::function<std::vector<NetworkInterfaceInfo>()>;
void setInterfaceLister(InterfaceLister lister);
QString localIpAddressOf(std::vector<NetworkInterfaceInfo> interfaces);
Task<QString> getLocalIpAddress();

struct ProtocolRegistrationPlan {
  std::string scheme;
  std::string executablePath;
  std::string protocolKey() const { return "Software\\Classes\\" + scheme; }
  std::string command() const { return "\"" + executablePath + "\" \"%1\""; }
};
// Registers the scheme for the current user; fails with std::runtime_error
// carrying the registry's error.
void registerProtocol(platform::Registry& registry, const std::string& scheme, const std::string& executablePath);

// The accepted app-link schemes, in order.
const std::vector<std::string>& appLinkSchemes();
// The trimmed "url" parameter of an install-config link of an accepted scheme.
std::optional<QString> installConfigUrl(const QUrl& link);
// The profile URL among scanned QR texts: a web URL, a share link, or the
// web URL inside an install-config link.
std::optional<QString> profileUrlFromQrCodes(const std::vector<QString>& texts);

class LinkManager {
 public:
  // Subscribes to incoming links; returns the function that cancels.
  using Source = std::function<std::function<void()>(std::function<void(const QUrl&)>)>;
  explicit LinkManager(Source source = {}) : source_(std::move(source)) {}
  ~LinkManager() { destroy(); }
  void setSource(Source source) { source_ = std::move(source); }

  void initAppLinksListen(std::function<void(const QString&)> onUrl);
  void destroy();

 private:
  Source source_;
  std::function<void()> cancel_;
};

}  // namespace quorvex
