// The Windows service control manager, called directly.
#include "platform/service_control.h"

#include "win_text.h"

#include <memory>
#include <mutex>

namespace quorvex::platform {

struct ServiceHandleAccess {
  static ServiceHandle make(SC_HANDLE handle) {
    ServiceHandle h;
    h.handle_ = reinterpret_cast<std::intptr_t>(handle);
    return h;
  }
  static SC_HANDLE get(const ServiceHandle& h) { return reinterpret_cast<SC_HANDLE>(h.handle_); }
};

ServiceHandle::ServiceHandle(ServiceHandle&& other) noexcept { *this = std::move(other); }

ServiceHandle& ServiceHandle::operator=(ServiceHandle&& other) noexcept {
  if (this != &other) {
    if (handle_) CloseServiceHandle(reinterpret_cast<SC_HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, 0);
    name_ = std::exchange(other.name_, {});
    access_ = std::exchange(other.access_, 0);
  }
  return *this;
}

ServiceHandle::~ServiceHandle() {
  if (handle_) CloseServiceHandle(reinterpret_cast<SC_HANDLE>(handle_));
}

std::string serviceStateName(std::uint32_t state) {
  static const char* const names[] = {"Stopped", "StartPending", "StopPending", "Running",
                                      "ContinuePending", "PausePending", "Paused"};
  if (state < 1 || state > 7) return {};
  return names[state - 1];
}

namespace {

ServiceStatus fromProcessStatus(const SERVICE_STATUS_PROCESS& s) {
  ServiceStatus out;
  out.serviceType = s.dwServiceType;
  out.currentState = s.dwCurrentState;
  out.controlsAccepted = s.dwControlsAccepted;
  out.win32ExitCode = s.dwWin32ExitCode;
  out.serviceSpecificExitCode = s.dwServiceSpecificExitCode;
  out.checkPoint = s.dwCheckPoint;
  out.waitHint = s.dwWaitHint;
  out.processId = s.dwProcessId;
  return out;
}

}  // namespace

Result<ServiceHandle> openServiceManager(std::uint32_t desiredAccess) {
  SC_HANDLE h = OpenSCManagerW(nullptr, nullptr, desiredAccess);
  if (!h) return lastSystemError();
  return ServiceHandleAccess::make(h);
}

Result<ServiceHandle> openService(const ServiceHandle& manager, std::string_view name, std::uint32_t desiredAccess) {
  SC_HANDLE h = OpenServiceW(ServiceHandleAccess::get(manager), win::toWide(name).c_str(), desiredAccess);
  if (!h) return lastSystemError();
  return ServiceHandleAccess::make(h);
}

Result<ServiceHandle> createService(const ServiceHandle& manager, const ServiceConfig& config,
                                    std::uint32_t desiredAccess) {
  const std::wstring name = win::toWide(config.name);
  const std::wstring display = win::toWide(config.displayName.empty() ? config.name : config.displayName);
  const std::wstring path = win::toWide(config.binaryPathName);
  SC_HANDLE h = CreateServiceW(ServiceHandleAccess::get(manager), name.c_str(), display.c_str(), desiredAccess,
                               config.serviceType, config.startType, config.errorControl, path.c_str(), nullptr,
                               nullptr, nullptr, nullptr, nullptr);
  if (!h) return lastSystemError();
  return ServiceHandleAccess::make(h);
}

Status changeServiceFailureActions(const ServiceHandle& service, const ServiceFailureActions& actions) {
  std::vector<SC_ACTION> list;
  for (const auto& a : actions.actions) list.push_back(SC_ACTION{static_cast<SC_ACTION_TYPE>(a.type), a.delayMs});
  SERVICE_FAILURE_ACTIONSW info{};
  info.dwResetPeriod = actions.resetPeriodSeconds;
  info.cActions = static_cast<DWORD>(list.size());
  info.lpsaActions = list.data();
  if (!ChangeServiceConfig2W(ServiceHandleAccess::get(service), SERVICE_CONFIG_FAILURE_ACTIONS, &info))
    return lastSystemError();
  return Status::success();
}

std::string serviceLogPath(std::string_view) { return {}; }

Status startService(const ServiceHandle& service) {
  if (!StartServiceW(ServiceHandleAccess::get(service), 0, nullptr)) return lastSystemError();
  return Status::success();
}

Result<ServiceStatus> queryServiceStatus(const ServiceHandle& service) {
  SERVICE_STATUS_PROCESS s{};
  DWORD needed = 0;
  if (!QueryServiceStatusEx(ServiceHandleAccess::get(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&s),
                            sizeof s, &needed))
    return lastSystemError();
  return fromProcessStatus(s);
}

Result<ServiceStatus> controlService(const ServiceHandle& service, std::uint32_t control) {
  SERVICE_STATUS s{};
  if (!ControlService(ServiceHandleAccess::get(service), control, &s)) return lastSystemError();
  ServiceStatus out;
  out.serviceType = s.dwServiceType;
  out.currentState = s.dwCurrentState;
  out.controlsAccepted = s.dwControlsAccepted;
  out.win32ExitCode = s.dwWin32ExitCode;
  out.serviceSpecificExitCode = s.dwServiceSpecificExitCode;
  out.checkPoint = s.dwCheckPoint;
  out.waitHint = s.dwWaitHint;
  return out;
}

Status deleteService(const ServiceHandle& service) {
  if (!DeleteService(ServiceHandleAccess::get(service))) return lastSystemError();
  return Status::success();
}

namespace {

ServiceMain registeredMain = nullptr;
std::wstring dispatcherName;

void WINAPI serviceMainTrampoline(DWORD argc, LPWSTR* argv) {
  std::vector<std::string> args;
  for (DWORD i = 0; i < argc; ++i) args.push_back(win::toUtf8(argv[i]));
  if (registeredMain) registeredMain(std::move(args));
}

DWORD WINAPI controlTrampoline(DWORD control, DWORD, LPVOID, LPVOID context) {
  auto* handler = static_cast<ServiceControlHandler*>(context);
  return (*handler)(control);
}

}  // namespace

Status runServiceDispatcher(std::string_view name, ServiceMain serviceMain) {
  registeredMain = serviceMain;
  dispatcherName = win::toWide(name);
  SERVICE_TABLE_ENTRYW table[] = {{dispatcherName.data(), serviceMainTrampoline}, {nullptr, nullptr}};
  if (!StartServiceCtrlDispatcherW(table)) return lastSystemError();
  return Status::success();
}

Result<ServiceStatusHandle> registerServiceControlHandler(std::string_view name, ServiceControlHandler handler) {
  // The context lives as long as the service: the manager may call it until the end.
  auto* context = new ServiceControlHandler(std::move(handler));
  SERVICE_STATUS_HANDLE h = RegisterServiceCtrlHandlerExW(win::toWide(name).c_str(), controlTrampoline, context);
  if (!h) {
    const SystemError error = lastSystemError();
    delete context;
    return error;
  }
  return ServiceStatusHandle::fromRaw(reinterpret_cast<std::intptr_t>(h));
}

Status setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
  SERVICE_STATUS s{};
  s.dwServiceType = status.serviceType;
  s.dwCurrentState = status.currentState;
  s.dwControlsAccepted = status.controlsAccepted;
  s.dwWin32ExitCode = status.win32ExitCode;
  s.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
  s.dwCheckPoint = status.checkPoint;
  s.dwWaitHint = status.waitHint;
  if (!SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(handle.raw()), &s)) return lastSystemError();
  return Status::success();
}

}  // namespace quorvex::platform
