// Error values of the platform layer: a system code and its message, plus a
// small result type, so that callers can keep the code (policy checks look
// at it) and still show "message (os error N)".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quorvex::platform {

struct SystemError {
  std::uint32_t code = 0;
  std::string message;

  // "message (os error N)", the form every caller logs and shows.
  std::string text() const;
  bool operator==(const SystemError&) const = default;
};

// The system's message for a code: strerror on POSIX, FormatMessage on Windows.
std::string systemErrorMessage(std::uint32_t code);
SystemError systemError(std::uint32_t code);
// errno on POSIX, GetLastError() on Windows, read at the call.
SystemError lastSystemError();

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit by design
  Result(SystemError error) : state_(std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const SystemError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, SystemError> state_;
};

class Status {
 public:
  Status() = default;
  Status(SystemError error) : error_(std::move(error)) {}  // NOLINT
  static Status success() { return {}; }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  const SystemError& error() const { return *error_; }

 private:
  std::optional<SystemError> error_;
};

}  // namespace quorvex::platform
