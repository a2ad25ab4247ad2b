// UTF-8 / UTF-16 conversion for the wide Windows calls.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quorvex::platform::win {

inline std::wstring toWide(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

inline std::string toUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

inline HANDLE toHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }
inline std::intptr_t fromHandle(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

}  // namespace quorvex::platform::win
