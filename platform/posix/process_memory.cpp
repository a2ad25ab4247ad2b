#include "platform/process_memory.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace quorvex::platform {

std::optional<std::int64_t> residentSetSize() {
  std::ifstream in("/proc/self/statm");
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return residentBytesOfStatm(text, static_cast<std::int64_t>(sysconf(_SC_PAGESIZE)));
}

}  // namespace quorvex::platform
