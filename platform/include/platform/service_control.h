// The service control manager. On Windows the real one; elsewhere an
// emulation that keeps each service's record in the machine registry under
// SYSTEM\CurrentControlSet\Services\<name>, starts its image detached as a
// daemon, carries control codes over a private socket, keeps the reported
// status beside it and answers with the Windows error numbers. Recovery
// actions and the start type are stored, not acted on.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::platform {

namespace service_code {
inline constexpr std::uint32_t accessDenied = 5;
inline constexpr std::uint32_t invalidParameter = 87;
inline constexpr std::uint32_t callNotImplemented = 120;
inline constexpr std::uint32_t serviceRequestTimeout = 1053;
inline constexpr std::uint32_t alreadyRunning = 1056;
inline constexpr std::uint32_t serviceDoesNotExist = 1060;
inline constexpr std::uint32_t cannotAcceptControl = 1061;
inline constexpr std::uint32_t serviceNotActive = 1062;
inline constexpr std::uint32_t failedServiceControllerConnect = 1063;
inline constexpr std::uint32_t serviceExists = 1073;
inline constexpr std::uint32_t markedForDelete = 1072;
}  // namespace service_code

namespace service_access {
inline constexpr std::uint32_t managerConnect = 0x1;
inline constexpr std::uint32_t managerCreateService = 0x2;
inline constexpr std::uint32_t queryConfig = 0x1;
inline constexpr std::uint32_t changeConfig = 0x2;
inline constexpr std::uint32_t queryStatus = 0x4;
inline constexpr std::uint32_t start = 0x10;
inline constexpr std::uint32_t stop = 0x20;
inline constexpr std::uint32_t interrogate = 0x80;
inline constexpr std::uint32_t remove = 0x10000;  // DELETE
}  // namespace service_access

namespace service_control {
inline constexpr std::uint32_t stop = 1;
inline constexpr std::uint32_t pause = 2;
inline constexpr std::uint32_t interrogate = 4;
inline constexpr std::uint32_t shutdown = 5;
inline constexpr std::uint32_t acceptStop = 1;  // dwControlsAccepted bit
}  // namespace service_control

enum class ServiceState : std::uint32_t {
  stopped = 1,
  startPending = 2,
  stopPending = 3,
  running = 4,
  continuePending = 5,
  pausePending = 6,
  paused = 7,
};

inline constexpr std::uint32_t serviceWin32OwnProcess = 0x10;
inline constexpr std::uint32_t serviceAutoStart = 2;
inline constexpr std::uint32_t serviceErrorNormal = 1;
inline constexpr std::uint32_t scActionRestart = 1;

struct ServiceStatus {
  std::uint32_t serviceType = serviceWin32OwnProcess;
  std::uint32_t currentState = static_cast<std::uint32_t>(ServiceState::stopped);
  std::uint32_t controlsAccepted = 0;
  std::uint32_t win32ExitCode = 0;
  std::uint32_t serviceSpecificExitCode = 0;
  std::uint32_t checkPoint = 0;
  std::uint32_t waitHint = 0;
  std::uint32_t processId = 0;  // filled by queries
  bool operator==(const ServiceStatus&) const = default;
};

struct ServiceConfig {
  std::string name;
  std::string displayName;
  std::uint32_t serviceType = serviceWin32OwnProcess;
  std::uint32_t startType = serviceAutoStart;
  std::uint32_t errorControl = serviceErrorNormal;
  std::string binaryPathName;  // the launch command, Windows quoting
};

struct ServiceFailureAction {
  std::uint32_t type = scActionRestart;
  std::uint32_t delayMs = 0;
};

struct ServiceFailureActions {
  std::uint32_t resetPeriodSeconds = 0;
  std::vector<ServiceFailureAction> actions;
};

// A manager or service handle; closed (CloseServiceHandle) when it goes.
class ServiceHandle {
 public:
  ServiceHandle() = default;
  ServiceHandle(ServiceHandle&& other) noexcept;
  ServiceHandle& operator=(ServiceHandle&& other) noexcept;
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle();

  bool isValid() const { return handle_ != 0 || !name_.empty(); }

 private:
  friend struct ServiceHandleAccess;
  std::intptr_t handle_ = 0;
  std::string name_;  // POSIX: the service's name ("" for the manager)
  std::uint32_t access_ = 0;
};

Result<ServiceHandle> openServiceManager(std::uint32_t desiredAccess);
Result<ServiceHandle> openService(const ServiceHandle& manager, std::string_view name, std::uint32_t desiredAccess);
Result<ServiceHandle> createService(const ServiceHandle& manager, const ServiceConfig& config,
                                    std::uint32_t desiredAccess);
Status changeServiceFailureActions(const ServiceHandle& service, const ServiceFailureActions& actions);
Status startService(const ServiceHandle& service);
// Where a started service's standard output and error go, so that what it
// reports (a fault at start among it) can be read: POSIX, the file
// <systemRoot>/services/<name>/service.log, appended to across starts. On
// Windows a service has no standard streams and this is empty.
std::string serviceLogPath(std::string_view name);
Result<ServiceStatus> queryServiceStatus(const ServiceHandle& service);
// The status the call returns is the service's after the control.
Result<ServiceStatus> controlService(const ServiceHandle& service, std::uint32_t control);
Status deleteService(const ServiceHandle& service);

// The service side. A service process runs the dispatcher on its main thread;
// it calls serviceMain on a thread of its own and returns once the service
// has stopped. Outside a start by the manager it fails with 1063.
using ServiceMain = void (*)(std::vector<std::string> arguments);
Status runServiceDispatcher(std::string_view name, ServiceMain serviceMain);

// The control handler answers with a Windows error code (0 accepted).
using ServiceControlHandler = std::function<std::uint32_t(std::uint32_t control)>;

class ServiceStatusHandle {
 public:
  bool isValid() const { return handle_ != 0; }
  std::intptr_t raw() const { return handle_; }
  static ServiceStatusHandle fromRaw(std::intptr_t raw) {
    ServiceStatusHandle h;
    h.handle_ = raw;
    return h;
  }

 private:
  std::intptr_t handle_ = 0;
};

// Stays registered for the life of the process.
Result<ServiceStatusHandle> registerServiceControlHandler(std::string_view name, ServiceControlHandler handler);
Status setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);

// "Stopped", "StartPending", ... for the seven states; "" otherwise.
std::string serviceStateName(std::uint32_t state);

}  // namespace quorvex::platform
