// The one core the service starts for its owner: verified by digest, started
// from the very file that was hashed, confined so that it cannot outlive the
// service, its error output read into the helper log.
#pragma once

#include "helper/service/hub/api_filter.h"
#include "helper/service/hub/helper_log.h"
#include "helper/service/windows/helper_error.h"
#include "platform/system_error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex::helper {

inline constexpr std::string_view coreExecutableName = "QuorvexVimoCore.exe";
inline constexpr std::string_view corePipePrefix = "\\\\.\\pipe\\QuorvexVimoCore_";
// A core output line longer than this is cut, so one endless line cannot
// make the reader buffer without bound.
inline constexpr std::size_t coreOutputLineCap = 64 * 1024;

struct CoreSettings {
  // SHA-256 of the genuine core, 64 lowercase hexadecimal characters.
  std::string expectedCoreDigest;
  // The helper's own executable; the core lives beside it.
  std::function<platform::Result<std::filesystem::path>()> selfPath;
  std::shared_ptr<HelperLog> log;  // empty: the process-wide log
};

bool isValidCoreAddress(std::string_view address);
bool isValidSessionId(std::string_view sessionId);

// "exit code: N", N in hexadecimal when its top bit is set.
std::string describeExitCode(std::uint32_t code);

// Lowercase hexadecimal SHA-256 of an open file, read from its start.
struct FileDigest {
  std::string hex;
};

class CoreManager final : public HelperCoreTasks {
 public:
  explicit CoreManager(CoreSettings settings);
  // Ends a core still managed, so tests and the service never leak one.
  ~CoreManager() override;
  CoreManager(const CoreManager&) = delete;
  CoreManager& operator=(const CoreManager&) = delete;

  HttpResponse ping(const std::string& coreSha256) override;
  HttpResponse start(const StartParams& params) override;
  HttpResponse stop(const StopParams& params) override;

  // Stops the managed core, if any, under the slot's lock.
  HelperStatus terminateManagedCore();
  std::optional<std::uint32_t> managedPid() const;

  platform::Result<std::filesystem::path> coreExecutablePath() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// The lines of one core's output: "\n" or "\r\n" endings dropped, lines cut
// at the cap, and nothing more after a line that is not UTF-8. Returns false
// once such a line ended the logging.
class CoreOutputLines {
 public:
  explicit CoreOutputLines(std::function<void(std::string)> sink, std::size_t cap = coreOutputLineCap)
      : sink_(std::move(sink)), cap_(cap) {}
  bool feed(std::string_view bytes);
  // At the end of the output: a non-empty rest is the last line.
  bool finish();

 private:
  // Not "emit": Qt code that includes this header defines that word.
  bool emitLine(std::string line, bool hadNewline);

  std::function<void(std::string)> sink_;
  std::size_t cap_;
  std::string line_;
  bool cut_ = false;  // dropping the rest of a line that reached the cap
  bool stopped_ = false;
};

bool isValidUtf8(std::string_view text);

}  // namespace quorvex::helper
