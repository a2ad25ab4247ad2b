#include "helper/service/windows/helper_error.h"

#include <cstdio>

namespace quorvex::helper {

HelperError::HelperError(std::string message, std::vector<std::string> causes, std::optional<std::uint32_t> osError)
    : message_(std::move(message)), causes_(std::move(causes)), osError_(osError) {}

HelperError HelperError::system(const platform::SystemError& error) {
  return HelperError(error.text(), {}, error.code);
}

HelperError HelperError::winapi(const platform::SystemError& error) {
  return HelperError(winapiCallMessage, {error.text()}, error.code);
}

HelperError HelperError::wrap(std::string message) const {
  std::vector<std::string> causes;
  causes.reserve(causes_.size() + 1);
  causes.push_back(message_);
  causes.insert(causes.end(), causes_.begin(), causes_.end());
  return HelperError(std::move(message), std::move(causes), osError_);
}

std::string HelperError::report() const {
  std::string out = "Error: " + message_ + "\n";
  if (causes_.empty()) return out;
  out += "\nCaused by:\n";
  if (causes_.size() == 1) return out + "    " + causes_.front() + "\n";
  for (std::size_t i = 0; i < causes_.size(); ++i) {
    char index[32];
    std::snprintf(index, sizeof index, "%5zu", i);
    out += std::string(index) + ": " + causes_[i] + "\n";
  }
  return out;
}

}  // namespace quorvex::helper
