// The helper's error value: a message and the ordered chain of its causes,
// outermost first. Each step wraps the lower error under its own message.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::helper {

inline constexpr const char* winapiCallMessage = "IO error in winapi call";

class HelperError {
 public:
  explicit HelperError(std::string message, std::vector<std::string> causes = {},
                       std::optional<std::uint32_t> osError = std::nullopt);

  // A system error alone: "message (os error N)".
  static HelperError system(const platform::SystemError& error);
  // A failed call through the service-control layer.
  static HelperError winapi(const platform::SystemError& error);

  // This error as the first cause of a new one.
  HelperError wrap(std::string message) const;

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }
  // The code of the system error at the bottom of the chain, when there is one.
  std::optional<std::uint32_t> osError() const { return osError_; }

  // "Error: ..." with the "Caused by:" block, as printed on standard error.
  std::string report() const;

 private:
  std::string message_;
  std::vector<std::string> causes_;
  std::optional<std::uint32_t> osError_;
};

// Status and result types of the helper's own steps.
class HelperStatus {
 public:
  HelperStatus() = default;
  HelperStatus(HelperError error) : error_(std::move(error)) {}  // NOLINT: implicit by design
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const HelperError& error() const { return *error_; }

 private:
  std::optional<HelperError> error_;
};

}  // namespace quorvex::helper
