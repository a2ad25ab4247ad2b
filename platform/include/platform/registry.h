// The system registry. On Windows the real one; elsewhere a file-backed key
// store under the system root that keeps the Windows semantics callers rely
// on: case-insensitive key and value names, DWORD / string / binary values,
// each write atomic, machine-wide keys writable by administrators only
// (ERROR_ACCESS_DENIED otherwise) and volatile keys that are gone after a
// restart. Errors carry Windows registry codes on every platform.
#pragma once

#include "platform/system_error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvex::platform {

enum class RegistryHive { currentUser, localMachine };

namespace registry_code {
inline constexpr std::uint32_t fileNotFound = 2;
inline constexpr std::uint32_t accessDenied = 5;
inline constexpr std::uint32_t invalidParameter = 87;
inline constexpr std::uint32_t ioFailed = 1016;
inline constexpr std::uint32_t childMustBeVolatile = 1021;
inline constexpr std::uint32_t unsupportedType = 1630;
}  // namespace registry_code

// REG_SZ, REG_BINARY and REG_DWORD; strings are UTF-8 here.
using RegistryValue = std::variant<std::uint32_t, std::string, std::vector<std::uint8_t>>;

struct RegistryOptions {
  // Folder holding the emulated store; empty means systemRoot(). Unused on Windows.
  std::filesystem::path root;
  // Identity of the current boot; volatile keys made under another one are gone.
  std::function<std::string()> bootId;
  // Whether machine-wide keys may be written.
  std::function<bool()> isPrivileged;
};

class Registry {
 public:
  explicit Registry(RegistryOptions options = {});

  // Creates the key and any missing parent; an existing key keeps its options.
  Status createKey(RegistryHive hive, std::string_view subkey, bool isVolatile = false);
  // Sets a value, creating the key (not volatile) when it is missing.
  Status setValue(RegistryHive hive, std::string_view subkey, std::string_view name, const RegistryValue& value);
  Result<RegistryValue> value(RegistryHive hive, std::string_view subkey, std::string_view name) const;
  // Typed reads: a value of another type is ERROR_UNSUPPORTED_TYPE.
  Result<std::uint32_t> dwordValue(RegistryHive hive, std::string_view subkey, std::string_view name) const;
  Result<std::string> stringValue(RegistryHive hive, std::string_view subkey, std::string_view name) const;
  Result<std::vector<std::uint8_t>> binaryValue(RegistryHive hive, std::string_view subkey, std::string_view name) const;
  Status deleteValue(RegistryHive hive, std::string_view subkey, std::string_view name);
  // Deletes a key without subkeys (a key with subkeys is ERROR_ACCESS_DENIED, as on Windows).
  Status deleteKey(RegistryHive hive, std::string_view subkey);
  bool keyExists(RegistryHive hive, std::string_view subkey) const;

 private:
  RegistryOptions options_;
};

// The process-wide registry on the default system root.
Registry& systemRegistry();

// $QUORVEX_SYSTEM_ROOT, else a folder in the user's data home. Read on every call.
std::filesystem::path systemRoot();

// The boot identity the store tags volatile keys with (Linux: kernel boot_id).
std::string currentBootId();

}  // namespace quorvex::platform
