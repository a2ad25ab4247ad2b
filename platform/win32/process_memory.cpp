#include "platform/process_memory.h"

#include <windows.h>
#include <psapi.h>

namespace quorvex::platform {

std::optional<std::int64_t> residentSetSize() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof(counters);
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return std::nullopt;
  return static_cast<std::int64_t>(counters.WorkingSetSize);
}

}  // namespace quorvex::platform
