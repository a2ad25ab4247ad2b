// The emulated service manager. A service's record lives in the machine
// registry (ImagePath, DisplayName, Type, Start, ErrorControl,
// FailureActions, DeleteFlag); its run state in <systemRoot>/services/<name>:
// "status" (what the service last reported, with its pid and start time, so
// that a dead or reused pid reads as stopped) and "control.sock", on which
// the running service's dispatcher answers control codes. Only root may
// create, change, start, stop or delete services, as only administrators may
// on Windows. Recovery actions and the start type are kept but never acted on.
#include "platform/service_control.h"

#include "platform/privilege.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace quorvex::platform {
namespace fs = std::filesystem;

struct ServiceHandleAccess {
  static ServiceHandle make(std::string name, std::uint32_t access) {
    ServiceHandle h;
    h.handle_ = 1;
    h.name_ = std::move(name);
    h.access_ = access;
    return h;
  }
  static const std::string& name(const ServiceHandle& h) { return h.name_; }
  static std::uint32_t access(const ServiceHandle& h) { return h.access_; }
  static bool isManager(const ServiceHandle& h) { return h.handle_ != 0 && h.name_.empty(); }
};

namespace {

constexpr const char* startEnvironment = "QUORVEX_SCM_SERVICE";
constexpr auto controlTimeoutMs = 5000;

SystemError scmError(std::uint32_t code) {
  switch (code) {
    case service_code::accessDenied: return {code, "Access is denied."};
    case service_code::invalidParameter: return {code, "The parameter is incorrect."};
    case service_code::callNotImplemented: return {code, "This function is not supported on this system."};
    case service_code::serviceRequestTimeout:
      return {code, "The service did not respond to the start or control request in a timely fashion."};
    case service_code::alreadyRunning: return {code, "An instance of the service is already running."};
    case service_code::serviceDoesNotExist: return {code, "The specified service does not exist as an installed service."};
    case service_code::cannotAcceptControl: return {code, "The service cannot accept control messages at this time."};
    case service_code::serviceNotActive: return {code, "The service has not been started."};
    case service_code::failedServiceControllerConnect:
      return {code, "The service process could not connect to the service controller."};
    case service_code::markedForDelete: return {code, "The specified service has been marked for deletion."};
    case service_code::serviceExists: return {code, "The specified service already exists."};
    default: return systemError(code);
  }
}

std::string serviceKey(std::string_view name) { return "SYSTEM\\CurrentControlSet\\Services\\" + std::string(name); }

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

fs::path runDirectory(std::string_view name) { return systemRoot() / "services" / lowerCase(name); }

Registry& registry() { return systemRegistry(); }

bool exists(std::string_view name) {
  return registry().stringValue(RegistryHive::localMachine, serviceKey(name), "ImagePath").ok();
}

bool markedForDelete(std::string_view name) {
  auto flag = registry().dwordValue(RegistryHive::localMachine, serviceKey(name), "DeleteFlag");
  return flag && *flag != 0;
}

// Field 22 of /proc/<pid>/stat: when the process started, so a reused pid
// is not taken for the service.
std::uint64_t processStartTime(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 3 && (field == "Z" || field == "X")) return 0;
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

struct StoredStatus {
  ServiceStatus status;
  std::uint64_t startTime = 0;
};

StoredStatus readStatus(std::string_view name) {
  StoredStatus s;
  std::ifstream in(runDirectory(name) / "status");
  std::uint32_t pid = 0;
  if (in >> s.status.currentState >> s.status.controlsAccepted >> s.status.win32ExitCode >>
      s.status.serviceSpecificExitCode >> s.status.checkPoint >> s.status.waitHint >> pid >> s.startTime) {
    s.status.processId = pid;
  } else {
    s = StoredStatus{};
  }
  const bool alive = s.status.processId != 0 && processStartTime(s.status.processId) == s.startTime && s.startTime != 0;
  if (s.status.currentState != static_cast<std::uint32_t>(ServiceState::stopped) && !alive) {
    // The process is gone without reporting: it stopped.
    s.status.currentState = static_cast<std::uint32_t>(ServiceState::stopped);
    s.status.controlsAccepted = 0;
  }
  if (s.status.currentState == static_cast<std::uint32_t>(ServiceState::stopped)) s.status.processId = 0;
  return s;
}

Status writeStatus(std::string_view name, const ServiceStatus& status, std::uint32_t pid) {
  const fs::path dir = runDirectory(name);
  std::error_code ec;
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  const fs::path temp = dir / ("status." + std::to_string(::getpid()) + ".tmp");
  {
    std::ofstream out(temp, std::ios::trunc);
    out << status.currentState << ' ' << status.controlsAccepted << ' ' << status.win32ExitCode << ' '
        << status.serviceSpecificExitCode << ' ' << status.checkPoint << ' ' << status.waitHint << ' ' << pid << ' '
        << (pid ? processStartTime(pid) : 0) << '\n';
    if (!out) return lastSystemError();
  }
  if (::rename(temp.c_str(), (dir / "status").c_str()) != 0) return lastSystemError();
  return Status::success();
}

bool isStopped(const StoredStatus& s) { return s.status.currentState == static_cast<std::uint32_t>(ServiceState::stopped); }

void removeRecord(std::string_view name) {
  const std::string key = serviceKey(name);
  for (const char* value : {"ImagePath", "DisplayName", "Type", "Start", "ErrorControl", "FailureActions", "DeleteFlag"})
    registry().deleteValue(RegistryHive::localMachine, key, value);
  // A key that still has subkeys keeps existing, but without ImagePath the
  // service does not.
  registry().deleteKey(RegistryHive::localMachine, key);
  std::error_code ec;
  fs::remove(runDirectory(name) / "status", ec);
}

bool needsAdministrator(std::uint32_t access, std::uint32_t readOnly) { return (access & ~readOnly) != 0; }

}  // namespace

