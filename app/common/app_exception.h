// The project's exception base and the general failure kinds that several
// layers raise. Boundary exceptions with a string code (CoreMethodException,
// HelperException, ...) derive from AppException in their own folders.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvex {

class AppException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Misuse of an object in its current state ("IPC transport is closed").
class StateError : public AppException {
 public:
  using AppException::AppException;
};

// An operation that did not finish within its limit.
class TimeoutException : public AppException {
 public:
  using AppException::AppException;
};

// Input that does not have the expected shape.
class FormatException : public AppException {
 public:
  using AppException::AppException;
};

// A failure whose text is shown to the user unchanged (a validator's answer).
class MessageException : public AppException {
 public:
  using AppException::AppException;
};

// A bad argument; `name` is the parameter's name.
class ArgumentError : public AppException {
 public:
  ArgumentError(std::string name, const std::string& message)
      : AppException(message), name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace quorvex
