#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quorvex::core {

// A failure that travels back to the app as an "error" reply.
class CoreError : public std::runtime_error {
 public:
  CoreError(std::string code, const std::string& message, nlohmann::json details = nullptr)
      : std::runtime_error(message), code_(std::move(code)), details_(std::move(details)) {}

  const std::string& code() const { return code_; }
  const nlohmann::json& details() const { return details_; }

 private:
  std::string code_;
  nlohmann::json details_;
};

inline CoreError invalidArguments(const std::string& message) {
  return CoreError("invalid_arguments", message);
}

}  // namespace quorvex::core
