// A value outside the range an editor operation accepts: the value, the
// inclusive bounds and the argument's name.
#pragma once

#include "app/common/app_exception.h"

#include <cstdint>
#include <string>

namespace quorvex {

class RangeError : public ArgumentError {
 public:
  RangeError(std::int64_t value, std::int64_t start, std::int64_t end, std::string name)
      : ArgumentError(name, "Invalid value: " + std::string(end < start ? "Valid value range is empty" :
                                                            "Not in inclusive range " + std::to_string(start) + ".." +
                                                                std::to_string(end)) +
                                ": " + std::to_string(value)),
        value_(value), start_(start), end_(end) {}
  // For an invalid range of a container.
  explicit RangeError(const std::string& message) : ArgumentError("", message) {}
  std::int64_t value() const { return value_; }
  std::int64_t start() const { return start_; }
  std::int64_t end() const { return end_; }

 private:
  std::int64_t value_ = 0, start_ = 0, end_ = 0;
};

}  // namespace quorvex
