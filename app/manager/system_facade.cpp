#include "app/manager/system_facade.h"

#include "app/common/app_path.h"
#include "app/common/common_print.h"
#include "app/models/enums.h"
#include "platform/elevation.h"
#include "platform/process.h"
#include "platform/service_control.h"

#include <QSysInfo>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace quorvex {

std::string installArguments(std::int64_t pid) { return "install --owner-pid " + std::to_string(pid); }

Task<bool> waitForHelperService(HelperServiceClient& client) {
  constexpr Duration deadline = std::chrono::seconds(6);
  const Duration started = scheduler().now();
  for (;;) {
    Duration remaining = deadline - (scheduler().now() - started);
    if (remaining <= Duration::zero()) co_return false;
    if (co_await client.readiness(remaining, false) == HelperReadiness::ready) co_return true;
    remaining = deadline - (scheduler().now() - started);
    if (remaining <= Duration::zero()) co_return false;
    co_await delay(std::min<Duration>(std::chrono::seconds(1), remaining));
  }
}

std::optional<std::string> helperServiceLogTail(std::size_t limit) {
  const std::string path = platform::serviceLogPath("QuorvexVimoHelperService");
  if (path.empty()) return std::nullopt;
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size();
  if (size > static_cast<qint64>(limit)) file.seek(size - static_cast<qint64>(limit));
  const std::string tail = QString::fromUtf8(file.readAll()).trimmed().toStdString();
  if (tail.empty()) return std::nullopt;
  return tail;
}

Task<AuthorizeCode> registerHelperService(HelperServiceClient& client, std::function<Task<bool>()> installRequest,
                                          std::function<void()> showCorruptBanner) {
  const auto readiness = co_await client.readiness(std::nullopt, true);
  if (readiness == HelperReadiness::ready) {
    commonPrint().log("helper service is ready", LogLevel::info);
    co_return AuthorizeCode::none;
  }
  if (readiness == HelperReadiness::manifestMissing) {
    commonPrint().log("Core manifest is missing or invalid; Helper service unavailable, falling back to direct Core",
                      LogLevel::warning);
    if (showCorruptBanner) showCorruptBanner();
    co_return AuthorizeCode::error;
  }
  commonPrint().log("helper service is unavailable, requesting elevated installation", LogLevel::warning);
  if (!co_await installRequest()) {
    commonPrint().log("failed to launch elevated helper installation", LogLevel::error);
    co_return AuthorizeCode::error;
  }
  if (co_await waitForHelperService(client)) {
    commonPrint().log("helper service installation completed", LogLevel::info);
    co_return AuthorizeCode::success;
  }
  commonPrint().log("helper service did not become ready after installation", LogLevel::error);
  if (auto said = helperServiceLogTail()) commonPrint().log("helper service log: " + *said, LogLevel::error);
  co_return AuthorizeCode::error;
}

bool Windows::runas(const std::string& file, const std::string& parameters, bool showWindow) {
  // The parameters are one Windows command line; split it the same way.
  auto args = platform::splitWindowsCommandLine("x " + parameters);
  if (!args.empty()) args.erase(args.begin());
  const auto result = platform::startElevated(file, args, showWindow);
  commonPrint().log("windows runas: " + file + " " + parameters + " resultCode:" + std::to_string(result.shellCode),
                    LogLevel::warning);
  return result.shellCode > 32;
}

Task<AuthorizeCode> Windows::registerService() {
  HelperServiceClient& c = client ? *client : helperClient();
  const std::string helper = appPath().helperPath();
  const std::string parameters = installArguments(QCoreApplication::applicationPid());
  auto launch = [this, helper, parameters]() { return Task<bool>::fromValue(runas(helper, parameters, false)); };
  Task<AuthorizeCode> registering = registerHelperService(c, std::move(launch), showCorruptBanner);
  co_return co_await registering;
}

Windows* windows() {
  static Windows instance;
  return &instance;
}

Task<int> System::init() {
  // "10.0.22631" on Windows, "6.1.0-13-amd64" on Linux: the leading number.
  const std::string version = QSysInfo::kernelVersion().toStdString();
  int major = 0;
  for (char c : version) {
    if (c < '0' || c > '9') break;
    major = major * 10 + (c - '0');
    if (major > 100000) return Task<int>::fromValue(0);
  }
  return Task<int>::fromValue(major);
}

Task<AuthorizeCode> System::authorizeCore() {
  Windows* w = windows();
  if (!w) return Task<AuthorizeCode>::fromValue(AuthorizeCode::error);
  return w->registerService();
}

System& system() {
  static System instance;
  return instance;
}

}  // namespace quorvex
