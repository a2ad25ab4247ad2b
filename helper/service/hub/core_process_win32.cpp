// Windows side of the managed core: the file opened shared for reading only,
// CreateProcessW with an inherited error pipe, and a kill-on-close job.
#ifdef _WIN32
#include "helper/service/hub/core_process.h"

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

std::variant<LaunchedCore, HelperError> launchCore(const CoreFile& file, const fs::path& path,
                                                   const std::string& address) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return lastError();
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = writeEnd;
  std::wstring commandLine = L"\"" + path.wstring() + L"\" " + fs::path(address).wstring();
  const std::wstring directory = file.directory().wstring();
  PROCESS_INFORMATION info{};
  const BOOL created = CreateProcessW(path.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, nullptr, directory.c_str(), &startup, &info);
  const HelperError failure = created ? HelperError("") : lastError();
  CloseHandle(writeEnd);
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

platform::Result<std::size_t> readCoreOutputStream(std::intptr_t stream, char* buffer, std::size_t size) {
  DWORD n = 0;
  if (ReadFile(toHandle(stream), buffer, static_cast<DWORD>(size), &n, nullptr)) return static_cast<std::size_t>(n);
  if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
  return platform::lastSystemError();
}

void closeCoreOutputStream(std::intptr_t stream) { CloseHandle(toHandle(stream)); }

}  // namespace quorvex::helper::detail
#endif
