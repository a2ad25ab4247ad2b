// Seam to the platform's protection of secrets at rest. The app installs
// the platform's protector at start-up; tests install a fake. Models never
// include the platform layer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorvex {

class SecretSeal {
 public:
  virtual ~SecretSeal() = default;
  // nullopt when protection fails.
  virtual std::optional<std::vector<std::uint8_t>> protect(const std::vector<std::uint8_t>& plain) const = 0;
  // nullopt for damaged data or data protected under another key.
  virtual std::optional<std::vector<std::uint8_t>> unprotect(const std::vector<std::uint8_t>& sealed) const = 0;
};

void setSecretSeal(std::shared_ptr<const SecretSeal> seal);
// The installed seal, or nullptr before start-up installed one.
std::shared_ptr<const SecretSeal> secretSeal();

}  // namespace quorvex
