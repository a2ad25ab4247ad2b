#include "platform/process.h"

#include "win_text.h"

#include <memory>

namespace quorvex::platform {
namespace {

void closeHandle(std::intptr_t& h) {
  if (h != -1 && h != 0) CloseHandle(win::toHandle(h));
  h = -1;
}

// An inheritable copy of one of our standard handles, or nullptr.
HANDLE inheritableStd(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
  return copy;
}

HANDLE openNul(bool forWriting) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE h = CreateFileW(L"NUL", forWriting ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         OPEN_EXISTING, 0, nullptr);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    closeAll();
    pid_ = other.pid_;
    process_ = other.process_;
    output_ = other.output_;
    error_ = other.error_;
    exitCode_ = other.exitCode_;
    other.pid_ = 0;
    other.process_ = other.output_ = other.error_ = -1;
    other.exitCode_.reset();
  }
  return *this;
}

ChildProcess::~ChildProcess() { closeAll(); }

void ChildProcess::closeAll() {
  closeHandle(process_);
  closeHandle(output_);
  closeHandle(error_);
}

Status ChildProcess::kill() {
  if (pid_ == 0 || process_ == -1) return systemError(ERROR_INVALID_HANDLE);
  DWORD code = 0;
  if (GetExitCodeProcess(win::toHandle(process_), &code) && code != STILL_ACTIVE) return Status::success();
  if (!TerminateProcess(win::toHandle(process_), 1)) return lastSystemError();
  return Status::success();
}

Result<std::optional<int>> ChildProcess::wait(std::optional<std::chrono::milliseconds> timeout) {
  if (process_ == -1) {
    if (exitCode_) return exitCode_;
    return systemError(ERROR_INVALID_HANDLE);
  }
  const DWORD ms = timeout ? static_cast<DWORD>(std::min<long long>(timeout->count(), INFINITE - 1)) : INFINITE;
  const DWORD r = WaitForSingleObject(win::toHandle(process_), ms);
  if (r == WAIT_TIMEOUT) return std::optional<int>();
  if (r != WAIT_OBJECT_0) return lastSystemError();
  DWORD code = 0;
  if (!GetExitCodeProcess(win::toHandle(process_), &code)) return lastSystemError();
  exitCode_ = static_cast<int>(code);
  return exitCode_;
}

std::intptr_t ChildProcess::streamHandle(ProcessStream stream) const {
  return stream == ProcessStream::output ? output_ : error_;
}

Result<std::size_t> ChildProcess::read(ProcessStream stream, void* buffer, std::size_t size) {
  const std::intptr_t h = streamHandle(stream);
  if (h == -1) return systemError(ERROR_INVALID_HANDLE);
  DWORD got = 0;
  if (!ReadFile(win::toHandle(h), buffer, static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD)), &got, nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return lastSystemError();
  }
  return static_cast<std::size_t>(got);
}

Result<ChildProcess> startProcess(const ProcessStartOptions& options) {
  std::string commandLine = quoteWindowsArgument(options.program.string());
  for (const auto& a : options.arguments) {
    commandLine += ' ';
    commandLine += quoteWindowsArgument(a);
  }
  std::wstring wideLine = win::toWide(commandLine);

  HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
  HANDLE readOut = nullptr, readErr = nullptr;
  auto cleanup = [&] {
    for (HANDLE h : {childIn, childOut, childErr})
      if (h) CloseHandle(h);
  };
  auto fail = [&](DWORD code) -> Result<ChildProcess> {
    cleanup();
    for (HANDLE h : {readOut, readErr})
      if (h) CloseHandle(h);
    return systemError(code);
  };
  auto route = [&](ProcessStdio mode, DWORD which, HANDLE& child, HANDLE* reader) -> bool {
    if (mode == ProcessStdio::inherit) {
      child = inheritableStd(which);
      return true;
    }
    if (mode == ProcessStdio::null || !reader) {
      child = openNul(which != STD_INPUT_HANDLE);
      return child != nullptr;
    }
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    if (!CreatePipe(reader, &child, &sa, 0)) return false;
    // Our end stays ours: the child must not inherit it.
    return SetHandleInformation(*reader, HANDLE_FLAG_INHERIT, 0) != 0;
  };
  if (!route(options.input, STD_INPUT_HANDLE, childIn, nullptr) ||
      !route(options.output, STD_OUTPUT_HANDLE, childOut, &readOut) ||
      !route(options.error, STD_ERROR_HANDLE, childErr, &readErr))
    return fail(GetLastError());

  // Only these handles pass to the child, whatever else is inheritable.
  HANDLE inherit[3];
  DWORD inheritCount = 0;
  for (HANDLE h : {childIn, childOut, childErr})
    if (h) inherit[inheritCount++] = h;
  SIZE_T attrSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attrSize);
  auto attrBuffer = std::make_unique<unsigned char[]>(attrSize);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attrBuffer.get());
  if (!InitializeProcThreadAttributeList(attrs, 1, 0, &attrSize)) return fail(GetLastError());
  if (inheritCount > 0 &&
      !UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit, inheritCount * sizeof(HANDLE),
                                 nullptr, nullptr)) {
    DeleteProcThreadAttributeList(attrs);
    return fail(GetLastError());
  }
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = childIn;
  si.StartupInfo.hStdOutput = childOut;
  si.StartupInfo.hStdError = childErr;
  si.lpAttributeList = attrs;
  PROCESS_INFORMATION pi{};
  const std::wstring program = options.program.wstring();
  const std::wstring cwd = options.workingDirectory ? options.workingDirectory->wstring() : std::wstring();
  // The application name is given: no search along PATH, no shell.
  const BOOL created = CreateProcessW(program.c_str(), wideLine.data(), nullptr, nullptr, inheritCount > 0 ? TRUE : FALSE,
                                      CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      options.workingDirectory ? cwd.c_str() : nullptr, &si.StartupInfo, &pi);
  const DWORD createError = GetLastError();
  DeleteProcThreadAttributeList(attrs);
  if (!created) return fail(createError);
  cleanup();
  CloseHandle(pi.hThread);
  ChildProcess child;
  child.pid_ = pi.dwProcessId;
  child.process_ = win::fromHandle(pi.hProcess);
  child.output_ = readOut ? win::fromHandle(readOut) : -1;
  child.error_ = readErr ? win::fromHandle(readErr) : -1;
  return child;
}

bool isProcessAlive(std::int64_t pid) {
  if (pid <= 0 || pid > 0xffffffffLL) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool alive = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
}

}  // namespace quorvex::platform
