// The memory the running process holds now.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex::platform {

// Resident set size of this process in bytes (POSIX: resident pages of
// /proc/self/statm times the page size, never the peak; Win32: the working
// set); none when the system does not tell.
std::optional<std::int64_t> residentSetSize();

// The resident bytes of a /proc/<pid>/statm text ("size resident ...");
// none when the text does not hold two counts.
std::optional<std::int64_t> residentBytesOfStatm(std::string_view statm, std::int64_t pageSize);

}  // namespace quorvex::platform
