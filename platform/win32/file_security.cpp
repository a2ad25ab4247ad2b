#include "platform/file_security.h"

#include "win_text.h"

#include <aclapi.h>
#include <sddl.h>

#include <array>
#include <memory>

namespace quorvex::platform {
namespace {

// Rights that let an account replace the file, plant files beside it, or
// give itself those rights.
constexpr ACCESS_MASK changingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                       WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | MAXIMUM_ALLOWED;

constexpr std::array<const wchar_t*, 4> administratorSids = {
    L"S-1-5-18",      // LocalSystem
    L"S-1-5-32-544",  // Administrators
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",  // TrustedInstaller
    L"S-1-3-4",       // OWNER RIGHTS: the owner, which is checked itself
};

std::string sidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "an unreadable SID";
  std::string out = win::toUtf8(text);
  LocalFree(text);
  return out;
}

bool isAdministrator(PSID sid) {
  for (const wchar_t* known : administratorSids) {
    PSID other = nullptr;
    if (!ConvertStringSidToSidW(known, &other)) continue;
    const bool same = EqualSid(sid, other) != 0;
    LocalFree(other);
    if (same) return true;
  }
  return false;
}

// Wine keeps no owner of its own for files: every file reads as owned by
// the one account that runs Wine, and the access list mirrors the Unix mode
// bits. There only the access list can tell who else may write.
bool ownersAreUnknown() {
  static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

}  // namespace

Result<std::optional<std::string>> nonAdministratorWriter(const std::filesystem::path& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD r = GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl,
                                        nullptr, &descriptor);
  if (r != ERROR_SUCCESS) return systemError(r);
  const std::unique_ptr<void, decltype(&LocalFree)> release(descriptor, &LocalFree);
  if (!owner || !IsValidSid(owner)) return std::optional<std::string>("an unknown owner");
  if (!ownersAreUnknown() && !isAdministrator(owner)) return std::optional<std::string>(sidText(owner));
  if (!dacl) return std::optional<std::string>("everyone (no access list)");
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(dacl, i, &entry)) return lastSystemError();
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Entries only handed down to children do not apply to this object.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & changingRights) == 0) continue;
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!isAdministrator(sid) && !(ownersAreUnknown() && EqualSid(sid, owner))) return std::optional<std::string>(sidText(sid));
  }
  return std::optional<std::string>();
}

}  // namespace quorvex::platform
