// Windows side of the managed core: the file opened shared for reading only,
// CreateProcessW with an inherited error pipe read overlapped, and a
// kill-on-close job.
#ifdef _WIN32
#include "helper/service/hub/core_process.h"

#include "platform/secure_random.h"

#include <windows.h>
#include <bcrypt.h>

#include <vector>

namespace quorvex::helper::detail {
namespace fs = std::filesystem;
namespace {

HANDLE toHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
std::intptr_t fromHandle(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }
bool valid(std::intptr_t h) { return h != -1 && h != 0; }

HelperError lastError() { return HelperError::system(platform::lastSystemError()); }

std::string sha256Hex(HANDLE file, std::optional<HelperError>& failure) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::string out;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
    failure = HelperError("SHA256 is not available");
  } else {
    std::vector<unsigned char> buffer(4096);
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
        failure = lastError();
        break;
      }
      if (n == 0) break;
      BCryptHashData(hash, buffer.data(), n, 0);
    }
    unsigned char digest[32];
    if (!failure && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0) {
      static constexpr char hex[] = "0123456789abcdef";
      for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
      }
    }
  }
  if (hash) BCryptDestroyHash(hash);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  return out;
}

}  // namespace

CoreFile& CoreFile::operator=(CoreFile&& o) noexcept {
  if (this != &o) {
    if (valid(handle_)) CloseHandle(toHandle(handle_));
    handle_ = std::exchange(o.handle_, -1);
    directory_ = std::move(o.directory_);
  }
  return *this;
}

CoreFile::~CoreFile() {
  if (valid(handle_)) CloseHandle(toHandle(handle_));
}

// Closing the job ends the core and what it started; a core that never
// joined one is ended directly.
CoreProcess::~CoreProcess() {
  if (valid(job_)) CloseHandle(toHandle(job_));
  if (valid(process_)) {
    TerminateProcess(toHandle(process_), 1);
    CloseHandle(toHandle(process_));
  }
  if (valid(thread_)) CloseHandle(toHandle(thread_));
}

platform::Result<std::optional<std::uint32_t>> CoreProcess::exitCode() const {
  const DWORD wait = WaitForSingleObject(toHandle(process_), 0);
  if (wait == WAIT_TIMEOUT) return std::optional<std::uint32_t>();
  if (wait != WAIT_OBJECT_0) return platform::lastSystemError();
  DWORD code = 0;
  if (!GetExitCodeProcess(toHandle(process_), &code)) return platform::lastSystemError();
  return std::optional<std::uint32_t>(code);
}

void CoreProcess::terminate() { TerminateProcess(toHandle(process_), 1); }

HelperStatus CoreProcess::confine() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return lastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) ||
      !AssignProcessToJobObject(job, toHandle(process_))) {
    const HelperError error = lastError();
    CloseHandle(job);
    return error;
  }
  job_ = fromHandle(job);
  return {};
}

std::variant<CoreFile, HelperError> openVerifiedCore(const fs::path& path, const std::string& expected) {
  const fs::path directory = path.parent_path();
  if (directory.empty()) return HelperError("Core executable has no parent directory");
  HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  std::optional<HelperError> failure;
  const std::string digest = sha256Hex(file, failure);
  if (failure || digest.size() != 64 || digest != expected) {
    CloseHandle(file);
    if (failure) return *failure;
    return HelperError("Core executable SHA256 mismatch");
  }
  return CoreFile(fromHandle(file), directory);
}

namespace {

// An inheritable copy of one of the service's standard handles, or none.
HANDLE inheritableStd(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) return nullptr;
  return copy;
}