std::string serviceLogPath(std::string_view name) { return (runDirectory(name) / "service.log").string(); }

ServiceHandle::ServiceHandle(ServiceHandle&& other) noexcept { *this = std::move(other); }

ServiceHandle& ServiceHandle::operator=(ServiceHandle&& other) noexcept {
  if (this != &other) {
    handle_ = std::exchange(other.handle_, 0);
    name_ = std::exchange(other.name_, {});
    access_ = std::exchange(other.access_, 0);
  }
  return *this;
}

ServiceHandle::~ServiceHandle() = default;

std::string serviceStateName(std::uint32_t state) {
  static const char* const names[] = {"Stopped", "StartPending", "StopPending", "Running",
                                      "ContinuePending", "PausePending", "Paused"};
  if (state < 1 || state > 7) return {};
  return names[state - 1];
}

Result<ServiceHandle> openServiceManager(std::uint32_t desiredAccess) {
  // Connect, enumerate and lock queries are open to everyone.
  if (needsAdministrator(desiredAccess, 0x1 | 0x4 | 0x10) && !isPrivileged())
    return scmError(service_code::accessDenied);
  return ServiceHandleAccess::make({}, desiredAccess);
}

Result<ServiceHandle> openService(const ServiceHandle& manager, std::string_view name, std::uint32_t desiredAccess) {
  if (!ServiceHandleAccess::isManager(manager) || name.empty()) return scmError(service_code::invalidParameter);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  if (markedForDelete(name)) {
    if (isStopped(readStatus(name))) {
      if (isPrivileged()) removeRecord(name);
      return scmError(service_code::serviceDoesNotExist);
    }
    return scmError(service_code::markedForDelete);
  }
  using namespace service_access;
  if (needsAdministrator(desiredAccess, queryConfig | queryStatus | interrogate | 0x8) && !isPrivileged())
    return scmError(service_code::accessDenied);
  return ServiceHandleAccess::make(std::string(name), desiredAccess);
}

