// The running service's only log: the newest lines in memory, served to the
// owner through /logs. No file, no console.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace quorvex::helper {

class HelperLog {
 public:
  explicit HelperLog(std::size_t capacity = 100) : capacity_(capacity) {}

  void append(std::string line);
  std::vector<std::string> read() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
};

// The process-wide log of the service.
HelperLog& helperLog();
void appendHelperLog(std::string line);
std::vector<std::string> readHelperLog();

}  // namespace quorvex::helper