// The core's error pipe. Anonymous pipes cannot be read overlapped, so it is
// a named pipe under a random name with a single instance, which the helper
// opens itself at once: no other process can take its place.
HelperStatus createErrorPipe(HANDLE& readEnd, HANDLE& writeEnd) {
  const std::wstring name = L"\\\\.\\pipe\\QuorvexVimoCoreOutput_" + fs::path(platform::secureRandomHex(16)).wstring();
  readEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                             8192, 0, nullptr);
  if (readEnd == INVALID_HANDLE_VALUE) {
    readEnd = nullptr;
    return lastError();
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  writeEnd = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) {
    const HelperError error = lastError();
    CloseHandle(readEnd);
    readEnd = writeEnd = nullptr;
    return error;
  }
  return {};
}

}  // namespace

std::variant<LaunchedCore, HelperError> launchCore(const CoreFile& file, const fs::path& path,
                                                   const std::string& address) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (auto created = createErrorPipe(readEnd, writeEnd); !created) return created.error();
  // Handles given in STARTUPINFO must be inheritable to be valid in the core.
  HANDLE input = inheritableStd(STD_INPUT_HANDLE);
  HANDLE output = inheritableStd(STD_OUTPUT_HANDLE);
  // Only these handles pass to the core. Whatever else of the service is
  // inheritable (the sockets of its HTTP server are) stays in the service.
  HANDLE inherited[3];
  DWORD inheritedCount = 0;
  for (HANDLE h : {writeEnd, input, output})
    if (h) inherited[inheritedCount++] = h;
  SIZE_T attributesSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attributesSize);
  std::vector<unsigned char> attributesBuffer(attributesSize);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributesBuffer.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &attributesSize)) {
    const HelperError error = lastError();
    for (HANDLE h : {readEnd, writeEnd, input, output})
      if (h) CloseHandle(h);
    return error;
  }
  const BOOL listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                inheritedCount * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output;
  startup.StartupInfo.hStdError = writeEnd;
  startup.lpAttributeList = attributes;
  std::wstring commandLine = L"\"" + path.wstring() + L"\" " + fs::path(address).wstring();
  const std::wstring directory = file.directory().wstring();
  PROCESS_INFORMATION info{};
  const BOOL created = listed && CreateProcessW(path.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                                CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                                directory.c_str(), &startup.StartupInfo, &info);
  const HelperError failure = created ? HelperError("") : lastError();
  DeleteProcThreadAttributeList(attributes);
  for (HANDLE h : {writeEnd, input, output})
    if (h) CloseHandle(h);
  if (!created) {
    CloseHandle(readEnd);
    return failure;
  }
  return LaunchedCore{std::make_unique<CoreProcess>(info.dwProcessId, fromHandle(info.hProcess), fromHandle(info.hThread)),
                      fromHandle(readEnd)};
}

platform::Status probeCoreFile(const fs::path& path) {
  HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return platform::lastSystemError();
  CloseHandle(file);
  return platform::Status::success();
}

namespace {

struct PendingRead {
  OVERLAPPED overlapped{};  // first: the completion routine gets its address
  bool done = false;
  DWORD error = 0;
  DWORD bytes = 0;
};

void CALLBACK readCompleted(DWORD error, DWORD bytes, LPOVERLAPPED overlapped) {
  auto* read = reinterpret_cast<PendingRead*>(overlapped);
  read->error = error;
  read->bytes = bytes;
  read->done = true;
}

}  // namespace

// One overlapped read; the thread sleeps alertably until it completes, so a
// silent core costs nothing.
platform::Result<std::size_t> readCoreOutputStream(std::intptr_t stream, char* buffer, std::size_t size) {
  PendingRead read;
  if (!ReadFileEx(toHandle(stream), buffer, static_cast<DWORD>(size), &read.overlapped, readCompleted)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return std::size_t{0};
    return platform::systemError(error);
  }
  while (!read.done) SleepEx(INFINITE, TRUE);
  if (read.error == ERROR_BROKEN_PIPE || read.error == ERROR_HANDLE_EOF) return std::size_t{0};
  if (read.error != ERROR_SUCCESS) return platform::systemError(read.error);
  return static_cast<std::size_t>(read.bytes);
}

void closeCoreOutputStream(std::intptr_t stream) { CloseHandle(toHandle(stream)); }

}  // namespace quorvex::helper::detail
#endif
