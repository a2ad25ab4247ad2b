#include "app/models/random_secret.h"

#include "platform/secure_random.h"

namespace quorvex {

std::string generateRandomSecret(std::size_t n) {
  std::string secret;
  secret.reserve(n);
  const auto size = static_cast<std::uint32_t>(kSecretAlphabet.size());
  while (secret.size() < n) secret.push_back(kSecretAlphabet[platform::secureRandomBelow(size)]);
  return secret;
}

}  // namespace quorvex
