// Secrets the app makes itself (controller secret, proxy credentials).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvex {

constexpr std::string_view kSecretAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// `n` characters drawn uniformly from the secret alphabet with the system's
// secure random source. Throws std::runtime_error when that source fails.
std::string generateRandomSecret(std::size_t n);

}  // namespace quorvex
