#include "platform/known_folders.h"

#include "win_text.h"

#include <shlobj.h>

namespace quorvex::platform {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> known(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<fs::path> out;
  if (SUCCEEDED(hr) && path) out = fs::path(path);
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::optional<fs::path> knownFolderPath(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::roamingAppData: return known(FOLDERID_RoamingAppData);
    case KnownFolder::localAppData: return known(FOLDERID_LocalAppData);
    case KnownFolder::downloads: return known(FOLDERID_Downloads);
    case KnownFolder::home: return known(FOLDERID_Profile);
    case KnownFolder::temporary: {
      wchar_t buffer[MAX_PATH + 1];
      const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
      if (n == 0 || n > MAX_PATH) return std::nullopt;
      return fs::path(std::wstring(buffer, n));
    }
  }
  return std::nullopt;
}

Result<fs::path> privateRuntimeDirectory() {
  // The user's temporary folder is already private to that user.
  auto temp = knownFolderPath(KnownFolder::temporary);
  if (!temp) return lastSystemError();
  const fs::path dir = *temp / "quorvex";
  if (!CreateDirectoryW(dir.wstring().c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return lastSystemError();
  return dir;
}

Result<fs::path> executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return lastSystemError();
    if (n < buffer.size()) {
      buffer.resize(n);
      return fs::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace quorvex::platform
