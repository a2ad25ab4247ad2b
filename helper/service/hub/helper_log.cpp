#include "helper/service/hub/helper_log.h"

namespace quorvex::helper {

void HelperLog::append(std::string line) {
  std::lock_guard lock(mutex_);
  while (!lines_.empty() && lines_.size() >= capacity_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::vector<std::string> HelperLog::read() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

HelperLog& helperLog() {
  static HelperLog log;
  return log;
}

void appendHelperLog(std::string line) { helperLog().append(std::move(line)); }
std::vector<std::string> readHelperLog() { return helperLog().read(); }

}  // namespace quorvex::helper
