#include "helper/service/windows/service_run.h"

#include "helper/service/hub/helper_server.h"
#include "helper/service/hub/managed_core.h"
#include "platform/known_folders.h"
#include "platform/service_control.h"

#include <csignal>
#include <memory>
#include <mutex>
#ifndef _WIN32
#include <sys/prctl.h>
#endif

namespace quorvex::helper {
namespace {

std::mutex ownerMutex;
std::optional<std::string> ownerValue;
std::string serviceCoreDigest;

platform::ServiceStatus statusOf(platform::ServiceState state, std::uint32_t accepted, std::uint32_t exitCode,
                                 std::uint32_t checkPoint, std::uint32_t waitHint) {
  platform::ServiceStatus s;
  s.currentState = static_cast<std::uint32_t>(state);
  s.controlsAccepted = accepted;
  s.win32ExitCode = exitCode;
  s.checkPoint = checkPoint;
  s.waitHint = waitHint;
  return s;
}

HelperStatus runService() {
  const auto owner = ownerSid();
  if (!owner) return HelperError("the helper service has no owner");
  // Lives as long as the process: the manager may deliver controls until the end.
  auto* signal = new ShutdownSignal();
  auto handle = platform::registerServiceControlHandler(
      helperServiceName, [signal](std::uint32_t control) { return serviceControlHandler(control, *signal); });
  if (!handle) return HelperError::winapi(handle.error()).wrap("register helper service control handler");
  const auto status = *handle;
  if (auto s = platform::setServiceStatus(status, statusOf(platform::ServiceState::startPending, 0, 0, 1, 10000)); !s)
    return HelperError::winapi(s.error()).wrap("report helper service startup");

  auto stopped = [&](std::uint32_t exitCode) {
    return platform::setServiceStatus(status, statusOf(platform::ServiceState::stopped, 0, exitCode, 0, 0));
  };
  HelperStatus served;
  {
    CoreManager core(CoreSettings{serviceCoreDigest, nullptr, nullptr});
    std::unique_ptr<HelperRuntime> runtime;
    try {
      runtime = std::make_unique<HelperRuntime>();
    } catch (const std::exception& e) {
      stopped(1);
      return HelperError(e.what()).wrap("create helper runtime");
    }
    ServeHooks hooks;
    hooks.reportRunning = [&]() -> HelperStatus {
      auto s = platform::setServiceStatus(
          status, statusOf(platform::ServiceState::running, platform::service_control::acceptStop, 0, 0, 0));
      if (!s) return HelperError::winapi(s.error());
      return {};
    };
    hooks.reportStopPending = [&] {
      platform::setServiceStatus(status, statusOf(platform::ServiceState::stopPending, 0, 0, 1, 10000));
    };
    served = serveHelperApi(*owner, *signal, core, *runtime, hooks);
    runtime.reset();
  }
  const auto reported = stopped(served ? 0 : 1);
  if (!served) return served.error().wrap("run helper service");
  if (!reported) return HelperError::winapi(reported.error()).wrap("report helper service stopped");
  return {};
}

}  // namespace

void setOwnerSid(std::string sid) {
  std::lock_guard lock(ownerMutex);
  if (!ownerValue) ownerValue = std::move(sid);
}

std::optional<std::string> ownerSid() {
  std::lock_guard lock(ownerMutex);
  return ownerValue;
}

std::uint32_t serviceControlHandler(std::uint32_t control, ShutdownSignal& signal) {
  switch (control) {
    case platform::service_control::stop: signal.set(); return 0;
    case platform::service_control::interrogate: return 0;
    default: return platform::service_code::callNotImplemented;
  }
}

void runHelperService(std::vector<std::string> arguments) {
  (void)arguments;  // the owner comes from the process command line
  (void)runService();
}

HelperStatus runHelperServiceDispatcher(const std::string& sid, const std::string& coreDigest) {
  setOwnerSid(sid);
  serviceCoreDigest = coreDigest;
#ifndef _WIN32
  // Orphans of the core come back to the service rather than to init, and a
  // peer that hangs up must not end the service.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ::signal(SIGPIPE, SIG_IGN);
#endif
  if (auto s = platform::runServiceDispatcher(helperServiceName, runHelperService); !s)
    return HelperError::winapi(s.error());
  return {};
}

}  // namespace quorvex::helper
