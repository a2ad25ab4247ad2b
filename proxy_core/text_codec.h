#pragma once

#include <optional>
#include <string>

namespace quorvex::core {

// Base64 in either alphabet, padding optional; nothing on bad input.
std::optional<std::string> base64DecodeLoose(const std::string& text);
std::string base64Encode(const std::string& data, bool urlSafe, bool padded);

std::string percentDecode(const std::string& text);
// Escapes everything outside the RFC 3986 unreserved set.
std::string percentEncode(const std::string& text);

std::string toHex(const unsigned char* data, size_t size);
std::string sha256Hex(const std::string& data);
std::string randomHex(size_t bytes);

std::string trim(const std::string& s);

}  // namespace quorvex::core
