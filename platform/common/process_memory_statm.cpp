#include "platform/process_memory.h"

#include <charconv>

namespace quorvex::platform {

std::optional<std::int64_t> residentBytesOfStatm(std::string_view statm, std::int64_t pageSize) {
  auto skipSpaces = [&](std::size_t at) {
    while (at < statm.size() && (statm[at] == ' ' || statm[at] == '\t')) ++at;
    return at;
  };
  std::int64_t values[2] = {0, 0};
  std::size_t at = 0;
  for (std::int64_t& v : values) {
    at = skipSpaces(at);
    const char* begin = statm.data() + at;
    const auto [end, ec] = std::from_chars(begin, statm.data() + statm.size(), v);
    if (ec != std::errc() || end == begin || v < 0) return std::nullopt;
    at += static_cast<std::size_t>(end - begin);
  }
  if (pageSize <= 0) return std::nullopt;
  return values[1] * pageSize;
}

}  // namespace quorvex::platform
