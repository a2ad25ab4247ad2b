// Failures of the native binding frame. Misuse (use before initialisation, a
// second initialisation, a disposed handle) raises the common StateError.
#pragma once

#include "app/common/app_exception.h"

#include <string>

namespace quorvex {

// The library's own error text, for operations whose error is a plain string.
class NativeLibraryError : public AppException {
 public:
  using AppException::AppException;
};

// A stream error posted by the library; holds its message.
class NativeCallException : public AppException {
 public:
  explicit NativeCallException(std::string message) : AppException(message), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The library panicked, or a call failed in a way the caller cannot act on.
class NativePanicException : public AppException {
 public:
  explicit NativePanicException(std::string message) : AppException(message), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// Bytes that do not decode, an unknown reply action, a library that cannot be
// loaded.
class NativeBridgeError : public AppException {
 public:
  using AppException::AppException;
};

}  // namespace quorvex
