// DPAPI: bound to the user's logon credentials; no key file of ours.
#include "platform/secret_protection.h"

#include "win_text.h"

#include <dpapi.h>

namespace quorvex::platform {

SecretProtector::SecretProtector(SecretProtectionOptions options) : options_(std::move(options)) {}

SecretProtector& secretProtector() {
  static SecretProtector protector;
  return protector;
}

namespace {

Result<std::vector<std::uint8_t>> run(std::span<const std::uint8_t> input, bool protect) {
  DATA_BLOB in{static_cast<DWORD>(input.size()), const_cast<BYTE*>(input.data())};
  DATA_BLOB out{};
  const BOOL ok = protect ? CryptProtectData(&in, L"Quorvex_Vimo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
                          : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!ok) return lastSystemError();
  std::vector<std::uint8_t> bytes(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> SecretProtector::protect(std::span<const std::uint8_t> plain) const {
  return run(plain, true);
}

Result<std::vector<std::uint8_t>> SecretProtector::unprotect(std::span<const std::uint8_t> sealed) const {
  return run(sealed, false);
}

}  // namespace quorvex::platform
