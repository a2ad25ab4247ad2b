// Protection of secrets at rest, bound to this user on this installation.
// Windows: DPAPI (CryptProtectData). POSIX: AES-256-GCM under a random key in
// a 0600 file outside the data folder, so backups of the data never hold it.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quorvex::platform {

struct SecretProtectionOptions {
  // POSIX key file; empty means <systemRoot>/users/<sid>/secret.key.
  std::filesystem::path keyFile;
};

class SecretProtector {
 public:
  explicit SecretProtector(SecretProtectionOptions options = {});

  Result<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> plain) const;
  // Fails for damaged data or data protected under another key.
  Result<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> sealed) const;

 private:
  SecretProtectionOptions options_;
};

SecretProtector& secretProtector();

}  // namespace quorvex::platform
