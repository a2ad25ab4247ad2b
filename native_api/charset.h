// Bytes in a named charset to UTF-8, through ICU's converters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::native_api {

// Absent when the label names no known charset, or, unless `lossy`, when the
// bytes are not valid in it. Lossy decoding puts U+FFFD for bad or cut-off
// sequences instead.
std::optional<std::string> transcodeCharset(const std::uint8_t* data, std::size_t len, const std::string& label,
                                            bool lossy);

}  // namespace quorvex::native_api
