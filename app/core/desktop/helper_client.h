// The app's side of the helper service's local HTTP interface: where it is
// reached, its readiness probe, core start and stop, and the checks on the
// answers. Every failure of start and stop is a HelperException.
#pragma once

#include "app/common/app_exception.h"
#include "app/common/task.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvex {

enum class HelperReadiness { ready, notReady, manifestMissing };
std::string toString(HelperReadiness readiness);

class HelperException : public AppException {
 public:
  HelperException(std::string code, std::string message, std::optional<nlohmann::json> details = std::nullopt);
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  const std::optional<nlohmann::json>& details() const { return details_; }
  // "HelperException(code, message, details)"; absent details read "null".
  std::string text() const;

 private:
  std::string code_;
  std::string message_;
  std::optional<nlohmann::json> details_;
};

struct HelperStartResponse {
  std::string sessionId;
  std::int64_t pid = 0;
};

struct HelperStopResponse {
  bool stopped = false;
};

inline constexpr const char* kHelperRuntimeKey = "SYSTEM\\CurrentControlSet\\Services\\QuorvexVimoHelperService\\Runtime";
inline constexpr const char* kHelperProtocolHeader = "x-quorvex-helper-protocol";
inline constexpr const char* kHelperProtocolVersion = "8";

// What the launchers need of the helper client (tests put a fake in its place).
class HelperServiceClient {
 public:
  virtual ~HelperServiceClient() = default;
  virtual Task<HelperReadiness> readiness(std::optional<Duration> timeout = std::nullopt, bool logFailure = true) = 0;
  virtual Task<HelperStartResponse> start(std::string pipeName, std::string sessionId) = 0;
  virtual Task<HelperStopResponse> stop(std::string sessionId) = 0;
};

struct HelperClientOptions {
  // The port the service published; nothing when it published none, or when
  // the listener on it is not the system's own.
  std::function<std::optional<std::uint16_t>()> port;
  std::function<Task<std::optional<std::string>>()> coreDigest;
  std::function<std::string()> expectedHelperPath;
  Duration connectTimeout = std::chrono::milliseconds(300);
  Duration receiveTimeout = std::chrono::seconds(2);
  Duration startReceiveTimeout = std::chrono::seconds(15);
  Duration stopReceiveTimeout = std::chrono::seconds(6);

  // The registry value, the manifest beside the executable and the helper beside it.
  static HelperClientOptions defaults();
};

class HelperClient final : public HelperServiceClient {
 public:
  explicit HelperClient(HelperClientOptions options = HelperClientOptions::defaults());

  Task<HelperReadiness> readiness(std::optional<Duration> timeout = std::nullopt, bool logFailure = true) override;
  Task<HelperStartResponse> start(std::string pipeName, std::string sessionId) override;
  Task<HelperStopResponse> stop(std::string sessionId) override;

  // "http://127.0.0.1:<port>", or nothing without a trusted port.
  std::optional<std::string> baseUrl() const;

  // Begins reading the core's digest, for the next readiness check to take
  // up: a start then does not wait for the read behind the loop's other work.
  void prefetchCoreDigest();

 private:
  HelperClientOptions options_;
  std::optional<std::string> digest_;
  std::optional<Task<std::optional<std::string>>> digestRead_;
};

// The process-wide client, made on first use.
HelperClient& helperClient();

// Reads the published port: the DWORD "Port" under kHelperRuntimeKey in the
// machine-wide registry; on POSIX the listener on 127.0.0.1 at that port must
// also belong to root.
std::optional<std::uint16_t> readPublishedHelperPort();

// Windows path equality: case-insensitive, "/" equal to "\", "." and ".." resolved.
bool sameWindowsPath(const std::string& a, const std::string& b);
bool isValidCoreSessionId(const std::string& sessionId);

}  // namespace quorvex
