// The system side of the managed core, one implementation per platform:
// the verified open file, the start, the confinement and the error pipe.
#pragma once

#include "helper/service/windows/helper_error.h"
#include "platform/system_error.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quorvex::helper::detail {

// The core executable, open for reading (Windows: shared for reading only,
// so nobody can change it while it is open).
class CoreFile {
 public:
  CoreFile() = default;
  CoreFile(std::intptr_t handle, std::filesystem::path directory) : handle_(handle), directory_(std::move(directory)) {}
  CoreFile(CoreFile&& o) noexcept { *this = std::move(o); }
  CoreFile& operator=(CoreFile&& o) noexcept;
  ~CoreFile();
  std::intptr_t handle() const { return handle_; }
  const std::filesystem::path& directory() const { return directory_; }

 private:
  std::intptr_t handle_ = -1;
  std::filesystem::path directory_;
};

// A started core and its confinement. Releasing it closes the "job", which
// ends the core and everything it started.
class CoreProcess {
 public:
  CoreProcess(std::uint32_t pid, std::intptr_t process, std::intptr_t thread)
      : pid_(pid), process_(process), thread_(thread) {}
  CoreProcess(const CoreProcess&) = delete;
  CoreProcess& operator=(const CoreProcess&) = delete;
  ~CoreProcess();

  std::uint32_t pid() const { return pid_; }
  // The exit code once ended; nullopt while it runs.
  platform::Result<std::optional<std::uint32_t>> exitCode() const;
  // Forced termination with exit code 1; the outcome is not checked.
  void terminate();
  // Puts the process into its job; the error of the failed step otherwise.
  HelperStatus confine();

 private:
  std::uint32_t pid_ = 0;
  std::intptr_t process_ = -1;
  std::intptr_t thread_ = -1;
  std::intptr_t job_ = -1;
};

struct LaunchedCore {
  std::unique_ptr<CoreProcess> process;
  std::intptr_t errorOutput = -1;  // the read end of the core's standard error
};

std::variant<CoreFile, HelperError> openVerifiedCore(const std::filesystem::path& path, const std::string& expected);
std::variant<LaunchedCore, HelperError> launchCore(const CoreFile& file, const std::filesystem::path& path,
                                                   const std::string& address);
// Opens the core file for reading and closes it again.
platform::Status probeCoreFile(const std::filesystem::path& path);

// Blocking read of the error pipe; 0 at its end (a broken pipe included).
platform::Result<std::size_t> readCoreOutputStream(std::intptr_t stream, char* buffer, std::size_t size);
void closeCoreOutputStream(std::intptr_t stream);

}  // namespace quorvex::helper::detail
