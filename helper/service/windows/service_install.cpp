#include "helper/service/windows/service_install.h"

#include "helper/service/hub/helper_server.h"
#include "platform/account.h"
#include "platform/file_security.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/service_control.h"
#include "platform/registry.h"

#include <chrono>
#include <thread>

namespace quorvex::helper {
namespace {

using namespace std::chrono_literals;
using platform::ServiceHandle;
using platform::ServiceState;
namespace code = platform::service_code;
namespace access = platform::service_access;

constexpr auto pollInterval = 100ms;
constexpr auto pollLimit = 10s;

platform::Result<ServiceHandle> openHelperService(const ServiceHandle& manager, std::uint32_t desired) {
  return platform::openService(manager, helperServiceName, desired);
}

bool isKnownState(std::uint32_t state) { return state >= 1 && state <= 7; }

// A status query whose state is none of the seven counts as failed.
std::variant<platform::ServiceStatus, HelperError> queryStatus(const ServiceHandle& service) {
  auto status = platform::queryServiceStatus(service);
  if (!status) return HelperError::winapi(status.error());
  if (!isKnownState(status->currentState))
    return HelperError::winapi(platform::SystemError{code::invalidParameter, "The parameter is incorrect."});
  return *status;
}

HelperStatus waitForServiceDeletion(const ServiceHandle& manager) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto service = openHelperService(manager, access::queryStatus);
    if (!service) {
      const auto c = service.error().code;
      if (c == code::serviceDoesNotExist) return {};
      if (c != code::markedForDelete)
        return HelperError::winapi(service.error()).wrap("check helper service deletion");
    }
    if (std::chrono::steady_clock::now() - start >= pollLimit)
      return HelperError("timed out waiting for helper service deletion");
    std::this_thread::sleep_for(pollInterval);
  }
}

HelperStatus removeExistingService(const ServiceHandle& manager) {
  auto service = openHelperService(manager, access::remove | access::stop | access::queryStatus);
  if (!service) {
    const auto c = service.error().code;
    if (c == code::serviceDoesNotExist) return {};
    if (c == code::markedForDelete) return waitForServiceDeletion(manager);
    return HelperError::winapi(service.error()).wrap("open existing helper service");
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto status = queryStatus(*service);
    if (auto* e = std::get_if<HelperError>(&status)) return e->wrap("query helper service before stopping");
    const auto state = std::get<platform::ServiceStatus>(status).currentState;
    if (state == static_cast<std::uint32_t>(ServiceState::stopped)) break;
    if (state != static_cast<std::uint32_t>(ServiceState::stopPending)) {
      auto sent = platform::controlService(*service, platform::service_control::stop);
      if (!sent) {
        const auto c = sent.error().code;
        if (c == code::serviceNotActive) break;
        if (c != code::cannotAcceptControl) return HelperError::winapi(sent.error()).wrap("stop helper service");
      } else if (!isKnownState(sent->currentState)) {
        return HelperError::winapi(platform::SystemError{code::invalidParameter, "The parameter is incorrect."})
            .wrap("stop helper service");
      }
    }
    if (std::chrono::steady_clock::now() - start >= pollLimit)
      return HelperError("timed out waiting for helper service to stop from " + platform::serviceStateName(state));
    std::this_thread::sleep_for(pollInterval);
  }
  // The service is stopped: its published port is stale, and while that
  // key is there the service's own key cannot go with the service (a helper
  // that was killed never removed it).
  deleteRuntimeKey(platform::systemRegistry());
  if (auto deleted = platform::deleteService(*service); !deleted) {
    const auto c = deleted.error().code;
    if (c != code::serviceDoesNotExist && c != code::markedForDelete)
      return HelperError::winapi(deleted.error()).wrap("delete helper service");
  }
  *service = ServiceHandle();  // closed before waiting, or the deletion never completes on Windows
  return waitForServiceDeletion(manager);
}

}  // namespace

std::string helperLaunchCommand(const std::filesystem::path& executable, const std::string& ownerSid) {
  return platform::quoteWindowsArgument(executable.string()) + " --owner-sid " +
         platform::quoteWindowsArgument(ownerSid);
}

HelperStatus checkHelperLocation(const std::filesystem::path& executable) {
  for (const auto& path : {executable, executable.parent_path()}) {
    const auto writer = platform::nonAdministratorWriter(path);
    if (!writer) return HelperError::system(writer.error());
    if (*writer) return HelperError(path.string() + " can be changed by accounts other than administrators");
  }
  return {};
}

HelperStatus installHelperService(std::uint32_t ownerPid) {
  const auto sid = platform::processAccountSid(ownerPid);
  if (!sid) return HelperError::system(sid.error()).wrap("read the account of process " + std::to_string(ownerPid));
  // Checked before anything changes, so a refused install leaves the old service as it was.
  if (const auto early = platform::executablePath(); early) {
    if (auto safe = checkHelperLocation(*early); !safe) return safe.error().wrap("check helper executable location");
  }
  auto manager = platform::openServiceManager(access::managerConnect | access::managerCreateService);
  if (!manager) return HelperError::winapi(manager.error()).wrap("open Windows service manager");
  if (auto removed = removeExistingService(*manager); !removed) return removed;
  const auto executable = platform::executablePath();
  if (!executable) return HelperError::system(executable.error()).wrap("resolve helper executable path");

  platform::ServiceConfig config;
  config.name = std::string(helperServiceName);
  config.displayName = std::string(helperServiceName);
  config.binaryPathName = helperLaunchCommand(*executable, *sid);
  auto service = platform::createService(*manager, config, access::changeConfig | access::queryStatus | access::start);
  if (!service) return HelperError::winapi(service.error()).wrap("create helper service");
  platform::ServiceFailureActions recovery;
  recovery.resetPeriodSeconds = 86400;
  recovery.actions.assign(3, platform::ServiceFailureAction{platform::scActionRestart, 5000});
  if (auto s = platform::changeServiceFailureActions(*service, recovery); !s)
    return HelperError::winapi(s.error()).wrap("configure helper service recovery");
  if (auto s = platform::startService(*service); !s && s.error().code != code::alreadyRunning)
    return HelperError::winapi(s.error()).wrap("start helper service");

  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto status = queryStatus(*service);
    if (auto* e = std::get_if<HelperError>(&status)) return e->wrap("query helper service after starting");
    const auto state = std::get<platform::ServiceStatus>(status).currentState;
    if (state == static_cast<std::uint32_t>(ServiceState::running)) return {};
    if (state == static_cast<std::uint32_t>(ServiceState::stopped))
      return HelperError("helper service stopped during startup");
    if (std::chrono::steady_clock::now() - start >= pollLimit)
      return HelperError("timed out waiting for helper service to run from " + platform::serviceStateName(state));
    std::this_thread::sleep_for(pollInterval);
  }
}

HelperStatus uninstallHelperService() {
  auto manager = platform::openServiceManager(access::managerConnect);
  if (!manager) return HelperError::winapi(manager.error()).wrap("open Windows service manager");
  return removeExistingService(*manager);
}

}  // namespace quorvex::helper