Result<ServiceHandle> createService(const ServiceHandle& manager, const ServiceConfig& config,
                                    std::uint32_t desiredAccess) {
  if (!ServiceHandleAccess::isManager(manager) || config.name.empty() || config.binaryPathName.empty())
    return scmError(service_code::invalidParameter);
  if (!(ServiceHandleAccess::access(manager) & service_access::managerCreateService) || !isPrivileged())
    return scmError(service_code::accessDenied);
  if (exists(config.name))
    return scmError(markedForDelete(config.name) ? service_code::markedForDelete : service_code::serviceExists);
  const std::string key = serviceKey(config.name);
  auto& reg = registry();
  for (const auto& [value, data] : std::initializer_list<std::pair<const char*, RegistryValue>>{
           {"DisplayName", config.displayName.empty() ? config.name : config.displayName},
           {"Type", config.serviceType},
           {"Start", config.startType},
           {"ErrorControl", config.errorControl},
           {"ImagePath", config.binaryPathName}}) {
    if (auto s = reg.setValue(RegistryHive::localMachine, key, value, data); !s) return s.error();
  }
  std::error_code ec;
  fs::remove(runDirectory(config.name) / "status", ec);
  return ServiceHandleAccess::make(config.name, desiredAccess);
}

Status changeServiceFailureActions(const ServiceHandle& service, const ServiceFailureActions& actions) {
  if (!(ServiceHandleAccess::access(service) & service_access::changeConfig)) return scmError(service_code::accessDenied);
  const std::string& name = ServiceHandleAccess::name(service);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  std::vector<std::uint8_t> data;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xff));
  };
  put(actions.resetPeriodSeconds);
  put(static_cast<std::uint32_t>(actions.actions.size()));
  for (const auto& a : actions.actions) {
    put(a.type);
    put(a.delayMs);
  }
  return registry().setValue(RegistryHive::localMachine, serviceKey(name), "FailureActions", data);
}

