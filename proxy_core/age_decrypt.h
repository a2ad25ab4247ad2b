#pragma once

#include <string>

namespace quorvex::core {

// Decrypts an age v1 file (binary or armoured) for X25519 identities.
// `identities` holds one or more "AGE-SECRET-KEY-1..." lines ("#" comments
// and blank lines allowed). Throws CoreError("decrypt_failed") on any fault.
std::string ageDecrypt(const std::string& file, const std::string& identities);

}  // namespace quorvex::core