Status startService(const ServiceHandle& service) {
  if (!(ServiceHandleAccess::access(service) & service_access::start)) return scmError(service_code::accessDenied);
  const std::string name = ServiceHandleAccess::name(service);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  if (markedForDelete(name)) return scmError(service_code::markedForDelete);
  if (!isStopped(readStatus(name))) return scmError(service_code::alreadyRunning);
  auto image = registry().stringValue(RegistryHive::localMachine, serviceKey(name), "ImagePath");
  if (!image) return image.error();
  const std::vector<std::string> args = splitWindowsCommandLine(*image);
  if (args.empty()) return scmError(service_code::invalidParameter);

  // Everything the children need is made before fork.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string marker = std::string(startEnvironment) + "=" + name;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, startEnvironment, std::strlen(startEnvironment)) != 0 ||
        (*e)[std::strlen(startEnvironment)] != '=')
      envp.push_back(*e);
  envp.push_back(const_cast<char*>(marker.c_str()));
  envp.push_back(nullptr);

  int pidPipe[2], goPipe[2], execPipe[2];
  if (::pipe2(pidPipe, O_CLOEXEC) != 0) return lastSystemError();
  if (::pipe2(goPipe, O_CLOEXEC) != 0) return lastSystemError();
  if (::pipe2(execPipe, O_CLOEXEC) != 0) return lastSystemError();
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // What the service writes (its faults among it) is kept, one file per
  // service, appended to across starts and readable by the owner only.
  std::error_code madeDir;
  fs::create_directories(runDirectory(name), madeDir);
  const int logFd = ::open(serviceLogPath(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);

  const pid_t middle = ::fork();
  if (middle < 0) return lastSystemError();
  if (middle == 0) {
    // Detached like a service: a new session, no controlling terminal, not
    // a child of the starter.
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      char go = 0;
      while (::read(goPipe[0], &go, 1) < 0 && errno == EINTR) {
      }
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (devNull >= 0) {
        ::dup2(devNull, 0);
        ::dup2(logFd >= 0 ? logFd : devNull, 1);
        ::dup2(logFd >= 0 ? logFd : devNull, 2);
      }
      if (::chdir("/") != 0) {
      }
      ::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
      ::execve(argv[0], argv.data(), envp.data());
      const int error = errno;
      [[maybe_unused]] const ssize_t w = ::write(execPipe[1], &error, sizeof error);
      ::_exit(127);
    }
    const std::int32_t sent = daemon;
    [[maybe_unused]] const ssize_t w = ::write(pidPipe[1], &sent, sizeof sent);
    ::_exit(daemon < 0 ? 1 : 0);
  }
  ::close(pidPipe[1]);
  ::close(goPipe[0]);
  ::close(execPipe[1]);
  if (devNull >= 0) ::close(devNull);
  if (logFd >= 0) ::close(logFd);
  std::int32_t daemon = -1;
  while (::read(pidPipe[0], &daemon, sizeof daemon) < 0 && errno == EINTR) {
  }
  ::close(pidPipe[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (daemon <= 0) {
    ::close(goPipe[1]);
    ::close(execPipe[0]);
    return systemError(EAGAIN);
  }
  ServiceStatus pending;
  pending.currentState = static_cast<std::uint32_t>(ServiceState::startPending);
  writeStatus(name, pending, static_cast<std::uint32_t>(daemon));
  const char go = 1;
  [[maybe_unused]] const ssize_t w = ::write(goPipe[1], &go, 1);
  ::close(goPipe[1]);
  int execError = 0;
  ssize_t n;
  while ((n = ::read(execPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(execPipe[0]);
  if (n > 0) {
    writeStatus(name, ServiceStatus{}, 0);
    return systemError(static_cast<std::uint32_t>(execError));
  }
  return Status::success();
}

Result<ServiceStatus> queryServiceStatus(const ServiceHandle& service) {
  if (!(ServiceHandleAccess::access(service) & service_access::queryStatus)) return scmError(service_code::accessDenied);
  const std::string& name = ServiceHandleAccess::name(service);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  return readStatus(name).status;
}

Result<ServiceStatus> controlService(const ServiceHandle& service, std::uint32_t control) {
  const std::uint32_t needed = control == service_control::interrogate ? service_access::interrogate
                                                                       : service_access::stop;
  if (!(ServiceHandleAccess::access(service) & needed)) return scmError(service_code::accessDenied);
  const std::string& name = ServiceHandleAccess::name(service);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  const StoredStatus current = readStatus(name);
  if (isStopped(current)) return scmError(service_code::serviceNotActive);
  if (control == service_control::stop && !(current.status.controlsAccepted & service_control::acceptStop))
    return scmError(service_code::cannotAcceptControl);

  const fs::path socketPath = runDirectory(name) / "control.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.string().size() >= sizeof address.sun_path) return scmError(service_code::cannotAcceptControl);
  std::strcpy(address.sun_path, socketPath.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return lastSystemError();
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return scmError(service_code::cannotAcceptControl);
  }
  std::uint32_t answer = service_code::serviceRequestTimeout;
  bool answered = false;
  if (::send(fd, &control, sizeof control, MSG_NOSIGNAL) == sizeof control) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, controlTimeoutMs) == 1 && ::recv(fd, &answer, sizeof answer, MSG_WAITALL) == sizeof answer)
      answered = true;
  }
  ::close(fd);
  if (!answered) return scmError(service_code::serviceRequestTimeout);
  if (answer != 0) return scmError(answer);
  return readStatus(name).status;
}

Status deleteService(const ServiceHandle& service) {
  if (!(ServiceHandleAccess::access(service) & service_access::remove)) return scmError(service_code::accessDenied);
  const std::string& name = ServiceHandleAccess::name(service);
  if (!exists(name)) return scmError(service_code::serviceDoesNotExist);
  if (markedForDelete(name)) return scmError(service_code::markedForDelete);
  if (!isStopped(readStatus(name)))
    return registry().setValue(RegistryHive::localMachine, serviceKey(name), "DeleteFlag", std::uint32_t{1});
  removeRecord(name);
  return Status::success();
}

// The service side.
namespace {

struct DispatcherState {
  std::mutex mutex;
  std::string name;
  ServiceControlHandler handler;
};

DispatcherState& dispatcher() {
  static DispatcherState state;
  return state;
}

}  // namespace

Status runServiceDispatcher(std::string_view name, ServiceMain serviceMain) {
  const char* started = std::getenv(startEnvironment);
  if (!started || lowerCase(started) != lowerCase(name)) return scmError(service_code::failedServiceControllerConnect);
  ::unsetenv(startEnvironment);  // not passed on to what the service starts
  {
    std::lock_guard lock(dispatcher().mutex);
    dispatcher().name = std::string(name);
  }
  const fs::path dir = runDirectory(name);
  std::error_code ec;
  fs::create_directories(dir, ec);
  ::chmod(dir.c_str(), 0700);
  const fs::path socketPath = dir / "control.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.string().size() >= sizeof address.sun_path) return scmError(service_code::invalidParameter);
  std::strcpy(address.sun_path, socketPath.c_str());
  ::unlink(socketPath.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return lastSystemError();
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0) {
    const SystemError error = lastSystemError();
    ::close(listener);
    return error;
  }
  ::chmod(socketPath.c_str(), 0600);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    const SystemError error = lastSystemError();
    ::close(listener);
    return error;
  }
  const std::string serviceName(name);
  std::thread worker([serviceMain, serviceName, wakeFd = wake[1]] {
    serviceMain({serviceName});
    const char done = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakeFd, &done, 1);
  });
  for (;;) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::uint32_t control = 0;
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 1000) == 1 && ::recv(client, &control, sizeof control, MSG_WAITALL) == sizeof control) {
      ServiceControlHandler handler;
      {
        std::lock_guard lock(dispatcher().mutex);
        handler = dispatcher().handler;
      }
      const std::uint32_t answer = handler ? handler(control) : service_code::cannotAcceptControl;
      ::send(client, &answer, sizeof answer, MSG_NOSIGNAL);
    }
    ::close(client);
  }
  worker.join();
  ::close(wake[0]);
  ::close(wake[1]);
  ::close(listener);
  ::unlink(socketPath.c_str());
  // A service main that returned without reporting its stop has stopped.
  const StoredStatus last = readStatus(name);
  if (last.status.processId == static_cast<std::uint32_t>(::getpid()) && !isStopped(last))
    writeStatus(name, ServiceStatus{}, 0);
  return Status::success();
}

Result<ServiceStatusHandle> registerServiceControlHandler(std::string_view name, ServiceControlHandler handler) {
  std::lock_guard lock(dispatcher().mutex);
  if (dispatcher().name.empty() || lowerCase(dispatcher().name) != lowerCase(name))
    return scmError(service_code::serviceDoesNotExist);
  dispatcher().handler = std::move(handler);
  return ServiceStatusHandle::fromRaw(1);
}

Status setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
  if (!handle.isValid()) return scmError(service_code::invalidParameter);
  std::string name;
  {
    std::lock_guard lock(dispatcher().mutex);
    name = dispatcher().name;
  }
  if (name.empty()) return scmError(service_code::invalidParameter);
  const bool stopped = status.currentState == static_cast<std::uint32_t>(ServiceState::stopped);
  if (auto s = writeStatus(name, status, stopped ? 0 : static_cast<std::uint32_t>(::getpid())); !s) return s;
  if (stopped && markedForDelete(name)) removeRecord(name);
  return Status::success();
}

}  // namespace quorvex::platform
